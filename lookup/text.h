// Texts inside the lookups are GBK byte strings; QString appears only at the UI boundary.
#pragma once

#include <QString>
#include <initializer_list>
#include <string_view>

#include "memory/heap.h"

namespace qql {

inline std::string_view view(const Text& t) noexcept {
    return {t.data(), t.size()};
}

// A new text made of the pieces in order; an empty piece adds nothing.
Text join(std::initializer_list<std::string_view> pieces);

// The bytes with every byte for which `encode` holds written as %XX (upper-case hex), appended.
void appendPercentEncoded(Text& out, std::string_view bytes, bool (*encode)(unsigned char));

// Characters that GBK cannot carry become "?".
Text toGbk(const QString& s);
QString fromGbk(std::string_view gbk);

}  // namespace qql

// Texts inside the lookups are GBK byte strings; QString appears only at the UI boundary. A Text
// is read as a std::string_view wherever bytes are taken.
#pragma once

#include <QString>
#include <QStringView>
#include <initializer_list>
#include <string_view>

#include "memory/heap.h"

namespace qql {

// A new text made of the pieces in order; an empty piece adds nothing.
Text join(std::initializer_list<std::string_view> pieces);

// The bytes with every byte for which `encode` holds written as %XX (upper-case hex), appended.
void appendPercentEncoded(Text& out, std::string_view bytes, bool (*encode)(unsigned char));

// The one way into GBK, for what the user typed and for the built-in UTF-8 texts alike.
// Characters that GBK cannot carry become "?".
Text toGbk(QStringView text);
Text toGbk(std::string_view utf8);
QString fromGbk(std::string_view gbk);

}  // namespace qql

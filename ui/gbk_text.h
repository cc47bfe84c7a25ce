// GBK at the UI boundary: Qt's strings to and from the lookups' GBK texts.
#pragma once

#include <QString>
#include <QStringView>
#include <string_view>

#include "lookup/gbk.h"

namespace qql {

inline Text toGbk(QStringView text) {
    return toGbk(std::u16string_view(text.utf16(), static_cast<std::size_t>(text.size())));
}

// What Qt's GBK converter reads from the bytes; the build-time table where it has them all, so
// that ICU's converter data is paged in only for bytes that no character of the table makes.
QString fromGbk(std::string_view gbk);

}  // namespace qql

/*
 * Both directions pass through UTF-8, the form the lookups' converter takes and returns; a
 * trailing unpaired high surrogate is cut off first.
 */
#include "ui/gbk_text.h"

#include <QByteArray>

#include "ui/utf8.h"

namespace qql {

Text toGbk(QStringView text) {
    if (!text.isEmpty() && text.back().isHighSurrogate()) text.chop(1);
    const QByteArray utf8 = text.toUtf8();
    return toGbk(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

QString qstringOfGbk(std::string_view gbk) {
    return ui::fromUtf8(fromGbk(gbk));
}

}  // namespace qql

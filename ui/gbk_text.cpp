#include "ui/gbk_text.h"

#include <QByteArray>

namespace qql {

Text toGbk(QStringView text) {
    if (!text.isEmpty() && text.back().isHighSurrogate()) text.chop(1);
    const QByteArray utf8 = text.toUtf8();
    return toGbk(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

QString qstringOfGbk(std::string_view gbk) {
    const Text utf8 = fromGbk(gbk);
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

}  // namespace qql

#include "ui/gbk_text.h"

#include <QStringDecoder>
#include <optional>

namespace qql {

QString fromGbk(std::string_view gbk) {
    if (const std::optional<std::u16string> known = knownFromGbk(gbk))
        return QString::fromUtf16(known->data(), static_cast<qsizetype>(known->size()));
    QStringDecoder decoder("GBK");
    return decoder.decode(QByteArrayView(gbk.data(), static_cast<qsizetype>(gbk.size())));
}

}  // namespace qql

#include "lookup/text.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace qql {

Text join(std::initializer_list<std::string_view> pieces) {
    std::size_t size = 0;
    for (std::string_view p : pieces) size += p.size();
    Text out;
    out.reserve(size);
    for (std::string_view p : pieces) out.append(p);
    return out;
}

Text toGbk(const QString& s) {
    QStringEncoder encoder("GBK");
    const QByteArray bytes = encoder.encode(s);
    return Text(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

QString fromGbk(std::string_view gbk) {
    QStringDecoder decoder("GBK");
    return decoder.decode(QByteArrayView(gbk.data(), static_cast<qsizetype>(gbk.size())));
}

}  // namespace qql

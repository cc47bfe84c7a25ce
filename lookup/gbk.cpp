#include "lookup/gbk.h"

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

void appendPercentEncoded(Text& out, std::string_view bytes, bool (*encode)(unsigned char)) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (encode(b)) {
            out += '%';
            out += kHex[b >> 4];
            out += kHex[b & 0xF];
        } else {
            out += c;
        }
    }
}

Text toGbk(QStringView text) {
    QStringEncoder encoder("GBK");
    const QByteArray bytes = encoder.encode(text);
    return Text(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

Text toGbk(std::string_view utf8) {
    return toGbk(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
}

QString fromGbk(std::string_view gbk) {
    QStringDecoder decoder("GBK");
    return decoder.decode(QByteArrayView(gbk.data(), static_cast<qsizetype>(gbk.size())));
}

}  // namespace qql

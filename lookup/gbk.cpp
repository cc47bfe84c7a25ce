#include "lookup/gbk.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>
#include <iterator>
#include <optional>

namespace qql {

namespace {

struct BuiltinGbk {
    char16_t unit;
    unsigned char lead, trail;
};
#include "qqlookup/gbk_builtin.inc"

// Qt's GBK converter is ICU's, whose data (over a MiB once paged in) the tool's own texts do not
// need: ASCII is itself in GBK, and the built-in texts' other characters come from a table that
// the same converter made at build time. Anything else goes to the converter.
std::optional<Text> encodeKnown(QStringView text) {
    Text out;
    out.reserve(static_cast<std::size_t>(text.size()) * 2);
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80) {
            out += static_cast<char>(u);
            continue;
        }
        const auto* known = std::find_if(std::begin(kBuiltinGbk), std::end(kBuiltinGbk),
                                         [u](const BuiltinGbk& k) { return k.unit == u; });
        if (known == std::end(kBuiltinGbk)) return std::nullopt;
        out += static_cast<char>(known->lead);
        out += static_cast<char>(known->trail);
    }
    return out;
}

std::optional<QString> decodeKnown(std::string_view gbk) {
    QString out;
    out.reserve(static_cast<qsizetype>(gbk.size()));
    for (std::size_t i = 0; i < gbk.size(); ++i) {
        const auto b = static_cast<unsigned char>(gbk[i]);
        if (b < 0x80) {
            out += QChar(b);
            continue;
        }
        if (i + 1 == gbk.size()) return std::nullopt;
        const auto trail = static_cast<unsigned char>(gbk[++i]);
        const auto* known =
            std::find_if(std::begin(kBuiltinGbk), std::end(kBuiltinGbk),
                         [&](const BuiltinGbk& k) { return k.lead == b && k.trail == trail; });
        if (known == std::end(kBuiltinGbk)) return std::nullopt;
        out += QChar(known->unit);
    }
    return out;
}

}  // namespace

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
    if (std::optional<Text> known = encodeKnown(text)) return std::move(*known);
    QStringEncoder encoder("GBK");
    const QByteArray bytes = encoder.encode(text);
    return Text(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

Text toGbk(std::string_view utf8) {
    return toGbk(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
}

QString fromGbk(std::string_view gbk) {
    if (std::optional<QString> known = decodeKnown(gbk)) return std::move(*known);
    QStringDecoder decoder("GBK");
    return decoder.decode(QByteArrayView(gbk.data(), static_cast<qsizetype>(gbk.size())));
}

}  // namespace qql

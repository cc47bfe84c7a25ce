// Run at build time: writes GBK as Qt's own GBK converter (ICU) gives it, as C++ tables, so that
// the tool turns text to and from GBK without the converter: the command line without Qt, the
// windows without paging in ICU's converter data.
//   - every UTF-16 code unit to its bytes (one byte below 0x100, kNothing for none: the converter
//     drops the characters Unicode says may be ignored, else lead << 8 | trail), a surrogate
//     unit on its own included;
//   - the bytes of every character beyond the basic plane (GBK has none: all give the same, but
//     for ranges of ignorable ones, which give nothing);
//   - every two-byte sequence (lead 0x81-0xFE) to the one character the converter reads from it,
//     0 where it reads something else (no character, several, or the replacement character);
//   - the characters beyond ASCII of the built-in texts with their two bytes, a short table of
//     its own, so that the windows' texts page in none of the large ones.
//   gbk_table <output header>
#include <QStringDecoder>
#include <QStringEncoder>
#include <cstdio>
#include <set>
#include <vector>

#include "lookup/messages.h"

namespace {

QByteArray encoded(const QString& text) {
    QStringEncoder encoder("GBK");
    return encoder.encode(text);
}

int fail(const char* why, unsigned value) {
    std::fprintf(stderr, "gbk_table: %s (0x%X)\n", why, value);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    std::vector<unsigned> fromUnicode(0x10000);
    for (unsigned u = 0; u < 0x10000; ++u) {
        const QChar c(static_cast<char16_t>(u));
        // A high surrogate at the end of a text is held back for its pair; followed by anything
        // but a low one it is written as a character of its own, which this gives.
        const QByteArray bytes = encoded(
            QChar::isHighSurrogate(c.unicode()) ? QString(c) + QLatin1Char('a') : QString(c));
        const qsizetype size =
            QChar::isHighSurrogate(c.unicode()) ? bytes.size() - 1 : bytes.size();
        if (size == 0)
            fromUnicode[u] = 0xFFFF;
        else if (size == 1)
            fromUnicode[u] = static_cast<unsigned char>(bytes[0]);
        else if (size == 2 && static_cast<unsigned char>(bytes[0]) >= 0x81)
            fromUnicode[u] =
                static_cast<unsigned char>(bytes[0]) << 8 | static_cast<unsigned char>(bytes[1]);
        else
            return fail("a code unit that is neither one byte nor a two-byte character", u);
    }
    const QByteArray beyond = encoded(QString::fromUcs4(U"\U00010000", 1));
    std::vector<std::pair<char32_t, char32_t>> ignored;  // first and last of each range
    for (char32_t c = 0x10000; c <= 0x10FFFF; ++c) {
        const QByteArray bytes = encoded(QString::fromUcs4(&c, 1));
        if (bytes == beyond) continue;
        if (!bytes.isEmpty()) return fail("characters beyond the basic plane differ", c);
        if (!ignored.empty() && ignored.back().second + 1 == c)
            ignored.back().second = c;
        else
            ignored.emplace_back(c, c);
    }

    std::vector<unsigned> toUnicode;
    for (unsigned lead = 0x81; lead <= 0xFE; ++lead)
        for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
            const char pair[] = {static_cast<char>(lead), static_cast<char>(trail)};
            QStringDecoder decoder("GBK");
            const QString text = decoder.decode(QByteArrayView(pair, 2));
            const bool one = text.size() == 1 && text[0] != QChar::ReplacementCharacter &&
                             !text[0].isSurrogate();
            toUnicode.push_back(one ? text[0].unicode() : 0);
        }

    // Only those that the two bytes also read back as, so that both ways may look here first.
    const auto readsBack = [&](char16_t u) {
        const unsigned bytes = fromUnicode[u], lead = bytes >> 8, trail = bytes & 0xFF;
        return bytes >= 0x8100 && bytes != 0xFFFF && trail >= 0x40 && trail <= 0xFE &&
               toUnicode[(lead - 0x81) * 0xBF + (trail - 0x40)] == u;
    };
    std::set<char16_t> builtin;
    for (const std::string_view text : qql::messages::kAll)
        for (const QChar c : QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())))
            if (c.unicode() >= 0x80 && readsBack(c.unicode())) builtin.insert(c.unicode());

    std::FILE* out = std::fopen(argv[1], "w");
    if (out == nullptr) return 1;
    std::fprintf(out, "// Generated at build time by lookup/generate/gbk_table.cpp.\n");
    std::fprintf(out, "kGbkLarge inline constexpr std::uint16_t kGbkOfUnit[0x10000] = {\n");
    for (unsigned u = 0; u < 0x10000; ++u)
        std::fprintf(out, "0x%X,%s", fromUnicode[u], u % 16 == 15 ? "\n" : "");
    std::fprintf(out, "};\n");
    std::fprintf(out, "inline constexpr char kGbkBeyondPlane[] = {");
    for (const char b : beyond) std::fprintf(out, "'\\x%02X',", static_cast<unsigned char>(b));
    std::fprintf(out, "};\n");
    std::fprintf(out, "inline constexpr char32_t kGbkIgnoredBeyondPlane[][2] = {\n");
    for (const auto& [first, last] : ignored)
        std::fprintf(out, "    {0x%X, 0x%X},\n", unsigned{first}, unsigned{last});
    std::fprintf(out, "};\n");
    std::fprintf(out,
                 "inline constexpr unsigned kGbkFirstLead = 0x81, kGbkLastLead = 0xFE, "
                 "kGbkFirstTrail = 0x40, kGbkTrails = 0xBF;\n");
    std::fprintf(out, "inline constexpr BuiltinGbk kBuiltinGbk[] = {\n");
    for (const char16_t u : builtin)
        std::fprintf(out, "    {0x%04X, 0x%02X, 0x%02X},\n", unsigned{u}, fromUnicode[u] >> 8,
                     fromUnicode[u] & 0xFF);
    std::fprintf(out, "};\n");
    std::fprintf(out, "kGbkLarge inline constexpr char16_t kUnitOfGbk[] = {\n");
    for (std::size_t i = 0; i < toUnicode.size(); ++i)
        std::fprintf(out, "0x%X,%s", toUnicode[i], i % 16 == 15 ? "\n" : "");
    std::fprintf(out, "};\n");
    return std::fclose(out) == 0 ? 0 : 1;
}

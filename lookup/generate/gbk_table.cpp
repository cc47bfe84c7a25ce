// Run at build time: writes the GBK bytes of every character beyond ASCII of the built-in texts,
// as Qt's GBK converter (ICU) gives them, as a C++ table. The tool then turns its own texts, and
// whatever else consists of ASCII and these characters, to and from GBK without loading ICU's
// converter data at start.
//   gbk_table <output header>
#include <QStringEncoder>
#include <cstdio>
#include <map>

#include "lookup/messages.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    std::map<char16_t, QByteArray> table;
    for (const std::string_view text : qql::messages::kAll)
        for (const QChar c : QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))) {
            if (c.unicode() < 0x80) continue;
            QStringEncoder encoder("GBK");
            const QByteArray bytes = encoder.encode(QStringView(&c, 1));
            // A character GBK lacks, or one it writes otherwise, is left to the converter.
            if (encoder.hasError() || bytes.size() != 2 ||
                static_cast<unsigned char>(bytes[0]) < 0x81)
                continue;
            table[c.unicode()] = bytes;
        }
    std::FILE* out = std::fopen(argv[1], "w");
    if (out == nullptr) return 1;
    std::fprintf(out, "// Generated at build time by lookup/generate/gbk_table.cpp.\n");
    std::fprintf(out, "inline constexpr BuiltinGbk kBuiltinGbk[] = {\n");
    for (const auto& [unit, bytes] : table)
        std::fprintf(out, "    {0x%04X, 0x%02X, 0x%02X},\n", unsigned{unit},
                     static_cast<unsigned char>(bytes[0]), static_cast<unsigned char>(bytes[1]));
    std::fprintf(out, "};\n");
    return std::fclose(out) == 0 ? 0 : 1;
}

// The one way into and out of GBK gives what Qt's GBK converter gives, whichever way a text
// takes through it: the built-in texts, typed text mixing them with other characters, and bytes
// that are no GBK of ours at all.
#include "lookup/gbk.h"

#include <gtest/gtest.h>

#include <QStringDecoder>
#include <QStringEncoder>
#include <string>

#include "lookup/messages.h"

namespace qql {
namespace {

std::string converterGbk(const QString& text) {
    QStringEncoder encoder("GBK");
    const QByteArray bytes = encoder.encode(text);
    return bytes.toStdString();
}

QString converterText(const std::string& gbk) {
    QStringDecoder decoder("GBK");
    return decoder.decode(QByteArray::fromStdString(gbk));
}

TEST(Gbk, TextsBecomeWhatTheConverterMakesOfThem) {
    std::vector<QString> texts;
    for (const std::string_view m : messages::kAll)
        texts.push_back(QString::fromUtf8(m.data(), static_cast<qsizetype>(m.size())));
    texts.insert(texts.end(),
                 {
                     QString(),
                     QStringLiteral("12345"),
                     QStringLiteral("QQ:12345 [在线]"),
                     QStringLiteral("中文 10000"),  // characters of no built-in text
                     QStringLiteral("青禾中"),      // built-in ones, then another
                     QStringLiteral("€ and ☃"),     // one GBK writes in a byte, one it lacks
                     QStringLiteral("\u0000\u007f"),
                 });
    for (const QString& t : texts) {
        SCOPED_TRACE(t.toStdString());
        const Text gbk = toGbk(t);
        EXPECT_EQ(std::string(gbk.begin(), gbk.end()), converterGbk(t));
        EXPECT_EQ(toGbk(t.toStdString()), gbk);  // from UTF-8 bytes alike
        EXPECT_EQ(fromGbk(gbk), converterText(converterGbk(t)));
    }
}

TEST(Gbk, BytesReadAsTheConverterReadsThem) {
    const std::string cases[] = {
        "\xD0\xC5",          // 信, of a built-in text
        "\xD6\xD0",          // 中, of none
        "\xD0",              // a lead byte with nothing after it
        "QQ:\xD0\xC5\x80",   // 0x80 on its own
        "\x81\x40",          // a pair with an ASCII-range second byte
        "\xD0\xC5\xFF\xFF",  // bytes GBK does not use
        std::string("a\0b", 3),
    };
    for (const std::string& bytes : cases) {
        SCOPED_TRACE(testing::PrintToString(bytes));
        EXPECT_EQ(fromGbk(bytes), converterText(bytes));
    }
}

}  // namespace
}  // namespace qql

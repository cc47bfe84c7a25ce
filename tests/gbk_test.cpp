// The one way into and out of GBK gives what Qt's GBK converter gives, whichever way a text
// takes through it: the built-in texts, typed text mixing them with other characters, every
// character there is, text that is no proper UTF-16 or UTF-8, and bytes that are no GBK at all.
#include <gtest/gtest.h>

#include <QStringDecoder>
#include <QStringEncoder>
#include <random>
#include <string>

#include "lookup/messages.h"
#include "ui/gbk_text.h"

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
    for (const std::string_view m :
         {messages::kSiteName, messages::kNoticeCaption, messages::kNoticeText, messages::kOnline,
          messages::kNotOnline})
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
        EXPECT_EQ(qstringOfGbk(gbk), converterText(converterGbk(t)));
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
        EXPECT_EQ(qstringOfGbk(bytes), converterText(bytes));
    }
}

std::string bytesOf(const Text& t) {
    return std::string(t.begin(), t.end());
}

// The private-use characters and the byte 0xFF, which the address has always carried with the
// bytes of code page 936 although GBK as glibc knows it lacks them: the ends of each run, both
// ways, and their neighbours outside, which GBK has no bytes for.
TEST(Gbk, PrivateUseCharactersKeepTheirBytes) {
    const struct {
        char32_t character;
        std::string gbk;
    } cases[] = {
        {0xE000, "\xAA\xA1"},  // the first user-defined area
        {0xE233, "\xAF\xFE"},  //
        {0xE234, "\xF8\xA1"},  // the second
        {0xE4C5, "\xFE\xFE"},  //
        {0xE4C6, "\xA1\x40"},  // the third, which has no trail byte 0x7F
        {0xE504, "\xA1\x7E"},  //
        {0xE505, "\xA1\x80"},  //
        {0xE765, "\xA7\xA0"},  //
        {0xE766, "\xA2\xAB"},  // then the pairs GBK leaves free, in order
        {0xE76C, "\xA2\xE3"},  //
        {0xE796, "\xA6\xF3"},  //
        {0xE7BC, "\xA8\x96"},  //
        {0xE7C7, "\xA8\xBC"},  //
        {0xE7E7, "\xA9\x89"},  //
        {0xE801, "\xA9\xF0"},  //
        {0xE810, "\xD7\xFA"},  //
        {0xE815, "\xFE\x50"},  //
        {0xE844, "\xFE\x80"},  //
        {0xE864, "\xFE\xA0"},  //
        {0xF8F5, "\xFF"},      // a single byte
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUcs4(&c.character, 1);
        SCOPED_TRACE(testing::PrintToString(c.gbk));
        EXPECT_EQ(bytesOf(toGbk(text)), c.gbk);
        EXPECT_EQ(bytesOf(toGbk("1" + text.toStdString() + "2")), "1" + c.gbk + "2");
        EXPECT_EQ(qstringOfGbk(c.gbk), text);
        EXPECT_EQ(qstringOfGbk("1" + c.gbk + "2"), "1" + text + "2");
    }
    for (const char32_t outside : {U'\uE865', U'\uF8F4', U'\uF8F6'})
        EXPECT_EQ(bytesOf(toGbk(QString::fromUcs4(&outside, 1))), "?");
}

// What the command line does with an argument: Qt reads the locale's 8-bit text as UTF-8.
std::string converterGbkOfUtf8(const std::string& utf8) {
    return converterGbk(QString::fromLocal8Bit(utf8.data(), static_cast<qsizetype>(utf8.size())));
}

TEST(Gbk, EveryCharacterBecomesWhatTheConverterMakesOfIt) {
    std::size_t differ = 0;
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c < 0xE000) continue;  // no character; the units on their own below
        const QString text = QString::fromUcs4(&c, 1);
        const std::string expected = converterGbk(text);
        const QByteArray utf8 = text.toUtf8();
        const bool same =
            bytesOf(toGbk(text)) == expected &&
            bytesOf(toGbk(std::string_view(utf8.constData(),
                                           static_cast<std::size_t>(utf8.size())))) == expected;
        if (!same && differ++ < 10) ADD_FAILURE() << "U+" << std::hex << unsigned{c};
    }
    EXPECT_EQ(differ, 0u);
}

TEST(Gbk, BrokenUtf16BecomesWhatTheConverterMakesOfIt) {
    const char16_t high = 0xD83D, low = 0xDE00;
    const std::u16string cases[] = {
        {high},                     // held back at the end: nothing
        {low},                      // a low one alone
        {high, u'a'},               // a high one before no low one
        {u'a', low, u'b'},          //
        {high, high, low},          // the second pair is whole
        {low, high},                //
        {high, low, high},          //
        {u'中', high, u'文', low},  //
        {0xDB40, 0xDC01},           // an ignorable character beyond the plane: nothing
        {0xDBFF, 0xDFFF},           // the last character
    };
    for (const std::u16string& units : cases) {
        const QString text = QString::fromUtf16(units.data(), static_cast<qsizetype>(units.size()));
        SCOPED_TRACE(testing::PrintToString(std::vector<char16_t>(units.begin(), units.end())));
        EXPECT_EQ(bytesOf(toGbk(text)), converterGbk(text));
    }
}

TEST(Gbk, BrokenUtf8BecomesWhatTheConverterMakesOfIt) {
    std::vector<std::string> cases = {
        "\xC3",  // cut short at the end
        "\xC3"
        "A",         // cut short before ASCII
        "\xE2\x82",  //
        "\xF0\x9F\x98"
        "A",                     //
        "\xC0\x80",              // longer than needed
        "\xE0\x80\x80",          //
        "\xF0\x80\x80\x80",      //
        "\xED\xA0\x80",          // a surrogate
        "\xF4\x90\x80\x80",      // beyond U+10FFFF
        "\xF8\x88\x80\x80\x80",  // five bytes
        "\xFF\xFE",              //
        "\x80\xBF",              // continuation bytes alone
        "\xEF\xBB\xBF"
        "12345",  // a byte order mark at the start is dropped
        "1\xEF\xBB\xBF"
        "2",  // elsewhere it is a character
        "\xEF\xBB\xBF\xEF\xBB\xBF",
        "\xE2\x28\xA1",  //
        std::string("1\0"
                    "2",
                    3),
    };
    // And many short runs of bytes, most of them leads and continuation bytes.
    std::mt19937 random(20261230);
    const unsigned char pool[] = {'1',  0x80, 0x9F, 0xA0, 0xBF, 0xC2, 0xDF, 0xE0,
                                  0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF, 0xBB, 0x8F};
    for (int i = 0; i < 20000; ++i) {
        std::string s(random() % 7, '\0');
        for (char& b : s) b = static_cast<char>(pool[random() % sizeof pool]);
        cases.push_back(s);
    }
    for (const std::string& bytes : cases) {
        SCOPED_TRACE(testing::PrintToString(bytes));
        ASSERT_EQ(bytesOf(toGbk(std::string_view(bytes))), converterGbkOfUtf8(bytes));
    }
}

// Texts long enough to be converted a part at a time: runs of characters of one, two and three
// bytes that lie across every place a part can end, between ones GBK lacks.
TEST(Gbk, LongTextsConvertWhole) {
    std::string run;
    for (int i = 0; i < 40; ++i) run += "中·a";
    run +=
        "\U0001F600\u00AD\uE850\xFF"
        "9\xE4\xB8";  // a character cut short
    for (std::size_t shift = 0; shift < 8; ++shift) {
        std::string utf8(shift, 'x');
        while (utf8.size() < 4000) utf8 += run;
        SCOPED_TRACE(shift);
        const std::string gbk = bytesOf(toGbk(std::string_view(utf8)));
        EXPECT_EQ(gbk, converterGbkOfUtf8(utf8));
        EXPECT_EQ(qstringOfGbk(gbk), converterText(gbk));
        EXPECT_EQ(qstringOfGbk(gbk + "\xD6"), converterText(gbk + "\xD6"));
    }
}

TEST(Gbk, EveryPairOfBytesReadAsTheConverterReadsIt) {
    std::size_t differ = 0;
    for (unsigned lead = 0x80; lead <= 0xFF; ++lead)
        for (unsigned trail = 0; trail <= 0xFF; ++trail) {
            const std::string bytes = {'a', static_cast<char>(lead), static_cast<char>(trail), 'b'};
            if (qstringOfGbk(bytes) != converterText(bytes) && differ++ < 10)
                ADD_FAILURE() << std::hex << lead << " " << trail;
        }
    EXPECT_EQ(differ, 0u);
    for (unsigned b = 0; b <= 0xFF; ++b) {
        const std::string one(1, static_cast<char>(b));
        EXPECT_EQ(qstringOfGbk(one), converterText(one)) << b;
    }
}

}  // namespace
}  // namespace qql

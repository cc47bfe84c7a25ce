// The refresh and query buttons of the real main window (offscreen) against loopback servers
// standing in for the show image and presence services: the request bytes on the wire for the
// typed number, the bytes that reach the picture box, and the caption the query writes.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCursor>
#include <QFile>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <chrono>
#include <memory>

#include "app/shell.h"
#include "hooks/test_hooks.h"
#include "lookup/fetch.h"
#include "tests/support/http_server.h"
#include "tests/support/scoped_env.h"
#include "ui/picbox.h"

namespace qql {
namespace {

using test::Answer;
using test::HttpServer;

constexpr char kUserAgent[] = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";

// The servers live for the whole program: the settings that point at them are read only once.
class Services : public ::testing::Environment {
public:
    void SetUp() override {
        for (const char* name : test::kProxyVariables) ::unsetenv(name);
        dir = std::make_unique<QTemporaryDir>();
        show = std::make_unique<HttpServer>();
        presence = std::make_unique<HttpServer>();
        qputenv("QQLOOKUP_TEST_SETTING_SHOW_HOST", QByteArray::fromStdString(show->host()));
        qputenv("QQLOOKUP_TEST_SETTING_PRESENCE_HOST", QByteArray::fromStdString(presence->host()));
        qputenv("QQLOOKUP_TEST_BOXES", QFile::encodeName(dir->filePath(QStringLiteral("boxes"))));
        qputenv("QQLOOKUP_TEST_OPENED", QFile::encodeName(dir->filePath(QStringLiteral("opened"))));
    }
    void TearDown() override {
        show.reset();
        presence.reset();
        dir.reset();
    }
    int boxesShown() const {
        QFile f(dir->filePath(QStringLiteral("boxes")));
        return f.open(QIODevice::ReadOnly) ? static_cast<int>(f.readAll().count('\n')) : 0;
    }

    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<HttpServer> show;
    std::unique_ptr<HttpServer> presence;
};
Services* const services =
    static_cast<Services*>(::testing::AddGlobalTestEnvironment(new Services));

std::string request(const std::string& target, const HttpServer& server) {
    return "GET " + target + " HTTP/1.0\r\nHost: " + server.host() +
           "\r\nUser-Agent: " + kUserAgent + "\r\nAccept: */*\r\n\r\n";
}

std::string showTarget(const std::string& number) {
    return "/" + number + "/10/00";
}
std::string presenceTarget(const std::string& number) {
    return "/getonline?Type=1&" + number + ":";
}

const QString kOnline = QStringLiteral(" [在线]");
const QString kNotOnline = QStringLiteral(" [不在线或隐身]");

class MainWindowLookups : public ::testing::Test {
protected:
    void SetUp() override {
        services->show->reset();
        services->presence->reset();
        ASSERT_EQ(shell_.load(ui::windowDef(WindowId::Main)), app::LoadResult::Shown);
        main_ = shell_.window(ui::windowDef(WindowId::Main).id);
        ASSERT_NE(main_, nullptr);
        boxesAtStart_ = services->boxesShown();
    }

    void type(const QString& number) {
        auto* box = main_->control<QLineEdit>("编辑框1");
        box->clear();
        bool ascii = true;
        for (const QChar c : number) ascii = ascii && c.unicode() < 0x80;
        if (ascii) {
            QTest::keyClicks(box, number);
        } else {
            // Chinese arrives through an input method, which commits the finished text.
            QInputMethodEvent commit;
            commit.setCommitString(number);
            QCoreApplication::sendEvent(box, &commit);
        }
        ASSERT_EQ(box->text(), number);
    }
    void click(const char* button) {
        QTest::mouseClick(main_->control<QPushButton>(button), Qt::LeftButton);
    }
    void refresh(const QString& number) {
        type(number);
        click("按钮1");
    }
    void query(const QString& number) {
        type(number);
        click("按钮7");
    }
    // What the picture box was given, whether it showed a picture or not.
    static QByteArray pictureBytes() {
        const std::vector<std::uint8_t> b = hooks::test::lastPictureBytes();
        return QByteArray(reinterpret_cast<const char*>(b.data()),
                          static_cast<qsizetype>(b.size()));
    }
    QString title() const { return main_->windowTitle(); }

    app::Shell shell_;
    ui::ToolWindow* main_ = nullptr;
    int boxesAtStart_ = 0;
};

// --- the request bytes -----------------------------------------------------------------------

struct NumberCase {
    QString typed;
    std::string gbk;  // the number as it goes onto the wire
};

class RequestBytes : public MainWindowLookups, public ::testing::WithParamInterface<NumberCase> {};

TEST_P(RequestBytes, ForTheShowAndPresenceAddresses) {
    const NumberCase& c = GetParam();
    query(c.typed);
    const auto shown = services->show->requests();
    const auto asked = services->presence->requests();
    ASSERT_EQ(shown.size(), 1u);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(shown[0].raw, request(showTarget(c.gbk), *services->show));
    EXPECT_EQ(asked[0].raw, request(presenceTarget(c.gbk), *services->presence));
    EXPECT_EQ(title(), QStringLiteral("QQ:") + c.typed + kNotOnline);
}

INSTANTIATE_TEST_SUITE_P(Numbers, RequestBytes,
                         ::testing::Values(NumberCase{QStringLiteral("123"), "123"},
                                           NumberCase{QString(), ""},
                                           NumberCase{QStringLiteral("a b"), "a b"},
                                           NumberCase{QStringLiteral("中文"), "\xD6\xD0\xCE\xC4"}));

TEST_F(MainWindowLookups, CharactersOutsideGbkGoOutAsQuestionMarks) {
    query(QStringLiteral("1한2"));
    ASSERT_EQ(services->show->requests().size(), 1u);
    EXPECT_EQ(services->show->requests()[0].target, "/1?2/10/00");
    EXPECT_EQ(services->presence->requests().at(0).target, "/getonline?Type=1&1?2:");
}

TEST_F(MainWindowLookups, RefreshAsksOnlyForThePicture) {
    refresh(QStringLiteral("123"));
    EXPECT_EQ(services->show->requests().size(), 1u);
    EXPECT_EQ(services->presence->requests().size(), 0u);
}

// --- refresh ---------------------------------------------------------------------------------

struct PictureCase {
    std::string name;
    Answer answer;
    std::string bytes;  // what the picture box is given
};

class RefreshBytes : public MainWindowLookups, public ::testing::WithParamInterface<PictureCase> {};

TEST_P(RefreshBytes, ReachThePictureBox) {
    services->show->route(showTarget("123"), GetParam().answer);
    refresh(QStringLiteral("123"));
    EXPECT_EQ(pictureBytes().toStdString(), GetParam().bytes);
}

std::string withNuls() {
    std::string body(300 * 1024, '\0');
    for (std::size_t i = 0; i < body.size(); i += 3) body[i] = static_cast<char>('A' + i % 26);
    return "GIF89a" + body;
}

INSTANTIATE_TEST_SUITE_P(
    Answers, RefreshBytes,
    ::testing::Values(PictureCase{"Image", test::reply(200, withNuls()), withNuls()},
                      PictureCase{"ErrorPage", test::reply(404, "<html>gone</html>"),
                                  "<html>gone</html>"},
                      PictureCase{"Cut",
                                  Answer{.bytes = test::head(200, {"Content-Length: 99"}) + "BM12",
                                         .end = Answer::End::Reset},
                                  "BM12"},
                      PictureCase{"Nothing", Answer{.bytes = "", .end = Answer::End::Reset}, ""}),
    [](const auto& info) { return info.param.name; });

TEST_F(MainWindowLookups, FailedRefreshEmptiesTheBoxAfterAPicture) {
    services->show->route(showTarget("1"), test::reply(200, "BMfirst"));
    refresh(QStringLiteral("1"));
    ASSERT_EQ(pictureBytes(), QByteArray("BMfirst"));
    refresh(QStringLiteral("2"));  // the fallback: 404 "not found"
    EXPECT_EQ(pictureBytes(), QByteArray("not found"));
    services->show->route(showTarget("3"), Answer{.bytes = "", .end = Answer::End::Reset});
    refresh(QStringLiteral("3"));
    EXPECT_TRUE(pictureBytes().isEmpty());
}

// --- query -----------------------------------------------------------------------------------

struct ReplyCase {
    std::string name;
    Answer answer;
    bool online;
};

class QueryCaption : public MainWindowLookups, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(QueryCaption, SaysOnlineOnlyForTheExactReply) {
    services->presence->route(presenceTarget("123"), GetParam().answer);
    query(QStringLiteral("123"));
    EXPECT_EQ(title(), QStringLiteral("QQ:123") + (GetParam().online ? kOnline : kNotOnline));
    EXPECT_EQ(services->boxesShown(), boxesAtStart_);  // never a message box
}

INSTANTIATE_TEST_SUITE_P(
    Replies, QueryCaption,
    ::testing::Values(
        ReplyCase{"Online", test::reply(200, "online[0]=1;"), true},
        ReplyCase{"OnlineThenNul", test::reply(200, std::string("online[0]=1;\0trailing", 21)),
                  true},
        ReplyCase{"OnlineWithoutLength", test::replyWithoutLength(200, "online[0]=1;"), true},
        ReplyCase{"OnlineOnAnErrorStatus", test::reply(500, "online[0]=1;"), true},
        ReplyCase{"OnlineWithoutStatusLine", Answer{.bytes = "online[0]=1;"}, true},
        ReplyCase{"OnlineThenCut",
                  Answer{.bytes = test::head(200, {"Content-Length: 40"}) + "online[0]=1;",
                         .end = Answer::End::Reset},
                  true},
        ReplyCase{"Offline", test::reply(200, "online[0]=0;"), false},
        ReplyCase{"LineBreakAfter", test::reply(200, "online[0]=1;\n"), false},
        ReplyCase{"SpaceBefore", test::reply(200, " online[0]=1;"), false},
        ReplyCase{"OtherCase", test::reply(200, "ONLINE[0]=1;"), false},
        ReplyCase{"Shorter", test::reply(200, "online[0]=1"), false},
        ReplyCase{"NulFirst", test::reply(200, std::string("\0online[0]=1;", 13)), false},
        ReplyCase{"Empty", test::reply(200, ""), false},
        ReplyCase{"NoAnswer", Answer{.bytes = "", .end = Answer::End::Reset}, false}),
    [](const auto& info) { return info.param.name; });

TEST_F(MainWindowLookups, QueryRefreshesThePictureFirstWhateverItGives) {
    services->show->route(showTarget("123"), Answer{.bytes = "", .end = Answer::End::Reset});
    services->presence->route(presenceTarget("123"), test::reply(200, "online[0]=1;"));
    query(QStringLiteral("123"));
    EXPECT_EQ(title(), QStringLiteral("QQ:123") + kOnline);
    EXPECT_TRUE(pictureBytes().isEmpty());
    EXPECT_EQ(services->show->requests().size(), 1u);

    services->show->route(showTarget("123"), test::reply(200, "BMpicture"));
    query(QStringLiteral("123"));
    EXPECT_EQ(pictureBytes(), QByteArray("BMpicture"));
}

TEST_F(MainWindowLookups, EmptyNumberCaption) {
    query(QString());
    EXPECT_EQ(title(), QStringLiteral("QQ:") + kNotOnline);
}

TEST_F(MainWindowLookups, TheLastQueryKeepsTheTitle) {
    services->presence->route(presenceTarget("123"), test::reply(200, "online[0]=1;"));
    query(QStringLiteral("123"));
    EXPECT_EQ(title(), QStringLiteral("QQ:123") + kOnline);
    query(QStringLiteral("456"));
    EXPECT_EQ(title(), QStringLiteral("QQ:456") + kNotOnline);
    refresh(QStringLiteral("789"));  // a refresh leaves the title alone
    EXPECT_EQ(title(), QStringLiteral("QQ:456") + kNotOnline);
}

// Services that take the connection and never answer, with the real time-outs: the query gives up
// within 10 s in all and ends with the not-online caption, quietly. While each fetch waits, the
// pointer is the busy one (looked at from the server's side, while the window thread is blocked).
TEST_F(MainWindowLookups, SilentServicesMeanNotOnlineSoonWithTheBusyPointer) {
    std::atomic<int> busySeen{0};
    const auto hang = [&busySeen](const test::Request&) {
        const QCursor* cursor = QGuiApplication::overrideCursor();
        if (cursor != nullptr && cursor->shape() == Qt::WaitCursor) ++busySeen;
        return Answer{.bytes = "", .end = Answer::End::Hang};
    };
    services->show->route(showTarget("123"), hang);
    services->presence->route(presenceTarget("123"), hang);
    type(QStringLiteral("123"));
    const auto start = std::chrono::steady_clock::now();
    click("按钮7");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(title(), QStringLiteral("QQ:123") + kNotOnline);
    EXPECT_TRUE(pictureBytes().isEmpty());
    EXPECT_EQ(services->boxesShown(), boxesAtStart_);
    EXPECT_EQ(busySeen, 2);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);  // the pointer is back
}

}  // namespace
}  // namespace qql

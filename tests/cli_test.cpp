// The command line of the real executable, run without any display against loopback servers
// standing in for the presence and show image services: what it prints, the request bytes on the
// wire, the files it writes, and its exit status.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <memory>

#include "picture/picture.h"
#include "tests/picture_fixtures.h"
#include "tests/support/http_server.h"
#include "tests/support/scoped_env.h"

namespace qql {
namespace {

using test::HttpServer;

constexpr char kUserAgent[] = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";

struct Outcome {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

class CommandLine : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : test::kProxyVariables) ::unsetenv(name);
        server_.reset();
    }

    // The tool without a display: no X, no Wayland, no platform chosen for it.
    Outcome run(const QStringList& args, bool windows = false) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QString::fromLatin1(name));
        env.insert(QStringLiteral("QQLOOKUP_TEST_SETTING_PRESENCE_HOST"),
                   QString::fromStdString(server_.host()));
        env.insert(QStringLiteral("QQLOOKUP_TEST_SETTING_SHOW_HOST"),
                   QString::fromStdString(server_.host()));
        // A window or a browser would leave a trace here.
        env.insert(QStringLiteral("QQLOOKUP_TEST_OPENED"), dir_.filePath(QStringLiteral("opened")));
        env.insert(QStringLiteral("QQLOOKUP_TEST_BOXES"), dir_.filePath(QStringLiteral("boxes")));
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(QQLOOKUP_EXE), args);
        Outcome r;
        if (!p.waitForFinished(30000)) {
            p.kill();
            p.waitForFinished();
            ADD_FAILURE() << "the tool did not end: " << args.join(' ').toStdString();
        }
        r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = p.readAllStandardOutput();
        r.err = p.readAllStandardError();
        if (!windows) {
            EXPECT_FALSE(QFile::exists(dir_.filePath(QStringLiteral("opened"))));
            EXPECT_FALSE(QFile::exists(dir_.filePath(QStringLiteral("boxes"))));
        }
        return r;
    }
    std::string request(const std::string& target) const {
        return "GET " + target + " HTTP/1.0\r\nHost: " + server_.host() +
               "\r\nUser-Agent: " + kUserAgent + "\r\nAccept: */*\r\n\r\n";
    }
    QString file(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }

    HttpServer server_;
    QTemporaryDir dir_;
};

// --- arguments ----------------------------------------------------------------------------------

TEST_F(CommandLine, HelpAndVersionPrintAndEnd) {
    const Outcome help = run({QStringLiteral("--help")});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.startsWith("Usage: qqlookup")) << help.out.toStdString();
    EXPECT_TRUE(help.out.contains("status NUMBER..."));
    EXPECT_TRUE(help.err.isEmpty()) << help.err.toStdString();
    EXPECT_EQ(run({QStringLiteral("-h")}).out, help.out);

    const Outcome version = run({QStringLiteral("--version")});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_TRUE(version.out.startsWith("qqlookup ")) << version.out.toStdString();
    EXPECT_TRUE(server_.requests().empty());
}

// Without a command Qt's options reach Qt: here the platform that needs no display, on which the
// tool shows its notice and main window (and ends at once, as the test hook asks).
TEST_F(CommandLine, QtOptionsAloneStartTheWindows) {
    ::setenv("QQLOOKUP_TEST_QUIT_WHEN_SHOWN", "1", 1);
    for (const QStringList& args : {QStringList{"-platform", "offscreen"},
                                    QStringList{"--platform", "offscreen", "-reverse"}}) {
        const Outcome r = run(args, true);
        EXPECT_EQ(r.exitCode, 0) << args.join(' ').toStdString() << ": " << r.err.toStdString();
        QFile boxes(dir_.filePath(QStringLiteral("boxes")));
        EXPECT_TRUE(boxes.open(QIODevice::ReadOnly) && boxes.readAll().contains("信息："));
        boxes.remove();
    }
    ::unsetenv("QQLOOKUP_TEST_QUIT_WHEN_SHOWN");
}

struct WrongArguments {
    QStringList args;
    const char* says;
};

class Usage : public CommandLine, public ::testing::WithParamInterface<WrongArguments> {};

TEST_P(Usage, GoesToStandardErrorWithStatus2) {
    const Outcome r = run(GetParam().args);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    EXPECT_TRUE(r.err.contains(GetParam().says)) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("Usage: qqlookup")) << r.err.toStdString();
    EXPECT_TRUE(server_.requests().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Usage,
    ::testing::Values(WrongArguments{{"--frobnicate"}, "unknown option --frobnicate"},
                      WrongArguments{{"frobnicate"}, "unknown command frobnicate"},
                      WrongArguments{{"-platform", "offscreen", "extra"}, "unknown command extra"},
                      WrongArguments{{"-platform"}, "unknown option -platform"},
                      WrongArguments{{"-platform=offscreen"}, "unknown option -platform=offscreen"},
                      WrongArguments{{"status"}, "no NUMBER"},
                      WrongArguments{{"show"}, "no NUMBER"},
                      WrongArguments{{"show", "1"}, "no -o FILE"},
                      WrongArguments{{"show", "1", "-o"}, "-o needs a FILE"},
                      WrongArguments{{"show", "1", "2", "-o", "f.png"}, "more than one NUMBER"},
                      WrongArguments{{"show", "1", "-x", "-o", "f.png"}, "unknown option -x"},
                      WrongArguments{{"--help", "status"}, "takes no operand"},
                      WrongArguments{{"--version", "1"}, "takes no operand"}));

// --- status -------------------------------------------------------------------------------------

TEST_F(CommandLine, StatusAsksForEachNumberInOrderAsTheQueryButtonDoes) {
    server_.route("/getonline?Type=1&111:", test::reply(200, "online[0]=1;"));
    server_.route("/getonline?Type=1&222:", test::reply(200, "online[0]=0;"));
    server_.route("/getonline?Type=1&333:", test::reply(200, std::string("online[0]=1;\0x", 14)));
    server_.route("/getonline?Type=1&444:", test::reply(200, "online[0]=1;\n"));
    const Outcome r = run({"status", "222", "111", "", "中文", "333", "444"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(QString::fromUtf8(r.out), QStringLiteral("222\t不在线或隐身\n"
                                                       "111\t在线\n"
                                                       "\t不在线或隐身\n"
                                                       "中文\t不在线或隐身\n"
                                                       "333\t在线\n"
                                                       "444\t不在线或隐身\n"));
    const auto asked = server_.requests();
    ASSERT_EQ(asked.size(), 6u);
    const char* targets[] = {"222", "111", "", "\xD6\xD0\xCE\xC4", "333", "444"};
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_EQ(asked[i].raw, request(std::string("/getonline?Type=1&") + targets[i] + ":"));
}

TEST_F(CommandLine, StatusOfANumberThatCannotBeSentSaysNotOnlineOnOneLine) {
    server_.fallback([](const test::Request&) { return test::reply(200, "online[0]=1;"); });
    const Outcome r = run({QStringLiteral("status"), QStringLiteral("1\n2"), QStringLiteral("7")});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(QString::fromUtf8(r.out), QStringLiteral("1\\x0A2\t不在线或隐身\n7\t在线\n"));
    ASSERT_EQ(server_.requests().size(), 1u);
    EXPECT_EQ(server_.requests()[0].target, "/getonline?Type=1&7:");
}

TEST_F(CommandLine, StatusWithTheServiceDroppingEveryConnectionSaysNotOnline) {
    server_.fallback([](const test::Request&) {
        test::Answer a;
        a.end = test::Answer::End::Reset;
        return a;
    });
    const Outcome r = run({QStringLiteral("status"), QStringLiteral("5")});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(QString::fromUtf8(r.out), QStringLiteral("5\t不在线或隐身\n"));
}

// --- show ---------------------------------------------------------------------------------------

std::string asString(const test::Blob& b) {
    return std::string(b.begin(), b.end());
}

test::Blob twoFrameGif() {
    using namespace test::colours;
    return test::gifFile(
        {3, 2}, {kRed, kGreen, kBlue, kWhite},
        {test::solidFrame({0, 0, 3, 2}, 1, 10), test::solidFrame({0, 0, 3, 2}, 2, 10)});
}

TEST_F(CommandLine, ShowWritesTheFirstFrameAsPng) {
    const test::Blob gif = twoFrameGif();
    server_.route("/42/10/00", test::reply(200, asString(gif)));
    const Outcome r =
        run({QStringLiteral("show"), QStringLiteral("42"), QStringLiteral("-o"), file("shot.png")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    ASSERT_EQ(server_.requests().size(), 1u);
    EXPECT_EQ(server_.requests()[0].raw, request("/42/10/00"));

    QFile written(file("shot.png"));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.peek(8).startsWith("\x89PNG"));
    const QImage image = QImage::fromData(written.readAll(), "PNG");
    const picture::Picture expected = picture::decode(gif);
    ASSERT_TRUE(expected.animated());
    EXPECT_EQ(test::pixels(image.convertToFormat(expected.first.format())),
              test::pixels(expected.first));
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files), QStringList{QStringLiteral("shot.png")});
}

struct Unwritten {
    const char* name;
    std::string answer;  // the show image service's body
    QString target;      // relative to the test's folder unless absolute
    const char* says;
};

class ShowWritesNothing : public CommandLine, public ::testing::WithParamInterface<Unwritten> {};

// A file already there stays as it was; nothing half-written or temporary is left anywhere.
TEST_P(ShowWritesNothing, AndSaysWhyWithStatus1) {
    const Unwritten& c = GetParam();
    server_.route("/42/10/00", test::reply(200, c.answer));
    QFile old(file("old.png"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("before");
    old.close();
    const QString target = QDir(dir_.path()).filePath(c.target);
    const Outcome r =
        run({QStringLiteral("show"), QStringLiteral("42"), QStringLiteral("-o"), target});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_TRUE(r.err.contains(c.says)) << r.err.toStdString();
    EXPECT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), "before");
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QStringLiteral("old.png")});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShowWritesNothing,
    ::testing::Values(
        Unwritten{"PngIsNoPicture", asString(test::pngBytes(QImage(2, 2, QImage::Format_RGB32))),
                  QStringLiteral("old.png"), "no picture"},
        Unwritten{"BrokenGif", asString(test::cut(twoFrameGif(), 20)), QStringLiteral("old.png"),
                  "no picture"},
        Unwritten{"EmptyAnswer", "", QStringLiteral("old.png"), "no picture"},
        Unwritten{"MissingFolder", asString(twoFrameGif()), QStringLiteral("no/such/shot.png"),
                  "cannot write"},
        Unwritten{"ReadOnlyPlace", asString(twoFrameGif()), QStringLiteral("/proc/qqlookup.png"),
                  "cannot write"},
        Unwritten{"FolderInTheWay", asString(twoFrameGif()), QStringLiteral("."), "cannot write"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qql

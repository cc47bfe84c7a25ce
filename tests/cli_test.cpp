// The command line of the real executable, run without any display against loopback servers
// standing in for the presence and show image services: what it prints, the request bytes on the
// wire, the files it writes, and its exit status.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "picture/picture.h"
#include "tests/cli_fixture.h"
#include "tests/picture_fixtures.h"
#include "tests/support/loopback.h"

namespace qql {
namespace {

using test::HttpServer;

// --- arguments ----------------------------------------------------------------------------------

TEST_F(CommandLine, HelpAndVersionPrintAndEnd) {
    const Outcome help = run({QStringLiteral("--help")});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.startsWith("Usage: qqlookup")) << help.out.toStdString();
    EXPECT_TRUE(help.out.contains("status [-j N] [--] NUMBER..."));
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
                      WrongArguments{{"status", "--"}, "no NUMBER"},
                      WrongArguments{{"status", "10000", "-o", "x"}, "option -o after an operand"},
                      WrongArguments{{"status", "--frob", "1"}, "status: unknown option --frob"},
                      WrongArguments{{"status", "-x"}, "status: unknown option -x"},
                      WrongArguments{{"status", "-j", "0", "1"}, "from 1 to 256"},
                      WrongArguments{{"status", "-j257", "1"}, "from 1 to 256"},
                      WrongArguments{{"status", "--jobs=many", "1"}, "from 1 to 256"},
                      WrongArguments{{"status", "-j"}, "option -j needs a N"},
                      WrongArguments{{"status", "1", "--help"}, "option --help after an operand"},
                      WrongArguments{{"status", "--help", "1"}, "--help goes alone"},
                      WrongArguments{{"watch"}, "watch: no NUMBER"},
                      WrongArguments{{"watch", "--every", "0", "1"}, "from 0.1 to 86400"},
                      WrongArguments{{"watch", "--every=1e9", "1"}, "from 0.1 to 86400"},
                      WrongArguments{{"watch", "--every=nan", "1"}, "from 0.1 to 86400"},
                      WrongArguments{{"watch", "--notify=yes", "1"}, "--notify takes no value"},
                      WrongArguments{{"watch", "-"}, "not as -"},
                      WrongArguments{{"show"}, "no NUMBER"},
                      WrongArguments{{"show", "1"}, "no -o FILE"},
                      WrongArguments{{"show", "-o"}, "option -o needs a FILE"},
                      WrongArguments{{"show", "-o", "", "1"}, "-o needs a FILE"},
                      WrongArguments{{"show", "-o", "f.png", "1", "2"}, "more than one NUMBER"},
                      WrongArguments{{"show", "-x", "-o", "f.png", "1"}, "unknown option -x"},
                      WrongArguments{{"show", "1", "-o", "f.png"}, "option -o after an operand"},
                      WrongArguments{{"--help", "status"}, "takes no operand"},
                      WrongArguments{{"--version", "1"}, "takes no operand"}));

// Each command's own help: how to use it, on standard output, and nothing asked.
TEST_F(CommandLine, EachCommandSaysHowToUseIt) {
    for (const char* command : {"status", "watch", "show"}) {
        const Outcome r = run({QString::fromLatin1(command), QStringLiteral("--help")});
        EXPECT_EQ(r.exitCode, 0) << command << ": " << r.err.toStdString();
        EXPECT_TRUE(r.out.startsWith("Usage: qqlookup " + QByteArray(command) + " "))
            << r.out.toStdString();
        EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
        EXPECT_EQ(run({QString::fromLatin1(command), QStringLiteral("-h")}).out, r.out);
    }
    EXPECT_TRUE(server_.requests().empty());
}

// --- what the executable maps -------------------------------------------------------------------

// The libraries the dynamic loader mapped for the tool's process, as it reports them itself
// (LD_DEBUG=files), whether linked or opened later; each a file name.
std::set<std::string> mappedLibraries(const QString& logs) {
    std::set<std::string> names;
    for (const QFileInfo& log : QDir(logs).entryInfoList(QDir::Files)) {
        QFile f(log.filePath());
        if (!f.open(QIODevice::ReadOnly)) continue;
        for (const QByteArray& line : f.readAll().split('\n')) {
            const qsizetype at = line.indexOf("file=");
            if (at < 0) continue;
            const QByteArray path = line.mid(at + 5).split(' ').front().split(';').front();
            names.insert(QFileInfo(QString::fromLocal8Bit(path)).fileName().toStdString());
        }
    }
    return names;
}

bool anyQt(const std::set<std::string>& names) {
    return std::any_of(names.begin(), names.end(),
                       [](const std::string& n) { return n.starts_with("libQt"); });
}

// The commands that need no window run without a single Qt library in the process: what the
// loader has to map and relocate before they can start is the C and C++ runtime, and libcurl once
// a request is made. A command that needs the windows library does
// map Qt, which shows the log sees it.
TEST_F(CommandLine, CommandsWithoutWindowsMapNoQt) {
    server_.fallback([](const test::Request&) { return test::reply(200, "online[0]=1;"); });
    struct Case {
        QStringList args;
        bool qt;    // whether Qt is to be mapped
        bool curl;  // whether libcurl is
    };
    const Case cases[] = {
        {{"status", "10000", "10001"}, false, true},
        {{"status", "-j", "1", "-"}, false, true},
        {{"--version"}, false, false},
        {{"--help"}, false, false},
        {{"status", "--help"}, false, false},
        {{"status", "-x"}, false, false},
        {{"bogus"}, false, false},
        {{"watch", "--every=0.1", "10000"}, false, true},
        // show's help and wrong arguments are the front's; the picture is Qt's image.
        {{"show", "--help"}, false, false},
        {{"show", "10000"}, false, false},
        {{"show", "-o", "-", "10000"}, true, true},
        {{"watch", "--notify", "--every=0.1", "10000"}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const QString logs = dir_.filePath(QStringLiteral("ld"));
        QDir(logs).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(logs));
        QProcessEnvironment env = environment();
        env.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("files"));
        env.insert(QStringLiteral("LD_DEBUG_OUTPUT"), logs + QStringLiteral("/log"));
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(QQLOOKUP_EXE), c.args);
        p.write("10000\n");
        p.closeWriteChannel();
        if (c.args.front() == "watch") {  // its first line, then it is asked to stop
            ASSERT_TRUE(p.waitForReadyRead(10000));
            p.terminate();
        }
        ASSERT_TRUE(p.waitForFinished(30000));
        const std::set<std::string> mapped = mappedLibraries(logs);
        ASSERT_TRUE(mapped.contains("libc.so.6")) << "no log of the loader";
        EXPECT_EQ(anyQt(mapped), c.qt) << testing::PrintToString(mapped);
        EXPECT_EQ(mapped.contains("libcurl.so.4"), c.curl) << testing::PrintToString(mapped);
    }
}

// A copy of the executable without the windows library beside it (nor installed): the commands
// that run without Qt still run; those that need the windows say what is missing and end with 1.
TEST_F(CommandLine, WithoutTheWindowsLibraryOnlyWhatNeedsItFails) {
    const QString exe = dir_.filePath(QStringLiteral("alone/qqlookup"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(exe).path()));
    ASSERT_TRUE(QFile::copy(QStringLiteral(QQLOOKUP_EXE), exe));
    ASSERT_TRUE(QFile::setPermissions(exe, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    server_.fallback([](const test::Request&) { return test::reply(200, "online[0]=1;"); });
    struct Case {
        QStringList args;
        int exitCode;
    };
    const Case cases[] = {
        {{"--version"}, 0},
        {{"status", "10000"}, 0},
        {{"-platform", "offscreen"}, 1},
        {{"watch", "--notify", "10000"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        QProcess p;
        p.setProcessEnvironment(environment());
        p.start(exe, c.args);
        ASSERT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitCode(), c.exitCode);
        const QByteArray err = p.readAllStandardError();
        EXPECT_EQ(
            err.contains("qqlookup: the windows cannot start: libqqlookup-windows.so is not "
                         "installed (looked for " +
                         QFile::encodeName(QFileInfo(exe).path()) + "/libqqlookup-windows.so"),
            c.exitCode != 0)
            << err.toStdString();
    }
}

// --- status -------------------------------------------------------------------------------------

TEST_F(CommandLine, StatusAsksForEachNumberInOrderAsTheQueryButtonDoes) {
    server_.route("/getonline?Type=1&111:", test::reply(200, "online[0]=1;"));
    server_.route("/getonline?Type=1&222:", test::reply(200, "online[0]=0;"));
    server_.route("/getonline?Type=1&333:", test::reply(200, std::string("online[0]=1;\0x", 14)));
    server_.route("/getonline?Type=1&444:", test::reply(200, "online[0]=1;\n"));
    server_.fallback([](const test::Request&) { return test::reply(200, "online[0]=0;"); });
    const Outcome r = run({"status", "222", "111", "", "中文", "333", "444"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(QString::fromUtf8(r.out), QStringLiteral("222\t不在线或隐身\n"
                                                       "111\t在线\n"
                                                       "\t不在线或隐身\n"
                                                       "中文\t不在线或隐身\n"
                                                       "333\t在线\n"
                                                       "444\t不在线或隐身\n"));
    // Asked at once, they arrive in any order; each is the query button's request.
    std::multiset<std::string> asked, expected;
    for (const test::Request& q : server_.requests()) asked.insert(q.raw);
    for (const char* n : {"222", "111", "", "\xD6\xD0\xCE\xC4", "333", "444"})
        expected.insert(request(std::string("/getonline?Type=1&") + n + ":"));
    EXPECT_EQ(asked, expected);
}

TEST_F(CommandLine, StatusOfANumberThatCannotBeSentSaysNotAskedOnOneLine) {
    server_.fallback([](const test::Request&) { return test::reply(200, "online[0]=1;"); });
    const Outcome r = run({QStringLiteral("status"), QStringLiteral("1\n2"), QStringLiteral("7")});
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(
        QString::fromUtf8(r.out),
        QStringLiteral("1\\x0A2\t未能查询\tthe number cannot be sent in an address\n7\t在线\n"));
    ASSERT_EQ(server_.requests().size(), 1u);
    EXPECT_EQ(server_.requests()[0].target, "/getonline?Type=1&7:");
}

TEST_F(CommandLine, StatusWithTheServiceDroppingEveryConnectionSaysNotAsked) {
    server_.fallback([](const test::Request&) {
        test::Answer a;
        a.end = test::Answer::End::Reset;
        return a;
    });
    const Outcome r = run({QStringLiteral("status"), QStringLiteral("5")});
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(QString::fromUtf8(r.out),
              QStringLiteral("5\t未能查询\tconnection lost while reading the answer\n"));
}

// Every outcome in one run: the answered ones as the query button would tell them, the others
// not asked with a reason, and the exit status that says some were not asked.
TEST_F(CommandLine, StatusTellsNotAskedFromOfflineAndSaysSoInItsExitStatus) {
    test::Answer silent;
    silent.end = test::Answer::End::Hang;
    test::Answer cut{test::head(200, {"Content-Length: 40"}) + "online[0]=1;"};
    server_.route("/getonline?Type=1&1:", test::reply(200, "online[0]=1;"));
    server_.route("/getonline?Type=1&2:", test::reply(200, "online[0]=0;"));
    server_.route("/getonline?Type=1&3:", test::reply(500, "online[0]=1;"));
    server_.route("/getonline?Type=1&4:", silent);
    server_.route("/getonline?Type=1&5:", cut);
    Extra extra{{}, environment()};
    extra.env.insert(QStringLiteral("QQLOOKUP_TEST_FETCH_TIMEOUT_MS"),
                     QStringLiteral("4000,1000,9000"));
    const Outcome r = run({"status", "1", "2", "3", "4", "5"}, extra);
    EXPECT_EQ(r.exitCode, 3) << r.err.toStdString();
    EXPECT_EQ(QString::fromUtf8(r.out),
              QStringLiteral("1\t在线\n"
                             "2\t不在线或隐身\n"
                             "3\t未能查询\tHTTP status 500\n"
                             "4\t未能查询\tthe service stayed silent for 1 s\n"
                             "5\t未能查询\tanswer cut short\n"));
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
}

// The numbers of "-" come from standard input in order among the others: a CR before the line
// break dropped, empty lines skipped, a line too long refused without being sent.
TEST_F(CommandLine, StatusReadsNumbersFromStandardInputInTheirPlace) {
    server_.fallback([](const test::Request& r) {
        return test::reply(
            200, r.target.find("&1") != std::string::npos ? "online[0]=1;" : "online[0]=0;");
    });
    const QByteArray input = "11\r\n\n12\n" + QByteArray(5000, '9') + "\n13";
    const Outcome r = run({"status", "-j", "2", "10", "-", "14"}, Extra{input, environment()});
    EXPECT_EQ(r.exitCode, 3) << r.err.toStdString();
    EXPECT_EQ(
        QString::fromUtf8(r.out),
        QStringLiteral("10\t在线\n11\t在线\n12\t在线\n") + QString(32, QLatin1Char('9')) +
            QStringLiteral("...\t未能查询\ta line longer than 4096 bytes\n13\t在线\n14\t在线\n"));
    EXPECT_EQ(server_.requests().size(), 5u);
}

// A script that writes a number and waits for its line gets it: each line of standard input is
// asked as soon as it has come, and its line printed as soon as it is answered.
TEST_F(CommandLine, StatusAnswersEachLineOfStandardInputAsItComes) {
    server_.fallback([](const test::Request&) { return test::reply(200, "online[0]=1;"); });
    QProcess p;
    p.setProcessEnvironment(environment());
    p.start(QStringLiteral(QQLOOKUP_EXE), {"status", "-j", "16", "-"});
    ASSERT_TRUE(p.waitForStarted());
    QByteArray out;
    for (const char* number : {"21", "22", "23"}) {
        const QByteArray line = QByteArray(number) + "\t在线\n";
        p.write(QByteArray(number) + "\n");
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!out.endsWith(line) && std::chrono::steady_clock::now() < until) {
            p.waitForReadyRead(100);
            out += p.readAllStandardOutput();
        }
        EXPECT_TRUE(out.endsWith(line)) << number << ": " << out.toStdString();
    }
    p.closeWriteChannel();
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_EQ(out + p.readAllStandardOutput(), "21\t在线\n22\t在线\n23\t在线\n");
}

// A reader who stops reading for longer than the whole limit costs no answer: the requests under
// way are answered meanwhile, their lines wait, and every line comes once the reader reads again.
TEST_F(CommandLine, StatusReaderPausingMakesNoRequestTimeOut) {
    server_.fallback([](const test::Request&) { return test::reply(200, "online[0]=1;"); });
    QStringList args{"status", "-j", "64"};
    constexpr int kNumbers = 30000;  // lines enough to fill the pipe and what waits behind it
    for (int i = 0; i < kNumbers; ++i) args << QString::number(100000 + i);
    QProcessEnvironment env = environment();
    env.insert(QStringLiteral("QQLOOKUP_TEST_FETCH_TIMEOUT_MS"), QStringLiteral("1000,1000,1500"));
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(QQLOOKUP_EXE), args);
    ASSERT_TRUE(p.waitForStarted());
    std::this_thread::sleep_for(std::chrono::seconds(3));  // reading nothing
    ASSERT_TRUE(p.waitForFinished(60000));
    const QByteArray out = p.readAllStandardOutput();
    EXPECT_EQ(p.exitCode(), 0) << out.left(2000).toStdString();
    EXPECT_EQ(out.count("\t在线\n"), kNumbers);
    EXPECT_FALSE(out.contains("未能查询")) << out.left(2000).toStdString();
}

// Each answer waits until four requests are there at once: asked one after the other, the first
// would wait in vain and come back an error.
TEST_F(CommandLine, StatusAsksAsManyAtOnceAsItIsTold) {
    std::mutex m;
    std::condition_variable arrived;
    int waiting = 0;
    server_.fallback([&](const test::Request&) {
        std::unique_lock lock(m);
        ++waiting;
        arrived.notify_all();
        const bool together =
            arrived.wait_for(lock, std::chrono::seconds(5), [&] { return waiting >= 4; });
        return together ? test::reply(200, "online[0]=1;") : test::reply(503, "alone");
    });
    Extra extra{{}, environment()};
    extra.env.insert(QStringLiteral("QQLOOKUP_TEST_FETCH_TIMEOUT_MS"),
                     QStringLiteral("4000,8000,9000"));
    const Outcome r = run({"status", "-j", "4", "1", "2", "3", "4", "5", "6", "7", "8"}, extra);
    EXPECT_EQ(r.exitCode, 0) << r.out.toStdString();
    EXPECT_EQ(r.out.count("\t在线\n"), 8) << r.out.toStdString();
}

// The settings file points the installed tool at another service, without the test seam; its
// bad lines are reported by file and line and do not stop it.
TEST_F(CommandLine, StatusUsesTheServiceThatTheSettingsFileNames) {
    server_.route("/getonline?Type=1&8:", test::reply(200, "online[0]=1;"));
    QDir(dir_.path()).mkpath(QStringLiteral("config/qqlookup"));
    const QString path = dir_.filePath(QStringLiteral("config/qqlookup/settings.conf"));
    QFile settings(path);
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write("# the loopback service\nshow-host = http://x\npresence-host = " +
                   QByteArray::fromStdString(server_.host()) + "\n");
    settings.close();
    Extra extra{{}, environment(false)};
    extra.env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir_.filePath(QStringLiteral("config")));
    extra.env.insert(QStringLiteral("XDG_CONFIG_DIRS"), dir_.filePath(QStringLiteral("none")));
    const Outcome r = run({"status", "8"}, extra);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(QString::fromUtf8(r.out), QStringLiteral("8\t在线\n"));
    EXPECT_TRUE(r.err.startsWith("qqlookup: " + path.toUtf8() + ":2: show-host: "))
        << r.err.toStdString();
    EXPECT_EQ(r.err.count('\n'), 1) << r.err.toStdString();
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
        run({QStringLiteral("show"), QStringLiteral("-o"), file("shot.png"), QStringLiteral("42")});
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

// A file replaced whole keeps its permissions; a new one gets what the umask leaves of
// rw-rw-rw-, as with any program that makes a file.
TEST_F(CommandLine, ShowKeepsThePermissionsOfTheFileItReplaces) {
    server_.route("/42/10/00", test::reply(200, asString(twoFrameGif())));
    const QStringList show{QStringLiteral("show"), QStringLiteral("-o")};
    const QByteArray kept = file("kept.png").toLocal8Bit();
    QFile old(file("kept.png"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.close();
    ASSERT_EQ(::chmod(kept.constData(), 0640), 0);
    const mode_t mask = ::umask(027);
    const Outcome replaced = run(show + QStringList{file("kept.png"), "42"});
    const Outcome made = run(show + QStringList{file("new.png"), "42"});
    ::umask(mask);
    EXPECT_EQ(replaced.exitCode, 0) << replaced.err.toStdString();
    EXPECT_EQ(made.exitCode, 0) << made.err.toStdString();
    struct stat st {};
    ASSERT_EQ(::stat(kept.constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_GT(st.st_size, 8);
    ASSERT_EQ(::stat(file("new.png").toLocal8Bit().constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              (QStringList{QStringLiteral("kept.png"), QStringLiteral("new.png")}));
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
        run({QStringLiteral("show"), QStringLiteral("-o"), target, QStringLiteral("42")});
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

// A service that cannot be asked, or an answer cut short, is no picture: nothing is written, the
// reason is said, and the status is that of a number status could not ask about.
struct NotFetched {
    const char* name;
    test::Answer answer;
    const char* says;
};

class ShowCannotFetch : public CommandLine, public ::testing::WithParamInterface<NotFetched> {};

TEST_P(ShowCannotFetch, AndSaysWhyWithStatus3) {
    const NotFetched& c = GetParam();
    server_.route("/42/10/00", c.answer);
    QProcessEnvironment env = environment();
    env.insert(QStringLiteral("QQLOOKUP_TEST_FETCH_TIMEOUT_MS"), QStringLiteral("1000,500,3000"));
    const Outcome r =
        run({QStringLiteral("show"), QStringLiteral("-o"), file("shot.png"), QStringLiteral("42")},
            Extra{{}, env});
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_TRUE(r.err.contains("cannot fetch the picture of 42: ")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(c.says)) << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(file("shot.png")));
}

test::Answer cutPicture() {
    const std::string gif = asString(twoFrameGif());
    return {test::head(200, {"Content-Length: " + std::to_string(gif.size() + 100)}) + gif};
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShowCannotFetch,
    ::testing::Values(NotFetched{"ServerError", test::reply(500, asString(twoFrameGif())),
                                 "HTTP status 500"},
                      NotFetched{"Silent", {"", test::Answer::End::Hang}, "silent for 0.5 s"},
                      NotFetched{"Reset", {"", test::Answer::End::Reset}, "connection lost"},
                      NotFetched{"CutShort", cutPicture(), "answer cut short"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CommandLine, ShowWithoutAServiceSaysWhyWithStatus3) {
    QProcessEnvironment env = environment();
    env.insert(QStringLiteral("QQLOOKUP_TEST_SETTING_SHOW_HOST"),
               QStringLiteral("127.0.0.1:%1").arg(test::closedLoopbackPort()));
    const Outcome r =
        run({QStringLiteral("show"), QStringLiteral("-o"), file("shot.png"), QStringLiteral("42")},
            Extra{{}, env});
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_TRUE(r.err.contains("cannot connect")) << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(file("shot.png")));
}

// What is there and is no regular file is written into, never replaced; "-" is standard output;
// a symbolic link to a regular file stays a link and its file is replaced whole.
TEST_F(CommandLine, ShowWritesIntoWhatIsNoRegularFile) {
    const test::Blob gif = twoFrameGif();
    server_.route("/42/10/00", test::reply(200, asString(gif)));
    const auto isPng = [](const QByteArray& b) { return b.startsWith("\x89PNG\r\n\x1a\n"); };
    const QStringList show{QStringLiteral("show"), QStringLiteral("-o")};

    for (const char* stdoutName : {"-", "/dev/stdout"}) {
        const Outcome r = run(show + QStringList{QString::fromLatin1(stdoutName), "42"});
        EXPECT_EQ(r.exitCode, 0) << stdoutName << ": " << r.err.toStdString();
        EXPECT_TRUE(isPng(r.out)) << stdoutName;
        EXPECT_FALSE(QImage::fromData(r.out, "PNG").isNull()) << stdoutName;
    }

    const QString fifo = file("fifo");
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    QByteArray fromFifo;
    std::thread reader([&] {
        QFile f(fifo);
        if (f.open(QIODevice::ReadOnly)) fromFifo = f.readAll();
    });
    const Outcome toFifo = run(show + QStringList{fifo, "42"});
    // A reader still waiting for a writer (the tool wrote nothing) is let go.
    if (const int fd = ::open(fifo.toLocal8Bit().constData(), O_WRONLY | O_NONBLOCK); fd >= 0)
        ::close(fd);
    reader.join();
    EXPECT_EQ(toFifo.exitCode, 0) << toFifo.err.toStdString();
    EXPECT_TRUE(isPng(fromFifo));
    struct stat st {};
    ASSERT_EQ(::lstat(fifo.toLocal8Bit().constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));

    const Outcome toNull = run(show + QStringList{"/dev/null", "42"});
    EXPECT_EQ(toNull.exitCode, 0) << toNull.err.toStdString();
    ASSERT_EQ(::lstat("/dev/null", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));

    QFile old(file("real.png"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("before");
    old.close();
    ASSERT_TRUE(QFile::link(file("real.png"), file("link.png")));
    const Outcome toLink = run(show + QStringList{file("link.png"), "42"});
    EXPECT_EQ(toLink.exitCode, 0) << toLink.err.toStdString();
    EXPECT_TRUE(QFileInfo(file("link.png")).isSymLink());
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_TRUE(isPng(old.readAll()));
}

}  // namespace
}  // namespace qql

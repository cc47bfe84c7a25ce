// The command line of the real executable, run without any display against loopback servers
// standing in for the presence and show image services: what it prints, the request bytes on the
// wire, the files it writes, and its exit status.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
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
#include "tests/support/no_unnamed_files.h"

namespace qql {
namespace {

using test::HttpServer;

// --- arguments ----------------------------------------------------------------------------------

TEST_F(CommandLine, HelpAndVersionPrintAndEnd) {
    const Outcome help = run({QStringLiteral("--help")});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.startsWith("Usage: qqlookup")) << help.out.toStdString();
    EXPECT_TRUE(help.out.contains("status [OPTION...] [--] NUMBER..."));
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

// Without a display the windows cannot open: one line that says so and names the commands that
// need none, and status 1 (not Qt's abort).
TEST_F(CommandLine, WindowsWithoutADisplaySayWhyInOneLine) {
    QProcessEnvironment env = environment();
    env.remove(QStringLiteral("XDG_SESSION_TYPE"));
    const Outcome r = run({}, Extra{{}, env});
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    EXPECT_TRUE(r.err.startsWith("qqlookup: no display")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("qqlookup status NUMBER")) << r.err.toStdString();
    EXPECT_EQ(r.err.count('\n'), 1) << r.err.toStdString();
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
                      WrongArguments{{"status", "--frob", "1"}, "status: unknown option --frob"},
                      WrongArguments{{"status", "-x"}, "status: unknown option -x"},
                      WrongArguments{{"status", "-j", "0", "1"}, "from 1 to 256"},
                      WrongArguments{{"status", "-j257", "1"}, "from 1 to 256"},
                      WrongArguments{{"status", "--jobs=many", "1"}, "from 1 to 256"},
                      WrongArguments{{"status", "-j"}, "option -j needs a N"},
                      WrongArguments{{"watch"}, "watch: no NUMBER"},
                      WrongArguments{{"watch", "--every", "0", "1"}, "from 0.1 to 86400"},
                      WrongArguments{{"watch", "--every=1e9", "1"}, "from 0.1 to 86400"},
                      WrongArguments{{"watch", "--every=nan", "1"}, "from 0.1 to 86400"},
                      WrongArguments{{"watch", "--notify=yes", "1"}, "--notify takes no value"},
                      WrongArguments{{"show"}, "no NUMBER"},
                      WrongArguments{{"show", "1"}, "no -o FILE"},
                      WrongArguments{{"show", "-o"}, "option -o needs a FILE"},
                      WrongArguments{{"show", "-o", "", "1"}, "-o needs a FILE"},
                      WrongArguments{{"show", "-o", "f.png", "1", "2"}, "more than one NUMBER"},
                      WrongArguments{{"show", "-x", "-o", "f.png", "1"}, "unknown option -x"},
                      WrongArguments{{"status", "10000", "-o", "x"}, "status: unknown option -o"},
                      WrongArguments{{"status", "--max-time", "0", "1"}, "from 0.1 to 86400"},
                      WrongArguments{{"status", "--connect-timeout=x", "1"}, "from 0.1 to 86400"},
                      WrongArguments{{"status", "--config", "/nowhere/s.conf", "1"},
                                     "--config /nowhere/s.conf: No such file or directory"},
                      WrongArguments{{"show", "--config=x", "--no-config", "-o", "f", "1"},
                                     "--config and --no-config together"},
                      WrongArguments{{"status", "--help=x", "1"}, "--help takes no value"},
                      WrongArguments{{"status", "--format=xml", "1"}, "text, tsv or json"},
                      WrongArguments{{"watch", "--json", "--format=tsv", "1"}, "text, tsv or json"},
                      WrongArguments{{"status", "--co", "1"},
                                     "ambiguous option --co (--connect-timeout, --config)"}));

// The forms GNU tools read: options before, between and after the operands, "--" ending them,
// long options cut short, --help anywhere; with POSIXLY_CORRECT the first operand ends them.
struct ArgumentForm {
    QStringList args;
    bool posix;
    int exitCode;
    const char* out;  // what standard output says; ends with "..." where it goes on
    std::size_t requests;
};

class ArgumentForms : public CommandLine, public ::testing::WithParamInterface<ArgumentForm> {};

TEST_P(ArgumentForms, AreReadAsGnuToolsReadThem) {
    server_.fallback([](const test::Request&) { return test::reply(200, "online[0]=1;"); });
    const ArgumentForm& c = GetParam();
    QProcessEnvironment env = environment();
    if (c.posix) env.insert(QStringLiteral("POSIXLY_CORRECT"), QStringLiteral("1"));
    const Outcome r = run(c.args, Extra{{}, env});
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains("Usage")) << r.err.toStdString();
    const std::string_view out = c.out;
    if (out.ends_with("..."))
        EXPECT_TRUE(r.out.startsWith(QByteArray(out.data(), out.size() - 3)))
            << r.out.toStdString();
    else
        EXPECT_EQ(r.out.toStdString(), out);
    EXPECT_EQ(server_.requests().size(), c.requests);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ArgumentForms,
    ::testing::Values(
        // clang-format off
        //           arguments                                  POSIX  exit  standard output          requests
        ArgumentForm{{"status", "10000", "-j", "1"},              false, 0, "10000\t在线\n", 1},
        ArgumentForm{{"status", "1", "--jobs=2", "2"},            false, 0, "1\t在线\n2\t在线\n", 2},
        ArgumentForm{{"status", "--jo=2", "1"},                   false, 0, "1\t在线\n", 1},
        ArgumentForm{{"status", "--", "-j"},                      false, 0, "-j\t在线\n", 1},
        ArgumentForm{{"status", "1", "--", "-5", "--help"},       false, 0, "1\t在线\n-5\t在线\n--help\t在线\n", 3},
        ArgumentForm{{"status", "1", "-j", "1"},                  true,  0, "1\t在线\n-j\t在线\n1\t在线\n", 3},
        ArgumentForm{{"status", "-j", "1", "1"},                  true,  0, "1\t在线\n", 1},
        ArgumentForm{{"status", "1", "--help"},                   false, 0, "Usage: qqlookup status ...", 0},
        ArgumentForm{{"watch", "7", "--every=1", "--help"},      false, 0, "Usage: qqlookup watch ...", 0},
        ArgumentForm{{"--help", "status"},                        false, 0, "Usage: qqlookup [QT-OPTION...]...", 0},
        ArgumentForm{{"10000", "--help"},                         false, 0, "Usage: qqlookup [QT-OPTION...]...", 0},
        ArgumentForm{{"--version", "1"},                          false, 0, "qqlookup ...", 0},
        // The picture's request is made: the arguments were right (the answer is no picture).
        ArgumentForm{{"show", "10000", "-o", "-"},                false, 1, "", 1}));
// clang-format on

// For programs: the state in ASCII, as tab-separated fields or one JSON object a line; the
// Chinese words stay the default. The last number (from standard input) holds a tab, a quote, a
// backslash and a byte that is no UTF-8: each line stays one line, each object one that a JSON
// parser takes.
TEST_F(CommandLine, StatusSaysTheStateInTheFormatAskedFor) {
    server_.route("/getonline?Type=1&1:", test::reply(200, "online[0]=1;"));
    server_.route("/getonline?Type=1&3:", test::reply(500, "online[0]=1;"));
    server_.fallback([](const test::Request&) { return test::reply(200, "online[0]=0;"); });
    struct Case {
        QStringList format;
        std::string out;
    };
    const std::string cannot = "the number cannot be sent in an address";
    // clang-format off
    const Case cases[] = {
        {{},                  "1\t在线\n2\t不在线或隐身\n3\t未能查询\tHTTP status 500\n\\x09\"\\\xFF\t未能查询\t" + cannot + "\n"},
        {{"--format=text"},   "1\t在线\n2\t不在线或隐身\n3\t未能查询\tHTTP status 500\n\\x09\"\\\xFF\t未能查询\t" + cannot + "\n"},
        {{"--format", "tsv"}, "1\tonline\n2\toffline\n3\terror\tHTTP status 500\n\\x09\"\\\xFF\terror\t" + cannot + "\n"},
        {{"--json"},          "{\"number\":\"1\",\"state\":\"online\"}\n"
                              "{\"number\":\"2\",\"state\":\"offline\"}\n"
                              "{\"number\":\"3\",\"state\":\"error\",\"reason\":\"HTTP status 500\"}\n"
                              "{\"number\":\"\\\\x09\\\"\\\\\\uFFFD\",\"state\":\"error\",\"reason\":\"" + cannot + "\"}\n"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format.join(' ').toStdString());
        const QStringList args = QStringList{"status"} + c.format + QStringList{"1", "2", "3", "-"};
        const Outcome r = run(args, Extra{"\t\"\\\xFF\n", environment()});
        EXPECT_EQ(r.exitCode, 3) << r.err.toStdString();
        EXPECT_EQ(r.out.toStdString(), c.out);
        if (c.format != QStringList{"--json"}) continue;
        for (const QByteArray& line : r.out.trimmed().split('\n')) {
            EXPECT_TRUE(QJsonDocument::fromJson(line).isObject()) << line.toStdString();
        }
    }
}

// The limits of a request as curl names them, in the reason a number was not asked.
TEST_F(CommandLine, StatusTakesTheLimitsItIsGiven) {
    server_.fallback([](const test::Request&) {
        test::Answer silent;
        silent.end = test::Answer::End::Hang;
        return silent;
    });
    const Outcome r = run({"status", "5", "--max-time=0.5", "--connect-timeout", "1.5"});
    EXPECT_EQ(r.exitCode, 3) << r.err.toStdString();
    EXPECT_EQ(QString::fromUtf8(r.out),
              QStringLiteral("5\t未能查询\tno whole answer within 0.5 s\n"));
}

// --config reads that file alone, --no-config none: the user's settings file, which points the
// tool at the service and has a bad line, is read without them (the line reported) and not with.
TEST_F(CommandLine, ConfigNamesTheSettingsFileOrNone) {
    server_.fallback([](const test::Request&) { return test::reply(200, "online[0]=1;"); });
    QDir(dir_.path()).mkpath(QStringLiteral("home/qqlookup"));
    for (const auto& [name, text] : {std::pair{"home/qqlookup/settings.conf", "no equals sign\n"},
                                     std::pair{"named.conf", ""}}) {
        QFile f(file(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(("presence-host = " + server_.host() + "\n" + text).c_str());
    }
    QProcessEnvironment env = environment(false);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), file("home"));

    const Outcome users = run({"status", "7"}, Extra{{}, env});
    EXPECT_EQ(users.out, "7\t在线\n") << users.err.toStdString();
    EXPECT_TRUE(users.err.contains("settings.conf:2")) << users.err.toStdString();

    const Outcome named = run({"status", "--config", file("named.conf"), "7"}, Extra{{}, env});
    EXPECT_EQ(named.out, "7\t在线\n") << named.err.toStdString();
    EXPECT_TRUE(named.err.isEmpty()) << named.err.toStdString();
    EXPECT_EQ(server_.requests().size(), 2u);

    // The built-in host, asked through the loopback service as its proxy, so that no request
    // leaves the machine.
    env.insert(QStringLiteral("http_proxy"), QString::fromStdString("http://" + server_.host()));
    const Outcome none = run({"status", "--no-config", "7"}, Extra{{}, env});
    EXPECT_EQ(none.out, "7\t在线\n") << none.err.toStdString();
    EXPECT_TRUE(none.err.isEmpty()) << none.err.toStdString();
    ASSERT_EQ(server_.requests().size(), 3u);
    const std::string target = server_.requests()[2].target;
    EXPECT_TRUE(target.starts_with("http://") && target.find(server_.host()) == std::string::npos)
        << target;
}

// Output that cannot be written says why, and the command fails.
TEST_F(CommandLine, AWriteErrorSaysWhy) {
    server_.fallback([](const test::Request&) { return test::reply(200, "online[0]=1;"); });
    for (const QStringList& args : {QStringList{"status", "7"}, QStringList{"--help"}}) {
        QProcess p;
        p.setProcessEnvironment(environment());
        p.setStandardOutputFile(QStringLiteral("/dev/full"));
        p.start(QStringLiteral(QQLOOKUP_EXE), args);
        ASSERT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitCode(), 1) << args.join(' ').toStdString();
        EXPECT_EQ(p.readAllStandardError(),
                  "qqlookup: cannot write to standard output: No space left on device\n");
    }
}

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
// rw-rw-rw-, as with any program that makes a file. The same where the file system cannot make a
// file without a name, and the bytes go under a temporary name first.
TEST_F(CommandLine, ShowKeepsThePermissionsOfTheFileItReplaces) {
    server_.route("/42/10/00", test::reply(200, asString(twoFrameGif())));
    const QStringList show{QStringLiteral("show"), QStringLiteral("-o")};
    const QByteArray kept = file("kept.png").toLocal8Bit();
    for (const bool named : {false, true}) {
        SCOPED_TRACE(named ? "through a named temporary" : "through an unnamed file");
        QFile::remove(file("new.png"));
        QFile old(file("kept.png"));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.close();
        ASSERT_EQ(::chmod(kept.constData(), 0640), 0);
        if (named)
            inChild_ = [] {
                if (!test::refuseUnnamedFiles()) ::_exit(98);
            };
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
        EXPECT_EQ(
            QDir(dir_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            (QStringList{QStringLiteral("kept.png"), QStringLiteral("new.png")}));
    }
}

// What the cases through a named temporary stand on: with the filter in place no file without a
// name can be made, as on a file system that has none, while other opens go on.
TEST_F(CommandLine, TheFilterStandsForAFileSystemWithoutUnnamedFiles) {
    const QByteArray folder = dir_.path().toLocal8Bit();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (!test::refuseUnnamedFiles()) ::_exit(2);
        const int unnamed = ::open(folder.constData(), O_TMPFILE | O_WRONLY, 0600);
        if (unnamed >= 0 || errno != EOPNOTSUPP) ::_exit(3);
        const int named = ::open((folder + "/named").constData(), O_CREAT | O_WRONLY, 0600);
        ::_exit(named >= 0 ? 0 : 4);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "2: no filter, 3: the unnamed file was made, 4: the named not";
}

// A picture whose PNG is some megabytes: noise, which no compression makes small.
const std::string& noisyBmp() {
    static const std::string bytes = [] {
        test::DibSpec spec;
        spec.width = 2000;
        spec.height = 2000;
        spec.pixels.resize(std::size_t{2000} * 2000 * 3);
        std::uint32_t x = 1;
        for (std::uint8_t& b : spec.pixels)
            b = static_cast<std::uint8_t>((x = x * 1664525u + 1013904223u) >> 24);
        return asString(test::bmpFile(spec));
    }();
    return bytes;
}

// What is around the run besides the old file.
enum class Around {
    Nothing,
    FileSizeLimit,  // of 100 kB, below the PNG's size
    ReadOnlyFile,   // old.png is r--r--r--, run as its owner (never as root, who may write it)
    LinkLoop,       // la -> lb -> la
};

struct Unwritten {
    const char* name;
    std::string answer;  // the show image service's body
    QString target;      // relative to the test's folder unless absolute
    const char* says;
    Around around = Around::Nothing;
    bool named = false;  // on a file system that cannot make a file without a name
};

class ShowWritesNothing : public CommandLine, public ::testing::WithParamInterface<Unwritten> {};

constexpr uid_t kNobody = 65534;

// A file already there stays as it was; nothing half-written or temporary is left anywhere.
TEST_P(ShowWritesNothing, AndSaysWhyWithStatus1) {
    const Unwritten& c = GetParam();
    server_.route("/42/10/00", test::reply(200, c.answer));
    QFile old(file("old.png"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("before");
    old.close();
    Extra extra{{}, environment()};
    switch (c.around) {
        case Around::Nothing:
            break;
        case Around::FileSizeLimit:
            inChild_ = [] {
                const rlimit limit{100000, 100000};
                ::setrlimit(RLIMIT_FSIZE, &limit);
            };
            break;
        case Around::ReadOnlyFile:
            ASSERT_EQ(::chmod(file("old.png").toLocal8Bit().constData(), 0444), 0);
            if (::geteuid() == 0) {
                for (const char* name : {"", "old.png"})
                    ASSERT_EQ(::chown(file(name).toLocal8Bit().constData(), kNobody, kNobody), 0);
                inChild_ = [] {
                    if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 ||
                        ::setuid(kNobody) != 0)
                        ::_exit(99);
                };
            }
            break;
        case Around::LinkLoop:
            ASSERT_TRUE(QFile::link(QStringLiteral("lb"), file("la")));
            ASSERT_TRUE(QFile::link(QStringLiteral("la"), file("lb")));
            break;
    }
    if (c.named)
        inChild_ = [around = inChild_] {
            if (around) around();
            if (!test::refuseUnnamedFiles()) ::_exit(98);
        };
    const auto entries = [&] {
        return QDir(dir_.path())
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    };
    const QStringList before = entries();
    const QString target = QDir(dir_.path()).filePath(c.target);
    const Outcome r =
        run({QStringLiteral("show"), QStringLiteral("-o"), target, QStringLiteral("42")}, extra);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_TRUE(r.err.contains(c.says)) << r.err.toStdString();
    EXPECT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), "before");
    EXPECT_EQ(entries(), before);
    if (c.around == Around::LinkLoop) {
        EXPECT_TRUE(QFileInfo(file("la")).isSymLink());
    }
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
        Unwritten{"FolderInTheWay", asString(twoFrameGif()), QStringLiteral("."), "cannot write"},
        Unwritten{"FileSizeLimit", noisyBmp(), QStringLiteral("old.png"), "File too large",
                  Around::FileSizeLimit},
        Unwritten{"FileSizeLimitThroughANamedTemporary", noisyBmp(), QStringLiteral("old.png"),
                  "File too large", Around::FileSizeLimit, true},
        Unwritten{"MissingFolderThroughANamedTemporary", asString(twoFrameGif()),
                  QStringLiteral("no/such/shot.png"), "cannot write", Around::Nothing, true},
        Unwritten{"ReadOnlyFile", asString(twoFrameGif()), QStringLiteral("old.png"),
                  "Permission denied", Around::ReadOnlyFile},
        Unwritten{"LinkLoop", asString(twoFrameGif()), QStringLiteral("la"),
                  "Too many levels of symbolic links", Around::LinkLoop}),
    [](const auto& info) { return std::string(info.param.name); });

// Where the file system cannot make a file without a name, the bytes go under a temporary name
// beside the place: it must never outlive the command either.
class ShowEndedBy : public CommandLine,
                    public ::testing::WithParamInterface<std::tuple<int, bool>> {};

// A signal that ends show while it writes leaves the old file or the whole new one, and no other.
TEST_P(ShowEndedBy, LeavesNoTemporaryFile) {
    server_.route("/42/10/00", test::reply(200, noisyBmp()));
    QFile old(file("old.png"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("before");
    old.close();
    const auto [signal, named] = GetParam();
    QProcess p;
    p.setProcessEnvironment(environment());
    if (named)
        p.setChildProcessModifier([] {
            if (!test::refuseUnnamedFiles()) ::_exit(98);
        });
    p.start(QStringLiteral(QQLOOKUP_EXE), {"show", "-o", file("old.png"), "42"});
    ASSERT_TRUE(p.waitForStarted());
    // Signalled as soon as it has a file open in the folder.
    const QString fds = QStringLiteral("/proc/%1/fd").arg(p.processId());
    bool writing = false;
    for (int i = 0; i < 20000 && !writing && p.state() == QProcess::Running; ++i) {
        for (const QFileInfo& fd : QDir(fds).entryInfoList(QDir::Files | QDir::System))
            writing |= fd.symLinkTarget().startsWith(dir_.path() + '/');
        if (!writing) ::usleep(500);
    }
    EXPECT_TRUE(writing);
    ::kill(static_cast<pid_t>(p.processId()), signal);
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QStringLiteral("old.png")});
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    const QByteArray now = old.readAll();
    EXPECT_TRUE(now == "before" || !QImage::fromData(now, "PNG").isNull());
}

INSTANTIATE_TEST_SUITE_P(Signals, ShowEndedBy,
                         ::testing::Combine(::testing::Values(SIGINT, SIGTERM), ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param) == SIGINT ? "Int"
                                                                                  : "Term") +
                                    (std::get<1>(info.param) ? "ThroughANamedTemporary" : "");
                         });

// Every name the file system takes is a name show writes to, one that is there already too.
TEST_F(CommandLine, ShowWritesUnderTheLongestNames) {
    server_.route("/42/10/00", test::reply(200, asString(twoFrameGif())));
    const QString longest(255, 'l');
    QFile there(file(longest.toLatin1().constData()));
    ASSERT_TRUE(there.open(QIODevice::WriteOnly));
    there.close();
    for (const QString& name : {QString(250, 'n'), longest}) {
        const Outcome r = run({"show", "-o", QDir(dir_.path()).filePath(name), "42"});
        EXPECT_EQ(r.exitCode, 0) << name.size() << ": " << r.err.toStdString();
        QFile written(QDir(dir_.path()).filePath(name));
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        EXPECT_FALSE(QImage::fromData(written.readAll(), "PNG").isNull()) << name.size();
    }
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              (QStringList{longest, QString(250, 'n')}));
}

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

// --- the process it is started as -------------------------------------------------------------

struct StartedWith {
    const char* name;
    int closed;  // the standard descriptor the caller closed
    QStringList args;
    int exitCode;
    const char* says;
};

class ClosedAtStart : public CommandLine, public ::testing::WithParamInterface<StartedWith> {};

// A descriptor closed by the caller stays closed to the tool: what it would write there or read
// from there fails as on a closed one, and never goes to a file or socket the tool opened later.
TEST_P(ClosedAtStart, StaysClosedToTheTool) {
    const StartedWith& c = GetParam();
    server_.route("/42/10/00", test::reply(200, asString(twoFrameGif())));
    server_.route("/getonline?Type=1&42:", test::reply(200, "online[0]=1;"));
    const int fd = c.closed;
    inChild_ = [fd] { ::close(fd); };
    QStringList args;
    for (const QString& a : c.args) args << QString(a).replace("%DIR%", dir_.path());
    const Outcome r = run(args);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(c.says)) << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ClosedAtStart,
    ::testing::Values(
        StartedWith{"ShowToClosedOutput", 1, {"show", "-o", "-", "42"}, 1, "cannot write -"},
        StartedWith{
            "StatusToClosedOutput", 1, {"status", "42"}, 1, "cannot write to standard output"},
        StartedWith{
            "StatusFromClosedInput", 0, {"status", "-"}, 1, "standard input could not be read"},
        StartedWith{"ShowToAFileWithoutOutput", 1, {"show", "-o", "%DIR%/shot.png", "42"}, 0, ""}),
    [](const auto& info) { return std::string(info.param.name); });

struct Limited {
    const char* name;
    rlim_t soft;
    rlim_t hard;  // 0: the test's own
    QStringList args;
    int exitCode;
    const char* says;  // on standard output or error
};

class UnderDescriptorLimit : public CommandLine, public ::testing::WithParamInterface<Limited> {};

// A low soft limit is no limit to the tool; what a low hard one leaves is told as what it is.
TEST_P(UnderDescriptorLimit, AsksWithWhatItHasAndSaysWhatIsShort) {
    const Limited& c = GetParam();
    server_.fallback([](const test::Request&) { return test::reply(200, "online[0]=1;"); });
    server_.route("/42/10/00", test::reply(200, asString(twoFrameGif())));
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    limit.rlim_cur = c.soft;
    if (c.hard != 0) limit.rlim_max = c.hard;
    // With no descriptor but the standard ones, whatever the test process has open.
    inChild_ = [limit] {
        ::close_range(3, ~0U, 0);
        ::setrlimit(RLIMIT_NOFILE, &limit);
    };
    QByteArray numbers;
    for (int n = 10000; n < 10300; ++n) numbers += QByteArray::number(n) + '\n';
    QStringList args;
    for (const QString& a : c.args) args << QString(a).replace("%DIR%", dir_.path());
    const Outcome r = run(args, Extra{numbers, environment()});
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(c.says) || r.err.contains(c.says)) << r.err.toStdString();
    EXPECT_FALSE(r.out.contains("cannot connect"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnderDescriptorLimit,
    ::testing::Values(
        Limited{"SoftStatus", 20, 0, {"status", "-j", "256", "-"}, 0, "在线"},
        Limited{"HardStatus",
                20,
                20,
                {"status", "-j", "256", "-"},
                3,
                "\t未能查询\ttoo many open files\n"},
        Limited{
            "HardShow", 5, 5, {"show", "-o", "%DIR%/shot.png", "42"}, 3, "too many open files"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qql

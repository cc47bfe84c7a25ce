// `watch` against a loopback service that changes its answers while it runs: the lines at start
// and on each change, an outage said once and its end once, a slow service, the end on SIGTERM,
// and the desktop notifications through a notification service on a private session bus.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVirtualObject>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "tests/cli_fixture.h"
#include "tests/support/session_bus.h"

namespace qql {
namespace {

using namespace std::chrono_literals;

enum Phase { kOnline, kOffline, kError, kSilent, kFlipping };

class Watch : public CommandLine {
protected:
    void SetUp() override {
        CommandLine::SetUp();
        // The number 7 answers as the phase says (flipping: the other way each time it is
        // asked); 8 is online throughout; 21 to 29 answer as 7 did last, so that with one job at
        // a time they all change in the round 7 changes in.
        server_.fallback([this](const test::Request& r) {
            if (r.target.starts_with("/getonline?Type=1&2"))
                return test::reply(200, last7_ ? "online[0]=1;" : "online[0]=0;");
            if (r.target != "/getonline?Type=1&7:") return test::reply(200, "online[0]=1;");
            const int asked = ++asked7_;
            switch (phase_.load()) {
                case kFlipping:
                    return test::reply(200, asked % 2 ? "online[0]=1;" : "online[0]=0;");
                case kOnline:
                    last7_ = true;
                    return test::reply(200, "online[0]=1;");
                case kOffline:
                    last7_ = false;
                    return test::reply(200, "online[0]=0;");
                case kError:
                    return test::reply(500, "online[0]=0;");
                case kSilent:
                    break;
            }
            test::Answer silent;
            silent.end = test::Answer::End::Hang;
            return silent;
        });
    }
    void TearDown() override {
        if (tool_.state() != QProcess::NotRunning) {
            tool_.kill();
            tool_.waitForFinished();
        }
    }

    void start(const QStringList& args, QProcessEnvironment env, const QByteArray& input = {}) {
        env.insert(QStringLiteral("QQLOOKUP_TEST_FETCH_TIMEOUT_MS"),
                   QStringLiteral("2000,500,3000"));
        tool_.setProcessEnvironment(env);
        tool_.start(QStringLiteral(QQLOOKUP_EXE), args);
        ASSERT_TRUE(tool_.waitForStarted());
        tool_.write(input);
        tool_.closeWriteChannel();
    }
    // Lets the tool run (and Qt deliver what comes on the bus) until `done` holds, up to 20 s.
    template <class Done>
    bool runUntil(Done done) {
        QElapsedTimer clock;
        clock.start();
        while (!done() && clock.elapsed() < 20000) {
            tool_.waitForReadyRead(20);
            out_ += tool_.readAllStandardOutput();
            QCoreApplication::processEvents();
        }
        return done();
    }
    QStringList lines() const {
        QStringList l = QString::fromUtf8(out_).split(QLatin1Char('\n'));
        l.removeLast();  // after the last line break
        return l;
    }
    bool waitLines(int n) {
        return runUntil([&] { return lines().size() >= n; });
    }
    // Until the service has been asked about 7 n more times.
    bool waitAsked(int n) {
        const int until = asked7_ + n;
        return runUntil([&] { return asked7_ >= until; });
    }
    // What a line says after its time stamp, which it must have, in RFC 3339's form.
    static QString said(const QString& line) {
        static const QRegularExpression stamp(
            QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d[+-]\\d\\d:\\d\\d\\t"));
        const QRegularExpressionMatch m = stamp.match(line);
        EXPECT_TRUE(m.hasMatch()) << line.toStdString();
        return line.mid(m.capturedLength());
    }
    int stop() {
        ::kill(static_cast<pid_t>(tool_.processId()), SIGTERM);
        EXPECT_TRUE(tool_.waitForFinished(10000));
        out_ += tool_.readAllStandardOutput();
        return tool_.exitStatus() == QProcess::NormalExit ? tool_.exitCode() : -1;
    }

    std::atomic<int> phase_{kOnline};
    std::atomic<int> asked7_{0};
    std::atomic<bool> last7_{true};
    QProcess tool_;
    QByteArray out_;
};

TEST_F(Watch, SaysEachChangeAndAnOutageOnceAndEndsCleanly) {
    start({"watch", "--every", "0.1", "7", "8"}, environment());
    ASSERT_TRUE(waitLines(2));
    phase_ = kError;  // the service fails: said once
    ASSERT_TRUE(waitLines(3));
    ASSERT_TRUE(waitAsked(3));
    phase_ = kSilent;  // then it is slow: still no answer, nothing new said
    ASSERT_TRUE(waitAsked(2));
    phase_ = kOffline;  // it is back, and the number has gone offline
    ASSERT_TRUE(waitLines(4));
    ASSERT_TRUE(waitAsked(3));
    EXPECT_EQ(stop(), 0) << tool_.readAllStandardError().toStdString();
    const QStringList l = lines();
    ASSERT_EQ(l.size(), 4) << out_.toStdString();
    EXPECT_EQ(said(l[0]), QStringLiteral("7\t在线"));
    EXPECT_EQ(said(l[1]), QStringLiteral("8\t在线"));
    EXPECT_EQ(said(l[2]), QStringLiteral("7\t未能查询\tHTTP status 500"));
    EXPECT_EQ(said(l[3]), QStringLiteral("7\t不在线或隐身"));
    EXPECT_TRUE(out_.endsWith('\n'));
}

// The numbers of "-" come from standard input, in their place among the others, and are watched
// as those are: a change of one of them is said.
TEST_F(Watch, ReadsNumbersFromStandardInput) {
    start({"watch", "--every=0.1", "-", "9"}, environment(), "7\r\n\n8\n");
    ASSERT_TRUE(waitLines(3));
    phase_ = kOffline;
    ASSERT_TRUE(waitLines(4));
    EXPECT_EQ(stop(), 0) << tool_.readAllStandardError().toStdString();
    const QStringList l = lines();
    ASSERT_EQ(l.size(), 4) << out_.toStdString();
    EXPECT_EQ(said(l[0]), QStringLiteral("7\t在线"));
    EXPECT_EQ(said(l[1]), QStringLiteral("8\t在线"));
    EXPECT_EQ(said(l[2]), QStringLiteral("9\t在线"));
    EXPECT_EQ(said(l[3]), QStringLiteral("7\t不在线或隐身"));
}

// For programs: the same lines with the state in ASCII, the time first or as a field.
TEST_F(Watch, SaysTheStateInTheFormatAskedFor) {
    start({"watch", "--every=0.1", "--json", "7"}, environment());
    ASSERT_TRUE(waitLines(1));
    phase_ = kError;
    ASSERT_TRUE(waitLines(2));
    EXPECT_EQ(stop(), 0) << tool_.readAllStandardError().toStdString();
    const QStringList l = lines();
    ASSERT_EQ(l.size(), 2) << out_.toStdString();
    for (const QString& line : l) {
        const QJsonObject o = QJsonDocument::fromJson(line.toUtf8()).object();
        EXPECT_EQ(said(o.value(QStringLiteral("time")).toString() + QLatin1Char('\t')), QString());
        EXPECT_EQ(o.value(QStringLiteral("number")).toString(), QStringLiteral("7"));
    }
    EXPECT_TRUE(l[0].endsWith(QStringLiteral(",\"number\":\"7\",\"state\":\"online\"}")));
    EXPECT_TRUE(
        l[1].endsWith(QStringLiteral(",\"state\":\"error\",\"reason\":\"HTTP status 500\"}")));

    out_.clear();
    phase_ = kOnline;
    start({"watch", "--every=0.1", "--format=tsv", "7"}, environment());
    ASSERT_TRUE(waitLines(1));
    EXPECT_EQ(stop(), 0);
    EXPECT_EQ(said(lines().value(0)), QStringLiteral("7\tonline"));
}

// A reader who stops reading for longer than the whole limit costs no answer: every number of
// the first round is said as the service answered it, none as not asked.
TEST_F(Watch, AReaderPausingMakesNoRequestTimeOut) {
    QStringList args{"watch", "-j", "64", "--every", "60"};
    constexpr int kNumbers = 20000;  // lines enough to fill the pipe and what waits behind it
    for (int i = 0; i < kNumbers; ++i) args << QString::number(100000 + i);
    start(args, environment());
    std::this_thread::sleep_for(std::chrono::seconds(4));  // reading nothing
    ASSERT_TRUE(waitLines(kNumbers));
    EXPECT_EQ(stop(), 0);
    EXPECT_EQ(out_.count("\t在线\n"), kNumbers);
    EXPECT_FALSE(out_.contains("未能查询")) << out_.left(2000).toStdString();
}

// A service that stays away after the start: said once; when it is back with the same answer as
// before, that is said, but it is no change.
TEST_F(Watch, AnOutageIsNoChange) {
    start({"watch", "--every=0.1", "7"}, environment());
    ASSERT_TRUE(waitLines(1));
    phase_ = kSilent;
    ASSERT_TRUE(waitLines(2));
    phase_ = kOnline;
    ASSERT_TRUE(waitLines(3));
    ASSERT_TRUE(waitAsked(3));
    EXPECT_EQ(stop(), 0);
    const QStringList l = lines();
    ASSERT_EQ(l.size(), 3) << out_.toStdString();
    EXPECT_EQ(said(l[0]), QStringLiteral("7\t在线"));
    EXPECT_EQ(said(l[1]), QStringLiteral("7\t未能查询\tthe service stayed silent for 0.5 s"));
    EXPECT_EQ(said(l[2]), QStringLiteral("7\t在线"));
}

// A notification service of the test's own, on a session bus of its own: it records what it is
// asked to show, and answers at once, after a while or never.
class FakeNotifications : public QDBusVirtualObject {
public:
    struct Shown {
        uint replacesId;
        QString icon, summary, body;
        QVariantMap hints;
        uint id;  // what it answered
    };
    static constexpr int kNever = -1;
    explicit FakeNotifications(int answerAfterMs = 0) : answerAfterMs_(answerAfterMs) {}

    QList<Shown> shown;
    QStringList summaries() const {
        QStringList l;
        for (const Shown& n : shown) l << n.summary;
        return l;
    }
    bool handleMessage(const QDBusMessage& m, const QDBusConnection& bus) override {
        if (m.member() != QStringLiteral("Notify") || m.arguments().size() != 8) return false;
        const QList<QVariant> a = m.arguments();
        const uint id = 100 + static_cast<uint>(shown.size());
        shown.push_back({a[1].toUInt(), a[2].toString(), a[3].toString(), a[4].toString(),
                         qdbus_cast<QVariantMap>(a[6]), id});
        const QDBusMessage reply = m.createReply(QVariant::fromValue(id));
        if (answerAfterMs_ == 0)
            bus.send(reply);
        else if (answerAfterMs_ > 0)
            QTimer::singleShot(answerAfterMs_, [bus, reply] { bus.send(reply); });
        return true;
    }
    QString introspect(const QString&) const override { return {}; }

private:
    int answerAfterMs_;
};

// A private session bus with the fake service on it.
class Desktop {
public:
    explicit Desktop(int answerAfterMs = 0) : fake(answerAfterMs) {
        if (bus_.address().isEmpty()) return;
        QDBusConnection c = QDBusConnection::connectToBus(bus_.address(), QStringLiteral("fake"));
        up_ = c.isConnected() &&
              c.registerVirtualObject(QStringLiteral("/org/freedesktop/Notifications"), &fake) &&
              c.registerService(QStringLiteral("org.freedesktop.Notifications"));
    }
    ~Desktop() {
        QDBusConnection(QStringLiteral("fake"))
            .unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
        QDBusConnection::disconnectFromBus(QStringLiteral("fake"));
    }
    // Whether the service is on the bus; else why not.
    bool up() const { return up_; }
    QString address() const { return bus_.address(); }

    FakeNotifications fake;

private:
    test::SessionBus bus_;
    bool up_ = false;
};

// The time of day a person reads.
bool isClockTime(const QString& s) {
    static const QRegularExpression clock(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$"));
    return clock.match(s).hasMatch();
}

class WatchNotifying : public Watch {
protected:
    QProcessEnvironment notifyingEnv(const Desktop& desktop) {
        QProcessEnvironment env = environment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), desktop.address());
        // Not installed: no icon of the tool in the data directories.
        env.insert(QStringLiteral("XDG_DATA_HOME"), file("data-home"));
        env.insert(QStringLiteral("XDG_DATA_DIRS"), file("data"));
        QDir().mkpath(file("runtime"));
        QFile::setPermissions(file("runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                   QFileDevice::ExeOwner);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), file("runtime"));
        return env;
    }
};

TEST_F(WatchNotifying, TellsEachChangeOnlyReplacingTheNumbersLastNotification) {
    const Desktop desktop;
    ASSERT_TRUE(desktop.up()) << "dbus-daemon (package dbus-daemon) did not start";
    start({"watch", "--notify", "--every", "0.1", "7"}, notifyingEnv(desktop));
    ASSERT_TRUE(waitLines(1));
    phase_ = kOffline;
    ASSERT_TRUE(runUntil([&] { return desktop.fake.shown.size() >= 1; }));
    phase_ = kError;
    ASSERT_TRUE(waitLines(3));
    phase_ = kOffline;  // back, as it was: no notification
    ASSERT_TRUE(waitLines(4));
    phase_ = kOnline;
    ASSERT_TRUE(runUntil([&] { return desktop.fake.shown.size() >= 2; }));
    ASSERT_TRUE(waitAsked(3));
    EXPECT_EQ(stop(), 0);
    const auto& shown = desktop.fake.shown;
    EXPECT_EQ(desktop.fake.summaries(),
              QStringList({QStringLiteral("QQ:7 [不在线或隐身]"), QStringLiteral("QQ:7 [在线]")}));
    EXPECT_TRUE(tool_.readAllStandardError().isEmpty());
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0].replacesId, 0u);
    EXPECT_EQ(shown[1].replacesId, shown[0].id);
    for (const auto& n : shown) {
        EXPECT_TRUE(isClockTime(n.body)) << n.body.toStdString();
        EXPECT_EQ(n.icon, QStringLiteral("qqlookup"));
        EXPECT_EQ(n.hints.value(QStringLiteral("desktop-entry")).toString(),
                  QStringLiteral("qqlookup"));
    }
}

// The desktop finds an installed tool's icon by its name; a build that is not installed points
// it at a file of the tool's own icon, readable by the user only.
TEST_F(WatchNotifying, PointsAtAnIconFileOnlyWhenNoneIsInstalled) {
    for (const bool installed : {false, true}) {
        SCOPED_TRACE(installed);
        const Desktop desktop;
        ASSERT_TRUE(desktop.up());
        QProcessEnvironment env = notifyingEnv(desktop);
        if (installed) {
            QDir().mkpath(file("data/icons/hicolor/48x48/apps"));
            QFile icon(file("data/icons/hicolor/48x48/apps/qqlookup.png"));
            ASSERT_TRUE(icon.open(QIODevice::WriteOnly));
        }
        phase_ = kOnline;
        out_.clear();
        start({"watch", "--notify", "--every", "0.1", "7"}, env);
        ASSERT_TRUE(waitLines(1));
        phase_ = kOffline;
        ASSERT_TRUE(runUntil([&] { return desktop.fake.shown.size() >= 1; }));
        EXPECT_EQ(stop(), 0);
        const QVariantMap hints = desktop.fake.shown[0].hints;
        EXPECT_EQ(hints.value(QStringLiteral("desktop-entry")).toString(),
                  QStringLiteral("qqlookup"));
        if (installed) {
            EXPECT_FALSE(hints.contains(QStringLiteral("image-path")));
            continue;
        }
        const QUrl image(hints.value(QStringLiteral("image-path")).toString());
        ASSERT_TRUE(image.isLocalFile()) << image.toString().toStdString();
        QFile icon(image.toLocalFile());
        EXPECT_TRUE(icon.fileName().startsWith(file("runtime")));
        ASSERT_TRUE(icon.open(QIODevice::ReadOnly));
        QFile embedded(QStringLiteral(QQLOOKUP_SOURCE_DIR "/assets/icon.ico"));
        ASSERT_TRUE(embedded.open(QIODevice::ReadOnly));
        EXPECT_EQ(icon.readAll(), embedded.readAll());
        EXPECT_EQ(icon.permissions() & (QFileDevice::ReadOther | QFileDevice::WriteOther |
                                        QFileDevice::ReadGroup | QFileDevice::WriteGroup),
                  QFileDevice::Permissions());
    }
}

// More than a few numbers changing in one round make one notification that says how many and
// names the first of them, replacing the round's last one; a few make one each.
TEST_F(WatchNotifying, ARoundWithManyChangesGivesOneNotification) {
    const Desktop desktop;
    ASSERT_TRUE(desktop.up());
    start({"watch", "--notify", "-j", "1", "--every", "0.1", "7", "21", "22", "23", "24"},
          notifyingEnv(desktop));
    ASSERT_TRUE(waitLines(5));
    phase_ = kOffline;
    ASSERT_TRUE(runUntil([&] { return desktop.fake.shown.size() >= 1; }));
    phase_ = kOnline;
    ASSERT_TRUE(runUntil([&] { return desktop.fake.shown.size() >= 2; }));
    ASSERT_TRUE(waitAsked(3));
    EXPECT_EQ(stop(), 0);
    const auto& shown = desktop.fake.shown;
    ASSERT_EQ(shown.size(), 2) << desktop.fake.summaries().join(u',').toStdString();
    for (const auto& [n, word] : {std::pair{0, QStringLiteral(" [不在线或隐身]")},
                                  std::pair{1, QStringLiteral(" [在线]")}}) {
        EXPECT_EQ(shown[n].summary, QStringLiteral("5 个号码的状态变了"));
        const QStringList body = shown[n].body.split(u'\n');
        ASSERT_EQ(body.size(), 5) << shown[n].body.toStdString();
        EXPECT_EQ(body.mid(0, 4), QStringList({"QQ:7" + word, "QQ:21" + word, "QQ:22" + word,
                                               QStringLiteral("……")}));
        EXPECT_TRUE(isClockTime(body[4])) << body[4].toStdString();
    }
    EXPECT_EQ(shown[0].replacesId, 0u);
    EXPECT_EQ(shown[1].replacesId, shown[0].id);
}

// A desktop slow to answer, or silent, holds up no round: the lines of a number that changes
// every round come as often as without notifications.
TEST_F(WatchNotifying, ASlowOrSilentServiceDoesNotSlowTheRounds) {
    constexpr int kSlowMs = 2000;
    // Lines in the time two slow answers take, after the first line.
    const auto linesIn = [&](const QStringList& args, const QProcessEnvironment& env) {
        out_.clear();
        phase_ = kFlipping;
        start(args, env);
        EXPECT_TRUE(waitLines(1));
        const int before = static_cast<int>(lines().size());
        QElapsedTimer clock;
        clock.start();
        runUntil([&] { return clock.elapsed() >= 2 * kSlowMs; });
        const int n = static_cast<int>(lines().size()) - before;
        EXPECT_EQ(stop(), 0);
        return n;
    };
    const int without = linesIn({"watch", "--every", "0.1", "7"}, environment());
    for (const int answerAfterMs : {kSlowMs, FakeNotifications::kNever}) {
        SCOPED_TRACE(answerAfterMs);
        const Desktop desktop(answerAfterMs);
        ASSERT_TRUE(desktop.up());
        const int with =
            linesIn({"watch", "--notify", "--every", "0.1", "7"}, notifyingEnv(desktop));
        EXPECT_GE(with, 10);
        EXPECT_GE(with, without / 2) << "without --notify: " << without;
        EXPECT_GE(desktop.fake.shown.size(), 1);
    }
}

TEST_F(Watch, WithoutANotificationServiceSaysSoOnceAndGoesOn) {
    QProcessEnvironment env = environment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
               QStringLiteral("unix:path=/nonexistent"));
    start({"watch", "--notify", "--every", "0.1", "7"}, env);
    ASSERT_TRUE(waitLines(1));
    phase_ = kOffline;
    ASSERT_TRUE(waitLines(2));
    phase_ = kOnline;
    ASSERT_TRUE(waitLines(3));
    EXPECT_EQ(stop(), 0);
    const QByteArray err = tool_.readAllStandardError();
    EXPECT_EQ(err.count("desktop notifications are not shown"), 1) << err.toStdString();
    EXPECT_EQ(err.count('\n'), 1) << err.toStdString();
}

// A session bus that takes connections and never says a word.
class SilentBus {
public:
    explicit SilentBus(const QString& path) {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        const QByteArray p = path.toLocal8Bit();
        std::memcpy(a.sun_path, p.constData(),
                    std::min<std::size_t>(p.size(), sizeof a.sun_path - 1));
        if (fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
            ::listen(fd_, 16) == 0)
            address_ = QStringLiteral("unix:path=") + path;
    }
    ~SilentBus() {
        if (fd_ >= 0) ::close(fd_);
    }
    SilentBus(const SilentBus&) = delete;
    SilentBus& operator=(const SilentBus&) = delete;
    const QString& address() const { return address_; }

private:
    int fd_ = -1;
    QString address_;
};

struct WithoutBus {
    const char* name;
    bool silentBus;  // else no bus address at all
    const char* says;
};

class WatchWithoutBus : public Watch, public ::testing::WithParamInterface<WithoutBus> {};

// The watch goes on from the start, says once that notifications are off, and ends cleanly.
TEST_P(WatchWithoutBus, GoesOnAndSaysNotificationsAreOffOnce) {
    const WithoutBus& c = GetParam();
    const SilentBus bus(file("bus"));
    ASSERT_FALSE(bus.address().isEmpty());
    QProcessEnvironment env = environment();
    if (c.silentBus)
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
    else
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    QElapsedTimer clock;
    clock.start();
    start({"watch", "--notify", "--every", "0.1", "7"}, env);
    ASSERT_TRUE(waitLines(1));
    EXPECT_LT(clock.elapsed(), 2000);
    QByteArray err;
    ASSERT_TRUE(runUntil([&] {
        err += tool_.readAllStandardError();
        return err.contains('\n');
    }));
    EXPECT_LT(clock.elapsed(), 6000);
    phase_ = kOffline;
    ASSERT_TRUE(waitLines(2));
    EXPECT_EQ(stop(), 0);
    err += tool_.readAllStandardError();
    EXPECT_TRUE(err.contains(c.says)) << err.toStdString();
    EXPECT_EQ(err.count("desktop notifications are not shown"), 1) << err.toStdString();
    EXPECT_EQ(err.count('\n'), 1) << err.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cases, WatchWithoutBus,
                         ::testing::Values(WithoutBus{"SilentBus", true, "did not answer"},
                                           WithoutBus{"NoAddress", false,
                                                      "no session bus address"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A signal while the bus is still being connected ends the watch as one later does.
TEST_F(Watch, EndsCleanlyOnASignalWhileTheBusConnects) {
    const SilentBus bus(file("bus"));
    ASSERT_FALSE(bus.address().isEmpty());
    QProcessEnvironment env = environment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
    for (const int signal : {SIGINT, SIGTERM}) {
        start({"watch", "--notify", "--every", "0.1", "7"}, env);
        std::this_thread::sleep_for(300ms);
        ::kill(static_cast<pid_t>(tool_.processId()), signal);
        ASSERT_TRUE(tool_.waitForFinished(10000));
        EXPECT_EQ(tool_.exitStatus(), QProcess::NormalExit) << signal;
        EXPECT_EQ(tool_.exitCode(), 0) << signal;
    }
}

}  // namespace
}  // namespace qql

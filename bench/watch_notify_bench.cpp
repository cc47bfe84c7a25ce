// `qqlookup watch --every 0.1 -j 256` of 1000 numbers that all change in every round, with
// `--notify` against the same watch without it: the rounds each completes in a second. The
// notifications go to a notification service of the benchmark's own on a private session bus
// (dbus-daemon), a busy one: it answers each Notify call 250 ms after it got to it, one call at a
// time, on a thread of its own, and counts the calls. The presence service is a fast loopback one
// whose answer for a number flips on every request for it (support/flipping_server.h).
//
// Rounds are counted from the requests the presence service answered, divided by the number of
// numbers, over 10 s that begin once the first round's requests are all answered: the start and
// the windows library's loading are paid once, not per round, and are left out; the first round
// has no changes, so every notification falls in the window, and so does the connecting to the
// bus, which goes on beside the rounds. The requests are what a round does; the lines the tool
// prints come from a writer behind the rounds and may lag them, and counting them would put the
// benchmark's reading of them into the figure. The two sides run in turns, four 10-s runs each,
// the order reversed every other pair; the figures are the medians. Also the notifications the
// service got per round, with how many of them were one for all the numbers at once: what a
// user's desktop is sent while it is this slow (at most four a second get through it).
//
// Both sides are held to 10 rounds a second by `--every 0.1`, and a round of 1000 numbers takes
// most of that 0.1 s on loopback: a wait of more than about 10 ms a round shows, how far the tool
// could run ahead of that pace does not. Left out: a real desktop's daemon (its drawing, its own
// slowing as notifications pile up), and a service that never answers (the tests check that one
// does not slow the rounds either).
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/flipping_server.h"
#include "bench/support/scratch.h"
#include "bench/support/spawn.h"
#include "tests/support/session_bus.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kNumbers = 1000;
constexpr auto kWindow = 10s;
constexpr int kPairs = 4;
constexpr auto kAnswerAfter = 250ms;
constexpr double kGoal = 0.95;
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kConnection = QStringLiteral("busy-desktop");

// A notification service as busy as a desktop's daemon can get: the calls wait their turn, and
// each takes kAnswerAfter. Qt hands it the calls on the thread it lives on (started here), and
// the answers go from one of their own, so that neither the calls' arrival nor their counting
// waits for an answer.
class BusyNotifications : public QDBusVirtualObject {
public:
    explicit BusyNotifications(const QString& groupedSummary)
        : grouped_(groupedSummary), answerer_([this](std::stop_token stop) { answer(stop); }) {
        moveToThread(&thread_);
        thread_.start();
    }
    ~BusyNotifications() override {
        QDBusConnection(kConnection).unregisterObject(kPath);
        QDBusConnection::disconnectFromBus(kConnection);
        answerer_.request_stop();
        answerer_.join();
        thread_.quit();
        thread_.wait();
    }
    // Whether it is on the bus at `address`.
    bool serve(const QString& address) {
        QDBusConnection c = QDBusConnection::connectToBus(address, kConnection);
        return c.isConnected() && c.registerVirtualObject(kPath, this) &&
               c.registerService(kService);
    }

    struct Count {
        long calls = 0;
        long grouped = 0;  // of them, one for all the numbers at once
    };
    Count count() const {
        const std::lock_guard lock(m_);
        return count_;
    }

    bool handleMessage(const QDBusMessage& m, const QDBusConnection& bus) override {
        if (m.member() != QStringLiteral("Notify") || m.arguments().size() != 8) return false;
        {
            const std::lock_guard lock(m_);
            ++count_.calls;
            count_.grouped += m.arguments()[3].toString().startsWith(grouped_);
            waiting_.push_back({m.createReply(QVariant::fromValue(uint(count_.calls))), bus});
        }
        wake_.notify_one();
        return true;
    }
    QString introspect(const QString&) const override { return {}; }

private:
    void answer(std::stop_token stop) {
        std::unique_lock lock(m_);
        while (wake_.wait(lock, stop, [&] { return !waiting_.empty(); })) {
            const Waiting next = waiting_.front();
            waiting_.pop_front();
            lock.unlock();
            std::this_thread::sleep_for(kAnswerAfter);
            next.bus.send(next.reply);
            lock.lock();
        }
    }

    struct Waiting {
        QDBusMessage reply;
        QDBusConnection bus;
    };
    const QString grouped_;
    mutable std::mutex m_;
    std::condition_variable_any wake_;
    Count count_;
    std::deque<Waiting> waiting_;
    QThread thread_;
    std::jthread answerer_;
};

// A watch running until this goes: then ended with SIGTERM, as a user's Ctrl+C would.
class Running {
public:
    Running(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
        pid_ = std::max<pid_t>(qql::bench::spawn(argv, env, files), 0);
        posix_spawn_file_actions_destroy(&files);
    }
    ~Running() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        const auto until = Clock::now() + 10s;
        int status = 0;
        while (::waitpid(pid_, &status, WNOHANG) == 0) {
            if (Clock::now() > until) ::kill(pid_, SIGKILL);  // and then it is waited for
            std::this_thread::sleep_for(10ms);
        }
    }
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;
    bool started() const { return pid_ > 0; }

private:
    pid_t pid_ = 0;
};

// Polls `done` every 10 ms for up to 30 s; whether it came true.
template <class Done>
bool waitFor(Done done) {
    const auto until = Clock::now() + 30s;
    while (!done() && Clock::now() < until) std::this_thread::sleep_for(10ms);
    return done();
}

struct Measured {
    double rounds = 0;
    double roundsPerSecond = 0;
    BusyNotifications::Count got;  // by the service in the window
};

}  // namespace

int main(int argc, char** argv) {
    for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"})
        ::unsetenv(name);
    QCoreApplication app(argc, argv);
    const qql::bench::FlippingServer server;
    const qql::test::SessionBus bus;
    BusyNotifications desktop(QString::number(kNumbers) + QLatin1Char(' '));
    if (bus.address().isEmpty() || !desktop.serve(bus.address())) {
        std::printf("watch --notify benchmark: no private session bus (dbus-daemon) FAILED\n");
        return 1;
    }
    const qql::bench::Scratch tmp("watch-bench");
    fs::create_directories(tmp / "runtime");
    fs::permissions(tmp / "runtime", fs::perms::owner_all, fs::perm_options::replace);
    std::vector<std::string> env = tmp.settings("presence-host = " + server.host() + "\n");
    env.push_back("XDG_RUNTIME_DIR=" + (tmp / "runtime").string());  // where the icon file goes
    env.push_back("DBUS_SESSION_BUS_ADDRESS=" + bus.address().toStdString());
    const auto argvOf = [](bool notify) {
        std::vector<std::string> a{QQLOOKUP_EXE, "watch", "--every", "0.1", "-j", "256"};
        if (notify) a.push_back("--notify");
        for (int i = 0; i < kNumbers; ++i) a.push_back(std::to_string(10000 + i));
        return a;
    };

    // Once before timing: the notifications really reach the service.
    {
        const Running watch(argvOf(true), env);
        if (!watch.started() || !waitFor([&] { return desktop.count().calls > 0; })) {
            std::printf("watch --notify benchmark: the notification service got no call FAILED\n");
            return 1;
        }
    }
    // One run of a side: the rounds it completes in a second over the window, after the first.
    const auto measure = [&](bool notify) -> std::optional<Measured> {
        const std::uint64_t base = server.answered();
        const Running watch(argvOf(notify), env);
        if (!watch.started() ||
            !waitFor([&] { return server.answered() - base >= std::uint64_t{kNumbers}; }))
            return std::nullopt;
        const std::uint64_t from = server.answered();
        const BusyNotifications::Count before = desktop.count();
        const auto start = Clock::now();
        std::this_thread::sleep_for(kWindow);
        const std::uint64_t to = server.answered();
        const BusyNotifications::Count after = desktop.count();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        const double rounds = static_cast<double>(to - from) / kNumbers;
        return Measured{
            rounds, rounds / seconds, {after.calls - before.calls, after.grouped - before.grouped}};
    };
    std::vector<double> with, without;
    double roundsWith = 0;
    BusyNotifications::Count got;
    for (int pair = 0; pair < kPairs; ++pair) {
        for (const bool notify : {pair % 2 == 0, pair % 2 != 0}) {
            const std::optional<Measured> m = measure(notify);
            if (!m) {
                std::printf("watch benchmark: %s did not complete a round FAILED\n",
                            notify ? "watch --notify" : "watch");
                return 1;
            }
            (notify ? with : without).push_back(m->roundsPerSecond);
            if (!notify) continue;
            roundsWith += m->rounds;
            got.calls += m->got.calls;
            got.grouped += m->got.grouped;
        }
    }

    const double ours = qql::bench::median(with), base = qql::bench::median(without);
    const double ratio = ours / base;
    std::printf("%-70s %5.2f /s vs %5.2f /s  ratio %.2f  goal >= %.2f %s\n",
                "watch --notify, 1000 numbers all changing, rounds vs without", ours, base, ratio,
                kGoal, ratio >= kGoal ? "" : "MISSED");
    std::printf("%-70s %5.2f (%ld calls in %.0f rounds, %ld for all 1000 at once)  (no goal)\n",
                "watch --notify: notifications per round, service answering in 250 ms",
                got.calls / roundsWith, got.calls, roundsWith, got.grouped);
    return 0;
}

// `qqlookup status -j J -` where the service is uneven, against the libcurl-multi client
// (status_multi_peer) given the tool's limits (connect 4 s, no byte for 3 s, 9 s in all), at the
// same -j, on three loopback services:
// - fast: every number answered at once;
// - slow: 1 % of the numbers (every 100th, spread evenly) answered after 2 s, the rest at once;
// - holding: the same 1 % never answered, the connection open and silent until the client gives
//   up at its silence limit and closes it.
// Each side is a process of its own, timed from spawn to exit, the two interleaved in a new order
// each round; the figures are medians. What it shows is whether one late number idles the other
// requests: the peer prints answers as they come, in any order, so it keeps every slot busy, and
// the tool, which prints in input order, should take no longer (goal <= 1.10 the peer's time).
// The combinations are 1,000 numbers at -j 16 and -j 256 and 10,000 at -j 256 on every service,
// and 10,000 at -j 16 on the fast one. 10,000 at -j 16 on the slow and holding services is left
// out: there nearly all 16 slots wait on late numbers at any moment, for either side alike, so
// one run takes about 14 s (slow) and 21 s (holding) on this machine, and their rounds alone
// would take longer than the rest of the program.
// Then the latency of `status -` itself: standard input a pipe kept open, one number written, the
// time until its line can be read from standard output (a pipe), then the next, at -j 16 and
// -j 256, against a fast service (goal: median <= 5 ms); beside it, for reference only, a `curl`
// process started for each number with the same request, timed from spawn to exit.
// Left out: real networks (loopback answers in microseconds, so what is measured is the tool's
// own scheduling and the late answers' fixed waits, not a network's), answers that trickle or
// redirect, and the memory the answers waiting for a late one hold.
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/support/fast_server.h"
#include "bench/support/scratch.h"
#include "bench/support/spawn.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using qql::bench::binDir;
using qql::bench::FastServer;
using Clock = std::chrono::steady_clock;

constexpr double kGoal = 1.10;
constexpr double kLatencyGoalMs = 5;
// The tool's own limits, given to the peer so that both give up on a held number together.
constexpr const char* kConnectMs = "4000";
constexpr const char* kIdleMs = "3000";
constexpr const char* kWholeMs = "9000";
constexpr char kUserAgent[] = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";
constexpr char kOffline[] = "不在线或隐身";
constexpr char kNotAsked[] = "未能查询";
constexpr int kFirstNumber = 10000;

// The late numbers: 1 %, spread evenly, none at either end of a run.
bool late(long number) {
    return number % 100 == 50;
}

struct Service {
    const char* name;
    FastServer::Delay delay;  // of the late numbers' answers
};
constexpr Service kServices[] = {
    {"fast", FastServer::Delay::zero()}, {"slow", 2000ms}, {"holding", FastServer::kNever}};

// A run on the fast service takes 0.05 to 0.6 s, its time varying by about a tenth from run to
// run on a shared machine, so it takes 15 rounds for the median to settle within a few per cent.
// On the uneven services most of a run is the late answers' fixed wait (2 s, or the 3 s silence
// limit checked about once a second), which varies little: 5 rounds settle it, and keep the
// program within a few minutes.
struct Row {
    int service;
    int count;
    int jobs;
    int rounds;
};
constexpr Row kRows[] = {
    {0, 1000, 16, 15}, {0, 1000, 256, 15}, {0, 10000, 16, 15}, {0, 10000, 256, 15},
    {1, 1000, 16, 5},  {1, 1000, 256, 5},  {1, 10000, 256, 5}, {2, 1000, 16, 5},
    {2, 1000, 256, 5}, {2, 10000, 256, 5},
};
constexpr int kCounts[] = {1000, 10000};

constexpr int kLatencyJobs[] = {16, 256};
constexpr int kLatencyWarmUp = 20;
constexpr int kLatencyNumbers = 200;
constexpr int kCurlRuns = 100;

std::string target(long number) {
    return "/getonline?Type=1&" + std::to_string(number) + ":";
}

// The number a presence request's target asks about; -1 for any other target.
long numberOf(const std::string& t) {
    const std::size_t at = t.find('&');
    return at == std::string::npos ? -1 : std::atol(t.c_str() + at + 1);
}

std::vector<std::string> linesOf(const fs::path& file) {
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// What a side printed for one number: "" when it is as it should be, else what is wrong.
std::string checkLine(const std::string& rest, long number, bool held) {
    if (held) {
        const std::string prefix = std::string(kNotAsked) + "\t";
        if (!rest.starts_with(prefix) || rest.size() == prefix.size())
            return std::to_string(number) + " should be " + kNotAsked + " with a reason";
        return {};
    }
    if (rest != kOffline) return std::to_string(number) + " was not answered: " + rest;
    return {};
}

// The tool: every number, in input order, the held ones not asked, with a reason.
std::string checkTool(const fs::path& out, int count, bool holding) {
    const std::vector<std::string> lines = linesOf(out);
    if (static_cast<int>(lines.size()) != count)
        return std::to_string(lines.size()) + " lines for " + std::to_string(count) + " numbers";
    for (int i = 0; i < count; ++i) {
        const long number = kFirstNumber + i;
        const std::string head = std::to_string(number) + "\t";
        if (!lines[i].starts_with(head)) return "line " + std::to_string(i + 1) + " out of order";
        const std::string wrong =
            checkLine(lines[i].substr(head.size()), number, holding && late(number));
        if (!wrong.empty()) return wrong;
    }
    return {};
}

// The peer: every number once, in any order, the held ones not asked.
std::string checkPeer(const fs::path& out, int count, bool holding) {
    std::vector<bool> seen(static_cast<std::size_t>(count));
    const std::vector<std::string> lines = linesOf(out);
    for (const std::string& line : lines) {
        const std::size_t tab = line.find('\t');
        const long number = std::atol(line.c_str());
        const long i = number - kFirstNumber;
        if (tab == std::string::npos || i < 0 || i >= count || seen[i]) return "line " + line;
        seen[i] = true;
        const std::string wrong = checkLine(line.substr(tab + 1), number, holding && late(number));
        if (!wrong.empty()) return wrong;
    }
    if (static_cast<int>(lines.size()) != count)
        return std::to_string(lines.size()) + " lines for " + std::to_string(count) + " numbers";
    return {};
}

// A program with both standard input and output pipes of ours; standard error thrown away.
class Piped {
public:
    Piped(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_adddup2(&files, in[0], 0);
        posix_spawn_file_actions_adddup2(&files, out[1], 1);
        posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
        pid_ = qql::bench::spawn(argv, env, files);
        posix_spawn_file_actions_destroy(&files);
        ::close(in[0]);
        ::close(out[1]);
        in_ = in[1];
        out_ = out[0];
    }
    ~Piped() {
        closeInput();
        if (out_ >= 0) ::close(out_);
        if (pid_ > 0) wait();
    }
    Piped(const Piped&) = delete;
    Piped& operator=(const Piped&) = delete;

    bool started() const { return pid_ > 0; }
    bool write(const std::string& bytes) {
        return ::write(in_, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    }
    // The next whole line of its output, without the line break; none if none came within 10 s.
    std::optional<std::string> line() {
        for (;;) {
            if (const std::size_t end = buffer_.find('\n'); end != std::string::npos) {
                std::string line = buffer_.substr(0, end);
                buffer_.erase(0, end + 1);
                return line;
            }
            pollfd p{out_, POLLIN, 0};
            if (::poll(&p, 1, 10000) <= 0) return std::nullopt;
            char chunk[4096];
            const ssize_t n = ::read(out_, chunk, sizeof chunk);
            if (n <= 0) return std::nullopt;
            buffer_.append(chunk, static_cast<std::size_t>(n));
        }
    }
    void closeInput() {
        if (in_ >= 0) ::close(in_);
        in_ = -1;
    }
    // Its exit status; -1 if it did not exit normally.
    int wait() {
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = -1;
    int in_ = -1;
    int out_ = -1;
    std::string buffer_;
};

struct Latency {
    double medianMs = 0;
    double maxMs = 0;
    std::string failure;  // empty when every line came as it should
};

// Writes one number at a time into a running `status -` and waits for its line.
Latency latency(int jobs, const std::vector<std::string>& settings) {
    Piped tool({(binDir() / "qqlookup").string(), "status", "-j", std::to_string(jobs), "-"},
               settings);
    if (!tool.started()) return {0, 0, "it did not start"};
    std::vector<double> ms;
    for (int i = 0; i < kLatencyWarmUp + kLatencyNumbers; ++i) {
        const std::string number = std::to_string(kFirstNumber + i);
        const auto start = Clock::now();
        if (!tool.write(number + "\n")) return {0, 0, "its input closed"};
        const std::optional<std::string> line = tool.line();
        const auto end = Clock::now();
        if (!line) return {0, 0, "no line for " + number + " within 10 s"};
        if (*line != number + "\t" + kOffline) return {0, 0, "it printed " + *line};
        if (i >= kLatencyWarmUp)
            ms.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    }
    tool.closeInput();
    if (const int status = tool.wait(); status != 0)
        return {0, 0, "exit status " + std::to_string(status)};
    Latency l;
    l.maxMs = *std::max_element(ms.begin(), ms.end());
    l.medianMs = qql::bench::median(ms);
    return l;
}

}  // namespace

int main() {
    for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"})
        ::unsetenv(name);
    const qql::bench::Scratch tmp("status-uneven");
    for (const int count : kCounts) {
        std::ofstream numbers(tmp / ("numbers" + std::to_string(count)));
        for (int i = 0; i < count; ++i) numbers << kFirstNumber + i << "\n";
    }
    std::vector<std::unique_ptr<FastServer>> servers;
    std::vector<std::vector<std::string>> settings;
    for (const Service& s : kServices) {
        const FastServer::Delay delay = s.delay;
        servers.push_back(std::make_unique<FastServer>(
            std::map<std::string, std::string>{}, FastServer::answer("online[0]=0;"),
            [delay](const std::string& t) {
                return late(numberOf(t)) ? delay : FastServer::Delay::zero();
            }));
        settings.push_back(
            tmp.settings("presence-host = " + servers.back()->host() + "\n", s.name));
    }

    struct Pair {
        const Row& row;
        qql::bench::Contender tool, peer;
    };
    std::vector<Pair> pairs;
    for (const Row& row : kRows) {
        const std::string n = std::to_string(row.count), jobs = std::to_string(row.jobs);
        pairs.push_back({row,
                         {{(binDir() / "qqlookup").string(), "status", "-j", jobs, "-"},
                          (tmp / ("numbers" + n)).string()},
                         {{(binDir() / "status_multi_peer").string(), servers[row.service]->host(),
                           n, jobs, kConnectMs, kIdleMs, kWholeMs}}});
    }
    // Each side once, to check what it printed; then the rounds.
    for (Pair& p : pairs) {
        const Row& row = p.row;
        const bool holding = kServices[row.service].delay == FastServer::kNever;
        char what[96];
        std::snprintf(what, sizeof what, "status, %s service, %d numbers, -j %d",
                      kServices[row.service].name, row.count, row.jobs);
        const qql::bench::Ran ours =
            qql::bench::runTimed(p.tool.argv, p.tool.input, tmp / "out", settings[row.service]);
        // The tool says by its status that some numbers could not be asked.
        std::string wrong = ours.status != (holding ? 3 : 0)
                                ? "exit status " + std::to_string(ours.status)
                                : checkTool(tmp / "out", row.count, holding);
        if (!wrong.empty()) {
            std::printf("%s: qqlookup FAILED (%s)\n", what, wrong.c_str());
            return 1;
        }
        const qql::bench::Ran peer =
            qql::bench::runTimed(p.peer.argv, {}, tmp / "out", settings[row.service]);
        wrong = peer.status != 0 ? "exit status " + std::to_string(peer.status)
                                 : checkPeer(tmp / "out", row.count, holding);
        if (!wrong.empty()) {
            std::printf("%s: the libcurl-multi client FAILED (%s)\n", what, wrong.c_str());
            return 1;
        }
    }
    unsigned seed = 31;
    for (Pair& p : pairs) {
        qql::bench::interleave({&p.tool, &p.peer}, p.row.rounds, settings[p.row.service], seed++);
        const double ours = qql::bench::median(p.tool.seconds);
        const double peer = qql::bench::median(p.peer.seconds);
        char what[96];
        std::snprintf(what, sizeof what, "status, %s service, %d numbers, -j %d, vs libcurl-multi",
                      kServices[p.row.service].name, p.row.count, p.row.jobs);
        const double ratio = ours / peer;
        std::printf("%-62s %7.3f s vs %7.3f s  ratio %.2f  goal <= %.2f %s\n", what, ours, peer,
                    ratio, kGoal, ratio <= kGoal ? "" : "MISSED");
        std::fflush(stdout);
    }

    bool failed = false;
    for (const int jobs : kLatencyJobs) {
        const Latency l = latency(jobs, settings[0]);
        char what[96];
        std::snprintf(what, sizeof what, "status -: a written number to its line, -j %d", jobs);
        if (!l.failure.empty()) {
            std::printf("%s: FAILED (%s)\n", what, l.failure.c_str());
            failed = true;
            continue;
        }
        std::printf("%-62s median %.2f ms (max %.2f ms)  goal <= %.0f ms %s\n", what, l.medianMs,
                    l.maxMs, kLatencyGoalMs, l.medianMs <= kLatencyGoalMs ? "" : "MISSED");
        std::fflush(stdout);
    }
    qql::bench::Contender curl{{"curl", "-s", "--http1.0", "-A", kUserAgent,
                                "http://" + servers[0]->host() + target(kFirstNumber)}};
    qql::bench::interleave({&curl}, kCurlRuns, {}, seed);
    std::printf("%-62s median %.2f ms  goal (none)\n", "status -: for reference, a curl per number",
                qql::bench::median(curl.seconds) * 1000);
    return failed ? 1 : 0;
}

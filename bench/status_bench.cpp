// `qqlookup status` of 1000 numbers with 50 requests in flight against its peers doing the same
// on the same fast loopback server, and the request rate of each beyond its start (from runs of
// 1000 and 5000 numbers): `curl --parallel --parallel-max 50 --http1.0` (one transfer
// per number, each output thrown away) and a small plain libcurl-multi client
// (status_multi_peer). Every side is a process of its own, timed from spawn to exit, so each pays
// its own start (the tool's opening of libcurl included); all send the same request bytes. The
// rounds interleave the three in a new order each time; the figures are medians. Prints the request
// rates' ratios with the goal beside them.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/support/fast_server.h"
#include "bench/support/scratch.h"
#include "bench/support/spawn.h"

namespace {

namespace fs = std::filesystem;
using qql::bench::binDir;
using qql::bench::Ran;
using qql::bench::runTimed;

// The whole run is timed at the first count; the request rate comes from the second's extra.
constexpr int kCounts[] = {1000, 5000};
constexpr int kInFlight = 50;
// A run's time varies by about a tenth from one run to the next on a shared machine, the same way
// for every side; the rate comes from a difference of two such times, so it takes this many rounds
// for its median to settle within a few per cent.
constexpr int kRounds = 25;
constexpr const char* kSides[] = {"qqlookup", "curl --parallel", "a libcurl-multi client"};
// The lowest ratio of rates (the peer's time over the tool's) each peer is held to. The
// hand-written multi client is the floor: it does the same work with nothing around it, so the
// tool is held to within a tenth of it (its time <= 1.10 x the client's), not to beating it, which
// only the noise of a run could decide.
constexpr double kGoal[] = {0, 1.00, 1 / 1.10};

}  // namespace

int main() {
    for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"})
        ::unsetenv(name);
    const qql::bench::FastServer server({}, qql::bench::FastServer::answer("online[0]=0;"));
    const qql::bench::Scratch tmp("status-bench");
    const std::vector<std::string> settings =
        tmp.settings("presence-host = " + server.host() + "\n");
    for (const int count : kCounts) {
        std::ofstream numbers(tmp / ("numbers" + std::to_string(count)));
        std::ofstream curlConfig(tmp / ("curl" + std::to_string(count) + ".conf"));
        for (int i = 0; i < count; ++i) {
            numbers << 10000 + i << "\n";
            curlConfig << "url = \"http://" << server.host() << "/getonline?Type=1&" << 10000 + i
                       << ":\"\noutput = \"/dev/null\"\n"
                       << "user-agent = \"Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)\"\n";
        }
    }
    const std::string jobs = std::to_string(kInFlight);
    struct Run {
        const char* side;
        int count;
        qql::bench::Contender c;
    };
    std::vector<Run> runs;
    for (const int count : kCounts) {
        const std::string n = std::to_string(count);
        runs.push_back({kSides[0],
                        count,
                        {{(binDir() / "qqlookup").string(), "status", "-j", jobs, "-"},
                         (tmp / ("numbers" + n)).string()}});
        runs.push_back({kSides[1],
                        count,
                        {{"curl", "--parallel", "--parallel-max", jobs, "--http1.0", "-s", "-K",
                          (tmp / ("curl" + n + ".conf")).string()}}});
        runs.push_back({kSides[2],
                        count,
                        {{(binDir() / "status_multi_peer").string(), server.host(), n, jobs}}});
    }
    // Each once to check that it works; of the tool, that it answered every number.
    for (Run& r : runs) {
        const Ran ran = runTimed(r.c.argv, r.c.input, (tmp / "out").string(), settings);
        if (ran.status != 0) {
            std::printf("status benchmark: %s FAILED (exit status %d)\n", r.side, ran.status);
            return 1;
        }
        if (r.side != kSides[0]) continue;
        std::ifstream out(tmp / "out");
        int answered = 0;
        for (std::string line; std::getline(out, line);)
            answered += line.ends_with("\t不在线或隐身");
        if (answered != r.count) {
            std::printf("status benchmark: qqlookup FAILED (%d answers of %d)\n", answered,
                        r.count);
            return 1;
        }
    }
    std::vector<qql::bench::Contender*> contenders;
    for (Run& r : runs) contenders.push_back(&r.c);
    qql::bench::interleave(contenders, kRounds, settings, 7);
    // runs[side + 3 * size]: the whole run of the smaller count, start included; and the request
    // rate beyond the start, from the difference between the two counts. The rate is also taken
    // from the even and the odd rounds apart: how far those two lie apart shows how much of a
    // difference between the sides is the machine's noise.
    const auto at = [&](int side, int size, int parity) {
        std::vector<double> picked;
        const std::vector<double>& all = runs[side + 3 * size].c.seconds;
        for (std::size_t i = 0; i < all.size(); ++i)
            if (parity < 0 || static_cast<int>(i % 2) == parity) picked.push_back(all[i]);
        return qql::bench::median(picked);
    };
    const double extra = kCounts[1] - kCounts[0];
    const auto rate = [&](int side, int parity) {
        return extra / (at(side, 1, parity) - at(side, 0, parity));
    };
    for (int side = 1; side < 3; ++side) {
        const double ours = at(0, 0, -1), peer = at(side, 0, -1);
        std::printf("%-70s %6.1f ms vs %6.1f ms  rate ratio %.2f  goal >= %.2f %s\n",
                    ("status of 1000 numbers, 50 in flight, start included, vs " +
                     std::string(kSides[side]))
                        .c_str(),
                    ours * 1000, peer * 1000, peer / ours, kGoal[side],
                    peer / ours >= kGoal[side] ? "" : "MISSED");
        const double ourRate = rate(0, -1), peerRate = rate(side, -1);
        const double even = rate(0, 0) / rate(side, 0), odd = rate(0, 1) / rate(side, 1);
        std::printf(
            "%-70s %6.0f /s vs %6.0f /s  rate ratio %.2f (halves %.2f, %.2f)  goal >= %.2f %s\n",
            ("status: request rate beyond the start, vs " + std::string(kSides[side])).c_str(),
            ourRate, peerRate, ourRate / peerRate, std::min(even, odd), std::max(even, odd),
            kGoal[side], ourRate / peerRate >= kGoal[side] ? "" : "MISSED");
    }
    return 0;
}

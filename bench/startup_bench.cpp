// Start-up of the shipped tool, timed from outside as a user sees it: from spawn to the main
// window's MapNotify on the X display, with the start-up notice really mapped and closed the
// moment it maps (support/x_watch.h). Against, in the same rounds and in a fresh random order
// each round: the floor (a hand-written Qt program doing the same work, startup_floor.cpp), an
// empty Qt window, and both the tool and the floor without the notice. The figures are medians of
// the per-round ratios, so that load from elsewhere falls on both sides of a ratio alike. Also
// when the main window is first painted (a point of the yellow label seen in its colour): what a
// program does after asking for the map still counts there. And the resident memory of the tool
// and of the floor once started.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/x_watch.h"

namespace {

using namespace qql::bench;

constexpr int kRounds = 31;
constexpr double kGoal = 1.05;
constexpr double kMemoryGoal = 1.02;
// Inside the yellow "QQ:10000" label, right of its text, in the main window's client area.
constexpr int kProbeX = 258, kProbeY = 228;
constexpr long kProbeRgb = 0xFFFF00;

struct Subject {
    const char* name;
    Launch launch;
    bool notice;
    bool memory;   // resident memory read after start
    bool painted;  // has the main window's controls (the first paint is watched for)
};

void line(const char* what, double ours, double base, double ratio, double goal) {
    std::printf("%-58s %7.1f ms vs %7.1f ms  ratio %.2f  ", what, ours, base, ratio);
    if (goal > 0)
        std::printf("goal <= %.2f %s\n", goal, ratio <= goal ? "" : "MISSED");
    else
        std::printf("(no goal)\n");
}

}  // namespace

int main() {
    // The opener is the do-nothing stand-in on both sides: a real one would start a browser.
    const std::string path = "PATH=" QQLOOKUP_SOURCE_DIR "/tests/support/fake-bin:" +
                             std::string(std::getenv("PATH") ? std::getenv("PATH") : "");
    const std::vector<std::string> env{path, "QQLOOKUP_TEST_OPENED="};
    std::vector<Subject> subjects{
        {"tool", {QQLOOKUP_EXE, {}, env}, true, true, true},
        {"floor", {FLOOR_EXE, {"floor"}, env}, true, true, true},
        {"tool, no notice", {NO_NOTICE_EXE, {}, env}, false, false, true},
        {"floor, no notice", {FLOOR_EXE, {"floor", "--no-notice"}, env}, false, false, true},
        {"empty window", {FLOOR_EXE, {"empty"}, env}, false, false, false},
    };
    XWatch x;
    std::map<std::string, std::vector<double>> ms, noticeMs, paintedMs, kib;
    std::map<std::string, int> noticesSeen;
    // Warm the file cache for all of them.
    for (const Subject& s : subjects)
        if (auto r = x.start(s.launch)) end(r->pid);
    std::mt19937 shuffle(12345);
    for (int round = 0; round < kRounds; ++round) {
        std::shuffle(subjects.begin(), subjects.end(), shuffle);
        for (const Subject& s : subjects) {
            const std::optional<StartUp> r = x.start(s.launch);
            if (!r) {
                std::printf("startup: %s did not show its main window FAILED\n", s.name);
                return 1;
            }
            ms[s.name].push_back(r->mainMappedMs);
            noticesSeen[s.name] += r->noticeMappedMs >= 0;
            if (r->noticeMappedMs >= 0) noticeMs[s.name].push_back(r->noticeMappedMs);
            if (s.painted) {
                const auto at = x.waitForPixel(r->mainWindow, kProbeX, kProbeY, kProbeRgb,
                                               std::chrono::seconds(10));
                if (!at) {
                    std::printf("startup: %s never painted its main window FAILED\n", s.name);
                    end(r->pid);
                    return 1;
                }
                paintedMs[s.name].push_back(
                    std::chrono::duration<double, std::milli>(*at - r->spawned).count());
            }
            if (s.memory) {
                // Settled: the first paint done and the event loop idle.
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                kib[s.name].push_back(static_cast<double>(rssKiB(r->pid)));
            }
            end(r->pid);
        }
    }
    const auto paired = [](std::vector<double>& a, std::vector<double>& b) {
        std::vector<double> r;
        for (int i = 0; i < kRounds; ++i) r.push_back(a[i] / b[i]);
        return median(r);
    };
    const auto pairedRatio = [&](const char* a, const char* b) { return paired(ms[a], ms[b]); };
    for (const Subject& s : subjects)
        if (s.notice && noticesSeen[s.name] != kRounds) {
            std::printf("startup: %s mapped its notice in %d of %d runs FAILED\n", s.name,
                        noticesSeen[s.name], kRounds);
            return 1;
        }
    std::printf("startup: %d interleaved rounds, notice mapped and closed in every run\n", kRounds);
    line("startup: main window mapped (notice closed) vs the floor", median(ms["tool"]),
         median(ms["floor"]), pairedRatio("tool", "floor"), kGoal);
    line("startup: main window mapped, no notice, vs the floor", median(ms["tool, no notice"]),
         median(ms["floor, no notice"]), pairedRatio("tool, no notice", "floor, no notice"), kGoal);
    line("startup: of it, spawn to the notice mapped, vs the floor", median(noticeMs["tool"]),
         median(noticeMs["floor"]), median(noticeMs["tool"]) / median(noticeMs["floor"]), 0);
    line("startup: main window painted (notice closed) vs the floor", median(paintedMs["tool"]),
         median(paintedMs["floor"]), paired(paintedMs["tool"], paintedMs["floor"]), 0);
    line("startup: main window painted, no notice, vs the floor",
         median(paintedMs["tool, no notice"]), median(paintedMs["floor, no notice"]),
         paired(paintedMs["tool, no notice"], paintedMs["floor, no notice"]), 0);
    line("startup: the floor vs an empty Qt window", median(ms["floor"]),
         median(ms["empty window"]), pairedRatio("floor", "empty window"), 0);
    line("startup: the tool vs an empty Qt window", median(ms["tool"]), median(ms["empty window"]),
         pairedRatio("tool", "empty window"), 0);
    const double ours = median(kib["tool"]), floor = median(kib["floor"]);
    std::printf("%-58s %7.1f MiB vs %6.1f MiB  ratio %.2f  goal <= %.2f %s\n",
                "memory: resident after start vs the floor", ours / 1024, floor / 1024,
                ours / floor, kMemoryGoal, ours / floor <= kMemoryGoal ? "" : "MISSED");
    return 0;
}

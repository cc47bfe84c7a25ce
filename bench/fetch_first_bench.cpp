// What opening libcurl on first use costs the first click that fetches: in fresh processes that
// do not link libcurl (as the tool does not), the first fetch of a small body from a loopback
// server against the second one. It is the figure behind loading the library on first use
// rather than in the background after start-up (which would cost every start its memory).
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "lookup/fetch.h"
#include "tests/support/http_server.h"

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main() {
    for (const char* name : {"http_proxy", "all_proxy", "ALL_PROXY"}) ::unsetenv(name);
    qql::test::HttpServer server;
    server.route("/a", qql::test::reply(200, std::string(1024, 'a')));
    const std::string url = server.url("/a");
    constexpr int kRuns = 15;
    std::vector<double> first, second;
    for (int i = 0; i < kRuns; ++i) {
        int times[2] = {};
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0) return 1;
        const pid_t child = fork();  // this process is small and has no threads but the server's
        if (child == 0) {
            double t[2];
            for (double& d : t) {
                const auto t0 = Clock::now();
                if (qql::fetch(url).size() != 1024) std::_Exit(1);
                d = msSince(t0) * 1000;
            }
            const int us[2] = {static_cast<int>(t[0]), static_cast<int>(t[1])};
            if (write(pipeEnds[1], us, sizeof us) != sizeof us) std::_Exit(1);
            std::_Exit(0);
        }
        close(pipeEnds[1]);
        const bool read = ::read(pipeEnds[0], times, sizeof times) == sizeof times;
        close(pipeEnds[0]);
        int status = 0;
        waitpid(child, &status, 0);
        if (!read || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::printf("fetch: first fetch of a process FAILED\n");
            return 1;
        }
        first.push_back(times[0] / 1000.0);
        second.push_back(times[1] / 1000.0);
    }
    std::printf("%-58s %7.2f ms vs %7.2f ms  (no goal)\n",
                "fetch: first fetch of a process (opens libcurl) vs second", median(first),
                median(second));
    return 0;
}

// The fetch against a bare libcurl easy transfer of the same body into a std::string reserved
// from the Content-Length, both from one loopback server that closes every connection after its
// answer: what the fetch adds (its address splitting, per-request options, idle watch, heap
// blocks, and the forwarding of its calls to the library it opened) over the transfer itself.
// Both go through the same forwarding entry points here, the bare transfer's calls included
// (this program links libcurl too, and the fetch's definitions of them come first).
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "lookup/fetch.h"
#include "tests/support/http_server.h"

namespace {

using qql::test::HttpServer;

struct Size {
    const char* name;
    std::size_t bytes;
};
constexpr Size kSizes[] = {{"100 KiB", 100 * 1024}, {"20 MiB", 20 * 1024 * 1024}};
constexpr double kGoal = 1.1;

HttpServer& server() {
    static HttpServer s = [] {
        for (const char* name : {"http_proxy", "all_proxy", "ALL_PROXY"}) ::unsetenv(name);
        return HttpServer();
    }();
    return s;
}

std::string target(const Size& size) {
    return "/body/" + std::to_string(size.bytes);
}

void serveBodies() {
    for (const Size& size : kSizes) {
        std::string body(size.bytes, '\0');
        for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 7);
        server().route(target(size), qql::test::reply(200, body));
    }
}

void fetchBody(benchmark::State& state, const Size* size) {
    const std::string url = server().url(target(*size));
    for (auto _ : state) {
        const qql::Bytes body = qql::fetch(url);
        if (body.size() != size->bytes) state.SkipWithError("short body");
        benchmark::DoNotOptimize(body.data());
    }
}

// The body into a std::string reserved from the Content-Length once, as the fetch sizes its block:
// the baseline is a careful bare transfer, not one that grows a string piece by piece.
struct BareBody {
    CURL* handle;
    std::string bytes;
};

std::size_t append(char* data, std::size_t, std::size_t n, void* userdata) {
    auto& body = *static_cast<BareBody*>(userdata);
    if (body.bytes.empty()) {
        curl_off_t length = -1;
        curl_easy_getinfo(body.handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        if (length > 0) body.bytes.reserve(static_cast<std::size_t>(length));
    }
    body.bytes.append(data, n);
    return n;
}

void bareCurl(benchmark::State& state, const Size* size) {
    const std::string url = server().url(target(*size));
    CURL* h = curl_easy_init();
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, append);
    for (auto _ : state) {
        BareBody body{h, {}};
        curl_easy_setopt(h, CURLOPT_WRITEDATA, &body);
        if (curl_easy_perform(h) != CURLE_OK || body.bytes.size() != size->bytes)
            state.SkipWithError("bare transfer failed");
        benchmark::DoNotOptimize(body.bytes.data());
    }
    curl_easy_cleanup(h);
}

// Keeps every repetition's time per iteration; the figures use the median of each benchmark.
class Collector : public benchmark::ConsoleReporter {
public:
    Collector() : ConsoleReporter(OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                times[run.run_name.function_name].push_back(run.GetAdjustedRealTime());
        ConsoleReporter::ReportRuns(runs);
    }
    double median(const std::string& name) {
        std::vector<double>& t = times[name];
        if (t.empty()) return 0;
        std::sort(t.begin(), t.end());
        return t[t.size() / 2];
    }
    std::map<std::string, std::vector<double>> times;
};

}  // namespace

int main(int argc, char** argv) {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    serveBodies();
    for (const Size& size : kSizes) {
        benchmark::RegisterBenchmark((std::string("fetch/") + size.name).c_str(), fetchBody, &size)
            ->Unit(benchmark::kMicrosecond)
            ->Repetitions(15)
            ->MinTime(0.3)
            ->UseRealTime();
        benchmark::RegisterBenchmark((std::string("bare/") + size.name).c_str(), bareCurl, &size)
            ->Unit(benchmark::kMicrosecond)
            ->Repetitions(15)
            ->MinTime(0.3)
            ->UseRealTime();
    }
    // Whatever runs first pays for a cold server and cold caches: warm both up, and interleave
    // the repetitions of the benchmarks so that load from elsewhere falls on both alike.
    for (const Size& size : kSizes)
        for (int i = 0; i < 20; ++i) qql::fetch(server().url(target(size)));
    std::vector<char*> args(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.push_back(interleave);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    Collector collector;  // plain text: bench/run collects the figure lines
    benchmark::RunSpecifiedBenchmarks(&collector);

    // bench/run reads these lines; a goal missed is marked, not an error.
    for (const Size& size : kSizes) {
        const double ours = collector.median(std::string("fetch/") + size.name);
        const double bare = collector.median(std::string("bare/") + size.name);
        if (ours <= 0 || bare <= 0) {
            std::printf("fetch of a %s body: FAILED\n", size.name);
            continue;
        }
        const double ratio = ours / bare;
        std::printf(
            "%-58s %7.3f ms vs %7.3f ms  ratio %.2f  goal <= %.2f %s\n",
            (std::string("fetch of a ") + size.name + " body vs bare libcurl into std::string")
                .c_str(),
            ours / 1000, bare / 1000, ratio, kGoal, ratio <= kGoal ? "" : "MISSED");
    }
    benchmark::Shutdown();
    return 0;
}

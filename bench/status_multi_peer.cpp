// status_multi_peer HOST COUNT IN_FLIGHT [CONNECT_MS IDLE_MS WHOLE_MS]: the peer of the status
// benchmarks, a small plain libcurl-multi client. It asks the presence service about COUNT numbers
// from 10000 on, IN_FLIGHT transfers at a time, each an HTTP/1.0 GET of the same target with the
// same headers the tool sends, its easy handles reused, and prints one line per answer as it comes
// (not in order): the number and its state, or 未能查询 and libcurl's word for what went wrong.
// It is linked against libcurl, as a hand-written client would be. With the limits a transfer
// ends after CONNECT_MS without a connection, IDLE_MS without a byte of the answer or WHOLE_MS in
// all, as the tool's do; without them it waits as long as libcurl does by default. The silence is
// watched from libcurl's progress callback, as the tool watches it: libcurl's low-speed limit
// averages over seconds, counting the request's bytes, and ends a silent transfer about a second
// later than "no byte for IDLE_MS" does.
#include <curl/curl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Transfer {
    CURL* handle = nullptr;
    long number = 0;
    std::string body;
    Clock::time_point lastByte;
    Clock::duration idleLimit{};
};

std::size_t append(char* data, std::size_t, std::size_t n, void* userdata) {
    auto& t = *static_cast<Transfer*>(userdata);
    t.body.append(data, n);
    t.lastByte = Clock::now();
    return n;
}

std::size_t header(char*, std::size_t, std::size_t n, void* userdata) {
    static_cast<Transfer*>(userdata)->lastByte = Clock::now();
    return n;
}

int checkIdle(void* userdata, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto& t = *static_cast<Transfer*>(userdata);
    return Clock::now() - t.lastByte >= t.idleLimit ? 1 : 0;  // non-zero ends the transfer
}

}  // namespace

// The query button's User-Agent, so that both sides send the same bytes.
constexpr char kUserAgent[] = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";

int main(int argc, char** argv) {
    if (argc != 4 && argc != 7) return 2;
    const std::string host = argv[1];
    const long count = std::atol(argv[2]);
    const long inFlight = std::atol(argv[3]);
    const bool limited = argc == 7;
    const long connectMs = limited ? std::atol(argv[4]) : 0;
    const long idleMs = limited ? std::atol(argv[5]) : 0;
    const long wholeMs = limited ? std::atol(argv[6]) : 0;
    curl_global_init(CURL_GLOBAL_DEFAULT);
    CURLM* multi = curl_multi_init();
    std::vector<Transfer> transfers(static_cast<std::size_t>(inFlight));
    std::vector<Transfer*> idle;
    for (Transfer& t : transfers) {
        t.handle = curl_easy_init();
        idle.push_back(&t);
    }
    long next = 0, done = 0;
    const auto start = [&](Transfer& t) {
        t.number = 10000 + next++;
        t.body.clear();
        const std::string url =
            "http://" + host + "/getonline?Type=1&" + std::to_string(t.number) + ":";
        curl_easy_setopt(t.handle, CURLOPT_URL, url.c_str());
        curl_easy_setopt(t.handle, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0));
        curl_easy_setopt(t.handle, CURLOPT_USERAGENT, kUserAgent);
        curl_easy_setopt(t.handle, CURLOPT_WRITEFUNCTION, append);
        curl_easy_setopt(t.handle, CURLOPT_WRITEDATA, &t);
        curl_easy_setopt(t.handle, CURLOPT_PRIVATE, &t);
        if (limited) {
            curl_easy_setopt(t.handle, CURLOPT_CONNECTTIMEOUT_MS, connectMs);
            curl_easy_setopt(t.handle, CURLOPT_TIMEOUT_MS, wholeMs);
            t.lastByte = Clock::now();  // connecting on loopback takes no time worth counting
            t.idleLimit = std::chrono::milliseconds(idleMs);
            curl_easy_setopt(t.handle, CURLOPT_HEADERFUNCTION, header);
            curl_easy_setopt(t.handle, CURLOPT_HEADERDATA, &t);
            curl_easy_setopt(t.handle, CURLOPT_XFERINFOFUNCTION, checkIdle);
            curl_easy_setopt(t.handle, CURLOPT_XFERINFODATA, &t);
            curl_easy_setopt(t.handle, CURLOPT_NOPROGRESS, 0L);
        }
        curl_multi_add_handle(multi, t.handle);
    };
    while (done < count) {
        while (!idle.empty() && next < count) {
            start(*idle.back());
            idle.pop_back();
        }
        int running = 0;
        curl_multi_perform(multi, &running);
        int left = 0;
        bool ended = false;
        while (CURLMsg* m = curl_multi_info_read(multi, &left)) {
            if (m->msg != CURLMSG_DONE) continue;
            Transfer* t = nullptr;
            curl_easy_getinfo(m->easy_handle, CURLINFO_PRIVATE, &t);
            const CURLcode result = m->data.result;  // m goes with the handle's removal
            curl_multi_remove_handle(multi, t->handle);
            if (result != CURLE_OK)
                std::printf("%ld\t未能查询\t%s\n", t->number, curl_easy_strerror(result));
            else
                std::printf("%ld\t%s\n", t->number,
                            t->body == "online[0]=1;" ? "在线" : "不在线或隐身");
            idle.push_back(t);
            ++done;
            ended = true;
        }
        // A transfer that ended frees a slot for the next number at once: waiting first would
        // leave it idle until another transfer, perhaps a slow one, makes the poll return.
        if (running > 0 && !ended) curl_multi_poll(multi, nullptr, 0, 100, nullptr);
    }
    for (Transfer& t : transfers) curl_easy_cleanup(t.handle);
    curl_multi_cleanup(multi);
    curl_global_cleanup();
    return 0;
}

// status_multi_peer HOST COUNT IN_FLIGHT: the peer of the status benchmark, a small plain
// libcurl-multi client. It asks the presence service about COUNT numbers from 10000 on, IN_FLIGHT
// transfers at a time, each an HTTP/1.0 GET of the same target with the same headers the tool
// sends, its easy handles reused, and prints one line per answer as it comes (not in order). It is
// linked against libcurl, as a hand-written client would be.
#include <curl/curl.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Transfer {
    CURL* handle = nullptr;
    long number = 0;
    std::string body;
};

std::size_t append(char* data, std::size_t, std::size_t n, void* userdata) {
    static_cast<Transfer*>(userdata)->body.append(data, n);
    return n;
}

}  // namespace

// The query button's User-Agent, so that both sides send the same bytes.
constexpr char kUserAgent[] = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    const std::string host = argv[1];
    const long count = std::atol(argv[2]);
    const long inFlight = std::atol(argv[3]);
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
        while (CURLMsg* m = curl_multi_info_read(multi, &left)) {
            if (m->msg != CURLMSG_DONE) continue;
            Transfer* t = nullptr;
            curl_easy_getinfo(m->easy_handle, CURLINFO_PRIVATE, &t);
            curl_multi_remove_handle(multi, t->handle);
            std::printf("%ld\t%s\n", t->number,
                        t->body == "online[0]=1;" ? "在线" : "不在线或隐身");
            idle.push_back(t);
            ++done;
        }
        if (running > 0) curl_multi_poll(multi, nullptr, 0, 100, nullptr);
    }
    for (Transfer& t : transfers) curl_easy_cleanup(t.handle);
    curl_multi_cleanup(multi);
    curl_global_cleanup();
    return 0;
}

// What a query click spends on the network against dead services: its two fetches one after
// the other (the picture's, then the presence reply's), with the tool's own time-outs, against
// a service that refuses, one that accepts and stays silent, one whose host drops every packet
// (a listener that never accepts, its queue full) and one that trickles a byte a second. A slow
// but healthy link (20 KiB/s for a 100 KiB picture) must still arrive whole. Then the memory a
// service's word would cost: trailer lines without end, and answers announcing 10 GB to 256
// requests at once.
//
// Left out: the window part of the click (reading the number, setting the picture and title),
// which takes microseconds; tests/fetch_actions_test.cpp clicks the real button against a
// silent service.
#include <malloc.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "lookup/fetch.h"
#include "lookup/presence_many.h"
#include "tests/support/http_server.h"

namespace {

using namespace std::chrono_literals;
using qql::test::Answer;
using qql::test::HttpServer;
using Seconds = std::chrono::duration<double>;

// A port on which nothing listens: every connection is refused.
std::string refusingUrl() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    ::bind(s, reinterpret_cast<sockaddr*>(&a), n);
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
    ::close(s);
    return "http://127.0.0.1:" + std::to_string(ntohs(a.sin_port)) + "/x";
}

// A listener whose queue is full and that never accepts: a connection hangs in its handshake.
class BlackHole {
public:
    BlackHole() {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t n = sizeof a;
        ::bind(listener_, reinterpret_cast<sockaddr*>(&a), n);
        ::listen(listener_, 0);
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &n);
        filler_ = ::socket(AF_INET, SOCK_STREAM, 0);
        ::connect(filler_, reinterpret_cast<sockaddr*>(&a), n);
        url_ = "http://127.0.0.1:" + std::to_string(ntohs(a.sin_port)) + "/x";
    }
    ~BlackHole() {
        ::close(filler_);
        ::close(listener_);
    }
    const std::string& url() const { return url_; }

private:
    int listener_ = -1, filler_ = -1;
    std::string url_;
};

// Two fetches, as a query click makes them; the seconds they took and the bytes of the second.
std::pair<double, std::size_t> click(const std::string& picture, const std::string& presence) {
    const auto start = std::chrono::steady_clock::now();
    (void)qql::fetch(picture);
    const std::size_t got = qql::fetch(presence).size();
    return {Seconds(std::chrono::steady_clock::now() - start).count(), got};
}

// Bytes of the heap in use now, as malloc counts them, and the peak resident size so far.
std::size_t heapInUse() {
    const struct mallinfo2 m = ::mallinfo2();
    return m.uordblks + m.hblkhd;
}
double peakResidentMiB() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;
}

bool reportMiB(const char* what, double mib, double goal) {
    const bool met = mib <= goal;
    std::printf("%-64s %8.1f MiB goal <= %.0f MiB %s\n", what, mib, goal, met ? "" : "MISSED");
    return met;
}

bool report(const char* what, double seconds, double goal) {
    const bool met = seconds <= goal;
    std::printf("%-64s %8.2f s  goal <= %.0f s %s\n", what, seconds, goal, met ? "" : "MISSED");
    return met;
}

}  // namespace

int main() {
    for (const char* name : {"http_proxy", "https_proxy", "all_proxy", "ALL_PROXY", "HTTPS_PROXY"})
        ::unsetenv(name);
    HttpServer server;
    server.route("/silent", Answer{.bytes = "", .end = Answer::End::Hang});
    const std::string body(1000, 't');
    Answer trickle = qql::test::reply(200, body);
    trickle.gap = 1000ms;
    trickle.trickleFrom = trickle.bytes.size() - body.size();
    server.route("/trickle", trickle);
    std::string picture(100 * 1024, '\0');
    for (std::size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<char>(i * 7);
    Answer slow = qql::test::reply(200, picture);
    slow.trickleFrom = slow.bytes.size() - picture.size();
    slow.trickleChunk = 1024;
    slow.gap = 50ms;  // 20 KiB/s
    server.route("/slow", slow);
    BlackHole hole;

    const std::string silent = server.url("/silent"), refusing = refusingUrl();
    report("dead service: query click against a refusing service", click(refusing, refusing).first,
           10);
    report("dead service: query click against a silent service", click(silent, silent).first, 10);
    report("dead service: query click against a black-holed host",
           click(hole.url(), hole.url()).first, 10);
    report("dead service: query click against a byte-a-second trickle",
           click(server.url("/trickle"), server.url("/trickle")).first, 20);
    const auto start = std::chrono::steady_clock::now();
    const std::size_t got = qql::fetch(server.url("/slow")).size();
    const double took = Seconds(std::chrono::steady_clock::now() - start).count();
    std::printf("%-64s %8.2f s  %zu of %zu bytes  goal: all %s\n",
                "slow link: a 100 KiB picture at 20 KiB/s", took, got, picture.size(),
                got == picture.size() ? "" : "MISSED");

    // Services whose word would cost memory: trailer lines without end after a chunked body, and
    // presence answers that announce 10 GB (and send 64 KiB) to 256 requests at once.
    std::string trailers =
        qql::test::head(200, {"Transfer-Encoding: chunked"}) + "3\r\nabc\r\n0\r\n";
    for (int i = 0; trailers.size() < (std::size_t{64} << 20); ++i)
        trailers.append("T").append(std::to_string(i)).append(": v\r\n");
    server.route("/trailers", Answer{.bytes = std::move(trailers), .end = Answer::End::Hang});
    const double rssBefore = peakResidentMiB();
    const auto flood = std::chrono::steady_clock::now();
    (void)qql::fetch(server.url("/trailers"));
    report("hostile service: a fetch against 64 MiB of trailer lines",
           Seconds(std::chrono::steady_clock::now() - flood).count(), 1);
    reportMiB("hostile service: peak resident growth of that fetch, less the server copy of 64 MiB",
              peakResidentMiB() - rssBefore - 64, 16);

    const std::string sent(64 * 1024, 'x');
    server.fallback([&](const qql::test::Request&) {
        return Answer{.bytes = qql::test::head(200, {"Content-Length: 10000000000"}) + sent,
                      .end = Answer::End::Hang};
    });
    const std::size_t heapBefore = heapInUse();
    std::size_t heapPeak = heapBefore, asked = 0;
    qql::presence::Asker asker(qql::presence::kMaxInFlight);
    asker.ask(
        [&]() -> std::optional<qql::presence::Item> {
            if (asked == 1024) return std::nullopt;
            std::string target = "/getonline?Type=1&";
            target.append(std::to_string(asked++));
            const std::string address = server.url(target);
            return qql::presence::Item{"n", qql::Text(address.begin(), address.end()), {}};
        },
        [&](const qql::presence::Item&, const qql::presence::Answer&) {
            heapPeak = std::max(heapPeak, heapInUse());
        });
    reportMiB("hostile service: heap of status -j 256, answers announcing 10 GB",
              static_cast<double>(heapPeak - heapBefore) / (1 << 20), 64);
    return 0;
}

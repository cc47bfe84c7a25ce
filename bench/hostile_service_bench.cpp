// What a query click spends on the network against dead services: its two fetches one after
// the other (the picture's, then the presence reply's), with the tool's own time-outs, against
// a service that refuses, one that accepts and stays silent, one whose host drops every packet
// (a listener that never accepts, its queue full) and one that trickles a byte a second. A slow
// but healthy link (20 KiB/s for a 100 KiB picture) must still arrive whole.
//
// Left out: the window part of the click (reading the number, setting the picture and title),
// which takes microseconds; tests/fetch_actions_test.cpp clicks the real button against a
// silent service.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "lookup/fetch.h"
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
    return 0;
}

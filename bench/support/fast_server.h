// A fast loopback HTTP server for benchmarks of many requests: one thread, epoll, non-blocking
// sockets. Each connection gets the answer its request's target is routed to (the fallback for
// any other target) and is closed once that is sent, as an HTTP/1.0 server does for a client
// that does not ask to keep it. The answer is whole HTTP bytes, made once. A rule may make the
// answer to some targets late, or hold it for good: the connection then stays open and silent
// until the client gives up and closes it. Or a function of the target gives each answer and its
// delay, for services whose answers change.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <thread>

namespace qql::bench {

class FastServer {
public:
    // How long the answer to a request waits once the request is in: zero sends it at once,
    // kNever holds it until the client closes the connection.
    using Delay = std::chrono::milliseconds;
    static constexpr Delay kNever = Delay::max();
    using Lateness = std::function<Delay(const std::string& target)>;
    // An answer: whole HTTP bytes that outlive the server, and how late they go.
    struct Reply {
        const std::string* bytes;
        Delay delay = Delay::zero();
    };
    using Answering = std::function<Reply(const std::string& target)>;

    FastServer(std::map<std::string, std::string> routes, std::string fallback);
    // The rule is asked on the server's thread, once for each request.
    FastServer(std::map<std::string, std::string> routes, std::string fallback, Lateness late);
    // Asked on the server's thread, once for each request.
    explicit FastServer(Answering answering);
    ~FastServer();
    FastServer(const FastServer&) = delete;
    FastServer& operator=(const FastServer&) = delete;

    std::uint16_t port() const { return port_; }
    std::string host() const { return "127.0.0.1:" + std::to_string(port_); }

    // "HTTP/1.0 200 OK" with Content-Length and the body.
    static std::string answer(const std::string& body, const std::string& type = "text/plain");

private:
    void listen();
    void loop();
    std::map<std::string, std::string> routes_;
    std::string fallback_;
    Answering answering_;
    int listener_ = -1;
    int epoll_ = -1;
    int wake_ = -1;  // an eventfd: written to stop the loop
    std::uint16_t port_ = 0;
    std::thread thread_;
};

}  // namespace qql::bench

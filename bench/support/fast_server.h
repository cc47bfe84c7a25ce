// A fast loopback HTTP server for benchmarks of many requests: one thread, epoll, non-blocking
// sockets. Each connection gets the answer its request's target is routed to (the fallback for
// any other target) and is closed once that is sent, as an HTTP/1.0 server does for a client
// that does not ask to keep it. The answer is whole HTTP bytes, made once.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <thread>

namespace qql::bench {

class FastServer {
public:
    FastServer(std::map<std::string, std::string> routes, std::string fallback);
    ~FastServer();
    FastServer(const FastServer&) = delete;
    FastServer& operator=(const FastServer&) = delete;

    std::uint16_t port() const { return port_; }
    std::string host() const { return "127.0.0.1:" + std::to_string(port_); }

    // "HTTP/1.0 200 OK" with Content-Length and the body.
    static std::string answer(const std::string& body, const std::string& type = "text/plain");

private:
    void loop();
    std::map<std::string, std::string> routes_;
    std::string fallback_;
    int listener_ = -1;
    int epoll_ = -1;
    int wake_ = -1;  // an eventfd: written to stop the loop
    std::uint16_t port_ = 0;
    std::thread thread_;
};

}  // namespace qql::bench

// A fast loopback presence service whose answer for each number flips on every request for it:
// online, offline, online... so that a watch of many numbers sees every one of them change in
// every round. One thread, epoll, non-blocking sockets; each connection is closed once its answer
// is sent, as an HTTP/1.0 server does. It counts the requests it answered.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

namespace qql::bench {

class FlippingServer {
public:
    FlippingServer();
    ~FlippingServer();
    FlippingServer(const FlippingServer&) = delete;
    FlippingServer& operator=(const FlippingServer&) = delete;

    std::string host() const { return "127.0.0.1:" + std::to_string(port_); }
    // Requests answered so far, of any number.
    std::uint64_t answered() const { return answered_.load(std::memory_order_relaxed); }

private:
    void loop();
    int listener_ = -1;
    int epoll_ = -1;
    int wake_ = -1;  // an eventfd: written to stop the loop
    std::uint16_t port_ = 0;
    std::atomic<std::uint64_t> answered_{0};
    std::thread thread_;
};

}  // namespace qql::bench

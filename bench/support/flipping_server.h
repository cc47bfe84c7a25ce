// A fast loopback presence service whose answer for each number flips on every request for it:
// online, offline, online... so that a watch of many numbers sees every one of them change in
// every round. A FastServer's loop; it counts the requests it answered.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <unordered_map>

#include "bench/support/fast_server.h"

namespace qql::bench {

class FlippingServer {
public:
    FlippingServer();

    std::string host() const { return server_.host(); }
    // Requests answered so far, of any number.
    std::uint64_t answered() const { return answered_.load(std::memory_order_relaxed); }

private:
    FastServer::Reply reply(const std::string& target);

    const std::string online_ = FastServer::answer("online[0]=1;");
    const std::string offline_ = FastServer::answer("online[0]=0;");
    std::unordered_map<std::string, std::uint64_t> asked_;  // on the server's thread only
    std::atomic<std::uint64_t> answered_{0};
    FastServer server_;  // last: its thread goes before what it uses
};

}  // namespace qql::bench

#include "bench/support/flipping_server.h"

namespace qql::bench {

FlippingServer::FlippingServer()
    : server_([this](const std::string& target) { return reply(target); }) {}

FastServer::Reply FlippingServer::reply(const std::string& target) {
    // The number: the target's query after "&", up to the ":" that ends it.
    const std::size_t amp = target.rfind('&');
    const std::string number = amp == std::string::npos ? target : target.substr(amp + 1);
    answered_.fetch_add(1, std::memory_order_relaxed);
    // The first time a number is asked it is online, then the other way each time.
    return {asked_[number]++ % 2 == 0 ? &online_ : &offline_};
}

}  // namespace qql::bench

#include "lookup/fetch.h"

#include <curl/curl.h>

#include <chrono>
#include <memory>
#include <optional>

#include "lookup/transfer.h"

namespace qql {

namespace {

using std::chrono::milliseconds;
using transfer::Clock;

// The one client handle: opened by the first fetch and kept until the program ends. Its cookies
// are in the store that every transfer of the process shares.
class Client {
public:
    static CURL* handle() {
        static Client client;
        return client.handle_.get();
    }

private:
    struct Cleanup {
        void operator()(CURL* h) const { curl_easy_cleanup(h); }
    };
    Client() {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        handle_.reset(transfer::newHandle());
    }
    ~Client() {
        handle_.reset();
        curl_global_cleanup();
    }
    std::unique_ptr<CURL, Cleanup> handle_;
};

FetchObserver observer = nullptr;

// Tells the observer while the fetch waits on the network.
class Waiting {
public:
    Waiting() {
        if (observer != nullptr) observer(true);
    }
    ~Waiting() {
        if (observer != nullptr) observer(false);
    }
    Waiting(const Waiting&) = delete;
    Waiting& operator=(const Waiting&) = delete;
};

}  // namespace

void setFetchObserver(FetchObserver o) {
    observer = o;
}

Bytes fetch(std::string_view address) {
    return fetchReporting(address).bytes;
}

Fetched fetchReporting(std::string_view address) {
    std::optional<url::Parts> parts = url::split(address);
    if (!parts) return {{}, "the address cannot be sent"};
    CURL* h = Client::handle();
    if (h == nullptr) return {{}, "libcurl cannot be loaded"};

    const Waiting waiting;
    const transfer::Timeouts limits = transfer::timeouts();
    const auto deadline = Clock::now() + limits.whole;
    transfer::Exchange x;
    x.parts = std::move(*parts);
    std::string failure = "no whole answer within " + transfer::seconds(limits.whole);
    // Redirects are followed here, not by libcurl, which would send the first target again on
    // every hop; each hop goes through the same handle, cookies and all.
    for (int hop = 0;; ++hop) {
        const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) break;
        transfer::prepare(h, x, limits, left, transfer::Reuse::No);
        const CURLcode result = curl_easy_perform(h);
        if (x.failure) std::rethrow_exception(x.failure);
        transfer::finish(x);
        if (!transfer::answered(result, x)) {
            failure = transfer::failureReason(result, x, limits);
            break;
        }
        std::optional<url::Parts> next = transfer::redirectTarget(h, x.parts);
        if (next && hop == transfer::kMaxRedirects) {
            failure = "more than " + std::to_string(transfer::kMaxRedirects) + " redirects";
            break;
        }
        if (!next) {
            failure = transfer::statusFailure(h);
            break;
        }
        x.parts = std::move(*next);
    }
    return {std::move(x.bytes), std::move(failure)};
}

}  // namespace qql

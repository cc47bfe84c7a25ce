// The cookies that answers set, kept in memory for as long as the program runs and sent back
// with later requests. Bounded as browsers bound theirs, so that a service that sets new cookies
// with every answer cannot make the store, or the requests that carry it, grow without end: a
// cookie of more than 4096 bytes is not taken, and when a domain passes its count, or the store
// its count or bytes, the oldest cookies go first.
//
// Not thread-safe: one jar is used from one thread at a time (the fetch's, or one transfer loop
// driving several requests).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qql::http {

struct CookieLimits {
    std::size_t cookieBytes = 4096;  // name and value of one cookie
    std::size_t perDomain = 50;
    std::size_t count = 3000;
    std::size_t bytes = std::size_t{1} << 20;  // names and values of all of them
};

// Where a request goes or an answer came from. `host` as in the address (any case, an IPv6
// address in brackets), `path` the request target's path, query and all.
// Views only: what they view must outlive the call.
struct CookieOrigin {
    std::string_view host;
    std::string_view path;
    bool secure = false;  // https
};

class CookieJar {
public:
    // Seconds since the epoch, the clock cookie expiry dates are read on.
    using Seconds = std::int64_t;

    explicit CookieJar(CookieLimits limits = {}) : limits_(limits) {}

    // Takes the value of one Set-Cookie header line of an answer from `origin`.
    void store(std::string_view setCookie, const CookieOrigin& origin, Seconds now);
    // The value of the Cookie header for a request to `origin`; empty for none.
    std::string header(const CookieOrigin& origin, Seconds now);

    std::size_t count() const { return cookies_.size(); }
    std::size_t bytes() const { return bytes_; }

    // The clock store() and header() are called with: the system's.
    static Seconds clockNow();

private:
    struct Cookie {
        std::string name, value, domain, path;
        bool hostOnly = true;
        bool secure = false;
        Seconds expires = 0;  // 0: when the program ends
        std::uint64_t created = 0;
        std::size_t size() const { return name.size() + value.size(); }
    };
    void dropExpired(Seconds now);
    void erase(std::size_t i);
    void evictOldest(const std::string* domain);

    CookieLimits limits_;
    std::vector<Cookie> cookies_;  // in the order they were first set
    std::size_t bytes_ = 0;
    std::uint64_t made_ = 0;
};

// The program's one jar, which every fetch keeps its cookies in.
CookieJar& programCookieJar();

// Reads a cookie date (RFC 6265's lenient algorithm); -1 when it is none.
CookieJar::Seconds parseCookieDate(std::string_view text);

}  // namespace qql::http

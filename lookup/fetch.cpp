#include "lookup/fetch.h"

#include <curl/curl.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hooks/hooks.h"
#include "lookup/cookie_jar.h"
#include "lookup/gbk.h"
#include "lookup/proxy.h"
#include "lookup/response_head.h"
#include "lookup/url_split.h"

namespace qql {

namespace {

constexpr const char* kUserAgent = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";
constexpr int kMaxRedirects = 10;
constexpr std::size_t kMaxBody = std::size_t{64} << 20;

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Without them a host that drops packets, a server that accepts and stays silent, or one that
// trickles its answer would block the window thread for good. A query makes two fetches one
// after the other with the window frozen, so a dead service may cost at most a few seconds
// each: connecting (4 s) or a silent server (3 s, checked about once a second) end a fetch
// within 5 s, a trickling one ends after 9 s in all. A slow mobile link still brings in a
// picture of 100 KiB at 20 KiB/s whole, its bytes never pausing for seconds.
struct Timeouts {
    milliseconds connect{4000};
    milliseconds idle{3000};  // no byte for this long
    milliseconds whole{9000};
};

Timeouts timeouts() {
    if (const auto t = hooks::fetchTimeouts()) return {t->connect, t->idle, t->whole};
    return {};
}

// The one client handle: opened by the first fetch and kept until the program ends. The cookies
// are not libcurl's (its store has no bound): they live in the program's cookie jar.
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
        handle_.reset(curl_easy_init());
    }
    ~Client() {
        handle_.reset();
        curl_global_cleanup();
    }
    std::unique_ptr<CURL, Cleanup> handle_;
};

// Watches for the idle limit: no byte for that long once connected (connecting has a limit of
// its own). libcurl's low-speed limit measures an average over seconds instead, and would let a
// server that sent one burst stay silent for longer.
struct IdleWatch {
    CURL* handle;
    milliseconds limit;
    Clock::time_point lastByte = Clock::now();
    curl_off_t seen = 0;
};

int checkIdle(void* userdata, curl_off_t, curl_off_t received, curl_off_t, curl_off_t) {
    auto& watch = *static_cast<IdleWatch*>(userdata);
    const auto now = Clock::now();
    curl_off_t connected = 0;
    curl_easy_getinfo(watch.handle, CURLINFO_CONNECT_TIME_T, &connected);
    if (connected == 0 || received != watch.seen) {
        watch.seen = received;
        watch.lastByte = now;
    }
    return now - watch.lastByte >= watch.limit ? 1 : 0;  // non-zero ends the transfer
}

struct Body {
    IdleWatch* idle;
    http::ResponseHead head;
    std::vector<std::string> setCookies;  // the Set-Cookie values of the answer
    Bytes bytes;
    // Thrown while collecting (out of memory); it must not unwind through libcurl's C frames.
    std::exception_ptr failure;
};

// Appends a piece of the body. The block is sized once from the Content-Length where there is
// one (never beyond the limit), and grows by doubling otherwise: growing a block of this
// allocator a piece at a time costs more than the transfer itself.
std::size_t collect(char* data, std::size_t, std::size_t size, void* userdata) {
    auto& body = *static_cast<Body*>(userdata);
    Bytes& bytes = body.bytes;
    try {
        if (bytes.empty())  // the first piece of this answer's body
            bytes.reserve(http::reserveFor(body.head.contentLength(), kMaxBody));
        const std::size_t take = std::min(size, kMaxBody - bytes.size());
        const std::size_t old = bytes.size();
        if (bytes.capacity() < old + take)
            bytes.reserve(std::max(old + take, std::min(kMaxBody, 2 * bytes.capacity())));
        bytes.resize(old + take);
        std::memcpy(bytes.data() + old, data, take);
        return take;  // less than offered ends the transfer: the body has reached its limit
    } catch (...) {
        body.failure = std::current_exception();
        return 0;
    }
}

// Header lines are bytes too: they keep the idle watch quiet.
std::size_t noteHeader(char* data, std::size_t, std::size_t size, void* userdata) {
    auto& body = *static_cast<Body*>(userdata);
    body.idle->lastByte = Clock::now();
    const std::string_view line(data, size);
    body.head.line(line);
    if (const std::optional<std::string_view> cookie = http::setCookieValue(line)) {
        try {
            body.setCookies.emplace_back(*cookie);
        } catch (...) {
            body.failure = std::current_exception();
            return 0;
        }
    }
    return size;
}

Text decimal(unsigned value) {
    char digits[12];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    return Text(digits, end);
}

// The request target, which libcurl sends exactly as given: the raw path with query, or for a
// plain http request through an HTTP proxy the whole address, as a proxy needs it.
Text requestTarget(const url::Parts& parts, std::string_view proxy) {
    if (proxy.empty() || parts.scheme != url::Scheme::Http || !proxy::takesAbsoluteTargets(proxy))
        return parts.target();
    const Text port = parts.port == 80 ? Text() : join({":", decimal(parts.port)});
    return join({"http://", parts.host, port, parts.target()});
}

// The address libcurl is given. Only the request target goes onto the wire, but libcurl matches
// cookie paths (and builds a digest's uri) from this address's path, so it carries the path and
// query too, with the spaces and high bytes that its parser refuses or would encode escaped.
Text curlAddress(const url::Parts& parts) {
    Text out = join({parts.scheme == url::Scheme::Https ? "https://" : "http://", parts.host, ":",
                     decimal(parts.port)});
    appendPercentEncoded(out, parts.target(),
                         [](unsigned char b) { return b == ' ' || b >= 0x80; });
    return out;
}

CURLcode perform(CURL* h, const url::Parts& parts, const Timeouts& limits, milliseconds left,
                 Body& body) {
    // Every request starts from libcurl's defaults, so that nothing of an earlier one goes with
    // it: its credentials, the auth method a server picked, its proxy or target.
    curl_easy_reset(h);
    const Text address = curlAddress(parts);
    const Text proxy = proxy::forRequest(parts.scheme, parts.host);
    const Text target = requestTarget(parts, proxy);
    // The target goes separately: libcurl's address parser would refuse raw spaces and encode
    // high bytes in a path.
    curl_easy_setopt(h, CURLOPT_URL, address.c_str());
    curl_easy_setopt(h, CURLOPT_REQUEST_TARGET, target.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0));
    // An answer without a status line is all body, like any other answer's body.
    curl_easy_setopt(h, CURLOPT_HTTP09_ALLOWED, 1L);
    curl_easy_setopt(h, CURLOPT_USERAGENT, kUserAgent);
    // The choice is made once, here: libcurl would otherwise read no_proxy again for itself.
    curl_easy_setopt(h, CURLOPT_PROXY, proxy.c_str());  // "" is a direct connection
    curl_easy_setopt(h, CURLOPT_NOPROXY, "");
    curl_easy_setopt(h, CURLOPT_FORBID_REUSE, 1L);  // a connection lives for one fetch
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connect.count()));
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(left.count()));
    const Text path = parts.target();
    const http::CookieOrigin origin{parts.host, path, parts.scheme == url::Scheme::Https};
    http::CookieJar& jar = http::programCookieJar();
    const std::string cookies = jar.header(origin, http::CookieJar::clockNow());
    curl_easy_setopt(h, CURLOPT_COOKIE, cookies.empty() ? nullptr : cookies.c_str());
    IdleWatch idle{h, limits.idle};
    body.idle = &idle;
    body.head = {};
    body.setCookies.clear();
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, checkIdle);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &idle);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, noteHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &body);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &body);
    // With credentials, more than one method: libcurl then asks first and answers the server's
    // 401 with the method it names, so no Authorization header goes out unasked.
    const bool credentials = parts.hasCredentials;
    curl_easy_setopt(h, CURLOPT_USERNAME, credentials ? parts.user.c_str() : nullptr);
    curl_easy_setopt(h, CURLOPT_PASSWORD, credentials ? parts.password.c_str() : nullptr);
    curl_easy_setopt(
        h, CURLOPT_HTTPAUTH,
        static_cast<long>(credentials ? CURLAUTH_BASIC | CURLAUTH_DIGEST : CURLAUTH_BASIC));
    const CURLcode result = curl_easy_perform(h);
    // Taken whether the transfer ended well or not: the head arrived.
    for (const std::string& c : body.setCookies) jar.store(c, origin, http::CookieJar::clockNow());
    return result;
}

// Where a redirect answer leads, if it is one that is followed.
std::optional<url::Parts> redirectTarget(const http::ResponseHead& head, const url::Parts& from) {
    if (head.status() < 300 || head.status() > 399 || head.location().empty()) return std::nullopt;
    return url::split(url::resolve(from, head.location()));
}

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
    std::optional<url::Parts> parts = url::split(address);
    if (!parts) return {};
    CURL* h = Client::handle();
    if (h == nullptr) return {};

    const Waiting waiting;
    const Timeouts limits = timeouts();
    const auto deadline = Clock::now() + limits.whole;
    Body body{nullptr, {}, {}, {}, {}};
    // Redirects are followed here, not by libcurl, which would send the first target again on
    // every hop; each hop goes through the same handle, cookies and all.
    for (int hop = 0;; ++hop) {
        const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) break;
        body.bytes.clear();
        const CURLcode result = perform(h, *parts, limits, left, body);
        if (body.failure) std::rethrow_exception(body.failure);
        if (result != CURLE_OK || hop == kMaxRedirects) break;
        std::optional<url::Parts> next = redirectTarget(body.head, *parts);
        if (!next) break;
        parts = std::move(next);
    }
    return std::move(body.bytes);
}

}  // namespace qql

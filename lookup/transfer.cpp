#include "lookup/transfer.h"

#include <arpa/inet.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "hooks/hooks.h"
#include "lookup/cookies.h"
#include "lookup/gbk.h"
#include "lookup/proxy.h"

namespace qql::transfer {

namespace {

constexpr const char* kUserAgent = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";

// Of the request last prepared in the process (not per thread: TLS would tie the executable to
// the dynamic loader's own library).
std::atomic<int> lastRefused{0};

// libcurl's own socket, with why it could not be had kept: out of descriptors is no network fault.
curl_socket_t openSocket(void* userdata, curlsocktype, curl_sockaddr* a) {
    const curl_socket_t s = ::socket(a->family, a->socktype | SOCK_CLOEXEC, a->protocol);
    if (s == CURL_SOCKET_BAD) lastRefused = static_cast<Exchange*>(userdata)->socketError = errno;
    return s;
}

int checkIdle(void* userdata, curl_off_t, curl_off_t received, curl_off_t, curl_off_t) {
    auto& x = *static_cast<Exchange*>(userdata);
    const auto now = Clock::now();
    curl_off_t connected = 0;
    curl_easy_getinfo(x.handle, CURLINFO_CONNECT_TIME_T, &connected);
    if (connected == 0 || received != x.seen) {
        x.seen = received;
        x.lastByte = now;
    }
    x.idleTripped = now - x.lastByte >= x.idleLimit;
    return x.idleTripped ? 1 : 0;  // non-zero ends the transfer
}

// Appends a piece of the body, up to what the caller needs. The block grows by doubling, never
// by what the service announces: a Content-Length costs the service nothing to write.
std::size_t collect(char* data, std::size_t, std::size_t size, void* userdata) {
    auto& x = *static_cast<Exchange*>(userdata);
    Bytes& bytes = x.bytes;
    try {
        const std::size_t limit = std::min(x.needed, kMaxBody);
        const std::size_t take = std::min(size, limit - bytes.size());
        const std::size_t old = bytes.size();
        if (bytes.capacity() < old + take)
            bytes.reserve(std::max(old + take, std::min(limit, 2 * bytes.capacity())));
        bytes.resize(old + take);
        std::memcpy(bytes.data() + old, data, take);
        if (bytes.size() == x.needed && x.needed < kMaxBody) x.hadEnough = true;
        return x.hadEnough ? 0 : take;  // less than offered ends the transfer
    } catch (...) {
        x.failure = std::current_exception();
        return 0;
    }
}

// Header lines are bytes too: they keep the idle watch quiet. libcurl reads them itself, and
// passes trailer lines through here as well, so both count against one bound.
std::size_t noteHeader(char* data, std::size_t, std::size_t size, void* userdata) {
    auto& x = *static_cast<Exchange*>(userdata);
    x.lastByte = Clock::now();
    x.headBytes += size;
    if (x.headBytes > kMaxHead) {
        x.headTooLarge = true;
        return 0;  // ends the transfer
    }
    if (cookies::setsCookie(std::string_view(data, size))) x.setCookies = true;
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

}  // namespace

CURL* newHandle() {
    CURL* h = curl_easy_init();
    cookies::attach(h);  // from the first handle on, so that the store outlives every handle
    return h;
}

namespace {
Timeouts chosenTimeouts;
}  // namespace

Timeouts timeouts() {
    if (const auto t = hooks::fetchTimeouts()) return {t->connect, t->idle, t->whole};
    return chosenTimeouts;
}

void setTimeouts(const Timeouts& limits) {
    chosenTimeouts = limits;
}

void prepare(CURL* h, Exchange& x, const Timeouts& limits, milliseconds left, Reuse reuse) {
    cookies::reset(h);
    const url::Parts& parts = x.parts;
    const Text address = curlAddress(parts);
    const Text proxy = proxy::forRequest(parts.scheme, parts.host);
    const Text target = requestTarget(parts, proxy);
    // The target goes separately: libcurl's address parser would refuse raw spaces and encode
    // high bytes in a path. libcurl copies both strings.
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
    // A caching proxy would otherwise answer from a copy kept from an earlier request, when what
    // counts is the service's answer now. Only a proxy that sees the request can take it; a
    // direct request keeps its exact bytes.
    static curl_slist noCache{const_cast<char*>("Pragma: no-cache"), nullptr};
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, target == parts.target() ? nullptr : &noCache);
    curl_easy_setopt(h, CURLOPT_FORBID_REUSE, reuse == Reuse::No ? 1L : 0L);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    // libcurl's resolver thread cannot be stopped: without this, a request whose name lookup
    // ran out of time still waits for the thread to finish the system resolver's every try.
    curl_easy_setopt(h, CURLOPT_QUICK_EXIT, 1L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connect.count()));
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(left.count()));
    x.handle = h;
    x.idleLimit = limits.idle;
    x.lastByte = Clock::now();
    x.seen = 0;
    x.idleTripped = false;
    x.socketError = lastRefused = 0;
    x.bytes.clear();
    x.hadEnough = false;
    x.headBytes = 0;
    x.headTooLarge = false;
    x.proxy = proxy;
    x.setCookies = false;
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, checkIdle);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &x);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, noteHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &x);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &x);
    curl_easy_setopt(h, CURLOPT_OPENSOCKETFUNCTION, openSocket);
    curl_easy_setopt(h, CURLOPT_OPENSOCKETDATA, &x);
    // With credentials, more than one method: libcurl then asks first and answers the server's
    // 401 with the method it names, so no Authorization header goes out unasked.
    const bool credentials = parts.hasCredentials;
    curl_easy_setopt(h, CURLOPT_USERNAME, credentials ? parts.user.c_str() : nullptr);
    curl_easy_setopt(h, CURLOPT_PASSWORD, credentials ? parts.password.c_str() : nullptr);
    curl_easy_setopt(
        h, CURLOPT_HTTPAUTH,
        static_cast<long>(credentials ? CURLAUTH_BASIC | CURLAUTH_DIGEST : CURLAUTH_BASIC));
}

int lastSocketError() {
    return lastRefused;
}

void finish(Exchange& x) {
    if (x.setCookies) cookies::bound();
    x.setCookies = false;
}

bool answered(CURLcode code, const Exchange& x) {
    return code == CURLE_OK || (code == CURLE_WRITE_ERROR && x.hadEnough && !x.headTooLarge);
}

std::string seconds(milliseconds ms) {
    char text[32];
    const long long tenths = (ms.count() + 50) / 100;
    if (tenths % 10 == 0)
        std::snprintf(text, sizeof text, "%lld s", tenths / 10);
    else
        std::snprintf(text, sizeof text, "%lld.%lld s", tenths / 10, tenths % 10);
    return text;
}

namespace {

bool isAddressLiteral(std::string_view host) {
    if (host.starts_with('[')) return true;
    char text[64];
    if (host.size() >= sizeof text) return false;
    host.copy(text, host.size());
    text[host.size()] = '\0';
    in_addr v4{};
    return inet_pton(AF_INET, text, &v4) == 1;
}

std::string timedOut(const Exchange& x, const Timeouts& limits) {
    curl_off_t connected = 0, resolved = 0;
    if (x.handle != nullptr) {
        curl_easy_getinfo(x.handle, CURLINFO_CONNECT_TIME_T, &connected);
        curl_easy_getinfo(x.handle, CURLINFO_NAMELOOKUP_TIME_T, &resolved);
    }
    if (connected > 0) return "no whole answer within " + seconds(limits.whole);
    if (resolved == 0 && x.proxy.empty() && !isAddressLiteral(x.parts.host))
        return "the host name was not resolved within " + seconds(limits.connect);
    return "no connection within " + seconds(limits.connect);
}

}  // namespace

std::string failureReason(CURLcode code, const Exchange& x, const Timeouts& limits) {
    switch (code) {
        case CURLE_COULDNT_RESOLVE_HOST:
            return "host not found";
        case CURLE_COULDNT_RESOLVE_PROXY:
            return "proxy not found";
        case CURLE_COULDNT_CONNECT:
            // No socket to be had is no network fault.
            if (x.socketError == EMFILE || x.socketError == ENFILE) return "too many open files";
            if (!x.proxy.empty())
                return "cannot connect to the proxy " + std::string(x.proxy.begin(), x.proxy.end());
            return "cannot connect";
        case CURLE_OPERATION_TIMEDOUT:
            return timedOut(x, limits);
        case CURLE_ABORTED_BY_CALLBACK:
            return x.idleTripped ? "the service stayed silent for " + seconds(limits.idle)
                                 : "stopped";
        case CURLE_PARTIAL_FILE:
            return "answer cut short";
        case CURLE_GOT_NOTHING:
            return "the service closed the connection without answering";
        case CURLE_RECV_ERROR:
            return "connection lost while reading the answer";
        case CURLE_SEND_ERROR:
            return "connection lost while sending the request";
        case CURLE_WRITE_ERROR:
            if (x.headTooLarge)
                return "the answer's header and trailer lines pass " +
                       std::to_string(kMaxHead >> 10) + " KiB";
            return "answer larger than " + std::to_string(kMaxBody >> 20) + " MiB";
        case CURLE_UNSUPPORTED_PROTOCOL:
        case CURLE_WEIRD_SERVER_REPLY:
            return "the answer's status line cannot be read";
        case CURLE_PEER_FAILED_VERIFICATION:
            return "the service's certificate cannot be verified";
        case CURLE_SSL_CONNECT_ERROR:
            return "the secure connection could not be made";
        default:
            return "transfer failed (libcurl error " + std::to_string(static_cast<int>(code)) + ")";
    }
}

std::string statusFailure(CURL* h) {
    const int code = status(h);
    if (code == 0) return "the answer has no HTTP status line";
    curl_header* location = nullptr;
    if (code >= 300 && code <= 399 &&
        curl_easy_header(h, "Location", 0, CURLH_HEADER, -1, &location) == CURLHE_OK &&
        location->value != nullptr && location->value[0] != '\0')
        return "redirected to an address that is not http or https";  // one redirectTarget refused
    if (code < 200 || code > 299) return "HTTP status " + std::to_string(code);
    return {};
}

int status(CURL* h) {
    long code = 0;
    if (curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &code) != CURLE_OK) return 0;
    return static_cast<int>(code);
}

// The status and the Location are libcurl's reading; where it leads is not. libcurl's own
// redirect address (CURLINFO_REDIRECT_URL) follows any scheme it knows, while the tool resolves
// the Location by its own address rules and follows only http and https (url::split refuses the
// rest).
std::optional<url::Parts> redirectTarget(CURL* h, const url::Parts& from) {
    const int code = status(h);
    if (code < 300 || code > 399) return std::nullopt;
    curl_header* location = nullptr;
    // The first Location of the last answer: not of an interim one, nor of a proxy's.
    if (curl_easy_header(h, "Location", 0, CURLH_HEADER, -1, &location) != CURLHE_OK ||
        location->value == nullptr || location->value[0] == '\0')
        return std::nullopt;
    // A browser sends a Location's spaces, control and high bytes percent-encoded: raw, a space
    // would split the request line ("GET /x HTTP/1.1 y HTTP/1.0").
    Text encoded;
    appendPercentEncoded(encoded, location->value,
                         [](unsigned char b) { return b <= 0x20 || b >= 0x7F; });
    return url::split(url::resolve(from, encoded));
}

}  // namespace qql::transfer

// One HTTP GET as libcurl runs it, the same for the single fetch and for many requests at once:
// the options that make the request's exact bytes, the limits that end a dead transfer, and what
// is collected of the answer. The fetch (fetch.cpp) drives it with curl_easy_perform, the status
// of many numbers (presence_many.cpp) with a multi handle.
#pragma once

#include <curl/curl.h>

#include <chrono>
#include <exception>
#include <optional>
#include <string>

#include "lookup/url_split.h"
#include "memory/heap.h"

namespace qql::transfer {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

inline constexpr int kMaxRedirects = 10;
inline constexpr std::size_t kMaxBody = std::size_t{64} << 20;
// The status line, header lines and trailer lines of one answer together: real answers need a
// few KiB, and a service that sends lines without end must not hold the memory or the time.
inline constexpr std::size_t kMaxHead = std::size_t{256} << 10;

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

// A new handle for requests.
CURL* newHandle();

// The limits in force (test builds may shorten them).
Timeouts timeouts();
// Replaces the built-in limits for every later request of the process (the command line's
// --connect-timeout and --max-time).
void setTimeouts(const Timeouts& limits);

// Whether a connection may serve later requests. The window's fetch keeps one per fetch; many
// requests at once keep what the server leaves open.
enum class Reuse { No, Yes };

// One request and what has come back of its answer. It must stay where it is while libcurl runs
// it: libcurl holds pointers to it.
struct Exchange {
    url::Parts parts;
    Bytes bytes;
    // How much of the body the caller needs: once that much has come the transfer ends, and
    // `hadEnough` says so (libcurl then reports a write error, which is no failure here).
    std::size_t needed = kMaxBody;
    bool hadEnough = false;
    // Bytes of the status, header and trailer lines of the current answer.
    std::size_t headBytes = 0;
    bool headTooLarge = false;
    // The proxy the request goes through, empty for a direct connection.
    Text proxy;
    // Whether the answer set cookies: only then may the store have passed its bound.
    bool setCookies = false;
    // Thrown while collecting (out of memory); it must not unwind through libcurl's C frames.
    std::exception_ptr failure;
    // The idle watch: no byte for limits.idle once connected (connecting has a limit of its
    // own). libcurl's low-speed limit measures an average over seconds instead, and would let a
    // server that sent one burst stay silent for longer.
    CURL* handle = nullptr;
    milliseconds idleLimit{0};
    Clock::time_point lastByte = Clock::now();
    curl_off_t seen = 0;
    bool idleTripped = false;
    // Why libcurl could not open a socket for it (EMFILE: no descriptor left); 0 if it could.
    int socketError = 0;
};

// socketError of the request last prepared (the single fetch's, which runs alone).
int lastSocketError();

// Resets the handle (made by newHandle) to libcurl's defaults, so that nothing of an earlier
// request goes with this one (its credentials, the auth method a server picked, its proxy or
// target), and sets it up to run x's request within `left`, with the process's cookies.
void prepare(CURL* h, Exchange& x, const Timeouts& limits, milliseconds left, Reuse reuse);

// After libcurl has ended x's request, well or not: the cookie store back within its bound.
void finish(Exchange& x);

// Whether libcurl's `code` for x's request means the answer came as far as the caller needs.
bool answered(CURLcode code, const Exchange& x);

// "3 s", "0.5 s": a limit as a person writes it.
std::string seconds(milliseconds ms);

// Why a transfer that libcurl ended with `code` (not answered) gave no whole answer, in a few
// words.
std::string failureReason(CURLcode code, const Exchange& x, const Timeouts& limits);

// Why the answer that came last on h is no answer to use, by its status (a redirect here is one
// that is not followed); empty for a success.
std::string statusFailure(CURL* h);

// The status of the answer that came last on h, as libcurl read it: 0 when there was none or it
// had no status line (HTTP/0.9).
int status(CURL* h);

// Where the answer that came last on h (for x's request) leads, if it is a redirect that is
// followed.
std::optional<url::Parts> redirectTarget(CURL* h, const url::Parts& from);

}  // namespace qql::transfer

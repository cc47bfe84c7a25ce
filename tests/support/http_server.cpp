#include "tests/support/http_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace qql::test {

namespace {

constexpr std::size_t kMaxRequest = std::size_t{1} << 20;
constexpr int kDrainMs = 2000;  // how long a closing connection waits for the client's end

const char* reason(int status) {
    static const std::map<int, const char*> reasons = {{200, "OK"},
                                                       {204, "No Content"},
                                                       {301, "Moved Permanently"},
                                                       {302, "Found"},
                                                       {303, "See Other"},
                                                       {304, "Not Modified"},
                                                       {307, "Temporary Redirect"},
                                                       {308, "Permanent Redirect"},
                                                       {401, "Unauthorized"},
                                                       {403, "Forbidden"},
                                                       {404, "Not Found"},
                                                       {500, "Internal Server Error"}};
    const auto it = reasons.find(status);
    return it != reasons.end() ? it->second : "Status";
}

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool sameName(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return lower(x) == lower(y); });
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Each header line of the head (the request line left out), name and value.
template <class F>
void forEachHeader(std::string_view raw, F&& f) {
    const std::size_t headEnd = raw.find("\r\n\r\n");
    std::string_view head =
        raw.substr(0, headEnd == std::string_view::npos ? raw.size() : headEnd + 2);
    std::size_t line = head.find("\r\n");
    while (line != std::string_view::npos && line + 2 < head.size()) {
        const std::size_t start = line + 2;
        const std::size_t end = head.find("\r\n", start);
        const std::string_view text = head.substr(start, end - start);
        const std::size_t colon = text.find(':');
        if (colon != std::string_view::npos &&
            f(text.substr(0, colon), trim(text.substr(colon + 1))))
            return;
        line = end;
    }
}

// Waits for fd to become ready for `events`; false when the server stops (or the wait fails).
// timeoutMs < 0 waits without limit; a time-out returns true with `timedOut` set.
bool waitFor(int fd, short events, int wakeFd, int timeoutMs, bool* timedOut = nullptr) {
    pollfd fds[2] = {{fd, events, 0}, {wakeFd, POLLIN, 0}};
    for (;;) {
        const int n = ::poll(fds, 2, timeoutMs);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 || (fds[1].revents & POLLIN)) return false;
        if (timedOut) *timedOut = n == 0;
        return true;
    }
}

bool sendAll(int fd, std::string_view bytes, int wakeFd) {
    while (!bytes.empty()) {
        if (!waitFor(fd, POLLOUT, wakeFd, -1)) return false;
        const ssize_t n =
            ::send(fd, bytes.data(), std::min<std::size_t>(bytes.size(), 1 << 16), MSG_NOSIGNAL);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

std::size_t contentLength(std::string_view raw) {
    std::size_t length = 0;
    forEachHeader(raw, [&](std::string_view name, std::string_view value) {
        if (!sameName(name, "Content-Length")) return false;
        for (char c : value) {
            if (c < '0' || c > '9' || length > kMaxRequest) break;
            length = length * 10 + static_cast<std::size_t>(c - '0');
        }
        return true;
    });
    return length;
}

// The head up to its blank line and a body of the length the head gives; whatever arrived when
// the client stops sending early.
std::string readRequest(int fd, int wakeFd) {
    std::string raw;
    std::size_t wanted = 0;
    char buffer[8192];
    while (raw.size() < kMaxRequest) {
        if (wanted == 0) {
            const std::size_t headEnd = raw.find("\r\n\r\n");
            if (headEnd != std::string::npos) wanted = headEnd + 4 + contentLength(raw);
        }
        if (wanted != 0 && raw.size() >= wanted) break;
        if (!waitFor(fd, POLLIN, wakeFd, -1)) break;
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        raw.append(buffer, static_cast<std::size_t>(n));
    }
    return raw;
}

Request parse(std::string raw) {
    Request r;
    const std::string_view line = std::string_view(raw).substr(0, raw.find("\r\n"));
    const std::size_t first = line.find(' ');
    const std::size_t last = line.rfind(' ');
    r.method = std::string(line.substr(0, first));
    // The target may hold spaces of its own: it runs up to the last space of the line.
    if (first != std::string_view::npos && last > first)
        r.target = std::string(line.substr(first + 1, last - first - 1));
    r.raw = std::move(raw);
    return r;
}

// Reads whatever the client still sends until it closes, for at most timeoutMs (< 0: no limit).
void drain(int fd, int wakeFd, int timeoutMs) {
    char buffer[8192];
    for (;;) {
        bool timedOut = false;
        if (!waitFor(fd, POLLIN, wakeFd, timeoutMs, &timedOut) || timedOut) return;
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
    }
}

// Waits until the client's side has acknowledged everything sent, so a reset cannot overtake it.
void waitUntilAcknowledged(int fd, int wakeFd) {
    for (int i = 0; i < 2000; ++i) {
        int unacknowledged = 0;
        if (::ioctl(fd, SIOCOUTQ, &unacknowledged) != 0 || unacknowledged == 0) return;
        bool timedOut = false;
        if (!waitFor(wakeFd, POLLIN, wakeFd, 1, &timedOut)) return;
    }
}

void closeWithReset(int fd) {
    const linger abortive{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
    ::close(fd);
}

}  // namespace

std::string head(int status, const std::vector<std::string>& headers) {
    std::string out = "HTTP/1.1 " + std::to_string(status) + " " + reason(status) + "\r\n";
    for (const std::string& h : headers) out += h + "\r\n";
    out += "Connection: close\r\n\r\n";
    return out;
}

Answer reply(int status, std::string_view body, const std::vector<std::string>& headers) {
    std::vector<std::string> all = headers;
    all.push_back("Content-Length: " + std::to_string(body.size()));
    return {.bytes = head(status, all) + std::string(body)};
}

Answer replyWithoutLength(int status, std::string_view body,
                          const std::vector<std::string>& headers) {
    return {.bytes = head(status, headers) + std::string(body)};
}

Answer replyChunked(int status, const std::vector<std::string>& chunks,
                    const std::vector<std::string>& headers) {
    std::vector<std::string> all = headers;
    all.push_back("Transfer-Encoding: chunked");
    std::string out = head(status, all);
    char size[32];
    for (const std::string& chunk : chunks) {
        std::snprintf(size, sizeof size, "%zx\r\n", chunk.size());
        out += size + chunk + "\r\n";
    }
    out += "0\r\n\r\n";
    return {.bytes = out};
}

Answer redirect(int status, std::string_view location, const std::vector<std::string>& headers) {
    std::vector<std::string> all = headers;
    all.push_back("Location: " + std::string(location));
    return reply(status, "moved", all);
}

std::string Request::header(std::string_view name) const {
    std::string found;
    forEachHeader(raw, [&](std::string_view n, std::string_view value) {
        if (!sameName(n, name)) return false;
        found = std::string(value);
        return true;
    });
    return found;
}

bool Request::hasHeader(std::string_view name) const {
    bool found = false;
    forEachHeader(raw,
                  [&](std::string_view n, std::string_view) { return found = sameName(n, name); });
    return found;
}

struct HttpServer::Connection {
    std::thread thread;
    std::atomic<bool> done{false};
};

HttpServer::HttpServer(Family family) : family_(family) {
    int wake[2];
    if (::pipe2(wake, O_CLOEXEC) != 0) throw std::runtime_error("HttpServer: pipe2 failed");
    wakeRead_ = wake[0];
    wakeWrite_ = wake[1];
    fallback_ = [](const Request&) { return reply(404, "not found"); };

    const bool v6 = family == Family::V6;
    listenFd_ = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_storage address{};
    socklen_t length = 0;
    if (v6) {
        auto* a = reinterpret_cast<sockaddr_in6*>(&address);
        a->sin6_family = AF_INET6;
        a->sin6_addr = in6addr_loopback;
        length = sizeof *a;
        const int on = 1;
        ::setsockopt(listenFd_, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
    } else {
        auto* a = reinterpret_cast<sockaddr_in*>(&address);
        a->sin_family = AF_INET;
        a->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        length = sizeof *a;
    }
    if (listenFd_ < 0 || ::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(listenFd_, SOMAXCONN) != 0 ||
        ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        const std::string error = std::strerror(errno);
        if (listenFd_ >= 0) ::close(listenFd_);
        ::close(wakeRead_);
        ::close(wakeWrite_);
        throw std::runtime_error("HttpServer: cannot listen on loopback: " + error);
    }
    port_ = ntohs(v6 ? reinterpret_cast<sockaddr_in6*>(&address)->sin6_port
                     : reinterpret_cast<sockaddr_in*>(&address)->sin_port);
    acceptor_ = std::thread([this] { acceptLoop(); });
}

HttpServer::~HttpServer() {
    const char stop = 1;
    while (::write(wakeWrite_, &stop, 1) < 0 && errno == EINTR) {
    }
    acceptor_.join();
    reap(true);
    ::close(listenFd_);
    ::close(wakeRead_);
    ::close(wakeWrite_);
}

std::string HttpServer::host() const {
    return (family_ == Family::V6 ? "[::1]:" : "127.0.0.1:") + std::to_string(port_);
}

std::string HttpServer::url(std::string_view target) const {
    return "http://" + host() + std::string(target);
}

void HttpServer::route(const std::string& target, Answer answer) {
    route(target, [answer = std::move(answer)](const Request&) { return answer; });
}

void HttpServer::route(const std::string& target, Handler handler) {
    const std::lock_guard lock(mutex_);
    routes_[target] = std::move(handler);
}

void HttpServer::fallback(Handler handler) {
    const std::lock_guard lock(mutex_);
    fallback_ = std::move(handler);
}

void HttpServer::reset() {
    const std::lock_guard lock(mutex_);
    routes_.clear();
    fallback_ = [](const Request&) { return reply(404, "not found"); };
    requests_.clear();
    connections_ = 0;
}

std::vector<Request> HttpServer::requests() const {
    const std::lock_guard lock(mutex_);
    return requests_;
}

std::size_t HttpServer::connections() const {
    const std::lock_guard lock(mutex_);
    return connections_;
}

bool HttpServer::waitForRequests(std::size_t n, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return recorded_.wait_for(lock, timeout, [&] { return requests_.size() >= n; });
}

Answer HttpServer::answerFor(const Request& request) const {
    Handler handler;
    {
        const std::lock_guard lock(mutex_);
        const auto it = routes_.find(request.target);
        handler = it != routes_.end() ? it->second : fallback_;
    }
    return handler(request);
}

void HttpServer::acceptLoop() {
    for (;;) {
        if (!waitFor(listenFd_, POLLIN, wakeRead_, -1)) return;
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        const int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        {
            const std::lock_guard lock(mutex_);
            ++connections_;
        }
        reap(false);
        auto connection = std::make_unique<Connection>();
        connection->thread = std::thread([this, fd, c = connection.get()] {
            serve(fd);
            c->done = true;
        });
        active_.push_back(std::move(connection));
    }
}

void HttpServer::reap(bool all) {
    for (auto it = active_.begin(); it != active_.end();) {
        if (all || (*it)->done) {
            (*it)->thread.join();
            it = active_.erase(it);
        } else {
            ++it;
        }
    }
}

void HttpServer::serve(int fd) {
    Request request = parse(readRequest(fd, wakeRead_));
    if (request.raw.empty()) {  // connected and went away, or the server stops
        ::close(fd);
        return;
    }
    {
        const std::lock_guard lock(mutex_);
        requests_.push_back(request);
    }
    recorded_.notify_all();

    const Answer answer = answerFor(request);
    const std::string_view bytes = answer.bytes;
    const std::size_t atOnce =
        answer.gap.count() > 0 ? std::min(answer.trickleFrom, bytes.size()) : bytes.size();
    bool sent = sendAll(fd, bytes.substr(0, atOnce), wakeRead_);
    const std::size_t step = std::max<std::size_t>(answer.trickleChunk, 1);
    for (std::size_t i = atOnce; sent && i < bytes.size(); i += step) {
        bool timedOut = false;
        sent = waitFor(wakeRead_, POLLIN, wakeRead_, static_cast<int>(answer.gap.count()),
                       &timedOut) &&
               sendAll(fd, bytes.substr(i, step), wakeRead_);
    }
    switch (answer.end) {
        case Answer::End::Close:
            ::shutdown(fd, SHUT_WR);
            if (sent) drain(fd, wakeRead_, kDrainMs);
            ::close(fd);
            break;
        case Answer::End::Reset:
            if (sent) waitUntilAcknowledged(fd, wakeRead_);
            closeWithReset(fd);
            break;
        case Answer::End::Hang:
            if (sent) drain(fd, wakeRead_, -1);
            ::close(fd);
            break;
    }
}

}  // namespace qql::test

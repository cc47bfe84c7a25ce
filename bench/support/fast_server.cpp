/*
 * Answers HTTP requests on a loopback port from one thread running an epoll loop: at once, after a
 * delay, or not at all. Construction sets the function that picks a reply for a target, opens the
 * listener and starts the thread. From then on that thread alone works the connections, until the
 * destructor wakes it through an eventfd. A connection is read up to the end of its headers, gets
 * one answer and is closed; delayed answers wait in a time-ordered map whose first entry bounds
 * the epoll sleep.
 */
#include "bench/support/fast_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <unordered_map>
#include <utility>

namespace qql::bench {

namespace {

using Clock = std::chrono::steady_clock;

struct Connection {
    std::uint64_t serial = 0;  // tells it from a later connection on the same descriptor
    std::string in;
    // Borrowed, not copied: the string must outlive the sending. Null until the request's headers
    // are complete.
    const std::string* out = nullptr;
    std::size_t sent = 0;
    bool waiting = false;  // its answer is late, or held
};

// An answer that falls due: the connection's descriptor and serial.
using Due = std::multimap<Clock::time_point, std::pair<int, std::uint64_t>>;

// What epoll_wait may sleep: until the first answer falls due, rounded up to whole ms.
int sleepFor(const Due& due) {
    if (due.empty()) return -1;
    const auto left = due.begin()->first - Clock::now();
    if (left <= Clock::duration::zero()) return 0;
    // Rounding down would turn the last 0.4 ms into 0 and spin the loop until the answer falls
    // due.
    return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
}

}  // namespace

std::string FastServer::answer(const std::string& body, const std::string& type) {
    return "HTTP/1.0 200 OK\r\nContent-Type: " + type +
           "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

FastServer::FastServer(std::map<std::string, std::string> routes, std::string fallback)
    : FastServer(std::move(routes), std::move(fallback), {}) {}

FastServer::FastServer(std::map<std::string, std::string> routes, std::string fallback,
                       Lateness late)
    : routes_(std::move(routes)), fallback_(std::move(fallback)) {
    // Replies point into routes_ and fallback_, so both must stay unchanged while the thread runs.
    answering_ = [this, late = std::move(late)](const std::string& target) {
        const auto route = routes_.find(target);
        return Reply{route != routes_.end() ? &route->second : &fallback_,
                     late ? late(target) : Delay::zero()};
    };
    // Comes last because it starts the thread, which calls answering_.
    listen();
}

FastServer::FastServer(Answering answering) : answering_(std::move(answering)) {
    listen();
}

void FastServer::listen() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const int on = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // The port stays 0, so the kernel picks a free one, and getsockname reads it back into the
    // same struct.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&a), length) != 0 ||
        ::listen(listener_, 4096) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &length) != 0)
        throw std::runtime_error("fast server: cannot listen on loopback");
    port_ = ntohs(a.sin_port);
    epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
    wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    epoll_event e{};
    e.events = EPOLLIN;
    e.data.fd = listener_;
    ::epoll_ctl(epoll_, EPOLL_CTL_ADD, listener_, &e);
    e.data.fd = wake_;
    ::epoll_ctl(epoll_, EPOLL_CTL_ADD, wake_, &e);
    thread_ = std::thread([this] { loop(); });
}

FastServer::~FastServer() {
    const std::uint64_t one = 1;
    if (::write(wake_, &one, sizeof one) < 0) std::abort();
    // The loop uses the three descriptors until it returns, so they are closed only after the
    // join.
    thread_.join();
    ::close(listener_);
    ::close(epoll_);
    ::close(wake_);
}

void FastServer::loop() {
    std::unordered_map<int, Connection> connections;
    std::uint64_t serials = 0;
    Due due;
    // Erasing the entry leaves any Connection& to it dangling; callers must not touch it after
    // drop or send.
    const auto drop = [&](int fd) {
        ::epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr);
        ::close(fd);
        connections.erase(fd);
    };
    // Sends what is left of the answer; closes the connection once it is all out.
    const auto send = [&](int fd, Connection& c) {
        while (c.sent < c.out->size()) {
            const ssize_t n =
                ::send(fd, c.out->data() + c.sent, c.out->size() - c.sent, MSG_NOSIGNAL);
            if (n < 0 && errno == EAGAIN) {
                // The socket's buffer is full: wait for writability instead of input, and resume
                // later from c.sent.
                epoll_event e{};
                e.events = EPOLLOUT;
                e.data.fd = fd;
                ::epoll_ctl(epoll_, EPOLL_CTL_MOD, fd, &e);
                return;
            }
            if (n <= 0) break;
            c.sent += static_cast<std::size_t>(n);
        }
        drop(fd);
    };
    epoll_event events[256];
    for (;;) {
        const int ready = ::epoll_wait(epoll_, events, 256, sleepFor(due));
        for (int i = 0; i < ready; ++i) {
            const int fd = events[i].data.fd;
            if (fd == wake_) {
                for (auto& [open, c] : connections) ::close(open);
                return;
            }
            if (fd == listener_) {
                for (;;) {
                    const int client =
                        ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
                    if (client < 0) break;
                    connections[client].serial = ++serials;
                    epoll_event e{};
                    e.events = EPOLLIN;
                    e.data.fd = client;
                    ::epoll_ctl(epoll_, EPOLL_CTL_ADD, client, &e);
                }
                continue;
            }
            Connection& c = connections[fd];
            // An answer set but not waiting is one partly sent, so this event means there is room
            // for more.
            if (c.out != nullptr && !c.waiting) {
                send(fd, c);
                continue;
            }
            char buffer[4096];
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) {
                if (n < 0 && errno == EAGAIN) continue;
                drop(fd);  // the client closed it, a held one too
                continue;
            }
            // The bytes were still read above, since level-triggered epoll would otherwise report
            // them again at once.
            if (c.waiting) continue;  // whatever else it sends changes nothing
            c.in.append(buffer, static_cast<std::size_t>(n));
            // A request may arrive in pieces, so they gather in c.in until the blank line.
            if (c.in.find("\r\n\r\n") == std::string::npos) continue;
            // The target: between the request line's first and second space.
            const std::size_t start = c.in.find(' ') + 1;
            // For "GET /getonline?Type=1&10050: HTTP/1.0", start is 4 and the next space is at 28,
            // giving 24 characters.
            const std::string target = c.in.substr(start, c.in.find(' ', start) - start);
            const Reply reply = answering_(target);
            c.out = reply.bytes;
            const Delay delay = reply.delay;
            if (delay <= Delay::zero()) {
                send(fd, c);
                continue;
            }
            c.waiting = true;
            // A kNever answer gets no entry, so its connection stays open until the client closes
            // it or the server stops.
            if (delay != kNever) due.emplace(Clock::now() + delay, std::pair{fd, c.serial});
        }
        // Late answers whose time has come, to connections that are still the ones that asked.
        const auto now = Clock::now();
        while (!due.empty() && due.begin()->first <= now) {
            const auto [fd, serial] = due.begin()->second;
            due.erase(due.begin());
            const auto it = connections.find(fd);
            // If serial 4 left descriptor 9 and serial 7 now has it, the old entry (9, 4) is
            // skipped.
            if (it == connections.end() || it->second.serial != serial) continue;
            // Cleared before sending, so that if the send stalls, the next event resumes it
            // instead of reading.
            it->second.waiting = false;
            send(fd, it->second);
        }
    }
}

}  // namespace qql::bench

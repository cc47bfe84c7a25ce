#include "bench/support/flipping_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <unordered_map>

namespace qql::bench {

namespace {

std::string answer(const char* body) {
    return "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " +
           std::to_string(std::char_traits<char>::length(body)) + "\r\n\r\n" + body;
}

const std::string kOnline = answer("online[0]=1;");
const std::string kOffline = answer("online[0]=0;");

struct Connection {
    std::string in;
    const std::string* out = nullptr;
    std::size_t sent = 0;
};

// The number a request asks about: the target's query after "&", up to the ":" that ends it.
std::string numberOf(const std::string& request) {
    const std::size_t start = request.find(' ') + 1;
    const std::string target = request.substr(start, request.find(' ', start) - start);
    const std::size_t amp = target.rfind('&');
    return amp == std::string::npos ? target : target.substr(amp + 1);
}

}  // namespace

FlippingServer::FlippingServer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const int on = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&a), length) != 0 ||
        ::listen(listener_, 4096) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &length) != 0)
        throw std::runtime_error("flipping server: cannot listen on loopback");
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

FlippingServer::~FlippingServer() {
    const std::uint64_t one = 1;
    if (::write(wake_, &one, sizeof one) < 0) std::abort();
    thread_.join();
    ::close(listener_);
    ::close(epoll_);
    ::close(wake_);
}

void FlippingServer::loop() {
    std::unordered_map<int, Connection> connections;
    std::unordered_map<std::string, std::uint64_t> asked;  // of each number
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
        const int ready = ::epoll_wait(epoll_, events, 256, -1);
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
                    connections[client];
                    epoll_event e{};
                    e.events = EPOLLIN;
                    e.data.fd = client;
                    ::epoll_ctl(epoll_, EPOLL_CTL_ADD, client, &e);
                }
                continue;
            }
            Connection& c = connections[fd];
            if (c.out != nullptr) {
                send(fd, c);
                continue;
            }
            char buffer[4096];
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) {
                if (n < 0 && errno == EAGAIN) continue;
                drop(fd);
                continue;
            }
            c.in.append(buffer, static_cast<std::size_t>(n));
            if (c.in.find("\r\n\r\n") == std::string::npos) continue;
            // The first time a number is asked it is online, then the other way each time.
            c.out = asked[numberOf(c.in)]++ % 2 == 0 ? &kOnline : &kOffline;
            answered_.fetch_add(1, std::memory_order_relaxed);
            send(fd, c);
        }
    }
}

}  // namespace qql::bench

// Plain loopback sockets for tests that need a listener of their own, or a port where nothing
// listens.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

namespace qql::test {

// A TCP socket listening on 127.0.0.1 at a port the system picks (told in `port`); -1 if none.
inline int listenOnLoopback(int backlog, std::uint16_t& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), length) != 0 ||
        ::listen(fd, backlog) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length) != 0) {
        if (fd >= 0) ::close(fd);
        return -1;
    }
    port = ntohs(a.sin_port);
    return fd;
}

// A loopback port where nothing listens: one that was just listened on and closed again.
inline std::uint16_t closedLoopbackPort() {
    std::uint16_t port = 0;
    const int fd = listenOnLoopback(1, port);
    if (fd >= 0) ::close(fd);
    return port;
}

}  // namespace qql::test

// A loopback HTTP server for tests and benchmarks. It listens on 127.0.0.1 (or ::1) on a port the
// system picks, records every request's raw bytes and answers each connection with exactly the
// bytes a test scripted for the request's target, then closes, resets or keeps silent.
//
//   HttpServer server;
//   server.route("/123/10/00", test::reply(200, "GIF89a..."));
//   ... fetch(server.url("/123/10/00")) ...
//   EXPECT_EQ(server.requests().at(0).target, "/123/10/00");
//
// It runs on threads of its own (one accepting, one per connection) and may be scripted and read
// from any thread at any time. Plain C++ and POSIX sockets: no Qt, no test framework, so that
// benchmarks can use it too.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace qql::test {

// What the server sends on one connection once it has read the request.
struct Answer {
    enum class End {
        Close,  // close the connection normally (the end of a body without Content-Length)
        Reset,  // reset it (RST) once the client's side has taken the bytes
        Hang,   // keep it open and silent until the client gives up or the server stops
    };
    std::string bytes;  // sent exactly as they are: status line, headers, body
    End end = End::Close;
    // A slow trickle: the bytes from trickleFrom on go trickleChunk at a time, this far apart.
    std::chrono::milliseconds gap{0};
    std::size_t trickleFrom = 0;
    std::size_t trickleChunk = 1;
};

// Ready-made answers. `headers` are whole lines without CRLF ("Set-Cookie: a=1"). Every one
// says "Connection: close", since the server answers one request per connection.
Answer reply(int status, std::string_view body, const std::vector<std::string>& headers = {});
Answer replyWithoutLength(int status, std::string_view body,
                          const std::vector<std::string>& headers = {});
Answer replyChunked(int status, const std::vector<std::string>& chunks,
                    const std::vector<std::string>& headers = {});
Answer redirect(int status, std::string_view location,
                const std::vector<std::string>& headers = {});
// Status line, headers and the blank line, for answers written by hand.
std::string head(int status, const std::vector<std::string>& headers);

struct Request {
    std::string raw;     // every byte the client sent: the head up to its blank line, and a body
    std::string method;  // from the request line
    std::string target;  // exactly as sent
    // The first header of that name (any case), its value trimmed; empty when it is absent.
    std::string header(std::string_view name) const;
    bool hasHeader(std::string_view name) const;
};

class HttpServer {
public:
    using Handler = std::function<Answer(const Request&)>;
    enum class Family { V4, V6 };

    explicit HttpServer(Family family = Family::V4);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    std::uint16_t port() const { return port_; }
    std::string host() const;                        // "127.0.0.1:<port>" or "[::1]:<port>"
    std::string url(std::string_view target) const;  // "http://" + host() + target

    // The answer for requests whose target is exactly `target`; a later route replaces it.
    void route(const std::string& target, Answer answer);
    void route(const std::string& target, Handler handler);
    // The answer for targets without a route; at first a 404 with the body "not found".
    void fallback(Handler handler);
    // Forgets routes, fallback and records.
    void reset();

    std::vector<Request> requests() const;
    std::size_t connections() const;  // accepted so far
    // Waits until at least n requests have been recorded; false if the time ran out.
    bool waitForRequests(std::size_t n, std::chrono::milliseconds timeout) const;

private:
    struct Connection;
    void acceptLoop();
    void serve(int fd);
    Answer answerFor(const Request& request) const;
    void reap(bool all);

    int listenFd_ = -1;
    int wakeRead_ = -1;  // readable once the server stops: every wait watches it
    int wakeWrite_ = -1;
    std::uint16_t port_ = 0;
    Family family_;

    mutable std::mutex mutex_;
    mutable std::condition_variable recorded_;
    std::map<std::string, Handler> routes_;
    Handler fallback_;
    std::vector<Request> requests_;
    std::size_t connections_ = 0;

    std::list<std::unique_ptr<Connection>> active_;  // touched by the accepting thread only
    std::thread acceptor_;
};

}  // namespace qql::test

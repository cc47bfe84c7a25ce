// The status of many numbers at once against loopback services: each outcome told apart (online,
// offline, not asked and why), the query button's request bytes, answers in the order asked
// whatever order they come in, a bounded number held, connections kept where the service allows,
// and an early stop.
#include "lookup/presence_many.h"

#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "lookup/addresses.h"
#include "lookup/fetch.h"
#include "tests/support/http_server.h"
#include "tests/support/loopback.h"
#include "tests/support/scoped_env.h"

namespace qql::presence {
namespace {

using namespace std::chrono_literals;
// What the loopback service sends; presence::Answer is what the asker makes of it.
using Served = test::Answer;
using test::HttpServer;

constexpr char kUserAgent[] = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";

struct Said {
    std::string label;
    presence::Answer answer;
};

class PresenceMany : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : test::kProxyVariables) ::unsetenv(name);
    }
    Item item(const std::string& number) const {
        return {number, text("http://" + server_.host() + "/getonline?Type=1&" + number + ":"), {}};
    }
    static Text text(const std::string& s) { return Text(s.begin(), s.end()); }
    // Asks about the items, in flight at most n at a time; the answers in the order given.
    std::vector<Said> ask(std::vector<Item> items, std::size_t n = 8) {
        Asker asker(n);
        std::size_t next = 0;
        std::vector<Said> said;
        EXPECT_TRUE(asker.ask(
            [&]() -> std::optional<Item> {
                if (next == items.size()) return std::nullopt;
                return items[next++];
            },
            [&](const Item& i, const presence::Answer& a) {
                said.push_back({i.label, a});
            }));
        return said;
    }
    HttpServer server_;
};

// One number per outcome, asked all at once.
struct Case {
    const char* number;
    Served answer;
    Outcome outcome;
    const char* reason;  // a part of it
};

Served withEnd(Served a, Served::End end) {
    a.end = end;
    return a;
}

// Trailer lines beyond any bound a real answer needs.
std::string endlessLines() {
    std::string lines;
    for (int i = 0; lines.size() < 300 * 1024; ++i) lines += "T" + std::to_string(i) + ": v\r\n";
    return lines;
}

Served trickled(std::string body) {
    Served a = test::reply(200, body);
    a.gap = 200ms;
    a.trickleFrom = a.bytes.size() - body.size();
    return a;
}

TEST_F(PresenceMany, TellsEachOutcomeApart) {
    const test::ScopedEnv limits("QQLOOKUP_TEST_FETCH_TIMEOUT_MS", "2000,700,1500");
    // clang-format off
    const Case cases[] = {
        //   number  the service's answer                                                outcome              reason
        {"1",   test::reply(200, "online[0]=1;"),                                         Outcome::Online,   ""},
        {"2",   test::reply(200, "online[0]=0;"),                                         Outcome::Offline,  ""},
        {"3",   test::reply(200, std::string("online[0]=1;\0junk", 17)),                  Outcome::Online,   ""},
        {"4",   test::reply(200, "online[0]=1;\r\n"),                                      Outcome::Offline,  ""},
        {"5",   test::replyChunked(200, {"online", "[0]=1;"}),                            Outcome::Online,   ""},
        {"6",   test::replyWithoutLength(200, "online[0]=1;"),                            Outcome::Online,   ""},
        {"7",   test::reply(500, "online[0]=1;"),                                         Outcome::NotAsked, "HTTP status 500"},
        {"8",   test::reply(404, ""),                                                     Outcome::NotAsked, "HTTP status 404"},
        {"9",   test::redirect(302, "/getonline?Type=1&1:"),                              Outcome::Online,   ""},
        {"10",  test::redirect(302, "/loop"),                                             Outcome::NotAsked, "HTTP status 404"},
        {"11",  withEnd({}, Served::End::Reset),                                          Outcome::NotAsked, "connection lost"},
        {"12",  withEnd({}, Served::End::Hang),                                           Outcome::NotAsked, "silent"},
        {"13",  withEnd({test::head(200, {"Content-Length: 40"}) + "online"}, Served::End::Close),
                                                                                          Outcome::NotAsked, "cut short"},
        {"14",  {"online[0]=1;"},                                                         Outcome::NotAsked, "no HTTP status line"},
        {"15",  trickled(std::string(50, 'x')),                                           Outcome::NotAsked, "no whole answer within 1.5 s"},
        {"16",  test::redirect(301, "ftp://elsewhere/"),                                  Outcome::NotAsked, "not http or https"},
        {"17",  withEnd({test::head(200, {"Transfer-Encoding: chunked"}) + "3\r\nonl\r\n0\r\n" +
                         endlessLines()}, Served::End::Hang),                              Outcome::NotAsked, "trailer lines pass 256 KiB"},
        {"18",  withEnd({test::head(200, {"Content-Length: 64000000"}) + "online[0]=1;"},
                        Served::End::Hang),                                               Outcome::NotAsked, "silent"},
        {"19",  withEnd({test::head(200, {"Content-Length: 64000000"}) + "online[0]=1;;"},
                        Served::End::Hang),                                               Outcome::Offline,  ""},
    };
    // clang-format on
    std::vector<Item> items;
    for (const Case& c : cases) {
        server_.route(std::string("/getonline?Type=1&") + c.number + ":", c.answer);
        items.push_back(item(c.number));
    }
    const auto start = std::chrono::steady_clock::now();
    const std::vector<Said> said = ask(items, 32);
    // All at once: the slow ones cost their limits once, not one after the other.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 6s);
    ASSERT_EQ(said.size(), std::size(cases));
    for (std::size_t i = 0; i < said.size(); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(said[i].label, c.number);
        EXPECT_EQ(said[i].answer.outcome, c.outcome) << c.number << ": " << said[i].answer.reason;
        EXPECT_NE(said[i].answer.reason.find(c.reason), std::string::npos)
            << c.number << ": " << said[i].answer.reason;
        EXPECT_EQ(said[i].answer.reason.empty(), c.outcome != Outcome::NotAsked) << c.number;
    }
}

TEST_F(PresenceMany, NoServiceAndUnsendableNumbersAreNotAsked) {
    const std::string closed = "http://127.0.0.1:" + std::to_string(test::closedLoopbackPort());
    const std::vector<Said> said =
        ask({{"closed", text(closed + "/getonline?Type=1&1:"), {}},
             {"line break", text("http://" + server_.host() + "/getonline?Type=1&1\n2:"), {}},
             {"refused", {}, "too long"}});
    ASSERT_EQ(said.size(), 3u);
    EXPECT_EQ(said[0].answer.reason, "cannot connect");
    EXPECT_EQ(said[1].answer.reason, "the number cannot be sent in an address");
    EXPECT_EQ(said[2].answer.reason, "too long");
    for (const Said& s : said) EXPECT_EQ(s.answer.outcome, Outcome::NotAsked);
    EXPECT_TRUE(server_.requests().empty());
}

// The answers come back in reverse order of asking; they are given in the order asked, and every
// request is the query button's, byte for byte.
TEST_F(PresenceMany, GivesAnswersInTheOrderAskedWithTheButtonsRequestBytes) {
    constexpr int kNumbers = 12;
    std::vector<Item> items;
    for (int i = 0; i < kNumbers; ++i) {
        Served a = test::reply(200, i % 3 == 0 ? "online[0]=1;" : "online[0]=0;");
        a.gap = std::chrono::milliseconds(20 * (kNumbers - i));
        a.trickleFrom = 0;
        a.trickleChunk = a.bytes.size();
        server_.route("/getonline?Type=1&" + std::to_string(i) + ":", a);
        items.push_back(item(std::to_string(i)));
    }
    const std::vector<Said> said = ask(items, kNumbers);
    ASSERT_EQ(said.size(), static_cast<std::size_t>(kNumbers));
    for (int i = 0; i < kNumbers; ++i) {
        EXPECT_EQ(said[i].label, std::to_string(i));
        EXPECT_EQ(said[i].answer.outcome, i % 3 == 0 ? Outcome::Online : Outcome::Offline);
    }
    for (const test::Request& r : server_.requests())
        EXPECT_EQ(r.raw, "GET " + r.target + " HTTP/1.0\r\nHost: " + server_.host() +
                             "\r\nUser-Agent: " + kUserAgent + "\r\nAccept: */*\r\n\r\n");
    EXPECT_EQ(server_.requests().size(), static_cast<std::size_t>(kNumbers));
}

// Bytes of the heap in use now, as malloc counts them (small blocks and mapped ones).
std::size_t heapInUse() {
    const struct mallinfo2 m = ::mallinfo2();
    return m.uordblks + m.hblkhd;
}

// A service that announces huge bodies (and sends a good part of one) costs the asker no more
// than the first bytes of each: nothing is sized from the Content-Length.
TEST_F(PresenceMany, HoldsOnlyWhatTheReplyTestNeedsWhateverTheServiceAnnounces) {
    constexpr std::size_t kNumbers = 64, kAtOnce = 32;
    const std::string sent(32 * 1024, 'x');
    server_.fallback([&](const test::Request&) {
        return withEnd({test::head(200, {"Content-Length: 10000000000"}) + sent},
                       Served::End::Hang);
    });
    const std::size_t before = heapInUse();
    std::size_t most = 0, offline = 0;
    Asker asker(kAtOnce);
    std::size_t next = 0;
    ASSERT_TRUE(asker.ask(
        [&]() -> std::optional<Item> {
            if (next == kNumbers) return std::nullopt;
            return item(std::to_string(next++));
        },
        [&](const Item&, const presence::Answer& a) {
            most = std::max(most, heapInUse());
            offline += a.outcome == Outcome::Offline ? 1 : 0;
        }));
    EXPECT_EQ(offline, kNumbers);
    EXPECT_LT(most - std::min(most, before), std::size_t{8} << 20);
}

// One number that hangs holds the lines after it, not the asking: every slot stays busy while it
// waits, the answers after it wait in order, and what they hold is bounded by bytes, so that an
// endless list is held to a bound.
TEST_F(PresenceMany, KeepsEverySlotBusyWhileOneAnswerIsLate) {
    const test::ScopedEnv limits("QQLOOKUP_TEST_FETCH_TIMEOUT_MS", "2000,1000,2000");
    server_.route("/getonline?Type=1&0:", withEnd({}, Served::End::Hang));
    server_.fallback([](const test::Request&) { return test::reply(200, "online[0]=0;"); });
    Asker asker(4);
    constexpr std::size_t kNumbers = 1500;
    std::size_t taken = 0, givenBeforeFirst = 0;
    std::vector<std::string> order;
    ASSERT_TRUE(asker.ask(
        [&]() -> std::optional<Item> {
            if (taken == kNumbers) return std::nullopt;
            return item(std::to_string(taken++));
        },
        [&](const Item& i, const presence::Answer&) {
            if (order.empty()) givenBeforeFirst = server_.requests().size();
            order.push_back(i.label);
        }));
    // While the first was held for 1 s, the other slots went on asking.
    EXPECT_GT(givenBeforeFirst, kNumbers / 2);
    ASSERT_EQ(order.size(), kNumbers);
    for (std::size_t i = 0; i < order.size(); ++i) ASSERT_EQ(order[i], std::to_string(i));
}

TEST_F(PresenceMany, HoldsWhatWaitsToABoundInBytes) {
    const test::ScopedEnv limits("QQLOOKUP_TEST_FETCH_TIMEOUT_MS", "2000,1500,2000");
    server_.route("/getonline?Type=1&0:", withEnd({}, Served::End::Hang));
    server_.fallback([](const test::Request&) { return test::reply(200, "online[0]=0;"); });
    Asker asker(8);
    const std::string padding(8000, 'p');  // every label holds 8 KB
    std::size_t taken = 0, takenBeforeFirst = 0, given = 0;
    ASSERT_TRUE(asker.ask(
        [&]() -> std::optional<Item> {
            if (given > 0) return std::nullopt;
            Item i = item(std::to_string(taken++));
            i.label += padding;
            return i;
        },
        [&](const Item&, const presence::Answer&) {
            if (given++ == 0) takenBeforeFirst = taken;
        }));
    EXPECT_GT(takenBeforeFirst, 200u);
    EXPECT_LT(takenBeforeFirst * padding.size(), kMaxHeldBytes);
}

// A service that keeps its connections open: every answer says "Connection: keep-alive", as an
// HTTP/1.0 server may, and the connection then waits for the next request.
class KeepAliveServer {
public:
    KeepAliveServer() {
        listener_ = test::listenOnLoopback(64, port_);
        acceptor_ = std::thread([this] {
            for (;;) {
                const int fd = ::accept(listener_, nullptr, nullptr);
                if (fd < 0) return;
                ++connections_;
                std::lock_guard lock(mutex_);
                served_.emplace_back([this, fd] { serve(fd); });
                fds_.push_back(fd);
            }
        });
    }
    ~KeepAliveServer() {
        ::shutdown(listener_, SHUT_RDWR);
        ::close(listener_);
        acceptor_.join();
        std::lock_guard lock(mutex_);
        for (const int fd : fds_) ::shutdown(fd, SHUT_RDWR);
        for (std::thread& t : served_) t.join();
        for (const int fd : fds_) ::close(fd);
    }
    std::string host() const { return "127.0.0.1:" + std::to_string(port_); }
    int connections() const { return connections_; }
    int requests() const { return requests_; }

private:
    void serve(int fd) {
        std::string in;
        char buffer[4096];
        for (;;) {
            const std::size_t end = in.find("\r\n\r\n");
            if (end == std::string::npos) {
                const ssize_t n = ::read(fd, buffer, sizeof buffer);
                if (n <= 0) return;
                in.append(buffer, static_cast<std::size_t>(n));
                continue;
            }
            in.erase(0, end + 4);
            ++requests_;
            const std::string answer =
                "HTTP/1.0 200 OK\r\nConnection: keep-alive\r\nContent-Length: 12\r\n\r\n"
                "online[0]=1;";
            if (::write(fd, answer.data(), answer.size()) < 0) return;
        }
    }
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<int> connections_{0}, requests_{0};
    std::mutex mutex_;
    std::vector<std::thread> served_;
    std::vector<int> fds_;
    std::thread acceptor_;
};

TEST_F(PresenceMany, ReusesConnectionsThatTheServiceKeepsOpen) {
    const KeepAliveServer keeping;
    std::vector<Item> items;
    for (int i = 0; i < 60; ++i)
        items.push_back(
            {std::to_string(i), text("http://" + keeping.host() + "/getonline?Type=1&1:"), {}});
    const std::vector<Said> said = ask(items, 4);
    ASSERT_EQ(said.size(), 60u);
    for (const Said& s : said) EXPECT_EQ(s.answer.outcome, Outcome::Online) << s.answer.reason;
    EXPECT_EQ(keeping.requests(), 60);
    EXPECT_LE(keeping.connections(), 4);
    // One that closes them gets a connection for each.
    server_.fallback([](const test::Request&) { return test::reply(200, "online[0]=0;"); });
    items.clear();
    for (int i = 0; i < 20; ++i) items.push_back(item(std::to_string(i)));
    ask(items, 4);
    EXPECT_EQ(server_.connections(), 20u);
}

TEST_F(PresenceMany, StopsEarlyWhenAsked) {
    server_.fallback([](const test::Request&) { return withEnd({}, Served::End::Hang); });
    std::atomic<bool> stop{false};
    std::thread stopper([&] {
        std::this_thread::sleep_for(300ms);
        stop = true;
    });
    Asker asker(4);
    int n = 0;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(asker.ask(
        [&]() -> std::optional<Item> {
            if (n == 10) return std::nullopt;
            return item(std::to_string(n++));
        },
        [](const Item&, const presence::Answer&) { ADD_FAILURE() << "an answer"; }, &stop));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    stopper.join();
    // The asker serves again afterwards.
    server_.fallback([](const test::Request&) { return test::reply(200, "online[0]=1;"); });
    const std::vector<Said> said = ask({item("1")});
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0].answer.outcome, Outcome::Online);
}

// The asker and the window's fetch share one cookie store: what an answer to either sets goes
// with the later requests of both.
TEST_F(PresenceMany, SharesTheCookieStoreWithTheFetch) {
    server_.route("/getonline?Type=1&1:",
                  test::reply(200, "online[0]=1;", {"Set-Cookie: asked=1; Path=/"}));
    server_.route("/set", test::reply(200, "set", {"Set-Cookie: fetched=1; Path=/"}));
    server_.fallback([](const test::Request&) { return test::reply(200, "online[0]=0;"); });
    ASSERT_EQ(ask({item("1")}, 1).size(), 1u);
    fetch(server_.url("/set"));
    ASSERT_EQ(ask({item("2")}, 1).size(), 1u);
    fetch(server_.url("/after"));
    const auto r = server_.requests();
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[1].header("Cookie"), "asked=1");
    const std::string both = r[2].header("Cookie");
    EXPECT_NE(both.find("asked=1"), std::string::npos) << both;
    EXPECT_NE(both.find("fetched=1"), std::string::npos) << both;
    EXPECT_EQ(r[3].header("Cookie"), both);
}

}  // namespace
}  // namespace qql::presence

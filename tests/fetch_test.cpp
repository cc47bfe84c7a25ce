// The web fetch against a real loopback HTTP server: the request bytes on the wire, every kind of
// answer, redirects, cookies, credentials, proxies, refusals, time-outs and limits.
#include "lookup/fetch.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "hooks/test_hooks.h"
#include "lookup/cookies.h"
#include "lookup/presence_many.h"
#include "lookup/proxy.h"
#include "memory/heap.h"
#include "tests/support/http_server.h"
#include "tests/support/loopback.h"
#include "tests/support/scoped_env.h"

namespace qql {
namespace {

using test::Answer;
using test::HttpServer;
using test::ScopedEnv;
using namespace std::chrono_literals;

// Compared byte for byte in plainRequest, so a changed header in the fetch fails the raw
// comparisons here until both sides agree.
constexpr const char* kUserAgent = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";

// Built from the iterator pair and not from a C string, so NUL bytes inside a body survive the
// comparison.
std::string str(const Bytes& b) {
    return std::string(b.begin(), b.end());
}
std::string str(const Text& t) {
    return std::string(t.begin(), t.end());
}
// Drops the failure reason: an empty result may be an empty page or a failed fetch. A test that
// must tell the two apart calls fetchReporting instead.
std::string get(const std::string& address) {
    return str(fetch(address));
}

// The one request a plain fetch sends, byte for byte.
std::string plainRequest(const std::string& target, const std::string& host) {
    // The target goes in as given, with no escaping, because the tests compare against what the
    // wire must carry. The order of the headers counts too, since callers compare the whole
    // string.
    return "GET " + target + " HTTP/1.0\r\nHost: " + host + "\r\nUser-Agent: " + kUserAgent +
           "\r\nAccept: */*\r\n\r\n";
}

// 300 KiB in which every byte value occurs, NUL included.
std::string bigBody() {
    std::string body(300 * 1024, '\0');
    // The pattern repeats every 251 bytes, which is no power of two, so a block lost or doubled at
    // a buffer edge shows: index 0 holds 0, while index 4096 holds 80.
    for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i % 251);
    return body;
}

// Every test starts without proxy variables, whatever the machine has.
class NoProxies : public ::testing::Environment {
public:
    // googletest runs this once before the first test. Tests that want a proxy set the variable
    // themselves through ScopedEnv, and child processes inherit whatever is set at that moment.
    void SetUp() override {
        for (const char* name : test::kProxyVariables) ::unsetenv(name);
    }
};
// A namespace-scope initialiser registers the environment before main runs the tests. googletest
// takes ownership of the object, so nothing here may delete it.
const auto* const kNoProxies = ::testing::AddGlobalTestEnvironment(new NoProxies);

// googletest builds a new fixture for each test, so every test has its own server, and its counts
// of requests and connections start at zero. The cookie store is not part of the fixture and
// carries over from test to test.
class Fetch : public ::testing::Test {
protected:
    HttpServer server;
};

// --- the request ---------------------------------------------------------------------------

struct WireCase {
    // Appended to the server's address without change, so it may be empty or start with a question
    // mark.
    std::string path;    // as the address has it after host and port
    std::string target;  // as it must go onto the wire
};

class FetchWire : public Fetch, public ::testing::WithParamInterface<WireCase> {};

// Two checks work together: the route answers "ok" for the expected target, and the recorded raw
// bytes show that no header was added, dropped or moved.
TEST_P(FetchWire, SendsTheRawTargetAndOnlyTheFixedHeaders) {
    const WireCase& c = GetParam();
    // Registered under the wire form and not the address form: for the path "?q" the route is
    // "/?q", so a fetch that sent the target differently would already miss the body.
    server.route(c.target, test::reply(200, "ok"));
    EXPECT_EQ(get(server.url(c.path)), "ok");
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].raw, plainRequest(c.target, server.host()));
}

// Spaces, high bytes and existing percent escapes go out untouched. Dot segments are resolved in
// the path but not in the query, and the fragment is dropped: "/x/./y/../z?a=/../b#frag" becomes
// "/x/z?a=/../b". The last case is a target of 2047 bytes, the slash plus 2046 letters;
// RefusedAddressesMakeNoConnection holds its counterpart, one byte longer and refused.
INSTANTIATE_TEST_SUITE_P(
    Targets, FetchWire,
    ::testing::Values(WireCase{"/123/10/00", "/123/10/00"}, WireCase{"/a b/10/00", "/a b/10/00"},
                      WireCase{"/\xD6\xD0\xCE\xC4/10/00", "/\xD6\xD0\xCE\xC4/10/00"},
                      WireCase{"/getonline?Type=1&a b:", "/getonline?Type=1&a b:"},
                      WireCase{"//10/00", "//10/00"}, WireCase{"", "/"}, WireCase{"?q", "/?q"},
                      WireCase{"/%41%2e%2E/", "/%41%2e%2E/"},
                      WireCase{"/x/./y/../z?a=/../b#frag", "/x/z?a=/../b"},
                      WireCase{"/" + std::string(2046, 'p'), "/" + std::string(2046, 'p')}));

// Uses a server of its own on the IPv6 loopback, since the fixture's one is reached by its IPv4
// address.
TEST_F(Fetch, HostHeaderOfAnIpv6Literal) {
    HttpServer v6(HttpServer::Family::V6);
    v6.route("/x", test::reply(200, "six"));
    EXPECT_EQ(get(v6.url("/x")), "six");
    const auto requests = v6.requests();
    ASSERT_EQ(requests.size(), 1u);
    // The brackets must stay in the Host header; without them the port could not be told from the
    // last group of the address.
    EXPECT_EQ(requests[0].raw, plainRequest("/x", "[::1]:" + std::to_string(v6.port())));
}

// Addresses that must not lead to any connection; the last fetch, a good one, shows that the
// server would have seen them.
TEST_F(Fetch, RefusedAddressesMakeNoConnection) {
    const std::string host = server.host();
    // Covers missing or foreign schemes, control bytes in the path, and lengths one past what is
    // accepted. The NUL case passes its length, 4, explicitly, because a plain C string would end
    // at "/x" and make a valid address. The target of 2048 bytes and the user name or password of
    // 128 bytes are each too long.
    const std::string refused[] = {
        "",
        host + "/x",
        "//" + host + "/x",
        "ftp://" + host + "/x",
        "gopher://" + host + "/x",
        "http:" + host + "/x",
        server.url("/x\r\nX-Injected: 1"),
        server.url("/x\ny"),
        server.url("/x\x7f"),
        server.url("/x\x01"),
        std::string("http://") + host + std::string("/x\0y", 4),
        server.url("/" + std::string(2047, 'p')),
        "http://" + std::string(128, 'u') + ":p@" + host + "/x",
        "http://u:" + std::string(128, 'p') + "@" + host + "/x",
    };
    for (const std::string& address : refused) EXPECT_TRUE(fetch(address).empty()) << address;
    server.route("/ok", test::reply(200, "ok"));
    EXPECT_EQ(get(server.url("/ok")), "ok");
    // Connections are counted apart from requests, so an address that was refused only after
    // connecting would show here even if it sent nothing.
    EXPECT_EQ(server.connections(), 1u);
    ASSERT_EQ(server.requests().size(), 1u);
}

// --- the answer ----------------------------------------------------------------------------

struct AnswerCase {
    // Becomes part of the test's name through the generator at the end of the instantiation, so it
    // must be unique and hold only letters, digits and underscores, as googletest demands.
    std::string name;
    Answer answer;
    std::string body;     // what the fetch gives
    std::string failure;  // a part of the reason it gives; empty: a whole answer
};

class FetchAnswer : public Fetch, public ::testing::WithParamInterface<AnswerCase> {};

// Bytes and reason are checked separately because a fetch can give both: a 404 page arrives with
// its body and with "HTTP status 404", and a broken transfer keeps what had come in.
TEST_P(FetchAnswer, GivesTheBodyOrTheBytesSoFar) {
    server.route("/x", GetParam().answer);
    const Fetched got = fetchReporting(server.url("/x"));
    EXPECT_EQ(str(got.bytes), GetParam().body);
    // An empty expectation needs its own exact check: searching for an empty string succeeds in
    // any text, so the branch below would pass whatever reason came back.
    if (GetParam().failure.empty())
        EXPECT_EQ(got.failure, "");
    else
        EXPECT_NE(got.failure.find(GetParam().failure), std::string::npos) << got.failure;
}

// Half of the 1000 bytes that the cut-short and reset cases announce, so these transfers break in
// the middle of the body.
std::string bodyPart() {
    return std::string(500, 'b');
}

// Lines of "<before><n><after>" that add up to more than 256 KiB.
std::string manyLines(const std::string& before, const std::string& after = ": v") {
    std::string lines;
    // The loop tests the size reached and not a number of lines, so it works for any prefix. The
    // result is at least 286720 bytes against a cap of 262144. The running number gives each line
    // a name of its own, which also makes each cookie in the Set-Cookie variant a different one.
    for (int i = 0; lines.size() < 280 * 1024; ++i)
        lines += before + std::to_string(i) + after + "\r\n";
    return lines;
}

// Shared by three cases, as lines before the body, lines after the last chunk and cookies among
// the trailers all run into the same cap and must give the same reason.
const std::string kHeadCap = "header and trailer lines pass 256 KiB";

// The end of the connection decides much here. With a length of 3 and six bytes sent, the answer
// is whole after "abc"; with a length of 1000 and 500 bytes before the close, the 500 are kept and
// the reason is "cut short". In ResetMidChunks a chunk of 5 brings only "de", and the result is
// still "abcde". The endless cases leave the connection hanging after their lines, so the cap has
// to end the transfer rather than a close.
INSTANTIATE_TEST_SUITE_P(
    Answers, FetchAnswer,
    ::testing::Values(
        AnswerCase{"Ok", test::reply(200, "hello"), "hello", ""},
        AnswerCase{"NotFoundBody", test::reply(404, "no such number"), "no such number",
                   "HTTP status 404"},
        AnswerCase{"ServerErrorBody", test::reply(500, "broken"), "broken", "HTTP status 500"},
        AnswerCase{"Unauthorized",
                   test::reply(401, "who?", {"WWW-Authenticate: Basic realm=\"q\""}), "who?",
                   "HTTP status 401"},
        AnswerCase{"NoContent", test::reply(204, ""), "", ""},
        AnswerCase{"WithoutLength", test::replyWithoutLength(200, "read to the close"),
                   "read to the close", ""},
        AnswerCase{"Chunked", test::replyChunked(200, {"abc", std::string("de\0f", 4), "ghi"}),
                   std::string("abcde\0fghi", 10), ""},
        AnswerCase{"BigWithLength", test::reply(200, bigBody()), bigBody(), ""},
        AnswerCase{"BigWithoutLength", test::replyWithoutLength(200, bigBody()), bigBody(), ""},
        AnswerCase{"BigChunked",
                   test::replyChunked(200, {bigBody().substr(0, 100000), bigBody().substr(100000)}),
                   bigBody(), ""},
        AnswerCase{"Http10StatusLine", Answer{.bytes = "HTTP/1.0 200 OK\r\n\r\nold style"},
                   "old style", ""},
        AnswerCase{
            "ContinueFirst",
            Answer{.bytes = "HTTP/1.1 100 Continue\r\n\r\n" + test::reply(200, "after").bytes},
            "after", ""},
        AnswerCase{"LengthShorterThanBody",
                   Answer{.bytes = test::head(200, {"Content-Length: 3"}) + "abcdef"}, "abc", ""},
        AnswerCase{"LengthLongerThanBody",
                   Answer{.bytes = test::head(200, {"Content-Length: 1000"}) + bodyPart()},
                   bodyPart(), "cut short"},
        // A length that nothing backs reserves nothing: the body is what came.
        AnswerCase{"HugeLengthAnnounced",
                   Answer{.bytes = test::head(200, {"Content-Length: 10000000000"}) + bodyPart()},
                   bodyPart(), "cut short"},
        AnswerCase{"ResetMidBody",
                   Answer{.bytes = test::head(200, {"Content-Length: 1000"}) + bodyPart(),
                          .end = Answer::End::Reset},
                   bodyPart(), "connection lost"},
        AnswerCase{"ResetMidBodyWithoutLength",
                   Answer{.bytes = test::head(200, {}) + bodyPart(), .end = Answer::End::Reset},
                   bodyPart(), "connection lost"},
        AnswerCase{
            "ResetMidChunks",
            Answer{.bytes = test::head(200, {"Transfer-Encoding: chunked"}) + "3\r\nabc\r\n5\r\nde",
                   .end = Answer::End::Reset},
            "abcde", "connection lost"},
        // Lines without end, before the body or after the last chunk, end the transfer at once.
        AnswerCase{
            "EndlessHeaderLines",
            Answer{.bytes = "HTTP/1.0 200 OK\r\n" + manyLines("X-A"), .end = Answer::End::Hang}, "",
            kHeadCap},
        AnswerCase{"EndlessTrailerLines",
                   Answer{.bytes = test::head(200, {"Transfer-Encoding: chunked"}) +
                                   "5\r\nhello\r\n0\r\n" + manyLines("T"),
                          .end = Answer::End::Hang},
                   "hello", kHeadCap},
        AnswerCase{"EndlessCookieTrailers",
                   Answer{.bytes = test::head(200, {"Transfer-Encoding: chunked"}) +
                                   "5\r\nhello\r\n0\r\n" + manyLines("Set-Cookie: c", "=v"),
                          .end = Answer::End::Hang},
                   "hello", kHeadCap},
        AnswerCase{"ResetBeforeAnyByte", Answer{.bytes = "", .end = Answer::End::Reset}, "",
                   "connection lost"},
        AnswerCase{"ClosedBeforeAnyByte", Answer{}, "", "without answering"},
        AnswerCase{"HeadOnlyThenClosed", Answer{.bytes = test::head(200, {"Content-Length: 10"})},
                   "", "cut short"},
        // Without a status line (HTTP/0.9) everything that comes is body.
        AnswerCase{"NoStatusLine", Answer{.bytes = "online[0]=1;"}, "online[0]=1;",
                   "no HTTP status line"},
        AnswerCase{"NoStatusLineThenReset", Answer{.bytes = "abc", .end = Answer::End::Reset},
                   "abc", "connection lost"},
        AnswerCase{"NotHttp", Answer{.bytes = "SSH-2.0-OpenSSH\r\n"}, "SSH-2.0-OpenSSH\r\n",
                   "no HTTP status line"},
        AnswerCase{"StatusOutOfRange", Answer{.bytes = "HTTP/1.1 2000 OK\r\n\r\nx"}, "",
                   "status line cannot be read"}),
    [](const auto& info) { return info.param.name; });

// --- redirects -----------------------------------------------------------------------------

TEST_F(Fetch, FollowsRedirectsThroughItsOwnResolution) {
    // A second server on another port, so that a redirect can leave the first one and the Host
    // header of the hop can be seen to change.
    HttpServer other;
    other.route("/z", test::reply(200, "elsewhere"));
    const std::string elsewhere = other.url("/z");
    struct Case {
        int status;
        std::string from;
        std::string location;
        std::string to;  // the target asked for next on this server; empty: on the other server
    };
    // Relative locations resolve against the redirecting address: "b" from "/d/a" gives "/d/b",
    // and a bare "?q=2" keeps the path and replaces the query. A space in a Location is escaped,
    // unlike a space in an address the caller gives, which FetchWire expects to go out raw. Full
    // addresses, addresses without a scheme and an upper-case scheme are covered as well.
    const Case cases[] = {
        {302, "/d/a", "b", "/d/b"},
        // Spaces, control and high bytes as a browser sends them: never a broken request line.
        {301, "/d/e/a", "../x y/\xD6\xD0", "/d/x%20y/%D6%D0"},
        {302, "/d/a", "/x HTTP/1.1 y/10/00", "/x%20HTTP/1.1%20y/10/00"},
        {302, "/d/a", "/t\tab", "/t%09ab"},
        {303, "/d/a?q=1", "?q=2", "/d/a?q=2"},
        {307, "/d/a", "/top#frag", "/top"},
        {308, "/d/a", server.url("/abs"), "/abs"},
        {300, "/d/a", "//" + server.host() + "/proto-relative", "/proto-relative"},
        {302, "/d/a", elsewhere, ""},
        {302, "/d/a", "HTTP://" + other.host() + "/z", ""},
    };
    for (const Case& c : cases) {
        // Both servers start over for each case, because the checks below count requests and the
        // same path, "/d/a", serves most rows with a different Location.
        server.reset();
        other.reset();
        other.route("/z", test::reply(200, "elsewhere"));
        server.route(c.from, test::redirect(c.status, c.location));
        if (!c.to.empty()) server.route(c.to, test::reply(200, "arrived"));
        EXPECT_EQ(get(server.url(c.from)), c.to.empty() ? "elsewhere" : "arrived") << c.location;
        // The other server sees the final hop alone, hence one request; when the hop stays on the
        // first server, that one has recorded both the redirect and the hop.
        const auto requests = c.to.empty() ? other.requests() : server.requests();
        ASSERT_EQ(requests.size(), c.to.empty() ? 1u : 2u) << c.location;
        // A hop is a fresh request: no Referer, nothing but the fixed headers.
        EXPECT_EQ(requests.back().raw, plainRequest(c.to.empty() ? "/z" : c.to,
                                                    c.to.empty() ? other.host() : server.host()))
            << c.location;
    }
}

// The first Location of an answer counts, its white space trimmed.
TEST_F(Fetch, FollowsTheFirstLocation) {
    // The doubled space in front and the one behind the first value must be trimmed before the
    // address is resolved; the second line leads to a page with a different body, so following it
    // would show.
    server.route("/two", test::reply(302, "moved", {"Location:  /first ", "Location: /second"}));
    server.route("/first", test::reply(200, "first"));
    server.route("/second", test::reply(200, "second"));
    EXPECT_EQ(get(server.url("/two")), "first");
}

TEST_F(Fetch, RedirectsNotFollowedGiveTheirOwnBody) {
    // Each pair is a location and a label for the failure message. The schemes are ones a redirect
    // must not reach.
    const std::string cases[][2] = {
        {"ftp://" + server.host() + "/x", "to ftp"},
        {"file:///etc/passwd", "to a file"},
        {"mailto:a@b", "to mail"},
    };
    for (const auto& [location, name] : cases) {
        server.reset();
        server.route("/x", test::redirect(302, location));
        // "moved" is the body that the redirect answer itself carries, so getting it back shows
        // that the fetch stopped at this answer and did not end empty.
        EXPECT_EQ(get(server.url("/x")), "moved") << name;
        EXPECT_EQ(server.requests().size(), 1u) << name;
    }
    server.reset();
    server.route("/none", test::reply(302, "no location"));
    server.route("/304", test::reply(304, ""));
    // A Location header alone is no redirect: with status 200 it is ignored.
    server.route("/200", test::reply(200, "stays", {"Location: /elsewhere"}));
    EXPECT_EQ(get(server.url("/none")), "no location");
    EXPECT_EQ(get(server.url("/304")), "");
    EXPECT_EQ(get(server.url("/200")), "stays");
    // One request for each of the three addresses: none of them led to a hop.
    EXPECT_EQ(server.requests().size(), 3u);
}

TEST_F(Fetch, FollowsTenRedirectsAndNoMore) {
    for (int i = 0; i < 11; ++i)
        server.route("/r" + std::to_string(i), test::redirect(302, "/r" + std::to_string(i + 1)));
    // Takes the place of the redirect that the loop has just given "/r10". The chain is then "/r0"
    // plus ten hops, "/r1" to "/r10", which makes the 11 requests expected below.
    server.route("/r10", test::reply(200, "ten hops"));
    EXPECT_EQ(get(server.url("/r0")), "ten hops");
    EXPECT_EQ(server.requests().size(), 11u);

    server.reset();
    // A page that redirects to itself is ended by the hop count: the first request and ten hops
    // make 11, and the redirect in the last answer is not followed, so its own body comes back.
    server.route("/loop", test::redirect(302, "/loop"));
    EXPECT_EQ(get(server.url("/loop")), "moved");
    EXPECT_EQ(server.requests().size(), 11u);
}

// --- cookies and credentials ----------------------------------------------------------------

// The cookies live as long as the program and go to 127.0.0.1 on every port, so the test keeps
// its own to a path of its own.
TEST_F(Fetch, CookiesGoWithLaterRequestsAndRedirectHops) {
    server.route("/jar/set", test::reply(200, "set", {"Set-Cookie: flavour=plain; Path=/jar"}));
    // This answer sets a cookie and redirects at once, so the cookie must be in the store before
    // the request for the next hop is built.
    server.route("/jar/hop", test::redirect(302, "/jar/after", {"Set-Cookie: hop=1; Path=/jar"}));
    EXPECT_EQ(get(server.url("/jar/set")), "set");
    // No route exists for this path, and "not found" is the server's answer to that. The page does
    // not matter here, only the Cookie header that the request carried.
    EXPECT_EQ(get(server.url("/jar/get")), "not found");
    EXPECT_EQ(get(server.url("/elsewhere")), "not found");
    EXPECT_EQ(get(server.url("/jar/hop")), "not found");
    const auto r = server.requests();
    // Four fetches but five requests: set, get, elsewhere, hop, and the hop's target "/jar/after".
    ASSERT_EQ(r.size(), 5u);
    EXPECT_FALSE(r[0].hasHeader("Cookie"));
    // The whole request is compared once to pin the place of the Cookie line: after the fixed
    // headers, directly before the empty line.
    EXPECT_EQ(r[1].raw, "GET /jar/get HTTP/1.0\r\nHost: " + server.host() + "\r\nUser-Agent: " +
                            kUserAgent + "\r\nAccept: */*\r\nCookie: flavour=plain\r\n\r\n");
    EXPECT_FALSE(r[2].hasHeader("Cookie"));
    EXPECT_EQ(r[3].header("Cookie"), "flavour=plain");
    EXPECT_EQ(r[4].target, "/jar/after");
    // Two cookies match here, and their order is not part of the promise, so each is looked for by
    // itself.
    const std::string hopCookies = r[4].header("Cookie");
    EXPECT_NE(hopCookies.find("hop=1"), std::string::npos) << hopCookies;
    EXPECT_NE(hopCookies.find("flavour=plain"), std::string::npos) << hopCookies;
}

// The cookies of one page, set through the proxy so that the hosts can have names, each case on
// a domain of its own: the host and path they go back to, and how they expire.
TEST_F(Fetch, CookiesKeepToTheirHostAndPath) {
    // With the proxy set, the whole address arrives at the test server and no host name needs to
    // be resolved, so invented domains work.
    const ScopedEnv proxy("http_proxy", "http://" + server.host());
    struct Case {
        const char* name;
        std::vector<std::string> set;  // by the page http://www.{d}/dir/page.html?x=1
        std::string to;                // "{d}": the case's own domain
        // List these in sorted order: the cookies taken from the request are sorted before the two
        // are compared.
        std::vector<std::string> sent;
    };
    // The folder of this page, "/dir", is the default path of a cookie that names none, which the
    // path cases below depend on.
    const std::string kPage = "http://www.{d}/dir/page.html?x=1";
    const std::string expired = "Expires=Thu, 01 Jan 1970 00:00:01 GMT";
    // Pairs of cases mark both sides of a rule. A cookie for "/dir" goes to "/dir/other" but not
    // to "/directory", since paths match on whole segments. A name of 1 byte with a value of 4096
    // is past the limit, while the same name with 4000 is taken. Setting "a" again leaves one "a"
    // with the newer value, so "a=1", "b=2", "a=3" gives two cookies.
    const Case cases[] = {
        {"back to the same page", {"a=1"}, kPage, {"a=1"}},
        {"default path: the page's folder", {"a=1"}, "http://www.{d}/dir/other", {"a=1"}},
        {"not above the default path", {"a=1"}, "http://www.{d}/", {}},
        {"not to a folder that only begins alike", {"a=1"}, "http://www.{d}/directory", {}},
        {"Path of its own", {"a=1; Path=/"}, "http://www.{d}/x", {"a=1"}},
        {"host only: not to a sub-domain", {"a=1"}, "http://m.www.{d}/dir/", {}},
        {"host names in any case", {"a=1"}, "http://WWW.{d}/dir/", {"a=1"}},
        {"Domain: sub-domains too", {"a=1; Domain=.{d}; Path=/"}, "http://m.{d}/", {"a=1"}},
        {"Domain: not another domain", {"a=1; Domain={d}; Path=/"}, "http://{d}.other/", {}},
        {"Domain the host is not in: refused",
         {"a=1; Domain=other.example; Path=/"},
         "http://other.example/",
         {}},
        {"Secure: not over http", {"a=1; Secure"}, kPage, {}},
        {"set again: replaced", {"a=1", "b=2", "a=3"}, kPage, {"a=3", "b=2"}},
        {"Max-Age 0 removes", {"a=1", "a=; Max-Age=0"}, kPage, {}},
        {"Expires in the past removes", {"a=1", "a=; " + expired}, kPage, {}},
        {"Expires in the future", {"a=1; Expires=Wed, 01 Jan 2031 00:00:00 GMT"}, kPage, {"a=1"}},
        {"Max-Age over Expires", {"a=1; Max-Age=60; " + expired}, kPage, {"a=1"}},
        {"name and value past 4096 bytes: refused", {"a=" + std::string(4096, 'v')}, kPage, {}},
        {"a long one: taken",
         {"a=" + std::string(4000, 'v')},
         kPage,
         {"a=" + std::string(4000, 'v')}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The store outlives each case, so a fresh domain, "qq0.example" and onwards, keeps the
        // cookies of one case out of the next. It is also why the first request of a case must
        // carry none.
        const std::string domain = "qq" + std::to_string(n++) + ".example";
        // Replaces every "{d}" in the text. The search starts from the beginning each time, which
        // ends because the domain put in contains no "{d}" itself.
        const auto on = [&](std::string text) {
            for (std::size_t at; (at = text.find("{d}")) != std::string::npos;)
                text.replace(at, 3, domain);
            return text;
        };
        server.reset();
        std::vector<std::string> headers;
        for (const std::string& line : c.set) headers.push_back("Set-Cookie: " + on(line));
        // The route is the full address, as that is the target a proxy receives.
        server.route(on(kPage), test::reply(200, "page", headers));
        // Answers every other address, so that a request to a foreign host is recorded and its
        // Cookie header can be checked, whichever host it was.
        server.fallback([](const test::Request&) { return test::reply(200, "elsewhere"); });
        get(on(kPage));
        get(on(c.to));
        const auto r = server.requests();
        ASSERT_EQ(r.size(), 2u);
        EXPECT_FALSE(r[0].hasHeader("Cookie"));
        // The order of several is libcurl's.
        std::vector<std::string> sent;
        const std::string header = r[1].header("Cookie");
        // Splits at "; ". For "a=3; b=2" the first piece is bytes 0 to 2 and the next starts at 5;
        // no further separator is found, so the end is clamped to the length, 8, and the next
        // start, 10, ends the loop. An absent header is an empty string and gives no pieces.
        for (std::size_t from = 0; from < header.size();) {
            const std::size_t end = std::min(header.find("; ", from), header.size());
            sent.push_back(header.substr(from, end - from));
            from = end + 2;
        }
        std::sort(sent.begin(), sent.end());
        EXPECT_EQ(sent, c.sent);
    }
}

// A cookie for a public suffix would go to every site under it: it is refused, while one for the
// site's own domain goes to that domain's hosts and to no other site.
TEST_F(Fetch, ACookieForAPublicSuffixGoesNowhere) {
    // Both site names go through the proxy, so the real hosts of these domains are never
    // contacted.
    const ScopedEnv proxy("http_proxy", "http://" + server.host());
    // One answer sets both an acceptable and an unacceptable cookie, which shows that refusing the
    // second does not lose the first.
    server.route("http://show.example.com/set",
                 test::reply(200, "set",
                             {"Set-Cookie: site=1; Domain=example.com; Path=/",
                              "Set-Cookie: suffix=1; Domain=com; Path=/"}));
    server.route("http://show.example.co.uk/set",
                 test::reply(200, "set", {"Set-Cookie: suffix=2; Domain=co.uk; Path=/"}));
    server.fallback([](const test::Request&) { return test::reply(200, "page"); });
    EXPECT_EQ(get("http://show.example.com/set"), "set");
    EXPECT_EQ(get("http://show.example.co.uk/set"), "set");
    // The site's cookie must reach its sibling host as well as the host that set it. The remaining
    // rows ask hosts that share nothing but the suffix, and finally the very host that tried to
    // set the second suffix cookie.
    const struct {
        const char* to;
        const char* sent;
    } cases[] = {
        {"http://www.example.com/", "site=1"},
        {"http://show.example.com/", "site=1"},
        {"http://other.com/", ""},
        {"http://other.co.uk/", ""},
        {"http://show.example.co.uk/", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(get(c.to), "page");
        // Compared as a whole, so a suffix cookie sent beside the site's own would fail the check
        // too.
        EXPECT_EQ(server.requests().back().header("Cookie"), c.sent) << c.to;
    }
}

// A service that sets 50 new cookies with every answer, large ones or many small ones: however
// many answers come, the store stays within its bound, the oldest going first, and a request
// they all go to carries no more than libcurl puts into one. Each answer's last cookie marks it,
// on a path of its own, so that whether the answer is still there can be asked.
TEST_F(Fetch, CookiesOfAFloodingServiceStayBounded) {
    const struct {
        const char* name;
        // Length of each filling cookie's value, chosen so that one case meets the byte limit and
        // the other the count limit.
        std::size_t valueBytes;
        int answers;
        // The mark is the last cookie of its answer, so with the oldest going first, a lost mark
        // means that its whole answer is gone. In the second case 70 answers set 3500 cookies, and
        // the first 500, from answers 0 to 9, must have been dropped. An answer whose mark is
        // still there may already have lost some of its filling cookies.
        int firstKept;  // the oldest answer whose mark is still sent
    } cases[] = {
        {"bound by bytes", 4000, 8, 2},
        {"bound by count", 10, 70, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.reset();
        // Each case has its own path, so the cookies left over from the first are not sent with
        // the requests of the second.
        const std::string base = std::string("/flood-") + (c.valueBytes > 100 ? "big" : "small");
        int answers = 0;
        // The handler counts its own calls, and the loop below asks once per round, so the number
        // in a cookie's name is the number of the answer that set it.
        server.route(base, [&](const test::Request&) {
            const std::string k = std::to_string(answers++);
            std::vector<std::string> headers;
            // 49 filling cookies go to "/all" and one mark to its own path, 50 in total. The
            // mark's request therefore does not carry the filling cookies, which could otherwise
            // crowd it out of the header.
            for (int i = 0; i < 49; ++i)
                headers.push_back("Set-Cookie: f" + k + "_" + std::to_string(i) + "=" +
                                  std::string(c.valueBytes, 'v') + "; Path=" + base + "/all");
            headers.push_back("Set-Cookie: mark" + k + "=1; Path=" + base + "/mark" + k);
            return test::reply(200, "flood", headers);
        });
        for (int i = 0; i < c.answers; ++i) {
            ASSERT_EQ(get(server.url(base)), "flood");
            // Read after every answer and not just at the end, as the bounds have to hold all the
            // time.
            const cookies::Totals t = cookies::totals();
            ASSERT_LE(t.count, cookies::kMaxCount);
            ASSERT_LE(t.bytes, cookies::kMaxBytes);
        }
        const cookies::Totals t = cookies::totals();
        // Guards against a store that keeps its bounds by holding too little: it must be at the
        // count limit or have fewer than 4100 bytes left, about the room of one large cookie.
        EXPECT_TRUE(t.count == cookies::kMaxCount || t.bytes > cookies::kMaxBytes - 4100)
            << t.count << " cookies, " << t.bytes << " bytes: the store is not full";
        get(server.url(base + "/all"));
        for (int k = 0; k < c.answers; ++k) get(server.url(base + "/mark" + std::to_string(k)));
        // Requests are found by position. With 8 answers, 0 to 7 are the floods, 8 is "/all" and 9
        // to 16 are the marks, 17 in total.
        const auto r = server.requests();
        ASSERT_EQ(r.size(), static_cast<std::size_t>(2 * c.answers + 1));
        const std::string all = r[c.answers].header("Cookie");
        EXPECT_NE(all.find("=v"), std::string::npos);
        // The number of matching cookies is far beyond what fits in one header, so this checks the
        // limit on a single request, apart from the limits on the store.
        EXPECT_LE(all.size(), 8190u);
        for (int k = 0; k < c.answers; ++k) {
            const std::string sent = r[c.answers + 1 + k].header("Cookie");
            // Compares two truth values, so the check works both ways: marks before firstKept must
            // be gone and those from it on must still be sent.
            EXPECT_EQ(sent.find("mark" + std::to_string(k) + "=1") != std::string::npos,
                      k >= c.firstKept)
                << "answer " << k;
        }
    }
}

TEST_F(Fetch, CredentialsOnlyWhenTheServerAsks) {
    // The handler decides by the header alone: without the expected credentials it answers 401
    // with a challenge, which is what makes the client ask a second time.
    server.route("/auth", [](const test::Request& r) {
        return r.header("Authorization") == "Basic dXNlcjpwdw=="
                   ? test::reply(200, "granted")
                   : test::reply(401, "denied", {"WWW-Authenticate: Basic realm=\"qq\""});
    });
    server.route("/open", test::reply(200, "open"));
    const std::string host = server.host();

    EXPECT_EQ(get("http://user:pw@" + host + "/auth"), "granted");
    auto r = server.requests();
    // The credentials in the address are held back at first: request one goes out plain and is
    // refused, request two repeats it with the Authorization header.
    ASSERT_EQ(r.size(), 2u);
    EXPECT_FALSE(r[0].hasHeader("Authorization"));
    EXPECT_EQ(r[0].raw, plainRequest("/auth", host));
    EXPECT_EQ(r[1].header("Authorization"), "Basic dXNlcjpwdw==");

    // The credentials were accepted just before, so this is where they could be sent unasked.
    // "/open" sends no challenge, and both requests must look like plain ones, whether the address
    // holds credentials or not.
    server.reset();
    server.route("/open", test::reply(200, "open"));
    EXPECT_EQ(get("http://user:pw@" + host + "/open"), "open");
    // Nothing of the earlier credentials stays with the handle.
    EXPECT_EQ(get(server.url("/open")), "open");
    r = server.requests();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].raw, plainRequest("/open", host));
    EXPECT_EQ(r[1].raw, plainRequest("/open", host));
}

// Nothing of the credentials stays with the handle for a later address without them.
TEST_F(Fetch, CredentialsGoOnlyWithTheirAddress) {
    // This route refuses whatever it is given, so the body "denied" comes back both with
    // credentials and without.
    server.route("/auth", test::reply(401, "denied", {"WWW-Authenticate: Basic realm=\"qq\""}));
    EXPECT_EQ(get("http://user:pw@" + server.host() + "/auth"), "denied");
    server.reset();
    server.route("/auth", test::reply(401, "denied", {"WWW-Authenticate: Basic realm=\"qq\""}));
    EXPECT_EQ(get(server.url("/auth")), "denied");
    const auto r = server.requests();
    // With no credentials in the address there is nothing to answer the challenge with, so the 401
    // is final after a single request.
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].raw, plainRequest("/auth", server.host()));
}

// --- proxies -------------------------------------------------------------------------------

// The server stands in for an HTTP proxy: a plain http request reaches it with the whole address
// as its target, as a proxy needs it.
TEST_F(Fetch, ThroughAnHttpProxyTheTargetIsTheWholeAddress) {
    // The hosts in the cases end in ".invalid", which is reserved and never resolves, or are a
    // documentation address, so a page can only come through the proxy.
    const ScopedEnv proxy("http_proxy", "http://" + server.host());
    struct Case {
        std::string address, target, host;
    };
    // The target and the Host header follow the same rule for ports: the default port 80 is left
    // out of both, 8080 stays in both. A fragment is removed here too, a raw space stays, and an
    // IPv6 host keeps its brackets.
    const Case cases[] = {
        {"http://qqshow.invalid/a b/10/00", "http://qqshow.invalid/a b/10/00", "qqshow.invalid"},
        {"http://qqshow.invalid:80/x#f", "http://qqshow.invalid/x", "qqshow.invalid"},
        {"http://qqshow.invalid:8080/x", "http://qqshow.invalid:8080/x", "qqshow.invalid:8080"},
        {"http://[2001:db8::1]:8080/x", "http://[2001:db8::1]:8080/x", "[2001:db8::1]:8080"},
    };
    for (const Case& c : cases) {
        server.reset();
        server.route(c.target, test::reply(200, "proxied"));
        EXPECT_EQ(get(c.address), "proxied") << c.address;
        const auto r = server.requests();
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(r[0].target, c.target);
        EXPECT_EQ(r[0].header("Host"), c.host);
        EXPECT_EQ(r[0].header("User-Agent"), kUserAgent);
        // Through a proxy the request says that no cached copy will do.
        EXPECT_EQ(r[0].header("Pragma"), "no-cache");
    }
}

// A real caching proxy (squid) on a loopback port of its own, caching in memory only; `port()`
// is 0 when it is not installed or did not start.
class Squid {
public:
    // Every early return leaves port_ or pid_ at its initial value, so a machine without squid
    // costs no more than a skipped test, and the destructor cleans up whatever had been made by
    // then.
    Squid() {
        if (::access("/usr/sbin/squid", X_OK) != 0) return;
        // A writable array, because mkdtemp replaces the six X characters in place.
        char dir[] = "/tmp/qqlookup-squid-XXXXXX";
        if (::mkdtemp(dir) == nullptr) return;
        dir_ = dir;
        ::chmod(dir, 0777);  // squid writes its logs as its own user
        // A port with no listener at this moment, which squid is then told to take.
        port_ = test::closedLoopbackPort();
        const std::string conf = dir_ + "/squid.conf";
        if (FILE* f = std::fopen(conf.c_str(), "w")) {
            // refresh_pattern makes squid willing to keep copies, without which the test would
            // prove nothing. The doubled percent sign is for fprintf; the file gets "50%".
            std::fprintf(f,
                         "http_port 127.0.0.1:%u\nhttp_access allow all\ncache_mem 8 MB\n"
                         "pid_filename %s/pid\ncache_log %s/cache.log\naccess_log none\n"
                         "coredump_dir %s\nshutdown_lifetime 0 seconds\n"
                         "refresh_pattern . 60 50%% 600\n",
                         port_, dir, dir, dir);
            std::fclose(f);
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            // Child process from here: its output goes to /dev/null, and if squid cannot be
            // started it leaves through _exit, so the parent's exit handlers and buffered output
            // are not run a second time. The -N option keeps squid in the foreground, so pid_ is
            // the process that the destructor has to end.
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 1);
            ::dup2(null, 2);
            ::execl("/usr/sbin/squid", "squid", "-N", "-f", conf.c_str(),
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // Ready once it accepts connections.
        for (int i = 0; i < 100; ++i) {
            // A new socket for each try, since one whose connect failed cannot be relied on for
            // another. With 100 tries 100 ms apart, squid has about 10 seconds to start.
            const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(port_);
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            const bool up = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
            ::close(fd);
            if (up) return;
            std::this_thread::sleep_for(100ms);
        }
        // No connection within the tries: port 0 tells the test to skip, while the child, if it
        // still runs, is left to the destructor.
        port_ = 0;
    }
    ~Squid() {
        // The check matters: pid_ is -1 when nothing was started, and kill with -1 would signal
        // every process this user may reach.
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        // Comes after the wait, so squid is no longer writing into the folder when it is removed.
        if (!dir_.empty()) std::filesystem::remove_all(dir_);
    }
    std::uint16_t port() const { return port_; }

private:
    std::string dir_;
    pid_t pid_ = -1;
    std::uint16_t port_ = 0;
};

// Through a caching proxy every fetch reaches the service: a copy the proxy keeps from an
// earlier answer, fresh for ten minutes by its headers, is never the answer.
TEST_F(Fetch, ACachingProxyNeverAnswersFromItsCopy) {
    // Declared before the proxy variable, so at the end of the test the variable is restored first
    // and squid is stopped afterwards.
    const Squid squid;
    if (squid.port() == 0) GTEST_SKIP() << "squid is not installed here (scripts/deps --test)";
    const ScopedEnv through("http_proxy", "127.0.0.1:" + std::to_string(squid.port()));
    // Counted inside the handler, so it shows how often a request really came through to the
    // service.
    int asked = 0;
    server.route("/getonline", [&](const test::Request&) {
        // The Date header is the current time, in English and GMT as HTTP wants it, so that
        // max-age=600 counts from now and the proxy's copy is fresh when the second fetch comes.
        char date[64];
        const std::time_t now = std::time(nullptr);
        std::tm utc{};
        std::strftime(date, sizeof date, "Date: %a, %d %b %Y %H:%M:%S GMT", gmtime_r(&now, &utc));
        // The first answer differs from all later ones, so a copy served from the cache would be
        // recognised by its "0".
        return test::reply(200, ++asked == 1 ? "online[0]=0;" : "online[0]=1;",
                           {date, "Cache-Control: max-age=600"});
    });
    EXPECT_EQ(get(server.url("/getonline")), "online[0]=0;");
    EXPECT_EQ(get(server.url("/getonline")), "online[0]=1;");
    EXPECT_EQ(asked, 2);
}

TEST_F(Fetch, AProxyThatCannotBeReachedIsNamed) {
    // Nothing listens on this port, so the connection to the proxy is refused at once. The reason
    // has to name the proxy and not the service's host, which was never tried.
    const std::string proxy = "127.0.0.1:" + std::to_string(test::closedLoopbackPort());
    const ScopedEnv through("http_proxy", proxy);
    EXPECT_EQ(fetchReporting("http://qqshow.invalid/x").failure,
              "cannot connect to the proxy " + proxy);
}

TEST_F(Fetch, HttpsGoesThroughAProxyTunnel) {
    const ScopedEnv proxy("https_proxy", "http://" + server.host());
    // Refuses the tunnel with a body of its own. That body comes from the proxy and not from the
    // service, so the fetch must not hand it out as the page.
    server.fallback([](const test::Request&) { return test::reply(403, "no tunnels"); });
    EXPECT_EQ(get("https://qqshow.invalid/x"), "");
    const auto r = server.requests();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].method, "CONNECT");
    // A tunnel request names the port even when it is the default one, and carries no path, which
    // stays hidden from the proxy.
    EXPECT_EQ(r[0].target, "qqshow.invalid:443");
}

TEST_F(Fetch, NoProxyHostsAreReachedDirectly) {
    // A second server plays the proxy, so that a request taking the wrong way is seen there.
    HttpServer proxyServer;
    const ScopedEnv proxy("http_proxy", "http://" + proxyServer.host());
    const ScopedEnv bypass("no_proxy", "example.invalid, 127.0.0.0/8");
    server.route("/x", test::reply(200, "direct"));
    EXPECT_EQ(get(server.url("/x")), "direct");
    // The target is the bare path. The whole address here would mean that the request was still
    // written for a proxy.
    EXPECT_EQ(server.requests().at(0).raw, plainRequest("/x", server.host()));
    EXPECT_EQ(proxyServer.connections(), 0u);
}

TEST(ProxyChoice, FollowsTheEnvironmentVariables) {
    struct Case {
        std::string noProxy;
        std::string host;
        bool bypassed;
    };
    const Case cases[] = {
        {"example.com", "example.com", true},
        {"example.com", "www.Example.COM", true},
        {".example.com", "example.com", true},
        {"example.com", "badexample.com", false},
        {"example.com.", "example.com.", true},
        {"*", "anything", true},
        {"a.b, *", "anything", true},
        {"10.0.0.0/8", "10.1.2.3", true},
        {"10.0.0.0/8", "11.0.0.1", false},
        {"10.1.2.3", "10.1.2.4", false},
        {"::1", "[::1]", true},
        {"fe80::/10", "[fe80::1]", true},
        {"fe80::/10", "[2001:db8::1]", false},
        {"localhost\t127.0.0.1", "127.0.0.1", true},
        {"", "h", false},
        {"10.0.0.0/33", "10.0.0.1", false},
    };
    // Stays set for the whole loop, so an empty result from forRequest can only come from the
    // bypass list.
    const ScopedEnv http("http_proxy", "http://proxy.invalid:3128");
    for (const Case& c : cases) {
        const ScopedEnv list("no_proxy", c.noProxy);
        EXPECT_EQ(proxy::forRequest(url::Scheme::Http, c.host).empty(), c.bypassed)
            << c.noProxy << " / " << c.host;
    }
    {
        // A CGI environment lets a client set HTTP_PROXY, so only the lower-case one counts.
        const ScopedEnv lower("http_proxy", std::nullopt);
        // The variables in this block stay set until its end, so each expectation builds on the
        // ones before it. Keep their order when adding another.
        const ScopedEnv upper("HTTP_PROXY", "http://evil.invalid");
        EXPECT_TRUE(proxy::forRequest(url::Scheme::Http, "h").empty());
        // Used for a scheme that has no proxy variable of its own; once HTTPS_PROXY is set below,
        // https prefers that one.
        const ScopedEnv all("ALL_PROXY", "socks5h://s.invalid");
        EXPECT_EQ(str(proxy::forRequest(url::Scheme::Http, "h")), "socks5h://s.invalid");
        const ScopedEnv secure("HTTPS_PROXY", "http://secure.invalid");
        EXPECT_EQ(str(proxy::forRequest(url::Scheme::Https, "h")), "http://secure.invalid");
        // As libcurl reads them, empty variables are as good as unset.
        const ScopedEnv empty("http_proxy", "");
        EXPECT_EQ(str(proxy::forRequest(url::Scheme::Http, "h")), "socks5h://s.invalid");
        const ScopedEnv emptyList("no_proxy", "");
        // The empty lower-case list does not hide the upper-case one, so "h" is bypassed although
        // ALL_PROXY still names a proxy.
        const ScopedEnv upperList("NO_PROXY", "h");
        EXPECT_TRUE(proxy::forRequest(url::Scheme::Http, "h").empty());
    }
    EXPECT_TRUE(proxy::takesAbsoluteTargets("proxy.invalid:3128"));
}

// The web views get the same rule, as Chromium's switches.
TEST(ProxyChoice, TheWebViewsGetTheSameRule) {
    struct Case {
        // No value means that the variable is unset, an empty string that it is set to nothing;
        // the first two rows expect the same outcome for both.
        std::optional<std::string> http, https, all, noProxy;
        std::string switches;
    };
    // Chromium reaches loopback addresses directly unless this entry takes that exception away.
    // With it, the web views send them through the proxy as the fetch does.
    const std::string bypass = " --proxy-bypass-list=<-loopback>";
    // clang-format off
    const Case cases[] = {
        //  http_proxy          https_proxy    all_proxy              no_proxy         switches
        {{},                    {},            {},                    {},              "--no-proxy-server"},
        {"",                    {},            {},                    {},              "--no-proxy-server"},
        {"p:3128",              {},            {},                    {},              "--proxy-server=http=http://p:3128" + bypass},
        {"http://u:pw@p",       "https://s",   {},                    {},              "--proxy-server=http=http://p:1080;https=https://s:443" + bypass},
        {"",                    {},            "socks5h://[::1]:9",   {},              "--proxy-server=http=socks5://[::1]:9;https=socks5://[::1]:9" + bypass},
        {"p:1",                 {},            {},                    ".a.b, 10.0.0.0/8", "--proxy-server=http=http://p:1" + bypass + ";a.b;*.a.b;10.0.0.0/8"},
        {"p:1",                 {},            {},                    "x,*",           "--no-proxy-server"},
        {"p:1 --evil",          {},            {},                    {},              "--proxy-server=http=http://p:1--evil" + bypass},
    };
    // clang-format on
    const ScopedEnv upper("HTTP_PROXY", "http://not-read.invalid");
    // The switches differ from the variables in several ways: user and password are dropped, a
    // missing port is written out (1080 for http, 443 for https), socks5h becomes socks5, and
    // ".a.b" turns into the two entries "a.b" and "*.a.b". A star in the bypass list switches the
    // proxy off altogether. In the last row the space is taken out, so the value stays part of one
    // switch and cannot start another.
    for (const Case& c : cases) {
        const ScopedEnv http("http_proxy", c.http), https("https_proxy", c.https),
            all("all_proxy", c.all), list("no_proxy", c.noProxy);
        EXPECT_EQ(proxy::browserSwitches(), c.switches);
    }
}

// An address without a scheme counts as an HTTP proxy, and scheme names match in any letter case.
// Behind a SOCKS proxy the request goes to the web server itself, so its target has to stay a
// path.
TEST(ProxyChoice, KnowsWhichProxiesTakeWholeAddresses) {
    EXPECT_TRUE(proxy::takesAbsoluteTargets("proxy.invalid:3128"));
    EXPECT_TRUE(proxy::takesAbsoluteTargets("https://proxy.invalid"));
    EXPECT_FALSE(proxy::takesAbsoluteTargets("SOCKS5h://s.invalid"));
    EXPECT_FALSE(proxy::takesAbsoluteTargets("socks4://s.invalid"));
}

// --- time-outs and limits ------------------------------------------------------------------

class FetchTimeout : public Fetch {
protected:
    // Returns the bytes and checks that the fetch gave up well before the generous bound.
    std::string timedGet(const std::string& address, const std::string& limits) {
        // Three limits in milliseconds: for connecting, for silence during the transfer, and for
        // the whole fetch. Each test makes one of them short and leaves the others at a minute.
        const ScopedEnv hook("QQLOOKUP_TEST_FETCH_TIMEOUT_MS", limits);
        const auto start = std::chrono::steady_clock::now();
        std::string body = get(address);
        // 20 s lies between the short limit under test, at most 1.5 s, and the 60 s of the others,
        // so a fetch ended by the wrong limit fails here.
        EXPECT_LT(std::chrono::steady_clock::now() - start, 20s);
        return body;
    }
};

// The real limits: a slow mobile link (20 KiB/s) brings in a 100 KiB picture whole.
TEST_F(Fetch, ASlowLinkStillBringsTheWholePicture) {
    std::string body(100 * 1024, '\0');
    for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 7 % 256);
    Answer slow = test::reply(200, body);
    // The head goes out at once and only the body trickles: 100 pieces of 1024 bytes, 50 ms apart,
    // take about 5 seconds. No limits are overridden in this test.
    slow.trickleFrom = slow.bytes.size() - body.size();
    slow.trickleChunk = 1024;
    slow.gap = 50ms;
    server.route("/x", slow);
    EXPECT_EQ(get(server.url("/x")), body);
}

TEST_F(FetchTimeout, SilentServerGivesNothing) {
    // The connection succeeds and then nothing comes, so the silence limit of 1 s is the one that
    // must act.
    server.route("/x", Answer{.bytes = "", .end = Answer::End::Hang});
    EXPECT_EQ(timedGet(server.url("/x"), "60000,1000,60000"), "");
}

TEST_F(FetchTimeout, ServerFallingSilentGivesTheBytesSoFar) {
    // Three of the announced 100 bytes arrive before the silence; they must be given back and not
    // thrown away with the failed transfer.
    server.route("/x", Answer{.bytes = test::head(200, {"Content-Length: 100"}) + "abc",
                              .end = Answer::End::Hang});
    EXPECT_EQ(timedGet(server.url("/x"), "60000,1000,60000"), "abc");
}

TEST_F(FetchTimeout, SlowTrickleIsCutByTheWholeLimit) {
    const std::string body(200, 't');
    Answer trickle = test::reply(200, body);
    trickle.gap = 50ms;
    // The head and the first 5 bytes come without delay, so there is something to keep even on a
    // slow machine. The gaps of 50 ms never come near the silence limit, which leaves the limit of
    // 1.5 s for the whole fetch.
    trickle.trickleFrom = trickle.bytes.size() - body.size() + 5;
    server.route("/x", trickle);
    const std::string got = timedGet(server.url("/x"), "60000,60000,1500");
    // How many bytes arrive depends on timing, so the test accepts any size from 5 up to just
    // short of the whole body, but the bytes must be its exact beginning.
    EXPECT_GE(got.size(), 5u);
    EXPECT_LT(got.size(), body.size());
    EXPECT_EQ(got, body.substr(0, got.size()));
}

// A listener whose queue is full and that never accepts: further connections hang in their
// handshake, as with a host that drops every packet.
TEST_F(FetchTimeout, ConnectingIsCutByTheConnectLimit) {
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The port is still zero here, so the kernel picks a free one; getsockname then writes it into
    // the same structure for the connections below.
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), length), 0);
    ASSERT_EQ(::listen(listener, 0), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    // Takes the one place that a backlog of 0 leaves on Linux. It has to stay open until the fetch
    // is over, or the queue could take the fetch's connection.
    const int filler = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ(::connect(filler, reinterpret_cast<sockaddr*>(&address), length), 0);
    const std::string url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/x";
    EXPECT_EQ(timedGet(url, "300,60000,60000"), "");
    ::close(filler);
    ::close(listener);
}

// Runs `body` in a child process of its own user, mount and network namespaces, where the only
// name servers are the child's own silent ones: every try of the system resolver waits out its
// time-out (3 s, twice, for each of two servers). Gives the child's exit status, 77 when the
// namespaces cannot be made here.
int withSilentNameServers(const std::function<bool()>& body) {
    const std::filesystem::path conf =
        std::filesystem::temp_directory_path() / ("resolv-" + std::to_string(::getpid()));
    if (FILE* f = std::fopen(conf.c_str(), "w")) {
        std::fputs("nameserver 127.0.0.1\nnameserver 127.0.0.2\noptions timeout:3 attempts:2\n", f);
        std::fclose(f);
    }
    // Read before the namespaces change: inside a new user namespace without a mapping the process
    // no longer sees its own ids.
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    const pid_t child = ::fork();
    if (child == 0) {
        // The result of fclose counts as well as that of fputs: the text sits in a buffer until
        // then, so the kernel's refusal of an id map is reported only at that point.
        const auto write = [](const char* path, const std::string& text) {
            FILE* f = std::fopen(path, "w");
            const bool ok = f != nullptr && std::fputs(text.c_str(), f) >= 0;
            return f != nullptr && std::fclose(f) == 0 && ok;
        };
        // The user namespace gives the child the rights to mount and to set up its network without
        // being root outside. The call also needs a process with a single thread, which a freshly
        // forked child is.
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS | CLONE_NEWNET) != 0) ::_exit(77);
        // Without extra rights the kernel accepts a gid_map only after setgroups has been denied,
        // so this has to come first.
        write("/proc/self/setgroups", "deny");
        // Each map reads: id inside, id outside, how many. The child becomes root inside while
        // staying the same user outside. The mounts are made private before resolv.conf is
        // covered, so the change does not spread to the rest of the system.
        if (!write("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
            !write("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1") ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount(conf.c_str(), "/etc/resolv.conf", nullptr, MS_BIND, nullptr) != 0)
            ::_exit(77);
        const int control = ::socket(AF_INET, SOCK_DGRAM, 0);
        // The loopback device of a new network namespace starts out down. Queries would then fail
        // at once instead of waiting for an answer, and the test would measure nothing.
        ifreq lo{};
        std::strcpy(lo.ifr_name, "lo");
        ::ioctl(control, SIOCGIFFLAGS, &lo);
        lo.ifr_flags = static_cast<short>(lo.ifr_flags | IFF_UP);
        if (::ioctl(control, SIOCSIFFLAGS, &lo) != 0) ::_exit(77);
        // Bound and never read: queries are taken and never answered.
        const int silent = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in any{};
        any.sin_family = AF_INET;
        any.sin_port = htons(53);
        if (::bind(silent, reinterpret_cast<sockaddr*>(&any), sizeof any) != 0) ::_exit(77);
        ::_exit(body() ? 0 : 1);
    }
    // The starting value does not read as a normal exit, so a child still running after 600 waits
    // of 100 ms, about a minute, is killed and collected below.
    int status = -1;
    for (int waited = 0; waited < 600; ++waited) {
        if (::waitpid(child, &status, WNOHANG) == child) break;
        std::this_thread::sleep_for(100ms);
    }
    if (!WIFEXITED(status)) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
    }
    std::filesystem::remove(conf);
    // A child ended by a signal gives -1, which is distinct from a failed body (1) and from
    // missing namespaces (77).
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The connect limit holds the name lookup too, and nothing waits on for the resolver after it:
// neither the fetch nor many numbers at once.
TEST(FetchResolving, NameLookupEndsWithinTheConnectLimit) {
    // Set before the fork, so the child inherits the limits.
    const ScopedEnv hook("QQLOOKUP_TEST_FETCH_TIMEOUT_MS", "1000,1000,3000");
    const int status = withSilentNameServers([] {
        // Runs in the child, where a failed googletest check would be lost with the process. The
        // outcome is therefore a single bool, and the measured times go to stderr to explain a
        // failure.
        const auto start = std::chrono::steady_clock::now();
        const Fetched got = fetchReporting("http://presence.example.test/x");
        const auto fetched = std::chrono::steady_clock::now() - start;
        std::fprintf(stderr, "fetch: %s after %lld ms\n", got.failure.c_str(),
                     static_cast<long long>(fetched / 1ms));
        presence::Asker asker(4);
        int asked = 0;
        std::string reason;
        asker.ask(
            [&]() -> std::optional<presence::Item> {
                // Hands out eight numbers, twice what the Asker was made for, so that a second
                // round has to wait for the first.
                if (asked == 8) return std::nullopt;
                // Braced values are evaluated from left to right, so the name and the host both
                // use the old count before it goes up: item "0" asks host "n0".
                return presence::Item{
                    std::to_string(asked),
                    Text("http://n" + std::to_string(asked++) + ".example.test/x"),
                    {}};
            },
            [&](const presence::Item&, const presence::Answer& a) { reason = a.reason; });
        // Measured from the same start as the fetch, so the limit of 6 s covers all three waits of
        // 1 s with room to spare.
        const auto all = std::chrono::steady_clock::now() - start;
        std::fprintf(stderr, "many: %s after %lld ms in all\n", reason.c_str(),
                     static_cast<long long>(all / 1ms));
        // Two rounds of four at 1 s each; the resolver's own tries would take 12 s each.
        return got.failure == "the host name was not resolved within 1 s" && fetched < 2500ms &&
               reason == got.failure && all < 6s;
    });
    if (status == 77) GTEST_SKIP() << "no user and network namespaces here";
    EXPECT_EQ(status, 0);
}

TEST_F(Fetch, BodyIsCutAt64MiB) {
    constexpr std::size_t kLimit = std::size_t{64} << 20;
    server.route("/huge", [](const test::Request&) {
        // The byte at the last index that may be kept is a "z" among "h" bytes. Finding it at the
        // end shows that the cut falls exactly at the limit, neither a byte early nor a byte late.
        std::string body(kLimit + 4096, 'h');
        body[kLimit - 1] = 'z';
        return test::reply(200, body);
    });
    const Bytes got = fetch(server.url("/huge"));
    ASSERT_EQ(got.size(), kLimit);
    EXPECT_EQ(got.front(), 'h');
    EXPECT_EQ(got.back(), 'z');
}

// Running out of memory anywhere in a fetch, in libcurl's callbacks included, reaches the caller
// as the heap's error, and the next fetch works as before. Without a Content-Length the body's
// block grows several times, inside libcurl's write callback; those are the last allocations.
TEST_F(Fetch, OutOfMemoryReachesTheCallerAndTheHandleLives) {
    server.route("/big", test::replyWithoutLength(200, bigBody()));
    int failures = 0;
    // Round n makes the n-th allocation fail, so the failure moves one step further through the
    // fetch each time. Once n is past the last allocation the fetch succeeds, its body is checked
    // and the loop ends.
    for (std::uint64_t n = 1; n < 1000; ++n) {
        hooks::test::failAllocation(n);
        try {
            const Bytes got = fetch(server.url("/big"));
            // Switched off as soon as the fetch has returned, so that an armed failure does not
            // hit later work.
            hooks::test::failAllocation(0);
            EXPECT_EQ(str(got), bigBody());
            break;
        } catch (const heap::OutOfMemory&) {
            ++failures;
        }
        hooks::test::failAllocation(0);
        // A second fetch with the hook off after each failure. It shows that the interrupted one
        // left nothing behind that spoils the next, and the message names the allocation to look
        // at.
        ASSERT_EQ(get(server.url("/big")), bigBody()) << "after failing allocation " << n;
    }
    // Without this the test would also pass if the hook never struck and the loop ended in its
    // first round.
    EXPECT_GT(failures, 5);
}

// --- https ---------------------------------------------------------------------------------

// openssl s_server with a self-signed certificate, answering with its status page.
class TlsServer {
public:
    // Makes a key and a certificate, starts the server and waits until it says where it listens.
    // If any step fails port_ stays 0, which the test checks before it does anything else.
    TlsServer() {
        char dir[] = "/tmp/qqlookup-tls-XXXXXX";
        if (::mkdtemp(dir) == nullptr) return;
        dir_ = dir;
        const std::string make =
            "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2"
            " -subj /CN=127.0.0.1 -keyout " +
            dir_ + "/key.pem -out " + dir_ + "/cert.pem >/dev/null 2>&1";
        if (std::system(make.c_str()) != 0) return;
        // Carries the server's output back to this process, as the port it was given is known only
        // from what it prints.
        int out[2];
        if (::pipe(out) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(out[1], 1);
            ::dup2(out[1], 2);
            ::close(out[0]);
            // With "-accept 0" the system picks a free port, so parallel test runs do not collide.
            const std::string key = dir_ + "/key.pem", cert = dir_ + "/cert.pem";
            ::execlp("openssl", "openssl", "s_server", "-4", "-accept", "0", "-www", "-key",
                     key.c_str(), "-cert", cert.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(out[1]);
        output_ = ::fdopen(out[0], "r");
        char line[256];
        while (output_ && std::fgets(line, sizeof line, output_)) {
            const std::string text = line;
            if (text.starts_with("ACCEPT")) {
                port_ = std::atoi(text.substr(text.rfind(':') + 1).c_str());
                break;
            }
        }
    }
    ~TlsServer() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
        // Closed after the server has ended: a server that still wrote to a pipe without a reader
        // would be stopped by SIGPIPE.
        if (output_) std::fclose(output_);
        if (!dir_.empty()) std::filesystem::remove_all(dir_);
    }
    int port() const { return port_; }

private:
    std::string dir_;
    pid_t pid_ = -1;
    // Kept open for the life of the server, even though nothing is read once the port is known.
    std::FILE* output_ = nullptr;
    int port_ = 0;
};

// Write callback for libcurl: the unnamed size argument is always 1, so n is the number of bytes.
// Returning any other number would make libcurl abort the transfer.
std::size_t appendTo(char* data, std::size_t, std::size_t n, void* s) {
    static_cast<std::string*>(s)->append(data, n);
    return n;
}

TEST(FetchHttps, RefusesACertificateItCannotVerify) {
    TlsServer tls;
    ASSERT_NE(tls.port(), 0) << "openssl s_server did not start";
    const std::string url = "https://127.0.0.1:" + std::to_string(tls.port()) + "/";
    const Fetched refused = fetchReporting(url);
    EXPECT_TRUE(refused.bytes.empty());
    // The reason must be the certificate and not a failed connection, which would leave the result
    // just as empty.
    EXPECT_EQ(refused.failure, "the service's certificate cannot be verified");

    // The same server answers a client that does not check the certificate.
    std::string page;
    // A bare libcurl handle, apart from the fetch and its settings. Its success rules out that the
    // refusal above was caused by a server that did not work.
    CURL* h = curl_easy_init();
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 0L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 0L);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, appendTo);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &page);
    EXPECT_EQ(curl_easy_perform(h), CURLE_OK);
    curl_easy_cleanup(h);
    // The status page mentions the name of the tool, so the answer really came from the server
    // started here.
    EXPECT_NE(page.find("s_server"), std::string::npos) << page.substr(0, 200);
}

}  // namespace
}  // namespace qql

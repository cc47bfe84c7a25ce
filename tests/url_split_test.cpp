// The address splitter: what a fetch sends for an address, and which addresses it refuses.
#include "lookup/url_split.h"

#include <gtest/gtest.h>

#include <string>

namespace qql::url {
namespace {

// Copies by size and does not stop at a NUL, so a stray one inside a part would show up as a
// difference.
std::string str(const Text& t) {
    return std::string(t.data(), t.size());
}

// The last three fields default to an address without credentials, so such rows can end at the
// target.
struct SplitCase {
    std::string address;
    Scheme scheme;
    std::string host;
    int port;
    std::string target;
    std::string user = {};
    std::string password = {};
    bool credentials = false;
};

class Splits : public ::testing::TestWithParam<SplitCase> {};

TEST_P(Splits, IntoItsParts) {
    const SplitCase& c = GetParam();
    const std::optional<Parts> p = split(c.address);
    // Has to be an ASSERT: the lines below read through p, which must hold a value.
    ASSERT_TRUE(p.has_value()) << c.address;
    EXPECT_EQ(p->scheme, c.scheme);
    EXPECT_EQ(str(p->host), c.host);
    EXPECT_EQ(p->port, c.port);
    EXPECT_EQ(str(p->target()), c.target);
    EXPECT_EQ(str(p->user), c.user);
    EXPECT_EQ(str(p->password), c.password);
    // Checked apart from the texts because an empty password does not mean no credentials: "u@h"
    // gives user "u", password "" and true.
    EXPECT_EQ(p->hasCredentials, c.credentials);
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, Splits,
    ::testing::Values(
        SplitCase{"http://h/123/10/00", Scheme::Http, "h", 80, "/123/10/00"},
        SplitCase{"https://h/x", Scheme::Https, "h", 443, "/x"},
        SplitCase{"HTTP://h:8080/x", Scheme::Http, "h", 8080, "/x"},
        SplitCase{"https://h:80/x", Scheme::Https, "h", 80, "/x"},
        SplitCase{"http://h:/x", Scheme::Http, "h", 80, "/x"},
        // Nothing is encoded: spaces and GBK bytes stay as they are.
        SplitCase{"http://h/a b/10/00", Scheme::Http, "h", 80, "/a b/10/00"},
        SplitCase{"http://h/\xD6\xD0\xCE\xC4/10/00", Scheme::Http, "h", 80,
                  "/\xD6\xD0\xCE\xC4/10/00"},
        SplitCase{"http://h/%41%20", Scheme::Http, "h", 80, "/%41%20"},
        SplitCase{"http://h/getonline?Type=1&:", Scheme::Http, "h", 80, "/getonline?Type=1&:"},
        SplitCase{"http://h//10/00", Scheme::Http, "h", 80, "//10/00"},
        SplitCase{"http://h", Scheme::Http, "h", 80, "/"},
        SplitCase{"http://h?q", Scheme::Http, "h", 80, "/?q"},
        // Dot segments go in the path only, never in the query.
        SplitCase{"http://h/a/./b/../c", Scheme::Http, "h", 80, "/a/c"},
        SplitCase{"http://h/a/b/..", Scheme::Http, "h", 80, "/a/"},
        SplitCase{"http://h/a/.", Scheme::Http, "h", 80, "/a/"},
        SplitCase{"http://h/../../x", Scheme::Http, "h", 80, "/x"},
        SplitCase{"http://h/a//../b", Scheme::Http, "h", 80, "/a/b"},
        SplitCase{"http://h/a/..b/.c", Scheme::Http, "h", 80, "/a/..b/.c"},
        SplitCase{"http://h/x?p=/a/../b", Scheme::Http, "h", 80, "/x?p=/a/../b"},
        // The fragment goes, wherever it starts.
        SplitCase{"http://h/x?q#f?g", Scheme::Http, "h", 80, "/x?q"},
        SplitCase{"http://h#f/x", Scheme::Http, "h", 80, "/"},
        SplitCase{"http://[::1]:81/x", Scheme::Http, "[::1]", 81, "/x"},
        SplitCase{"http://[::1]/x", Scheme::Http, "[::1]", 80, "/x"},
        SplitCase{"http://u:p@h/x", Scheme::Http, "h", 80, "/x", "u", "p", true},
        SplitCase{"http://u@h/x", Scheme::Http, "h", 80, "/x", "u", "", true},
        SplitCase{"http://u:p:q@r@h:81/x", Scheme::Http, "h", 81, "/x", "u", "p:q@r", true},
        SplitCase{"http://h/x@y", Scheme::Http, "h", 80, "/x@y"}));

class Refuses : public ::testing::TestWithParam<std::string> {};

// The address is printed on failure, as a refusal carries no reason that could be compared.
TEST_P(Refuses, WithoutParts) {
    EXPECT_FALSE(split(GetParam()).has_value()) << GetParam();
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, Refuses,
    ::testing::Values("", "h/123/10/00", "127.0.0.1:80/x", "//h/x", "ftp://h/x",
                      "file:///etc/passwd", "javascript:alert(1)", "http:h/x", "http:/h/x",
                      "http://", "http:///x", "http://u@/x", "http://h:0/x", "http://h:65536/x",
                      "http://h:8o/x", "http://h:123456/x", "http://h:-1/x", "http://a:b:80/x",
                      "http://[::1/x", "http://[::1]x/", "http://h]/x",
                      // Control bytes anywhere: a CR/LF in the target would start a header line.
                      "http://h/x\r\nX-Injected: 1", "http://h/x\n", "http://h/\x01",
                      "http://h/\x7f", "http://h\t/x", std::string("http://h/x\0y", 12)));

// Each field holds its text and the terminating NUL: one byte less than the field fits.
TEST(SplitLimits, PartsOneShortOfTheirFieldFitAndFullOnesDoNot) {
    const auto withHost = [](std::size_t n) { return "http://" + std::string(n, 'h') + "/"; };
    // The target is "/" + (n - 4) letters + "?q=", that is 1 + (n - 4) + 3 = n bytes, so path and
    // query are measured together. n must be at least 4, or the subtraction wraps round.
    const auto withTarget = [](std::size_t n) {
        return "http://h/" + std::string(n - 4, 'p') + "?q=";
    };
    const auto withUser = [](std::size_t n) { return "http://" + std::string(n, 'u') + ":p@h/"; };
    const auto withPassword = [](std::size_t n) {
        return "http://u:" + std::string(n, 'p') + "@h/";
    };
    // A plain function pointer holds each maker, which works only while the lambdas capture
    // nothing.
    struct Limit {
        std::string (*make)(std::size_t);
        std::size_t field;
    };
    // These sizes repeat the fields' sizes with the NUL included and must change with them: a host
    // of 255 bytes fits, one of 256 does not. The check after the loop also ends at 2047 bytes:
    // "/" + 2045 letters + "/x/.." is 2051 as written, and the dot segment cuts it to "/" + 2045
    // letters + "/".
    const Limit limits[] = {
        {+withHost, 256}, {+withTarget, 2048}, {+withUser, 128}, {+withPassword, 128}};
    // Testing both sides of each limit catches a bound that is off by one in either direction.
    for (const Limit& l : limits) {
        EXPECT_TRUE(split(l.make(l.field - 1)).has_value()) << l.field;
        EXPECT_FALSE(split(l.make(l.field)).has_value()) << l.field;
    }
    // The target is measured as it is sent, after the dot segments and the fragment are gone.
    EXPECT_TRUE(split("http://h/" + std::string(2045, 'p') + "/x/.." + "#" + std::string(100, 'f'))
                    .has_value());
}

// `resolved` is a whole address as text, not yet split again.
struct ResolveCase {
    std::string base;
    std::string location;
    std::string resolved;
};

class Resolves : public ::testing::TestWithParam<ResolveCase> {};

TEST_P(Resolves, AgainstTheAnsweredAddress) {
    const ResolveCase& c = GetParam();
    const std::optional<Parts> base = split(c.base);
    ASSERT_TRUE(base.has_value());
    // Compares the text as resolve() leaves it: "../b c" stays "/d/../b c", since the dot segments
    // are removed by split().
    EXPECT_EQ(str(resolve(*base, c.location)), c.resolved);
}

INSTANTIATE_TEST_SUITE_P(
    Locations, Resolves,
    ::testing::Values(ResolveCase{"http://h:81/d/a?q", "b", "http://h:81/d/b"},
                      ResolveCase{"http://h:81/d/a?q", "../b c", "http://h:81/d/../b c"},
                      ResolveCase{"http://h:81/d/a?q", "/x?y", "http://h:81/x?y"},
                      ResolveCase{"http://h:81/d/a?q", "?r", "http://h:81/d/a?r"},
                      ResolveCase{"http://h:81/d/a?q", "", "http://h:81/d/a?q"},
                      ResolveCase{"http://h:81/d/a?q", "#f", "http://h:81/d/a?q"},
                      ResolveCase{"https://h/d/a", "//g:82/x", "https://g:82/x"},
                      ResolveCase{"http://h/d/a", "https://g/x", "https://g/x"},
                      ResolveCase{"http://h/d/a", "ftp://g/x", "ftp://g/x"},
                      // The same host keeps the credentials the address gave it.
                      ResolveCase{"http://u:p@h/d/a", "/x", "http://u:p@h/x"},
                      // "a b:c" is no scheme: it is a relative path.
                      ResolveCase{"http://h/d/a", "a b:c", "http://h/d/a b:c"}));

}  // namespace
}  // namespace qql::url

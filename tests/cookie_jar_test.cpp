// The cookie jar on its own: which cookies it takes, which request gets which, expiry, and the
// bounds that keep a service setting new cookies with every answer from growing it for good.
#include "lookup/cookie_jar.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qql::http {
namespace {

constexpr CookieJar::Seconds kNow = 1'800'000'000;  // 2027-01-15

const CookieOrigin kPage{"www.qq.example", "/dir/page.html?x=1", false};

std::string sentTo(CookieJar& jar, CookieOrigin to, CookieJar::Seconds now = kNow) {
    return jar.header(to, now);
}

TEST(CookieJar, WhatIsTakenAndWhereItGoes) {
    const struct {
        const char* name;
        std::vector<std::string> set;  // from kPage
        CookieOrigin to;
        std::string sent;
    } cases[] = {
        {"back to the same page", {"a=1"}, kPage, "a=1"},
        {"white space trimmed", {"  a = 1 ; Path=/"}, kPage, "a=1"},
        {"default path: the page's folder",
         {"a=1"},
         {"www.qq.example", "/dir/other", false},
         "a=1"},
        {"not above the default path", {"a=1"}, {"www.qq.example", "/", false}, ""},
        {"not to a folder that only begins alike",
         {"a=1"},
         {"www.qq.example", "/directory", false},
         ""},
        {"Path of its own", {"a=1; Path=/"}, {"www.qq.example", "/x", false}, "a=1"},
        {"Path that is no path: the default", {"a=1; Path=x"}, {"www.qq.example", "/x", false}, ""},
        {"host only: not to a sub-domain", {"a=1"}, {"m.www.qq.example", "/dir/", false}, ""},
        {"host names in any case", {"a=1"}, {"WWW.QQ.example", "/dir/", false}, "a=1"},
        {"Domain: sub-domains too",
         {"a=1; Domain=.qq.example; Path=/"},
         {"m.qq.example", "/", false},
         "a=1"},
        {"Domain: not another domain",
         {"a=1; Domain=qq.example; Path=/"},
         {"qq.example.other", "/", false},
         ""},
        {"Domain the host is not in: refused",
         {"a=1; Domain=other.example; Path=/"},
         {"other.example", "/", false},
         ""},
        {"Secure: not over http", {"a=1; Secure"}, kPage, ""},
        {"Secure: over https", {"a=1; Secure"}, {"www.qq.example", "/dir/", true}, "a=1"},
        {"no '=': refused", {"a"}, kPage, ""},
        {"empty name: refused", {"=1"}, kPage, ""},
        {"empty value", {"a="}, kPage, "a="},
        {"set again: replaced in its place", {"a=1", "b=2", "a=3"}, kPage, "a=3; b=2"},
        {"longer path first", {"a=1; Path=/", "b=2; Path=/dir"}, kPage, "b=2; a=1"},
        {"Max-Age 0 removes", {"a=1", "a=; Max-Age=0"}, kPage, ""},
        {"Expires in the past removes",
         {"a=1", "a=; Expires=Thu, 01 Jan 1970 00:00:01 GMT"},
         kPage,
         ""},
        {"Expires in the future", {"a=1; Expires=Wed, 01 Jan 2031 00:00:00 GMT"}, kPage, "a=1"},
        {"Max-Age over Expires",
         {"a=1; Max-Age=60; Expires=Thu, 01 Jan 1970 00:00:01 GMT"},
         kPage,
         "a=1"},
        {"Max-Age that is no number: ignored", {"a=1; Max-Age=soon"}, kPage, "a=1"},
        {"name and value past 4096 bytes: refused", {"a=" + std::string(4096, 'v')}, kPage, ""},
        {"name and value of 4096 bytes: taken",
         {"a=" + std::string(4095, 'v')},
         kPage,
         "a=" + std::string(4095, 'v')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CookieJar jar;
        for (const std::string& s : c.set) jar.store(s, kPage, kNow);
        EXPECT_EQ(sentTo(jar, c.to), c.sent);
    }
}

TEST(CookieJar, CookiesExpireWithTheClock) {
    CookieJar jar;
    jar.store("short=1; Max-Age=60", kPage, kNow);
    jar.store("session=1", kPage, kNow);
    EXPECT_EQ(sentTo(jar, kPage, kNow + 59), "short=1; session=1");
    EXPECT_EQ(sentTo(jar, kPage, kNow + 60), "session=1");
    EXPECT_EQ(jar.count(), 1u);
}

TEST(CookieJar, ReadsTheDateFormsServersWrite) {
    const CookieJar::Seconds jan2031 = 1'924'992'000;  // 2031-01-01 00:00:00 UTC
    const struct {
        const char* text;
        CookieJar::Seconds at;
    } cases[] = {
        {"Wed, 01 Jan 2031 00:00:00 GMT", jan2031},
        {"Wednesday, 01-Jan-31 00:00:00 GMT", jan2031},
        {"Wed Jan  1 00:00:00 2031", jan2031},
        {"1 jan 2031 0:0:0", jan2031},
        {"Thu, 01 Jan 1970 00:00:01 GMT", 1},
        {"Sat, 29 Feb 2020 12:34:56 GMT", 1'582'979'696},
        {"Wed, 01 Jan 2031", -1},           // no time
        {"Wed, 32 Jan 2031 00:00:00", -1},  // no such day
        {"Wed, 01 Jan 1600 00:00:00", -1},  // before the calendar
        {"Wed, 01 Foo 2031 00:00:00", -1},  // no month
        {"", -1},
    };
    for (const auto& c : cases) EXPECT_EQ(parseCookieDate(c.text), c.at) << c.text;
}

// A service that sets 50 new cookies of 4 KiB with every answer: the jar stops growing at its
// bounds, the oldest cookies going first, and what a request carries stops growing with it.
TEST(CookieJar, BoundedByCountAndBytesTheOldestGoingFirst) {
    const struct {
        const char* name;
        CookieLimits limits;
        int hosts;  // answers come from this many hosts in turn
        std::size_t count, bytes;
    } cases[] = {
        {"one host: its domain's count", {}, 1, 50, 50 * 4096},
        {"many hosts: the store's bytes", {}, 40, 256, 256 * 4096},
        {"many hosts: the store's count", {.count = 100}, 40, 100, 100 * 4096},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CookieJar jar(c.limits);
        int made = 0;
        std::size_t longestHeader = 0;
        for (int answer = 0; answer < 400; ++answer) {
            const std::string host = "h" + std::to_string(answer % c.hosts) + ".example";
            const CookieOrigin from{host, "/", false};
            for (int i = 0; i < 50; ++i) {
                std::string name = "c" + std::to_string(made++);
                jar.store(name + "=" + std::string(4096 - name.size(), 'v'), from, kNow);
            }
            longestHeader = std::max(longestHeader, jar.header(from, kNow).size());
            ASSERT_LE(jar.count(), c.count);
            ASSERT_LE(jar.bytes(), c.bytes);
        }
        EXPECT_EQ(jar.count(), c.count);
        EXPECT_EQ(jar.bytes(), c.bytes);
        EXPECT_LE(longestHeader, 50 * (4096 + 3));  // "=" and "; " each
        // The newest are kept: the last cookie made is sent, the first ones long gone.
        const std::string lastHost = "h" + std::to_string(399 % c.hosts) + ".example";
        const CookieOrigin last{lastHost, "/", false};
        const std::string sent = jar.header(last, kNow);
        EXPECT_NE(sent.find("c" + std::to_string(made - 1) + "="), std::string::npos);
        EXPECT_EQ(sent.find("c0="), std::string::npos);
    }
}

// Setting a cookie again does not make it young: it goes when it would have gone.
TEST(CookieJar, ACookieSetAgainKeepsItsAge) {
    CookieJar jar(CookieLimits{.perDomain = 2});
    jar.store("a=1", kPage, kNow);
    jar.store("b=1", kPage, kNow);
    jar.store("a=2", kPage, kNow);
    jar.store("c=1", kPage, kNow);
    EXPECT_EQ(sentTo(jar, kPage), "b=1; c=1");
}

}  // namespace
}  // namespace qql::http

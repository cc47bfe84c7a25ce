// A system without libcurl: the fetch gives nothing, as for a host that cannot be reached, and
// says once on standard error why; nothing crashes. This program stands in for the dynamic
// loader's dlopen, refusing libcurl alone, so the rest of the system stays as it is.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>

#include "lookup/fetch.h"
#include "tests/support/http_server.h"

extern "C" void* dlopen(const char* file, int mode) {
    if (file != nullptr && std::strstr(file, "libcurl") != nullptr) return nullptr;
    using Open = void* (*)(const char*, int);
    static const auto next = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "dlopen"));
    return next(file, mode);
}

namespace qql {
namespace {

TEST(FetchWithoutLibcurl, GivesNothingAndSaysSoOnce) {
    test::HttpServer server;
    server.fallback([](const test::Request&) { return test::reply(200, "online[0]=1;"); });
    testing::internal::CaptureStderr();
    EXPECT_TRUE(fetch(server.url("/a")).empty());
    EXPECT_TRUE(fetch(server.url("/b")).empty());
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("libcurl.so.4"), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_TRUE(server.requests().empty());
}

}  // namespace
}  // namespace qql

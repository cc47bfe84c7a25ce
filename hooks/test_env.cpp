// The test build's hooks, driven by environment variables:
//   QQLOOKUP_TEST_SETTING_<NAME>   replaces the built-in setting QQLOOKUP_<NAME> (read once)
//   QQLOOKUP_TEST_FETCH_TIMEOUT_MS "connect,idle,whole" in milliseconds (read by every fetch; the
//                                  idle limit is checked about once a second)
//   QQLOOKUP_FAIL_ALLOC=<n>        the n-th heap allocation fails (read at the first allocation)
//   QQLOOKUP_FAIL_CONTROL=<name>   the control of that name fails to be created
// and the windows' hooks in test_env_windows.cpp. Nothing here needs Qt: the command line's
// front links it without.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>

#include "hooks/test_hooks.h"

namespace qql::hooks {

namespace {

std::atomic<std::uint64_t> allocationCountdown{0};

std::mutex clockMutex;
std::shared_ptr<picture::Clock> testClock;  // guarded by clockMutex

std::mutex pictureMutex;
std::vector<std::uint8_t> pictureBytes;  // guarded by pictureMutex

}  // namespace

std::optional<std::string_view> setting(std::string_view name) {
    static std::mutex mutex;
    static std::map<std::string, std::optional<std::string>, std::less<>> values;
    const std::lock_guard lock(mutex);
    auto it = values.find(name);
    if (it == values.end()) {
        const std::string variable = "QQLOOKUP_TEST_SETTING_" + std::string(name);
        const char* value = std::getenv(variable.c_str());
        it = values
                 .emplace(std::string(name),
                          value ? std::optional<std::string>(value) : std::nullopt)
                 .first;
    }
    if (!it->second) return std::nullopt;
    return std::string_view(*it->second);
}

std::optional<FetchTimeouts> fetchTimeouts() {
    const char* value = std::getenv("QQLOOKUP_TEST_FETCH_TIMEOUT_MS");
    long connect = 0, idle = 0, whole = 0;
    if (value == nullptr || std::sscanf(value, "%ld,%ld,%ld", &connect, &idle, &whole) != 3)
        return std::nullopt;
    using std::chrono::milliseconds;
    return FetchTimeouts{milliseconds(connect), milliseconds(idle), milliseconds(whole)};
}

bool failAllocationNow() noexcept {
    static const bool fromEnvironment = [] {
        if (const char* n = std::getenv("QQLOOKUP_FAIL_ALLOC"); n != nullptr && std::atoll(n) > 0)
            allocationCountdown.store(static_cast<std::uint64_t>(std::atoll(n)));
        return true;
    }();
    (void)fromEnvironment;
    std::uint64_t n = allocationCountdown.load(std::memory_order_relaxed);
    while (n != 0) {
        if (allocationCountdown.compare_exchange_weak(n, n - 1, std::memory_order_relaxed))
            return n == 1;
    }
    return false;
}

bool failControl(std::string_view control) {
    const char* wanted = std::getenv("QQLOOKUP_FAIL_CONTROL");
    return wanted != nullptr && *wanted != '\0' && std::string_view(wanted) == control;
}

void pictureBytesGiven(std::span<const std::uint8_t> bytes) {
    const std::lock_guard lock(pictureMutex);
    pictureBytes.assign(bytes.begin(), bytes.end());
}

std::vector<std::uint8_t> test::lastPictureBytes() {
    const std::lock_guard lock(pictureMutex);
    return pictureBytes;
}

std::shared_ptr<picture::Clock> animationClock() {
    const std::lock_guard lock(clockMutex);
    return testClock;
}

namespace test {

void failAllocation(std::uint64_t n) noexcept {
    allocationCountdown.store(n, std::memory_order_relaxed);
}

void setAnimationClock(std::shared_ptr<picture::Clock> clock) {
    const std::lock_guard lock(clockMutex);
    testClock = std::move(clock);
}

}  // namespace test

}  // namespace qql::hooks

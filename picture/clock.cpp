#include "picture/clock.h"

#include <condition_variable>
#include <mutex>

namespace qql::picture {
namespace {

class SteadyClock final : public Clock {
public:
    TimePoint now() override { return std::chrono::steady_clock::now(); }
    void sleepFor(Duration duration, std::stop_token stop) override {
        // Nothing ever notifies the variable but the stop request, which wakes the wait at once.
        std::mutex mutex;
        std::condition_variable_any wake;
        std::unique_lock lock(mutex);
        wake.wait_for(lock, stop, duration, [] { return false; });
    }
};

}  // namespace

std::shared_ptr<Clock> steadyClock() {
    static const std::shared_ptr<Clock> clock = std::make_shared<SteadyClock>();
    return clock;
}

}  // namespace qql::picture

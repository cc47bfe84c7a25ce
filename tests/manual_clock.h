// A clock that only moves when the test says so. The animation worker sleeps on it; advance()
// returns once the worker has done everything that fell due and is asleep again, so a test sees
// a settled state after every step without sleeping itself.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "picture/clock.h"

namespace qql::test {

class ManualClock final : public picture::Clock {
public:
    static constexpr std::chrono::seconds kPatience{20};

    TimePoint now() override {
        const std::lock_guard lock(mutex_);
        return now_;
    }

    void sleepFor(Duration duration, std::stop_token stop) override {
        std::unique_lock lock(mutex_);
        const TimePoint until = now_ + duration;
        ++sleeps_;
        ++sleepers_;
        deadline_ = until;
        settled_.notify_all();
        time_.wait(lock, stop, [&] { return now_ >= until; });
        --sleepers_;
        settled_.notify_all();
    }

    // Waits until a worker is asleep with a deadline after now. False after kPatience.
    bool waitUntilAsleep() {
        std::unique_lock lock(mutex_);
        return settled_.wait_for(lock, kPatience, [&] { return asleep(); });
    }

    // Moves time on by `step`; if a worker was asleep, waits until it is asleep again.
    bool advance(Duration step) {
        std::unique_lock lock(mutex_);
        const bool wasAsleep = sleepers_ > 0;
        now_ += step;
        time_.notify_all();
        return !wasAsleep || settled_.wait_for(lock, kPatience, [&] { return asleep(); });
    }

    int sleepers() {
        const std::lock_guard lock(mutex_);
        return sleepers_;
    }

    // How many times a worker went to sleep: each time but the first, it had woken up.
    int sleeps() {
        const std::lock_guard lock(mutex_);
        return sleeps_;
    }

private:
    bool asleep() const { return sleepers_ > 0 && deadline_ > now_; }

    std::mutex mutex_;
    std::condition_variable_any time_;     // time moved on
    std::condition_variable_any settled_;  // a worker went to sleep or woke up
    TimePoint now_{std::chrono::hours(1)};
    TimePoint deadline_{};
    int sleepers_ = 0;
    int sleeps_ = 0;
};

}  // namespace qql::test

// The time an animation plays by. Injectable, so frame timing is tested without sleeping.
#pragma once

#include <chrono>
#include <memory>
#include <stop_token>

namespace qql::picture {

class Clock {
public:
    using Duration = std::chrono::steady_clock::duration;
    using TimePoint = std::chrono::steady_clock::time_point;

    virtual ~Clock() = default;
    virtual TimePoint now() = 0;
    // Returns once `duration` has passed, or at once when a stop is requested through `stop`.
    virtual void sleepFor(Duration duration, std::stop_token stop) = 0;
};

// The steady clock of the system.
std::shared_ptr<Clock> steadyClock();

}  // namespace qql::picture

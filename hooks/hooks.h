// The one seam between the tool and its tests. The shipped build links shipped.cpp, where every
// hook does nothing; the test build links test_env.cpp, which drives them from environment
// variables (and from hooks/test_hooks.h), so that tests reach the real executable's failure paths
// and point it at servers with ports chosen at run time. The hooks of the windows, which need Qt,
// are in hooks/hooks_windows.h.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

namespace qql::picture {
class Clock;
}

namespace qql::hooks {

// A replacement for the built-in setting called NAME in its CMake variable QQLOOKUP_<NAME>.
std::optional<std::string_view> setting(std::string_view name);

struct FetchTimeouts {
    std::chrono::milliseconds connect, idle, whole;
};
// Replacements for the fetch's own time-outs.
std::optional<FetchTimeouts> fetchTimeouts();

// Whether the heap allocation about to be made is to fail as if memory had run out.
bool failAllocationNow() noexcept;

// Whether the control of this name is to fail to be created, as a web view can.
bool failControl(std::string_view control);

// The picture box has been given these bytes (it keeps only those that show a picture).
void pictureBytesGiven(std::span<const std::uint8_t> bytes);

// The clock an animation that starts now plays by; null for the system's steady clock.
std::shared_ptr<picture::Clock> animationClock();

}  // namespace qql::hooks

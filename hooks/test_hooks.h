// What tests may set directly, in-process, beside the environment variables: test builds only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "hooks/hooks.h"

namespace qql::hooks::test {

// Makes the n-th heap allocation from now on fail (1 = the next one); 0 switches the fault off.
void failAllocation(std::uint64_t n) noexcept;

// The clock animations started from now on play by; null gives back the system's.
void setAnimationClock(std::shared_ptr<picture::Clock> clock);

// The bytes a picture box was given last, whether it kept them or not.
std::vector<std::uint8_t> lastPictureBytes();

}  // namespace qql::hooks::test

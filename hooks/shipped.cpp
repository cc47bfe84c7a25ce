// What users get: no hook does anything.
#include "hooks/hooks.h"

namespace qql::hooks {

// An empty optional means there is no replacement, so the built-in value stands. An empty string
// would be a value and would replace it.
std::optional<std::string_view> setting(std::string_view) {
    return std::nullopt;
}
std::optional<FetchTimeouts> fetchTimeouts() {
    return std::nullopt;
}
bool failAllocationNow() noexcept {
    return false;
}
bool failControl(std::string_view) {
    return false;
}
void pictureBytesGiven(std::span<const std::uint8_t>) {}
std::shared_ptr<picture::Clock> animationClock() {
    return nullptr;
}

}  // namespace qql::hooks

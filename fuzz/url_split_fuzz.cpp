// The address splitter, and redirect resolution against what it split: no part passes its
// field, no control byte reaches the request target, and a resolved redirect splits into an
// address that holds to the same, or is refused.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "lookup/url_split.h"

namespace {
bool hasControlByte(std::string_view s) {
    for (unsigned char c : s)
        if (c < 0x20 || c == 0x7F) return true;
    return false;
}

// What the request is made of: no part passes its field, and no control byte reaches the host or
// the request target, which goes onto the wire as it is.
void check(const qql::url::Parts& parts) {
    const qql::Text target = parts.target();
    if (parts.host.empty() || parts.host.size() > 256 || target.size() > 2048 ||
        parts.user.size() > 128 || parts.password.size() > 128 ||
        hasControlByte({target.data(), target.size()}) ||
        hasControlByte({parts.host.data(), parts.host.size()}) || target.empty() ||
        target[0] != '/')
        __builtin_trap();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    // The first line is the address, the rest a redirect's Location.
    const std::size_t cut = input.find('\n');
    const std::string_view address = input.substr(0, cut);
    const auto parts = qql::url::split(address);
    if (!parts) return 0;
    check(*parts);
    if (cut != std::string_view::npos) {
        const qql::Text next = qql::url::resolve(*parts, input.substr(cut + 1));
        if (const auto hop = qql::url::split({next.data(), next.size()})) check(*hop);
    }
    return 0;
}

// The presence reply check: any body, NUL bytes and all, gives a plain yes or no.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "lookup/actions.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const qql::Bytes body(data, data + size);
    const bool online = qql::actions::isOnlineReply(body);
    // Only the exact reply, possibly followed by a NUL and anything, means online.
    constexpr char kOnline[] = "online[0]=1;";
    const bool expected =
        size >= 12 && std::equal(data, data + 12, kOnline) && (size == 12 || data[12] == 0);
    if (online != expected) __builtin_trap();
    return 0;
}

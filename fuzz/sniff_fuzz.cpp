// Whatever the server sends goes through the sniffer into the decoder that it picks.
#include <cstddef>
#include <cstdint>

#include "picture/limits.h"
#include "picture/picture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const qql::picture::Picture picture = qql::picture::decode({data, size});
    if (!picture.isNull() &&
        !qql::picture::fitsLimits(picture.first.width(), picture.first.height()))
        __builtin_trap();
    if (picture.animated() && qql::picture::sniff({data, size}) != qql::picture::Format::Gif)
        __builtin_trap();
    return 0;
}

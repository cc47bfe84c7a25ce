// Whatever the server sends goes through the sniffer into the decoder that it picks, cut to the
// picture box as the box asks.
#include <cstddef>
#include <cstdint>

#include "picture/limits.h"
#include "picture/picture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const qql::picture::Picture picture = qql::picture::decode({data, size}, QSize(144, 234));
    if (!picture.isNull() && (picture.first.width() > 144 || picture.first.height() > 234))
        __builtin_trap();
    if (picture.animated() && qql::picture::sniff({data, size}) != qql::picture::Format::Gif)
        __builtin_trap();
    return 0;
}

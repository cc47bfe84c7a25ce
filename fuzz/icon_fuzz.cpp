// The icon decoder on its own: any bytes give an image within the limits or nothing.
#include <cstddef>
#include <cstdint>

#include "picture/icon.h"
#include "picture/limits.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto image = qql::picture::decodeIcon({data, size});
    if (image && !qql::picture::fitsLimits(image->width(), image->height())) __builtin_trap();
    return 0;
}

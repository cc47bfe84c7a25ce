// The bmp decoder on its own, cut to the box as the picture box asks: any bytes give an image
// within the box or nothing.
#include <cstddef>
#include <cstdint>

#include "picture/dib.h"
#include "picture/limits.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto image = qql::picture::decodeBmp({data, size}, QSize(144, 234));
    if (image && (image->width() > 144 || image->height() > 234)) __builtin_trap();
    return 0;
}

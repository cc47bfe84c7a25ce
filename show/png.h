// PNG files of decoded pictures, on zlib: 8-bit RGB for opaque images, 8-bit RGBA (straight
// alpha) for the others; each row filtered with the filter that suits it best, the data
// deflated at zlib's fastest level, which on photos comes within a few per cent of the default
// effort's size in a fraction of its time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "picture/image.h"

namespace qql::show {

using PngBytes = std::vector<std::uint8_t>;

inline constexpr int kPngLevel = 1;

// The PNG file, or why it could not be made.
struct Png {
    PngBytes bytes;
    std::string error;  // empty when made
};
Png encodePng(const picture::Image& image, int level = kPngLevel);

// Straight alpha from premultiplied, rounded to the nearest.
constexpr picture::Rgb unpremultiplied(picture::Rgb p) {
    const std::uint32_t a = p >> 24;
    if (a == 255) return p;
    if (a == 0) return 0;
    const auto channel = [a](std::uint32_t c) { return (c * 255 + a / 2) / a; };
    return (a << 24) | (channel((p >> 16) & 0xFF) << 16) | (channel((p >> 8) & 0xFF) << 8) |
           channel(p & 0xFF);
}

}  // namespace qql::show

// PNG files of decoded pictures, on zlib: 8-bit RGB for opaque images, 8-bit RGBA (straight
// alpha) for the others; each row filtered with the filter that suits it best, the data
// deflated at zlib's fastest level, which on photos comes within a few per cent of the default
// effort's size in a fraction of its time.
#pragma once

#include <algorithm>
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

// Straight alpha from premultiplied, rounded as the toolkit rounds it (a fixed-point factor of
// 255 / alpha), so the PNG holds the pixels the tool wrote before it had its own writer.
constexpr picture::Rgb unpremultiplied(picture::Rgb p) {
    const std::uint32_t a = p >> 24;
    if (a == 255) return p;
    if (a == 0) return 0;
    const std::uint32_t factor = (255u << 16) / a;
    const auto channel = [factor](std::uint32_t c) {
        return std::min<std::uint32_t>((c * factor + 0x8000) >> 16, 255);
    };
    return (a << 24) | (channel((p >> 16) & 0xFF) << 16) | (channel((p >> 8) & 0xFF) << 8) |
           channel(p & 0xFF);
}

}  // namespace qql::show

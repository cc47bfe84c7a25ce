// Limits that keep hostile pictures from taking unbounded memory or time. A picture outside them
// is refused like a broken one: the box stays white.
#pragma once

#include <QSize>
#include <cstdint>

namespace qql::picture {

inline constexpr std::int64_t kMaxSide = 16384;
inline constexpr std::int64_t kMaxPixels = 64'000'000;
// What one animation may hold in its decoded frames (a thousand frames the size of the box).
inline constexpr std::int64_t kMaxAnimationBytes = std::int64_t{32} << 20;
// What its composed frames may hold beside them: they are kept for the rounds after the first
// only when all of them fit, otherwise each is composed when it falls due, which costs about
// the frame's own area.
inline constexpr std::int64_t kMaxKeptFrameBytes = std::int64_t{16} << 20;
// What a decoder may take while it works (libjpeg keeps all the coefficients of a progressive
// image, about 3 bytes a pixel), and a PNG inside an icon, which Qt decodes whole before it can
// be cut (4 bytes a pixel).
inline constexpr long kMaxDecoderBytes = 48L << 20;
inline constexpr std::int64_t kMaxWholeDecodePixels = 2048 * 2048;

// A view that cuts nothing off: every picture within the limits fits it.
inline constexpr QSize kWholePicture(kMaxSide, kMaxSide);

constexpr bool fitsLimits(std::int64_t width, std::int64_t height) {
    return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide &&
           width * height <= kMaxPixels;
}

}  // namespace qql::picture

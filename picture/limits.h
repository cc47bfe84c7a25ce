// Limits that keep hostile pictures from taking unbounded memory or time. A picture outside them
// is refused like a broken one: the box stays white.
#pragma once

#include <QSize>
#include <cstdint>

namespace qql::picture {

inline constexpr std::int64_t kMaxSide = 16384;
inline constexpr std::int64_t kMaxPixels = 64'000'000;
// What one animation may hold: its decoded frame data, and separately its composed frames (the
// composed frames are only kept when all of them fit; otherwise each is composed when it falls
// due).
inline constexpr std::int64_t kMaxAnimationBytes = std::int64_t{256} << 20;

// A view that cuts nothing off: every picture within the limits fits it.
inline constexpr QSize kWholePicture(kMaxSide, kMaxSide);

constexpr bool fitsLimits(std::int64_t width, std::int64_t height) {
    return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide &&
           width * height <= kMaxPixels;
}

}  // namespace qql::picture

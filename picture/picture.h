// A decoded picture: one still image, or the frames of an animation. decode() is a pure function
// of the bytes, so every format can be fed hostile input (and fuzzed) on its own.
#pragma once

#include <QImage>
#include <QSize>
#include <cstdint>
#include <memory>
#include <span>

#include "picture/limits.h"

namespace qql::picture {

struct GifAnimation;

enum class Format { None, Bmp, Jpeg, Icon, Cursor, Gif, Pcx256, PcxMono };

// Tells the format by the first six bytes; fewer than six bytes are no format.
Format sniff(std::span<const std::uint8_t> bytes);

struct Picture {
    // The still image, or the first composed frame of an animation; null when there is nothing
    // to show (the box is white).
    QImage first;
    // Set only for a GIF with more than one frame.
    std::shared_ptr<const GifAnimation> animation;

    bool isNull() const { return first.isNull(); }
    bool animated() const { return animation != nullptr; }
};

// Never throws: no format, a broken file or one outside the limits gives a null picture. Only
// the top left `view` of the picture is kept (the part a box of that size shows); the whole
// file is decoded all the same, so that a file broken anywhere gives no picture.
Picture decode(std::span<const std::uint8_t> bytes, QSize view = kWholePicture) noexcept;

// What decode() gives first (the still image, or an animation's first frame), for the same bytes
// refused alike; of an animation only the first frame is composed and kept.
QImage decodeFirst(std::span<const std::uint8_t> bytes, QSize view = kWholePicture) noexcept;

}  // namespace qql::picture

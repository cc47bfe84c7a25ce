// GIF through giflib's memory reader. giflib parses; the frames are kept as palette indices,
// clipped to the logical screen, and composed by our own Compositor.
#pragma once

#include <QImage>
#include <QRect>
#include <QSize>
#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "picture/limits.h"
#include "picture/read_le.h"

namespace qql::picture {

using Palette = std::array<QRgb, 256>;

struct GifFrame {
    QRect rect;                         // on the logical screen, clipped to it (may be empty)
    std::vector<std::uint8_t> indices;  // rect.width() * rect.height(), row by row
    std::shared_ptr<const Palette> palette;
    int transparent = -1;  // palette index that leaves what is under it, or -1
    bool restore = false;  // disposal 2 or 3: the area under the frame comes back afterwards
    std::chrono::milliseconds delay{50};
};

struct GifAnimation {
    QSize screen;
    std::vector<GifFrame> frames;  // at least one, in file order
};

// What each frame costs beside its pixels (giflib keeps a record of every frame it has seen).
inline constexpr std::int64_t kGifFrameOverhead = 256;

// The frames of a GIF file. `budget` bounds the frame data: the declared area of all frames
// (one byte a pixel) and their overhead may not pass it. Nothing for a broken file or one
// outside the limits.
std::optional<GifAnimation> decodeGif(ByteSpan file, std::int64_t budget = kMaxAnimationBytes);

// Composes the frames in file order, off-screen, and starts again from a clear screen after the
// last one. It draws on one of two screens of its own and hands that out: on the latest one in
// place when nobody holds it any more, else on the other one, brought up to date by copying only
// what the last frame changed. So a frame costs about its own area, not the whole screen.
class Compositor {
public:
    explicit Compositor(std::shared_ptr<const GifAnimation> animation);

    // The screen after the next frame, Format_ARGB32_Premultiplied; null if the memory for it
    // cannot be had. A returned image does not change afterwards.
    QImage next();
    // Index of the frame the next call composes.

private:
    struct Screen {
        QImage image;
        std::uint64_t step = 0;  // the count of frames composed when it was last drawn; 0: never
    };
    Screen* target();

    std::shared_ptr<const GifAnimation> animation_;
    std::size_t next_ = 0;
    std::uint64_t step_ = 0;  // frames composed so far
    std::array<Screen, 2> screens_;
    std::size_t latest_ = 0;  // the screen showing the latest frame
    QRect changed_;           // where the latest frame differs from the one before it
    QImage saved_;            // the area under a restoring frame, from before it was drawn
    QRect savedRect_;
};

}  // namespace qql::picture

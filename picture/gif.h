// GIF files: our own reading of the blocks and our own LZW decoder (lzw.h), so that the work
// follows the bytes of the file and the pixels kept; the frames are kept as palette indices,
// clipped to the logical screen and to the part of it that can be seen, and composed by our
// own Compositor.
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
    QRect rect;                         // on the kept screen, clipped to it (may be empty)
    std::vector<std::uint8_t> indices;  // rect.width() * rect.height(), row by row
    std::shared_ptr<const Palette> palette;
    int transparent = -1;  // palette index that leaves what is under it, or -1
    bool restore = false;  // disposal 2 or 3: the area under the frame comes back afterwards
    std::chrono::milliseconds delay{50};
};

struct GifAnimation {
    QSize screen;                  // the logical screen, cut to the part that can be seen
    std::vector<GifFrame> frames;  // at least one, in file order
    std::int64_t bytes = 0;        // what the frames hold, as counted against the budget
};

// What a frame costs beside its kept pixels: its record (the frame list may hold twice as many
// as it has) and the allocation of its pixels; a colour table of its own costs kPaletteCost more.
inline constexpr std::int64_t kGifFrameOverhead = 2 * sizeof(GifFrame) + 32;
inline constexpr std::int64_t kPaletteCost = sizeof(Palette) + 48;
// More frames than any real animation has; a file with more is refused as soon as it gets there.
inline constexpr std::size_t kMaxGifFrames = 10000;

// The frames of a GIF file, each cut to the top left `view` of the logical screen (the part
// that can be seen); the LZW data of every frame is decoded all the same, so a broken frame
// anywhere still breaks the file. `budget` bounds what the frames hold (bytes). Nothing for a
// broken file or one outside the limits.
// With `firstOnly` only the first frame's pixels are kept: the others are read, decoded and
// counted against the budget as ever, so the same files are refused, but they keep no pixels and
// an empty rect.
std::optional<GifAnimation> decodeGif(ByteSpan file, QSize view = kWholePicture,
                                      std::int64_t budget = kMaxAnimationBytes,
                                      bool firstOnly = false);

// Composes the frames in file order, off-screen, and starts again from a clear screen after the
// last one. It draws on one of two screens of its own and hands that out: on the latest one in
// place when nobody holds it any more, else on the other one, brought up to date by copying only
// what the last frame changed. So a frame costs about its own area, not the whole screen, and so
// does starting a new round.
class Compositor {
public:
    explicit Compositor(std::shared_ptr<const GifAnimation> animation);

    // The screen after the next frame, Format_ARGB32_Premultiplied; null if the memory for it
    // cannot be had. A returned image does not change afterwards.
    QImage next();
    // Where the screen the last call gave differs from the one before it (all of it at first).
    const QRect& changed() const { return changed_; }
    // What all the frames together cover.
    const QRect& drawnArea() const { return drawnArea_; }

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
    QRect drawnArea_;         // what all the frames together cover
    QImage saved_;            // the area under a restoring frame, from before it was drawn
    QRect savedRect_;
};

}  // namespace qql::picture

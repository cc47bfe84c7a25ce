/*
 * Turns the bytes of a picture file into a Picture: the first six bytes choose one decoder, whose
 * result is cut to the view or, for a GIF, composed into a first frame. Both public entry points
 * go through decodePicture and differ only in whether an animation's frames are kept. A decoder
 * that gives nothing ends as a null Picture.
 */
#include "picture/picture.h"

#include <cstring>
#include <new>

#include "picture/dib.h"
#include "picture/gif.h"
#include "picture/icon.h"
#include "picture/jpeg.h"
#include "picture/pcx.h"

namespace qql::picture {

Format sniff(std::span<const std::uint8_t> b) {
    if (b.size() < 6) return Format::None;
    if (b[0] == 'B' && b[1] == 'M') return Format::Bmp;
    if (b[0] == 0xFF && b[1] == 0xD8) return Format::Jpeg;
    // Read little-endian: 00 00 01 00 03 00 gives 0, 1 and 3, an icon file with three images.
    const std::uint16_t reserved = le16(&b[0]), type = le16(&b[2]), count = le16(&b[4]);
    if (reserved == 0 && type == 1 && count > 0) return Format::Icon;
    if (reserved == 0 && type == 2 && count > 0) return Format::Cursor;
    if (std::memcmp(b.data(), "GIF87a", 6) == 0 || std::memcmp(b.data(), "GIF89a", 6) == 0)
        return Format::Gif;
    if (b[0] == 0x0A && b[1] <= 5 && b[2] == 0x01 && b[3] == 0x08) return Format::Pcx256;
    if (b[0] == 0x0A && b[1] == 0x03 && b[2] == 0x01 && b[3] == 0x01) return Format::PcxMono;
    return Format::None;
}

namespace {

// A still picture, cut to the view; the copy lets the memory of the whole one go.
Picture still(std::optional<QImage> image, QSize view) {
    if (!image) return {};
    // boundedTo takes the smaller of each side: 300x50 in a 100x100 view becomes 100x50.
    if (image->width() > view.width() || image->height() > view.height())
        *image = image->copy(QRect(QPoint(0, 0), image->size().boundedTo(view)));
    return Picture{std::move(*image), nullptr};
}

Picture gifPicture(ByteSpan bytes, QSize view, bool firstOnly) {
    std::optional<GifAnimation> gif = decodeGif(bytes, view, kMaxAnimationBytes, firstOnly);
    if (!gif) return {};
    auto animation = std::make_shared<const GifAnimation>(std::move(*gif));
    // Composed before the move below, which leaves `animation` empty.
    Picture p{Compositor(animation).next(), nullptr};
    // Otherwise p.animation stays null and animated() is false, as for a still picture.
    if (animation->frames.size() > 1 && !firstOnly) p.animation = std::move(animation);
    return p;
}

// Decoders called from here may let only std::bad_alloc escape: noexcept turns any other exception
// into std::terminate.
Picture decodePicture(std::span<const std::uint8_t> bytes, QSize view, bool firstOnly) noexcept {
    try {
        switch (sniff(bytes)) {
            case Format::None:
                return {};
            case Format::Bmp:
                return still(decodeBmp(bytes, view), view);
            case Format::Jpeg:
                return still(decodeJpeg(bytes, view), view);
            case Format::Icon:
            case Format::Cursor:
                return still(decodeIcon(bytes, view), view);
            case Format::Gif:
                return gifPicture(bytes, view, firstOnly);
            case Format::Pcx256:
            case Format::PcxMono:
                return still(decodePcx(bytes, view), view);
        }
    } catch (const std::bad_alloc&) {
        // A picture too large for the memory at hand is a picture that cannot be shown.
    }
    // Reached after a failed allocation too, so that it ends like a broken file.
    return {};
}

}  // namespace

Picture decode(std::span<const std::uint8_t> bytes, QSize view) noexcept {
    return decodePicture(bytes, view, false);
}

QImage decodeFirst(std::span<const std::uint8_t> bytes, QSize view) noexcept {
    return decodePicture(bytes, view, true).first;
}

}  // namespace qql::picture

// Device-independent bitmaps: BMP files and the colour bitmaps inside icons and cursors.
// 1, 4, 8, 16, 24 and 32 bits per pixel, RLE4 and RLE8, bit fields, bottom-up and top-down.
#pragma once

#include <QImage>
#include <optional>

#include "picture/limits.h"
#include "picture/read_le.h"

namespace qql::picture {

// A BMP file ("BM" header), the top left `view` of it. Format_RGB32, or
// Format_ARGB32_Premultiplied for RLE, whose skipped pixels are transparent.
std::optional<QImage> decodeBmp(ByteSpan file, QSize view = kWholePicture);

// The bitmap of an icon or cursor entry: a header whose height counts the colour bitmap and the
// AND mask below it; the top left `view` of it. Format_ARGB32_Premultiplied; transparency from
// 32-bpp alpha when the entry has any, else from the mask.
std::optional<QImage> decodeIconDib(ByteSpan dib, QSize view = kWholePicture);

}  // namespace qql::picture

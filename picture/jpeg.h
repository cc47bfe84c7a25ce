// JPEG through libjpeg from memory: baseline, progressive, greyscale, RGB, CMYK and YCCK.
#pragma once

#include <QImage>
#include <optional>

#include "picture/limits.h"
#include "picture/read_le.h"

namespace qql::picture {

// Opaque Format_RGB32, the top left `view` of the picture. Damaged data that libjpeg mends
// (it only warns) shows as mended; what libjpeg refuses gives nothing.
std::optional<QImage> decodeJpeg(ByteSpan file, QSize view = kWholePicture);

}  // namespace qql::picture

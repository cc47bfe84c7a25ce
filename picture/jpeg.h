// JPEG through libjpeg from memory: baseline, progressive, greyscale, RGB, CMYK and YCCK.
#pragma once

#include <optional>

#include "picture/image.h"
#include "picture/limits.h"
#include "picture/read_le.h"

namespace qql::picture {

// Opaque Format_RGB32, the top left `view` of the picture. Damaged data that libjpeg mends
// (it only warns) shows as mended; what libjpeg refuses gives nothing.
std::optional<Image> decodeJpeg(ByteSpan file, Size view = kWholePicture);

}  // namespace qql::picture

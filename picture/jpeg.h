// JPEG through libjpeg from memory: baseline, progressive, greyscale, RGB, CMYK and YCCK.
#pragma once

#include <QImage>
#include <optional>

#include "picture/read_le.h"

namespace qql::picture {

// Opaque Format_RGB32. Damaged data (what libjpeg only warns about) counts as a failure.
std::optional<QImage> decodeJpeg(ByteSpan file);

}  // namespace qql::picture

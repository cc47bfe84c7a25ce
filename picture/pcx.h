// PCX: the 256-colour form (palette at the end of the file) and the black-and-white form, RLE.
#pragma once

#include <QImage>
#include <optional>

#include "picture/limits.h"
#include "picture/read_le.h"

namespace qql::picture {

// Opaque Format_RGB32, the top left `view` of the picture; the whole file is read all the same.
std::optional<QImage> decodePcx(ByteSpan file, QSize view = kWholePicture);

}  // namespace qql::picture

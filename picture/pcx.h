// PCX: the 256-colour form (palette at the end of the file) and the black-and-white form, RLE.
#pragma once

#include <optional>

#include "picture/image.h"
#include "picture/limits.h"
#include "picture/read_le.h"

namespace qql::picture {

// Opaque Format_RGB32, the top left `view` of the picture; the whole file is read all the same.
std::optional<Image> decodePcx(ByteSpan file, Size view = kWholePicture);

}  // namespace qql::picture

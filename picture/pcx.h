// PCX: the 256-colour form (palette at the end of the file) and the black-and-white form, RLE.
#pragma once

#include <QImage>
#include <optional>

#include "picture/read_le.h"

namespace qql::picture {

// Opaque Format_RGB32.
std::optional<QImage> decodePcx(ByteSpan file);

}  // namespace qql::picture

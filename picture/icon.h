// Icon (ICO) and cursor (CUR) files: our own directory parsing and entry choice, then the
// chosen entry's bitmap or PNG.
#pragma once

#include <QImage>
#include <cstddef>
#include <optional>

#include "picture/limits.h"
#include "picture/read_le.h"

namespace qql::picture {

// The entry to show: the first of width 32 with at least 16 colours (a count of 0 in the
// directory means 256 or more), else the last. Nothing for a broken directory.
std::optional<std::size_t> chooseIconEntry(ByteSpan file);

// ICO or CUR file, the top left `view` of its chosen entry; Format_ARGB32_Premultiplied.
std::optional<QImage> decodeIcon(ByteSpan file, QSize view = kWholePicture);

}  // namespace qql::picture

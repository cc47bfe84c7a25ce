// `qqlookup show`: fetches a number's QQ Show picture as the refresh button does and writes what
// the picture box would show first as PNG. The command line reads the arguments; this is the
// work, on Qt's image type.
#pragma once

#include <QImage>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "memory/heap.h"

namespace qql::show {

// Fetches the picture of `number` (as the number box would hold it) and writes its first picture
// to `target` (output.h says how). `printedNumber` is the number as messages print it. Gives 0
// when written, 1 when not (no picture, or the PNG could not be made or written), with a line on
// standard error saying why.
int writeShow(const Text& number, std::string_view printedNumber, const char* target);

// The PNG file, or why it could not be made.
struct Png {
    std::vector<std::uint8_t> bytes;
    std::string error;  // empty when made
};

// zlib's fastest effort: on photos it comes within a few per cent of the default's size in a
// fraction of its time.
inline constexpr int kPngLevel = 1;

// 8-bit RGB for an opaque image, 8-bit RGBA (straight alpha) for any other.
Png encodePng(const QImage& image, int level = kPngLevel);

}  // namespace qql::show

#include "picture/pcx.h"

#include <vector>

#include "picture/limits.h"

namespace qql::picture {
namespace {

constexpr std::size_t kHeader = 128;
constexpr std::size_t kPaletteTail = 769;  // the byte 0x0C, then 256 RGB triples
constexpr std::uint8_t kPaletteMarker = 0x0C;

// Undoes the run-length coding: a byte with both top bits set repeats the next byte (its low six
// bits times); any other byte stands for itself. Runs may cross line ends.
bool unpack(ByteSpan data, std::vector<std::uint8_t>& out) {
    std::size_t pos = 0, filled = 0;
    while (filled < out.size()) {
        if (pos >= data.size()) return false;
        std::uint8_t b = data[pos++];
        std::size_t count = 1;
        if ((b & 0xC0) == 0xC0) {
            if (pos >= data.size()) return false;
            count = b & 0x3F;
            b = data[pos++];
        }
        for (; count > 0 && filled < out.size(); --count) out[filled++] = b;
    }
    return true;
}

}  // namespace

std::optional<QImage> decodePcx(ByteSpan file) {
    if (!fits(file, 0, kHeader) || file[0] != 0x0A || file[2] != 0x01) return {};
    const int bpp = file[3];
    const std::int64_t width = std::int64_t{le16(&file[8])} - le16(&file[4]) + 1;
    const std::int64_t height = std::int64_t{le16(&file[10])} - le16(&file[6]) + 1;
    const int planes = file[65];
    const std::size_t bytesPerLine = le16(&file[66]);
    const bool colour = bpp == 8 && file[1] <= 5;
    const bool mono = bpp == 1 && file[1] == 3;
    if ((!colour && !mono) || planes != 1 || !fitsLimits(width, height)) return {};
    if (bytesPerLine < static_cast<std::size_t>((width * bpp + 7) / 8)) return {};

    ByteSpan data = file.subspan(kHeader);
    QRgb palette[256];
    if (colour) {
        if (data.size() < kPaletteTail || data[data.size() - kPaletteTail] != kPaletteMarker)
            return {};
        const std::uint8_t* p = &data[data.size() - kPaletteTail + 1];
        for (int i = 0; i < 256; ++i, p += 3) palette[i] = qRgb(p[0], p[1], p[2]);
        data = data.first(data.size() - kPaletteTail);
    } else {
        palette[0] = qRgb(0, 0, 0);
        palette[1] = qRgb(255, 255, 255);
    }

    // The rows are unpacked before the picture is allocated, so a file that ends early fails
    // early. One coded byte gives at most 63, which bounds what a lying header can ask for.
    const std::uint64_t rowBytes = std::uint64_t{bytesPerLine} * static_cast<std::uint64_t>(height);
    if (rowBytes > 63 * std::uint64_t{data.size()} || rowBytes > 2 * kMaxPixels) return {};
    std::vector<std::uint8_t> rows(rowBytes);
    if (!unpack(data, rows)) return {};
    QImage image(static_cast<int>(width), static_cast<int>(height), QImage::Format_RGB32);
    if (image.isNull()) return {};
    for (int y = 0; y < image.height(); ++y) {
        const std::uint8_t* src = &rows[bytesPerLine * y];
        QRgb* dst = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            dst[x] = colour ? palette[src[x]] : palette[(src[x / 8] >> (7 - x % 8)) & 1];
    }
    return image;
}

}  // namespace qql::picture

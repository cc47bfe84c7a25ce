#include "picture/pcx.h"

#include <algorithm>
#include <vector>

#include "picture/limits.h"

namespace qql::picture {
namespace {

constexpr std::size_t kHeader = 128;
constexpr std::size_t kPaletteTail = 769;  // the byte 0x0C, then 256 RGB triples
constexpr std::uint8_t kPaletteMarker = 0x0C;

// Undoes the run-length coding of `total` bytes of row data: a byte with both top bits set
// repeats the next byte (its low six bits times); any other byte stands for itself. Runs may
// cross line ends. `put(position, value, count)` gets every run; false when the data ends first.
template <class Put>
bool unpack(ByteSpan data, std::uint64_t total, Put put) {
    std::size_t pos = 0;
    std::uint64_t filled = 0;
    while (filled < total) {
        if (pos >= data.size()) return false;
        std::uint8_t b = data[pos++];
        std::uint64_t count = 1;
        if ((b & 0xC0) == 0xC0) {
            if (pos >= data.size()) return false;
            count = b & 0x3F;
            b = data[pos++];
        }
        count = std::min(count, total - filled);
        if (count > 0) put(filled, b, count);
        filled += count;
    }
    return true;
}

}  // namespace

std::optional<QImage> decodePcx(ByteSpan file, QSize view) {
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

    // One coded byte gives at most 63, which bounds what a lying header can ask for.
    const std::uint64_t rowBytes = std::uint64_t{bytesPerLine} * static_cast<std::uint64_t>(height);
    if (rowBytes > 63 * std::uint64_t{data.size()} || rowBytes > 2 * kMaxPixels) return {};
    QImage image(static_cast<int>(std::min<std::int64_t>(width, view.width())),
                 static_cast<int>(std::min<std::int64_t>(height, view.height())),
                 QImage::Format_RGB32);
    if (image.isNull()) return {};
    // Each run is cut to the rows and columns of the image arithmetically: the bytes it
    // repeats elsewhere are counted past, not walked.
    const std::uint64_t shownBytes = colour ? image.width() : (image.width() + 7) / 8;
    const auto put = [&](std::uint64_t position, std::uint8_t value, std::uint64_t count) {
        for (std::uint64_t row = position / bytesPerLine;
             row < static_cast<std::uint64_t>(image.height()) &&
             row * bytesPerLine < position + count;
             ++row) {
            const std::uint64_t start = row * bytesPerLine;
            const std::uint64_t from = std::max(position, start) - start;
            const std::uint64_t to = std::min({position + count - start, shownBytes});
            QRgb* dst = reinterpret_cast<QRgb*>(image.scanLine(static_cast<int>(row)));
            for (std::uint64_t col = from; col < to; ++col) {
                if (colour) {
                    dst[col] = palette[value];
                    continue;
                }
                for (int bit = 0;
                     bit < 8 && 8 * col + bit < static_cast<std::uint64_t>(image.width()); ++bit)
                    dst[8 * col + bit] = palette[(value >> (7 - bit)) & 1];
            }
        }
    };
    if (!unpack(data, rowBytes, put)) return {};
    return image;
}

}  // namespace qql::picture

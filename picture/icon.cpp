#include "picture/icon.h"

#include <cstring>

#include "picture/dib.h"
#include "picture/limits.h"

namespace qql::picture {
namespace {

constexpr std::size_t kDirectoryHeader = 6;
constexpr std::size_t kEntrySize = 16;
constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

struct Entry {
    int width;    // 0 in the directory means 256
    int colours;  // 0 in the directory means 256 or more
    std::uint32_t size;
    std::uint32_t offset;
};

Entry entry(ByteSpan file, std::size_t i) {
    const std::uint8_t* e = &file[kDirectoryHeader + i * kEntrySize];
    return {e[0] == 0 ? 256 : e[0], e[2] == 0 ? 256 : e[2], le32(e + 8), le32(e + 12)};
}

// Qt's PNG reader, once the header says the size is within our limits. It makes the whole
// image before any of it can be cut away, so the limit is on that: an icon's entries are 256
// pixels a side at most, a PNG entry far beyond that is no icon anyone draws.
std::optional<QImage> decodePng(ByteSpan png, QSize view) {
    // Signature, then the IHDR chunk: length, type, width and height.
    if (!fits(png, 0, 24) || std::memcmp(&png[12], "IHDR", 4) != 0) return {};
    const std::int64_t width = be32(&png[16]), height = be32(&png[20]);
    if (!fitsLimits(width, height) || width * height > kMaxWholeDecodePixels) return {};
    QImage image = QImage::fromData(png.data(), static_cast<int>(png.size()), "PNG");
    if (image.isNull()) return {};
    if (image.width() > view.width() || image.height() > view.height())
        image = image.copy(QRect(QPoint(0, 0), view));
    return std::move(image).convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

}  // namespace

std::optional<std::size_t> chooseIconEntry(ByteSpan file) {
    if (!fits(file, 0, kDirectoryHeader)) return {};
    const std::size_t count = le16(&file[4]);
    if (count == 0 || !fits(file, kDirectoryHeader, count * kEntrySize)) return {};
    for (std::size_t i = 0; i < count; ++i) {
        const Entry e = entry(file, i);
        if (e.width == 32 && e.colours >= 16) return i;
    }
    return count - 1;
}

std::optional<QImage> decodeIcon(ByteSpan file, QSize view) {
    const std::optional<std::size_t> chosen = chooseIconEntry(file);
    if (!chosen) return {};
    const Entry e = entry(file, *chosen);
    if (e.size == 0 || !fits(file, e.offset, e.size)) return {};
    const ByteSpan data = file.subspan(e.offset, e.size);
    if (data.size() >= sizeof kPngSignature &&
        std::memcmp(data.data(), kPngSignature, sizeof kPngSignature) == 0)
        return decodePng(data, view);
    return decodeIconDib(data, view);
}

}  // namespace qql::picture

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

// Qt's PNG reader, once the header says the size is within our limits.
std::optional<QImage> decodePng(ByteSpan png) {
    // Signature, then the IHDR chunk: length, type, width and height.
    if (!fits(png, 0, 24) || std::memcmp(&png[12], "IHDR", 4) != 0) return {};
    if (!fitsLimits(be32(&png[16]), be32(&png[20]))) return {};
    QImage image = QImage::fromData(png.data(), static_cast<int>(png.size()), "PNG");
    if (image.isNull()) return {};
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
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

std::optional<QImage> decodeIcon(ByteSpan file) {
    const std::optional<std::size_t> chosen = chooseIconEntry(file);
    if (!chosen) return {};
    const Entry e = entry(file, *chosen);
    if (e.size == 0 || !fits(file, e.offset, e.size)) return {};
    const ByteSpan data = file.subspan(e.offset, e.size);
    if (data.size() >= sizeof kPngSignature &&
        std::memcmp(data.data(), kPngSignature, sizeof kPngSignature) == 0)
        return decodePng(data);
    return decodeIconDib(data);
}

}  // namespace qql::picture

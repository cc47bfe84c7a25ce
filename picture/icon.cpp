#include "picture/icon.h"

#include <png.h>

#include <cstring>
#include <vector>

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

// A PNG entry through libpng, once the header says the size is within our limits. It is made
// whole before any of it can be cut away, so the limit is on that: an icon's entries are 256
// pixels a side at most, a PNG entry far beyond that is no icon anyone draws. The pixels are the
// file's own (no gamma applied), widened to 8-bit BGRA.
class PngReader {
public:
    PngReader() {
        png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, onError, onWarning);
        if (png_ != nullptr) info_ = png_create_info_struct(png_);
    }
    ~PngReader() { png_destroy_read_struct(&png_, info_ != nullptr ? &info_ : nullptr, nullptr); }
    PngReader(const PngReader&) = delete;
    PngReader& operator=(const PngReader&) = delete;

    // Reads the whole image into `image`, which read() makes; false on any error libpng reports.
    // Only this function calls libpng after setjmp, and it holds nothing that needs destroying:
    // the rows and the image live in the caller.
    bool read(ByteSpan png, QImage& image, std::vector<png_bytep>& rows) {
        if (png_ == nullptr || info_ == nullptr) return false;
        if (setjmp(png_jmpbuf(png_))) return false;
        source_ = png;
        png_set_read_fn(png_, this, readBytes);
        png_read_info(png_, info_);
        const png_uint_32 width = png_get_image_width(png_, info_);
        const png_uint_32 height = png_get_image_height(png_, info_);
        if (!fitsLimits(width, height) || std::int64_t{width} * height > kMaxWholeDecodePixels)
            return false;
        png_set_expand(png_);  // palette, grey below 8 bits and tRNS to 8-bit channels and alpha
        png_set_scale_16(png_);
        png_set_gray_to_rgb(png_);
        png_set_filler(png_, 0xFF, PNG_FILLER_AFTER);
        png_set_bgr(png_);
        png_set_interlace_handling(png_);
        png_read_update_info(png_, info_);
        if (png_get_rowbytes(png_, info_) != 4 * std::size_t{width}) return false;
        image = QImage(static_cast<int>(width), static_cast<int>(height), QImage::Format_ARGB32);
        if (image.isNull()) return false;
        rows.resize(height);
        for (png_uint_32 y = 0; y < height; ++y) rows[y] = image.scanLine(static_cast<int>(y));
        png_read_image(png_, rows.data());
        png_read_end(png_, nullptr);
        return true;
    }

private:
    [[noreturn]] static void onError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
    static void onWarning(png_structp, png_const_charp) {}
    static void readBytes(png_structp png, png_bytep out, png_size_t length) {
        auto* self = static_cast<PngReader*>(png_get_io_ptr(png));
        if (!fits(self->source_, self->pos_, length)) png_error(png, "cut short");
        std::memcpy(out, self->source_.data() + self->pos_, length);
        self->pos_ += length;
    }

    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
    ByteSpan source_;
    std::size_t pos_ = 0;
};

std::optional<QImage> decodePng(ByteSpan png, QSize view) {
    // Signature, then the IHDR chunk: length, type, width and height.
    if (!fits(png, 0, 24) || std::memcmp(&png[12], "IHDR", 4) != 0) return {};
    const std::int64_t width = be32(&png[16]), height = be32(&png[20]);
    if (!fitsLimits(width, height) || width * height > kMaxWholeDecodePixels) return {};
    QImage image;
    std::vector<png_bytep> rows;
    if (!PngReader().read(png, image, rows)) return {};
    if (image.width() > view.width() || image.height() > view.height())
        image = image.copy(QRect(QPoint(0, 0), image.size().boundedTo(view)));
    image.convertTo(QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return {};
    return image;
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

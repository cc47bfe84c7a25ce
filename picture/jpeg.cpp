#include "picture/jpeg.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include "picture/limits.h"

// clang-format off
#include <jpeglib.h>  // after <cstdio>: it needs FILE and size_t declared first
// clang-format on

namespace qql::picture {
namespace {

// A progressive file can ask for any number of scans, each a pass over the whole image. Their
// work is bounded by pixels times scans: a picture of the largest size may have 12 (libjpeg
// writes 10 for colour, 6 for grey), smaller ones more, up to libjpeg-turbo's own tools' limit
// of 500. The count is checked as each scan starts, before it is decoded.
constexpr int kMaxScans = 500;
constexpr std::int64_t kMaxScanPixels = 12 * kMaxPixels;

// libjpeg reports a fatal error through error_exit, which must not return: it jumps back to the
// setjmp of the step that called into the library. Only the step functions below call libjpeg,
// and they hold nothing that needs destroying, so the jump skips no destructor; the objects that
// do (the decompressor, the image) live in their callers.
struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

[[noreturn]] void onError(j_common_ptr info) {
    std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

// Warnings mean damaged data that libjpeg mends (stray bytes before a marker; a file cut short
// gets a fake end marker and its missing rows libjpeg's grey): the picture shows as libjpeg
// recovers it, as every viewer shows it. Only what libjpeg refuses (error_exit) fails.
void onMessage(j_common_ptr, int) {}

void onProgress(j_common_ptr common) {
    const auto* info = reinterpret_cast<j_decompress_ptr>(common);
    const std::int64_t scans = info->input_scan_number;
    const std::int64_t pixels = std::int64_t{info->image_width} * info->image_height;
    if (scans > kMaxScans || scans * pixels > kMaxScanPixels) onError(common);
}

class Decompressor {
public:
    Decompressor() {
        info.err = jpeg_std_error(&error.pub);
        error.pub.error_exit = onError;
        error.pub.emit_message = onMessage;
        progress.progress_monitor = onProgress;
    }
    ~Decompressor() { jpeg_destroy_decompress(&info); }  // safe on a half-made object
    Decompressor(const Decompressor&) = delete;
    Decompressor& operator=(const Decompressor&) = delete;

    jpeg_decompress_struct info{};
    ErrorManager error{};
    jpeg_progress_mgr progress{};
};

bool cmykOutput(const jpeg_decompress_struct& info) {
    return info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
}

// Reads the header, checks the size and starts decompressing.
bool start(Decompressor& d, const std::uint8_t* data, unsigned long size) {
    if (setjmp(d.error.jump)) return false;
    jpeg_create_decompress(&d.info);
    // libjpeg's own working memory: a progressive image keeps all its coefficients, which a
    // few hundred bytes of header can ask for by the hundred MiB; past this it is refused.
    d.info.mem->max_memory_to_use = kMaxDecoderBytes;
    d.info.progress = &d.progress;
    jpeg_mem_src(&d.info, data, size);
    if (jpeg_read_header(&d.info, TRUE) != JPEG_HEADER_OK) return false;
    if (!fitsLimits(d.info.image_width, d.info.image_height)) return false;
    switch (d.info.jpeg_color_space) {
        case JCS_GRAYSCALE:
        case JCS_YCbCr:
        case JCS_RGB:
            d.info.out_color_space = JCS_EXT_BGRA;
            break;  // the bytes of Format_RGB32
        case JCS_CMYK:
        case JCS_YCCK:
            d.info.out_color_space = JCS_CMYK;
            break;  // libjpeg turns YCCK into CMYK
        default:
            return false;
    }
    jpeg_start_decompress(&d.info);
    return d.info.output_width == d.info.image_width && d.info.output_height == d.info.image_height;
}

// Ink to light. Adobe's writers, the only common source of CMYK JPEGs, store the channels
// inverted (255 = no ink) and mark the file with their APP14 marker; then red is C * K / 255 of
// the stored values. Without the marker the channels are taken as plain ink amounts.
void cmykToRgb(const JSAMPLE* cmyk, QRgb* out, JDIMENSION width, bool inverted) {
    for (JDIMENSION x = 0; x < width; ++x, cmyk += 4) {
        int c = cmyk[0], m = cmyk[1], y = cmyk[2], k = cmyk[3];
        if (!inverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
        out[x] = qRgb((c * k + 127) / 255, (m * k + 127) / 255, (y * k + 127) / 255);
    }
}

// Decodes the rows of `image` (the top left of the picture) and goes through the rest of the
// file without making pixels of it, so that whatever libjpeg refuses anywhere still fails.
bool readRows(Decompressor& d, QImage& image, JSAMPLE* rowBuffer, bool cmyk) {
    if (setjmp(d.error.jump)) return false;
    const auto width = static_cast<JDIMENSION>(image.width());
    if (width < d.info.output_width) {
        // Only the columns that are kept are made; libjpeg widens the cut to its block edges.
        JDIMENSION offset = 0, cropped = width;
        jpeg_crop_scanline(&d.info, &offset, &cropped);
    }
    const bool inverted = d.info.saw_Adobe_marker;
    const auto height = static_cast<JDIMENSION>(image.height());
    // BGRA rows of the image's own width go straight into it; CMYK and cropped rows (wider, to
    // the block edge) pass through the row buffer.
    const bool direct = !cmyk && d.info.output_width == width;
    std::uint8_t* const pixels = image.bits();
    const std::size_t stride = image.bytesPerLine();
    while (d.info.output_scanline < height) {
        const std::size_t y = d.info.output_scanline;
        std::uint8_t* const out = pixels + stride * y;
        JSAMPROW row = direct ? out : rowBuffer;
        if (jpeg_read_scanlines(&d.info, &row, 1) != 1) return false;
        if (cmyk)
            cmykToRgb(rowBuffer, reinterpret_cast<QRgb*>(out), width, inverted);
        else if (!direct)
            std::memcpy(out, rowBuffer, 4 * std::size_t{width});
    }
    if (d.info.output_scanline < d.info.output_height)
        jpeg_skip_scanlines(&d.info, d.info.output_height - d.info.output_scanline);
    jpeg_finish_decompress(&d.info);
    return true;
}

}  // namespace

std::optional<QImage> decodeJpeg(ByteSpan file, QSize view) {
    if (file.empty()) return {};
    Decompressor d;
    if (!start(d, file.data(), static_cast<unsigned long>(file.size()))) return {};
    QImage image(std::min(static_cast<int>(d.info.output_width), view.width()),
                 std::min(static_cast<int>(d.info.output_height), view.height()),
                 QImage::Format_RGB32);
    if (image.isNull()) return {};
    // One row of the whole width (BGRA and CMYK are both four bytes a pixel), when a row cannot
    // go straight into the image.
    const bool direct =
        !cmykOutput(d.info) && image.width() == static_cast<int>(d.info.output_width);
    std::vector<JSAMPLE> row(direct ? 0 : std::size_t{4} * d.info.output_width);
    if (!readRows(d, image, row.data(), cmykOutput(d.info))) return {};
    return image;
}

}  // namespace qql::picture

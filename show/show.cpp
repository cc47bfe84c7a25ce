/*
 * Turns one number's picture into a PNG held in memory, then hands the bytes to `writeOutput`.
 * `writeShow` drives the steps and stops at the first that fails, with one message on standard
 * error and an exit status. `encodePng` prepares the pixels and row pointers; `PngWriter` passes
 * them to libpng, which calls back to append to the vector. A libpng error jumps back into
 * `write`, whose false becomes the text in `Png::error`.
 */
#include "show/show.h"

#include <png.h>

#include <cerrno>
#include <cstdio>

#include "lookup/addresses.h"
#include "lookup/fetch.h"
#include "lookup/transfer.h"
#include "picture/picture.h"
#include "show/output.h"

namespace qql::show {
namespace {

constexpr std::string_view kProgram = "qqlookup";
// 3 means that no whole answer came, 1 that one came but no PNG was written. The tests expect 2
// for wrong arguments.
enum Status { kDone = 0, kFailed = 1, kNotFetched = 3 };

// libpng writing into memory. Only write() calls libpng after its setjmp, and it holds nothing
// that needs destroying: the rows and the converted image live in its caller.
class PngWriter {
public:
    // Either pointer may stay null here; `write` checks both before it uses them.
    PngWriter() {
        png_ = png_create_write_struct(PNG_LIBPNG_VER_STRING, this, onError, onWarning);
        if (png_ != nullptr) info_ = png_create_info_struct(png_);
    }
    ~PngWriter() { png_destroy_write_struct(&png_, info_ != nullptr ? &info_ : nullptr); }
    // A copy would free the same libpng structs twice.
    PngWriter(const PngWriter&) = delete;
    PngWriter& operator=(const PngWriter&) = delete;

    // `image` is RGB888 or RGBA8888, whose bytes are PNG's own order.
    bool write(const QImage& image, int level, const std::vector<png_const_bytep>& rows,
               std::vector<std::uint8_t>& out) {
        if (png_ == nullptr || info_ == nullptr) return false;
        // Gives 0 when first passed; after an error `onError` lands here with 1, and `out` may
        // already hold part of a file.
        if (setjmp(png_jmpbuf(png_))) return false;
        out_ = &out;
        png_set_write_fn(png_, this, writeBytes, nullptr);
        png_set_compression_level(png_, level);
        const bool alpha = image.format() == QImage::Format_RGBA8888;
        png_set_IHDR(png_, info_, static_cast<png_uint_32>(image.width()),
                     static_cast<png_uint_32>(image.height()), 8,
                     alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png_, info_);
        png_write_image(png_, const_cast<png_bytepp>(rows.data()));
        png_write_end(png_, nullptr);
        return true;
    }

private:
    // libpng does not allow its error handler to return.
    [[noreturn]] static void onError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
    static void onWarning(png_structp, png_const_charp) {}
    static void writeBytes(png_structp png, png_bytep data, png_size_t length) {
        auto* self = static_cast<PngWriter*>(png_get_io_ptr(png));
        self->out_->insert(self->out_->end(), data, data + length);
    }

    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
    // Not owned; `write` sets it before libpng can call `writeBytes`.
    std::vector<std::uint8_t>* out_ = nullptr;
};

}  // namespace

Png encodePng(const QImage& image, int level) {
    if (image.isNull()) return {{}, "no image"};
    // The format decides, not the pixels: an image with an alpha channel becomes RGBA even if
    // wholly opaque.
    const QImage bytes = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_RGBA8888
                                                                       : QImage::Format_RGB888);
    if (bytes.isNull()) return {{}, "out of memory"};
    // QImage pads rows to 4 bytes: 3 RGB pixels take 9 bytes but the next row starts at 12, so
    // each row needs its own pointer. They point into `bytes`, which must outlive the write.
    std::vector<png_const_bytep> rows(static_cast<std::size_t>(bytes.height()));
    for (int y = 0; y < bytes.height(); ++y)
        rows[static_cast<std::size_t>(y)] = bytes.constScanLine(y);
    Png png;
    // A fresh result drops whatever part of the PNG was already in `png.bytes`.
    if (!PngWriter().write(bytes, level, rows, png.bytes)) return {{}, "libpng failed"};
    return png;
}

int writeShow(const Text& number, std::string_view printedNumber, const char* target) {
    // Only a whole answer is a picture to write: the windows show what came of a cut one, but a
    // file half grey would pass for the service's picture.
    const Fetched fetched = fetchReporting(address::showImage(number));
    if (!fetched.failure.empty()) {
        // `printedNumber` need not end in a null, hence its explicit length.
        std::fprintf(stderr, "%s: show: cannot fetch the picture of %.*s: %s; %s not written\n",
                     kProgram.data(), static_cast<int>(printedNumber.size()), printedNumber.data(),
                     fetched.failure.c_str(), target);
        return kNotFetched;
    }
    const QImage first = picture::decodeFirst(fetched.bytes);
    if (first.isNull()) {
        std::fprintf(stderr,
                     "%s: show: the answer for %.*s is no picture that can be shown; %s not "
                     "written\n",
                     kProgram.data(), static_cast<int>(printedNumber.size()), printedNumber.data(),
                     target);
        return kFailed;
    }
    const Png png = encodePng(first);
    if (!png.error.empty()) {
        std::fprintf(stderr, "%s: show: cannot make the PNG: %s\n", kProgram.data(),
                     png.error.c_str());
        return kFailed;
    }
    // The target is first touched here, so any earlier failure leaves it as it was.
    if (const std::optional<std::string> why = writeOutput(target, png.bytes)) {
        std::fprintf(stderr, "%s: show: cannot write %s: %s\n", kProgram.data(), target,
                     why->c_str());
        return kFailed;
    }
    return kDone;
}

}  // namespace qql::show

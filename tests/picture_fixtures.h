// Image files written by code for the picture tests and benchmarks: BMP and icon bitmaps,
// icon/cursor directories, JPEG (through libjpeg), GIF (through giflib) and PCX.
#pragma once

#include <QImage>
#include <QRect>
#include <QSize>
#include <cstdint>
#include <vector>

namespace qql::test {

using Blob = std::vector<std::uint8_t>;

// Colours the tests draw with; kClear is a fully transparent pixel.
namespace colours {
constexpr QRgb kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kWhite = 0xFFFFFFFF,
               kBlack = 0xFF000000, kClear = 0;
}  // namespace colours

// Little-endian writer.
struct Writer {
    Blob out;
    Writer& u8(std::uint32_t v);
    Writer& le16(std::uint32_t v);
    Writer& le32(std::uint32_t v);
    Writer& bytes(const Blob& b);
    Writer& zeros(std::size_t n);
};

// ---- BMP and the bitmaps inside icons
struct DibSpec {
    int headerSize = 40;  // 12 (core), 40 (info), 108 (V4) or 124 (V5)
    std::int32_t width = 0;
    std::int32_t height = 0;  // negative: top-down
    int bpp = 24;
    std::uint32_t compression = 0;
    std::vector<std::uint32_t> masks{};  // after a 40-byte header, or inside a larger one
    std::vector<QRgb> palette{};
    std::uint32_t colorsUsed = 0;  // 0: the palette's length when shorter than the depth allows
    Blob pixels{};                 // as stored
};
Blob dibBytes(const DibSpec& spec);
Blob bmpFile(const DibSpec& spec);
// `values` holds width * rows pixel values of `bpp` bits in stored row order; each row is padded
// to 4 bytes. 16-bit and 32-bit values are written little-endian, 24-bit ones as B, G, R.
Blob packRows(const std::vector<std::uint32_t>& values, int width, int bpp);

// ---- ICO and CUR
struct IconEntry {
    int width = 32;  // the directory's bytes: 0 means 256
    int height = 32;
    int colours = 0;  // 0 means 256 or more
    Blob data{};      // a DIB (header height doubled, AND mask after) or a PNG
};
Blob iconFile(int type, const std::vector<IconEntry>& entries);  // type 1 icon, 2 cursor
// An icon bitmap of `image`: 24 bpp (or 32 bpp with alpha) colour rows plus the AND mask, where
// fully transparent pixels of `image` get a set mask bit.
Blob iconDib(const QImage& image, int bpp);
Blob pngBytes(const QImage& image);

// ---- JPEG
struct JpegSpec {
    int width = 0;
    int height = 0;
    int components = 3;       // of `samples`: 1 grey, 3 RGB, 4 CMYK
    Blob samples{};           // width * height * components
    bool ycck = false;        // store 4-component input as YCCK
    bool adobeMarker = true;  // for 4-component files
    bool progressive = false;
    int scans = 0;  // > 0: progressive in exactly that many scans (greyscale only)
    int quality = 100;
    bool fullChroma = true;  // 4:4:4 rather than 4:2:0
};
Blob jpegFile(const JpegSpec& spec);
JpegSpec jpegOf(const QImage& image);  // RGB samples of an image
// What a bare program does with libjpeg-turbo, the baseline of the benchmarks: default error
// handler, memory source, BGRA rows straight into a QImage of the format ours gives.
QImage bareJpegDecode(const Blob& file);

// ---- GIF
struct GifFrameSpec {
    QRect rect{};  // may reach past the screen
    std::vector<std::uint8_t> indices{};
    std::vector<QRgb> palette{};  // local colour table; empty: none
    int transparent = -1;
    int disposal = 0;
    int delay = 0;        // hundredths of a second
    bool control = true;  // write a graphics control extension
    bool interlaced = false;
};
// The screen size is patched in after giflib has written the file, so frames may lie outside it.
Blob gifFile(QSize screen, const std::vector<QRgb>& globalPalette,
             const std::vector<GifFrameSpec>& frames, int loopCount = 0);
// A frame of one colour index over the whole rectangle.
GifFrameSpec solidFrame(QRect rect, std::uint8_t index, int delay = 0, int disposal = 0);

// ---- GIF image data written by our own LZW encoder
// The codes for `indices`, from a clear code to the end code. When the code table is full,
// `clearWhenFull` sends a clear code and starts again (as giflib writes); otherwise the full
// table goes on being used without one (a "deferred clear").
std::vector<int> lzwCodes(const std::vector<std::uint8_t>& indices, int minCodeSize,
                          bool clearWhenFull);
// Packs codes LSB first at the code sizes a decoder reads them with.
Blob packLzw(const std::vector<int>& codes, int minCodeSize);
// One frame over the whole screen, with a global palette, whose image data is `data` as given
// (cut into sub-blocks).
Blob gifWithImageData(QSize screen, const std::vector<QRgb>& palette, int minCodeSize,
                      const Blob& data);
// A GIF written field by field, for files no encoder writes: frames anywhere, with image data
// as given. A palette of 256 entries at most, padded to a power of two (at least 2).
struct RawGifFrame {
    QRect rect{};
    int disposal = 0;
    int delay = 0;
    std::vector<QRgb> palette{};  // local colour table; empty: none
    int minCodeSize = 8;
    Blob data{};  // LZW data, cut into sub-blocks when written
};
Blob rawGif(QSize screen, const std::vector<QRgb>& globalPalette,
            const std::vector<RawGifFrame>& frames);

// ---- PCX
// RLE over the whole row data, so runs cross line ends.
Blob pcxRle(const Blob& raw);
// 8 bpp, palette at the end; 1 bpp when `palette` is empty (indices 0 black, 1 white).
Blob pcxFile(int width, int height, const std::vector<std::uint8_t>& indices,
             const std::vector<QRgb>& palette, int bytesPerLine = 0);

// ---- Breaking files
// A field of 1, 2 or 4 bytes, little-endian unless said otherwise.
struct Field {
    std::size_t at;
    int bytes;
    std::uint32_t value;
    bool bigEndian = false;
};
Blob patched(Blob file, std::initializer_list<Field> fields);
// The first `keep` bytes; a negative `keep` drops that many from the end.
Blob cut(const Blob& file, std::ptrdiff_t keep);

// The colour of every pixel, for comparisons with readable failures.
std::vector<QRgb> pixels(const QImage& image);

}  // namespace qql::test

/*
 * Builds picture files in memory as byte vectors: BMP, ICO and CUR, PNG, JPEG, GIF and PCX. The
 * BMP, icon, PCX and raw GIF paths write the headers byte by byte through the chainable Writer, so
 * a caller can choose field values that an encoder library would not produce. The other paths go
 * through libjpeg, giflib or Qt. Pieces nest: packRows feeds iconDib, whose dibBytes result can
 * become an entry for iconFile, and lzwCodes feeds packLzw, whose bytes go into rawGif. At the
 * end, patched and cut alter a finished file, while bareJpegDecode and pixels turn pictures back
 * into values that can be compared.
 */
#include "tests/picture_fixtures.h"

#include <gif_lib.h>
#include <jpeglib.h>

#include <QBuffer>
#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <map>
#include <stdexcept>

namespace qql::test {

// Keeps the low eight bits and drops the rest. The wider writers rely on this: le16(0x1234) passes
// the whole value first and 0x12 second, giving 34 12.
Writer& Writer::u8(std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    return *this;
}
Writer& Writer::le16(std::uint32_t v) {
    return u8(v).u8(v >> 8);
}
Writer& Writer::le32(std::uint32_t v) {
    return le16(v).le16(v >> 16);
}
Writer& Writer::bytes(const Blob& b) {
    out.insert(out.end(), b.begin(), b.end());
    return *this;
}
Writer& Writer::zeros(std::size_t n) {
    out.insert(out.end(), n, 0);
    return *this;
}

// ---- BMP

Blob dibBytes(const DibSpec& s) {
    Writer w;
    // The 12-byte header has 16-bit sides and no compression or colour count fields, and its
    // palette entries take three bytes instead of four. It therefore returns early, and masks,
    // compression and colorsUsed are ignored here.
    if (s.headerSize == 12) {
        w.le32(12).le16(s.width).le16(s.height).le16(1).le16(s.bpp);
        for (QRgb c : s.palette) w.u8(qBlue(c)).u8(qGreen(c)).u8(qRed(c));
        return w.bytes(s.pixels).out;
    }
    w.le32(s.headerSize).le32(s.width).le32(static_cast<std::uint32_t>(s.height)).le16(1);
    w.le16(s.bpp).le32(s.compression).le32(static_cast<std::uint32_t>(s.pixels.size()));
    // A palette shorter than the depth allows is announced by its length.
    std::uint32_t colorsUsed = s.colorsUsed;
    // In this format a count of 0 means a full table, so three colours at 8 bits must be announced
    // as 3, or a reader would take pixel bytes for palette entries. A nonzero colorsUsed from the
    // caller is written as it stands, even when it disagrees with the palette.
    if (colorsUsed == 0 && s.bpp <= 8 && s.palette.size() < (1u << s.bpp))
        colorsUsed = static_cast<std::uint32_t>(s.palette.size());
    w.le32(2835).le32(2835).le32(colorsUsed).le32(0);
    const bool masksInside = s.headerSize > 40;
    if (masksInside) {
        // In the longer headers the masks are part of the header, at bytes 40 to 55, with missing
        // ones written as 0. The zeros then fill up to the announced size, 68 of them for a
        // 124-byte header. A headerSize above 40 must be at least 56, as the subtraction is
        // unsigned.
        for (std::size_t i = 0; i < 4; ++i) w.le32(i < s.masks.size() ? s.masks[i] : 0);
        w.zeros(s.headerSize - 56);
    } else {
        // After a 40-byte header the masks follow as separate words that headerSize does not
        // count. Just as many are written as the caller gave.
        for (std::uint32_t m : s.masks) w.le32(m);
    }
    for (QRgb c : s.palette) w.u8(qBlue(c)).u8(qGreen(c)).u8(qRed(c)).u8(0);
    return w.bytes(s.pixels).out;
}

Blob bmpFile(const DibSpec& s) {
    const Blob dib = dibBytes(s);
    // Pixels come last in the DIB, so taking their size off the total gives their start, whatever
    // header, masks and palette came before. A 40-byte header with two palette colours gives 14 +
    // 40 + 8 = 62.
    const std::size_t pixelOffset = 14 + dib.size() - s.pixels.size();
    Writer w;
    w.u8('B').u8('M').le32(static_cast<std::uint32_t>(14 + dib.size())).le32(0);
    w.le32(static_cast<std::uint32_t>(pixelOffset));
    return w.bytes(dib).out;
}

// Packs one value per pixel into rows padded to four bytes, in the order given, so a caller
// wanting bottom-up storage must pass the bottom row first. The number of rows follows from the
// number of values, which must be a multiple of a positive width.
Blob packRows(const std::vector<std::uint32_t>& values, int width, int bpp) {
    Blob out;
    // Rounds the bits of a row up to whole 32-bit words: 3 pixels at 24 bits are 72 bits, so (72 +
    // 31) / 32 = 3 words, or 12 bytes.
    const std::size_t stride = (static_cast<std::size_t>(width) * bpp + 31) / 32 * 4;
    for (std::size_t row = 0; row * width < values.size(); ++row) {
        Blob line(stride, 0);
        for (int x = 0; x < width; ++x) {
            const std::uint32_t v = values[row * width + x];
            switch (bpp) {
                case 1:
                case 4:
                case 8: {
                    const int perByte = 8 / bpp;
                    // The leftmost pixel goes into the highest bits: at 4 bits, x = 0 shifts by 4
                    // and x = 1 by 0. Values are not masked, so one wider than bpp would spill
                    // into the pixels to its left.
                    const int shift = 8 - bpp * (x % perByte + 1);
                    line[x / perByte] |= static_cast<std::uint8_t>(v << shift);
                    break;
                }
                default:
                    // Lowest byte first, so a 24-bit 0xRRGGBB value lands as blue, green, red, the
                    // order BMP uses.
                    for (int b = 0; b < bpp / 8; ++b)
                        line[x * (bpp / 8) + b] = static_cast<std::uint8_t>(v >> (8 * b));
            }
        }
        out.insert(out.end(), line.begin(), line.end());
    }
    return out;
}

// ---- ICO and CUR

Blob iconFile(int type, const std::vector<IconEntry>& entries) {
    Writer w;
    w.le16(0).le16(type).le16(static_cast<std::uint32_t>(entries.size()));
    // Picture data starts after the 6-byte header and one 16-byte directory entry per picture, so
    // at 38 for two entries. The offset then advances by each data size, which holds because the
    // data is appended below in the same order.
    std::size_t offset = 6 + 16 * entries.size();
    for (const IconEntry& e : entries) {
        // The sides are single bytes, and the format reads 0 as 256. The words 1 and 32 are fixed,
        // whatever the entry's data holds: an icon reader takes them as planes and bit depth, a
        // cursor reader as the hotspot.
        w.u8(e.width).u8(e.height).u8(e.colours).u8(0).le16(1).le16(32);
        w.le32(static_cast<std::uint32_t>(e.data.size())).le32(static_cast<std::uint32_t>(offset));
        offset += e.data.size();
    }
    for (const IconEntry& e : entries) w.bytes(e.data);
    return w.out;
}

Blob iconDib(const QImage& source, int bpp) {
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    std::vector<std::uint32_t> colour, mask;
    // DIB rows are stored bottom first, so the picture is walked upwards, filling colour and mask
    // in step.
    for (int y = image.height() - 1; y >= 0; --y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            colour.push_back(bpp == 32 ? c : (c & 0xFFFFFF));
            // The mask marks a pixel only when its alpha is exactly 0, so alpha 1 still counts as
            // opaque there. Below 32 bits the mask is the sole place where transparency survives.
            mask.push_back(qAlpha(c) == 0 ? 1 : 0);
        }
    // Icon DIBs announce twice the real height because the mask rows follow the colour rows. A
    // 16x16 icon at 32 bits holds 1024 colour bytes and then 16 mask rows of 4 bytes.
    DibSpec s{.width = image.width(), .height = 2 * image.height(), .bpp = bpp};
    s.pixels = packRows(colour, image.width(), bpp);
    const Blob maskRows = packRows(mask, image.width(), 1);
    s.pixels.insert(s.pixels.end(), maskRows.begin(), maskRows.end());
    return dibBytes(s);
}

Blob pngBytes(const QImage& image) {
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return Blob(data.begin(), data.end());
}

// ---- JPEG

namespace {

// A valid progression of exactly `count` scans for a greyscale picture: the DC coefficient in
// `dc` scans (a first one and refinements), the AC coefficients split into bands, each band in
// `perBand` scans. False when `count` cannot be made that way (more than 704).
bool greyScans(int count, std::vector<jpeg_scan_info>& scans) {
    // Takes the first split that fits, with the fewest scans per band. For 70, one to six DC scans
    // would need more than 63 bands, so it settles on 7 DC scans and 63 bands of one coefficient.
    // A count of 1 also fails, since at least one band is required. The limit is 11 + 63 * 11 =
    // 704.
    for (int perBand = 1; perBand <= 11; ++perBand)
        for (int dc = 1; dc <= 11; ++dc) {
            const int bands = (count - dc) / perBand;
            if (bands < 1 || bands > 63 || dc + bands * perBand != count) continue;
            const auto scan = [&](int ss, int se, int ah, int al) {
                jpeg_scan_info i{};
                i.comps_in_scan = 1;
                i.component_index[0] = 0;
                i.Ss = ss, i.Se = se, i.Ah = ah, i.Al = al;
                scans.push_back(i);
            };
            // The first scan leaves out the lowest dc - 1 bits and each refinement adds one back.
            // For dc = 3 the (Ah, Al) pairs are (0, 2), (2, 1), (1, 0). The AC bands below work
            // the same way.
            scan(0, 0, 0, dc - 1);
            for (int al = dc - 1; al > 0; --al) scan(0, 0, al, al - 1);
            for (int b = 0; b < bands; ++b) {
                // Integer division spreads coefficients 1 to 63 over the bands without gap or
                // overlap, as each band starts one past the previous end: two bands give 1-31 and
                // 32-63.
                const int ss = 1 + 63 * b / bands, se = 63 * (b + 1) / bands;
                scan(ss, se, 0, perBand - 1);
                for (int al = perBand - 1; al > 0; --al) scan(ss, se, al, al - 1);
            }
            return true;
        }
    return false;
}

}  // namespace

Blob jpegFile(const JpegSpec& s) {
    jpeg_compress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);  // a fixture that cannot be written ends the test program
    jpeg_create_compress(&info);
    // Starting from null makes libjpeg allocate and grow the buffer itself. Pointer and size are
    // final only after jpeg_finish_compress, and the memory must then be released with free, once
    // it has been copied.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = s.width;
    info.image_height = s.height;
    info.input_components = s.components;
    info.in_color_space = s.components == 1   ? JCS_GRAYSCALE
                          : s.components == 3 ? JCS_RGB
                                              : JCS_CMYK;
    // The defaults depend on in_color_space, so that must be set first. They also reset sampling,
    // quality and scans, so every adjustment has to come after this call.
    jpeg_set_defaults(&info);
    if (s.components == 4) {
        jpeg_set_colorspace(&info, s.ycck ? JCS_YCCK : JCS_CMYK);
        // jpeg_set_colorspace turns the Adobe marker on for both four-component spaces, so the
        // caller's choice must be stored after it.
        info.write_Adobe_marker = s.adobeMarker;
    }
    jpeg_set_quality(&info, s.quality, TRUE);
    if (s.fullChroma)
        for (int c = 0; c < info.num_components; ++c)
            info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
    if (s.progressive) jpeg_simple_progression(&info);
    std::vector<jpeg_scan_info> scans;
    if (s.scans > 0) {
        // An exact scan count is offered for greyscale alone; any other request, or a count
        // greyScans cannot make, yields an empty blob. The script replaces one set by
        // jpeg_simple_progression. libjpeg keeps a pointer to it, so the vector must live until
        // compression finishes.
        if (s.components != 1 || !greyScans(s.scans, scans)) return {};
        info.scan_info = scans.data();
        info.num_scans = static_cast<int>(scans.size());
    }
    jpeg_start_compress(&info, TRUE);
    const std::size_t stride = static_cast<std::size_t>(s.width) * s.components;
    while (info.next_scanline < info.image_height) {
        // Samples are read as tightly packed rows, so they must hold width * components * height
        // bytes. The cast is needed because the row type is not const; the library only reads from
        // it.
        JSAMPROW row = const_cast<JSAMPLE*>(&s.samples[stride * info.next_scanline]);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    Blob out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

QImage bareJpegDecode(const Blob& file) {
    jpeg_decompress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, file.data(), file.size());
    jpeg_read_header(&info, TRUE);
    // Must be set after the header is read, which picks a default, and before decompression
    // starts. On a little-endian machine this byte order is the memory layout of Format_RGB32, so
    // rows can be decoded straight into the image.
    info.out_color_space = JCS_EXT_BGRA;
    jpeg_start_decompress(&info);
    QImage image(static_cast<int>(info.output_width), static_cast<int>(info.output_height),
                 QImage::Format_RGB32);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = image.scanLine(static_cast<int>(info.output_scanline));
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return image;
}

JpegSpec jpegOf(const QImage& source) {
    const QImage image = source.convertToFormat(QImage::Format_RGB888);
    JpegSpec s{.width = image.width(), .height = image.height()};
    // QImage pads its rows to four bytes, while jpegFile expects none, so just the 3 * width used
    // bytes are copied: 15 of 16 for a width of 5.
    for (int y = 0; y < image.height(); ++y)
        s.samples.insert(s.samples.end(), image.constScanLine(y),
                         image.constScanLine(y) + 3 * image.width());
    return s;
}

// ---- GIF

namespace {

// The write callback given to EGifOpen, with the target blob carried in UserData. Returning n
// tells giflib that everything was written; a smaller number would count as an error.
int appendOutput(GifFileType* gif, const GifByteType* data, int n) {
    auto* out = static_cast<Blob*>(gif->UserData);
    out->insert(out->end(), data, data + n);
    return n;
}

// giflib wants colour tables of a power of two.
ColorMapObject* colourMap(const std::vector<QRgb>& palette) {
    // Rounds up to a power of two, at least 2, and leaves the extra entries black: 5 colours
    // become 8. The caller owns the result and frees it with GifFreeMapObject.
    int size = 2;
    while (size < static_cast<int>(palette.size())) size *= 2;
    std::vector<GifColorType> colours(size, GifColorType{0, 0, 0});
    for (std::size_t i = 0; i < palette.size(); ++i)
        colours[i] = {static_cast<GifByteType>(qRed(palette[i])),
                      static_cast<GifByteType>(qGreen(palette[i])),
                      static_cast<GifByteType>(qBlue(palette[i]))};
    return GifMakeMapObject(size, colours.data());
}

void check(int result, const char* what) {
    if (result == GIF_ERROR) throw std::runtime_error(what);
}

}  // namespace

Blob gifFile(QSize screen, const std::vector<QRgb>& globalPalette,
             const std::vector<GifFrameSpec>& frames, int loopCount) {
    Blob out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, appendOutput, &error);
    // The loop and control extensions belong to GIF89a, and the version goes out with the screen
    // descriptor, so it has to be chosen before that call.
    EGifSetGifVersion(gif, true);
    // giflib keeps frames inside the screen it is told, so it is told a large one.
    ColorMapObject* global = globalPalette.empty() ? nullptr : colourMap(globalPalette);
    check(EGifPutScreenDesc(gif, 0x7FFF, 0x7FFF, 8, 0, global), "screen");
    // giflib has made its own copy of the map by now, and freeing a null map does nothing. The
    // same holds for the local maps.
    GifFreeMapObject(global);
    if (frames.size() > 1) {
        // The count is stored low byte first, so 300 becomes 44, 1. A single frame gets no loop
        // extension, and loopCount is then ignored.
        const GifByteType loop[3] = {1, static_cast<GifByteType>(loopCount & 0xFF),
                                     static_cast<GifByteType>(loopCount >> 8)};
        check(EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE), "app");
        check(EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0"), "app");
        check(EGifPutExtensionBlock(gif, 3, loop), "app");
        check(EGifPutExtensionTrailer(gif), "app");
    }
    for (const GifFrameSpec& f : frames) {
        // The control extension applies to the image that follows it, so it must be written before
        // the image descriptor.
        if (f.control) {
            GraphicsControlBlock gcb{f.disposal, false, f.delay, f.transparent};
            GifByteType ext[4];
            const std::size_t n = EGifGCBToExtension(&gcb, ext);
            check(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(n), ext), "gcb");
        }
        ColorMapObject* local = f.palette.empty() ? nullptr : colourMap(f.palette);
        check(EGifPutImageDesc(gif, f.rect.x(), f.rect.y(), f.rect.width(), f.rect.height(),
                               f.interlaced, local),
              "image");
        GifFreeMapObject(local);
        std::vector<int> rows;
        if (f.interlaced) {
            // giflib writes lines in the order it gets them, so the interlaced order is made here.
            // For 10 rows it is 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9. The frame's indices
            // themselves stay in top-to-bottom order.
            constexpr int kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
            for (int pass = 0; pass < 4; ++pass)
                for (int y = kStart[pass]; y < f.rect.height(); y += kStep[pass]) rows.push_back(y);
        } else {
            for (int y = 0; y < f.rect.height(); ++y) rows.push_back(y);
        }
        for (int y : rows) {
            std::vector<GifPixelType> line(f.indices.begin() + y * f.rect.width(),
                                           f.indices.begin() + (y + 1) * f.rect.width());
            check(EGifPutLine(gif, line.data(), f.rect.width()), "line");
        }
    }
    check(EGifCloseFile(gif, &error), "close");
    // Closing has written the trailer, so the blob is complete. The real screen size now replaces
    // the large one in bytes 6 to 9, right after the six-byte signature, low byte first.
    out[6] = static_cast<std::uint8_t>(screen.width());
    out[7] = static_cast<std::uint8_t>(screen.width() >> 8);
    out[8] = static_cast<std::uint8_t>(screen.height());
    out[9] = static_cast<std::uint8_t>(screen.height() >> 8);
    return out;
}

GifFrameSpec solidFrame(QRect rect, std::uint8_t index, int delay, int disposal) {
    GifFrameSpec f;
    f.rect = rect;
    f.indices.assign(static_cast<std::size_t>(rect.width()) * rect.height(), index);
    f.delay = delay;
    f.disposal = disposal;
    return f;
}

// ---- GIF image data written by our own LZW encoder

std::vector<int> lzwCodes(const std::vector<std::uint8_t>& indices, int minCodeSize,
                          bool clearWhenFull) {
    // Pixels below clear stand for themselves, clear + 1 ends the data, and table entries start at
    // clear + 2. With minCodeSize 2, pixels 1, 1, 1 give 4, 1, 6, 5: clear, the pixel, the new
    // entry for "1 1", end. Indices must be smaller than clear.
    const int clear = 1 << minCodeSize;
    std::map<std::pair<int, int>, int> table;  // (prefix code, pixel) -> code
    int next = clear + 2;
    std::vector<int> codes{clear};
    if (indices.empty()) return {clear, clear + 1};
    int w = indices[0];
    for (std::size_t i = 1; i < indices.size(); ++i) {
        const int c = indices[i];
        if (const auto it = table.find({w, c}); it != table.end()) {
            w = it->second;
            continue;
        }
        codes.push_back(w);
        // Codes have at most 12 bits, so 4095 is the last one. Once the table is full, it is
        // either kept frozen and still used for matches, or dropped after a clear code; c then
        // begins the next string in both cases.
        if (next < 4096) {
            table[{w, c}] = next++;
        } else if (clearWhenFull) {
            codes.push_back(clear);
            table.clear();
            next = clear + 2;
        }
        w = c;
    }
    codes.push_back(w);
    codes.push_back(clear + 1);
    return codes;
}

// Packs codes lowest bit first, growing the code width by following the decoder's table rather
// than lzwCodes. The codes can therefore be any list, including ones with extra or missing clear
// codes. With minCodeSize 2, the codes 4, 1, 6, 5 take 3 bits each and become 8C 0B.
Blob packLzw(const std::vector<int>& codes, int minCodeSize) {
    const int clear = 1 << minCodeSize;
    int size = minCodeSize + 1, next = clear + 2;
    bool first = true;
    Blob out;
    std::uint32_t bits = 0;
    int held = 0;
    for (const int code : codes) {
        bits |= static_cast<std::uint32_t>(code) << held;
        held += size;
        for (; held >= 8; held -= 8, bits >>= 8) out.push_back(static_cast<std::uint8_t>(bits));
        // What the decoder does after reading the code.
        if (code == clear) {
            // The clear code itself was still written at the old width; the reset affects the code
            // after it.
            size = minCodeSize + 1, next = clear + 2, first = true;
        } else if (!first && next < 4096) {
            // A decoder adds an entry for each code except the first after a clear, which has no
            // predecessor. When next reaches 8 at width 3, the following code needs 4 bits. The
            // width stops at 12 and the count at 4096.
            if (++next == (1 << size) && size < 12) ++size;
        } else {
            first = false;
        }
    }
    if (held > 0) out.push_back(static_cast<std::uint8_t>(bits));
    return out;
}

namespace {

void colourTable(Writer& w, const std::vector<QRgb>& palette) {
    for (std::size_t i = 0; i < std::max<std::size_t>(2, std::bit_ceil(palette.size())); ++i) {
        const QRgb c = i < palette.size() ? palette[i] : 0;
        w.u8(qRed(c)).u8(qGreen(c)).u8(qBlue(c));
    }
}

// The GIF size field n stands for 2^(n + 1) colours: 5 colours are padded to 8, whose bit width 4
// gives 2. This rounding must match colourTable, or the reader would lose its place after the
// table.
int tableBits(const std::vector<QRgb>& palette) {
    return std::bit_width(std::max<std::size_t>(2, std::bit_ceil(palette.size()))) - 2;
}

}  // namespace

Blob rawGif(QSize screen, const std::vector<QRgb>& globalPalette,
            const std::vector<RawGifFrame>& frames) {
    Writer w;
    w.bytes({'G', 'I', 'F', '8', '9', 'a'}).le16(screen.width()).le16(screen.height());
    w.u8(globalPalette.empty() ? 0 : 0x80 | tableBits(globalPalette)).u8(0).u8(0);
    if (!globalPalette.empty()) colourTable(w, globalPalette);
    for (const RawGifFrame& f : frames) {
        // Every frame gets a control extension. The disposal sits in bits 2 to 4 of the flags, and
        // the transparency flag stays 0, so the index 0 written after the delay has no effect.
        w.u8(0x21).u8(0xF9).u8(4).u8(f.disposal << 2).le16(f.delay).u8(0).u8(0);
        w.u8(',').le16(f.rect.x()).le16(f.rect.y()).le16(f.rect.width()).le16(f.rect.height());
        w.u8(f.palette.empty() ? 0 : 0x80 | tableBits(f.palette));
        if (!f.palette.empty()) colourTable(w, f.palette);
        w.u8(f.minCodeSize);
        // Image data is split into blocks of at most 255 bytes, each led by its length, and ended
        // by an empty block: 600 bytes give 255, 255 and 90. The data is not checked against the
        // frame's size or minCodeSize.
        for (std::size_t i = 0; i < f.data.size(); i += 255) {
            const std::size_t n = std::min<std::size_t>(255, f.data.size() - i);
            w.u8(static_cast<std::uint32_t>(n));
            w.out.insert(w.out.end(), f.data.begin() + i, f.data.begin() + i + n);
        }
        w.u8(0);
    }
    w.u8(';');
    return w.out;
}

Blob gifWithImageData(QSize screen, const std::vector<QRgb>& palette, int minCodeSize,
                      const Blob& data) {
    return rawGif(
        screen, palette,
        {RawGifFrame{
            .rect = QRect(QPoint(0, 0), screen), .minCodeSize = minCodeSize, .data = data}});
}

// ---- PCX

Blob pcxRle(const Blob& raw) {
    Blob out;
    for (std::size_t i = 0; i < raw.size();) {
        std::size_t run = 1;
        while (i + run < raw.size() && raw[i + run] == raw[i] && run < 63) ++run;
        // A byte with both top bits set is a run count, so a single pixel value of 0xC0 or more
        // needs a count of 1 in front. The other six bits limit a run to 63. For example 05 05 05
        // C1 becomes C3 05 C1 C1. Runs may cross row ends.
        if (run > 1 || (raw[i] & 0xC0) == 0xC0)
            out.push_back(static_cast<std::uint8_t>(0xC0 | run));
        out.push_back(raw[i]);
        i += run;
    }
    return out;
}

Blob pcxFile(int width, int height, const std::vector<std::uint8_t>& indices,
             const std::vector<QRgb>& palette, int bytesPerLine) {
    const bool mono = palette.empty();
    // Rows default to an even number of bytes: 5 for a width of 5 becomes 6, and a 17-pixel mono
    // row goes from 3 to 4. A value passed by the caller must be large enough for the row.
    if (bytesPerLine == 0) bytesPerLine = ((mono ? (width + 7) / 8 : width) + 1) / 2 * 2;
    Blob raw(static_cast<std::size_t>(bytesPerLine) * height, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::uint8_t v = indices[y * width + x];
            if (mono)
                raw[y * bytesPerLine + x / 8] |= static_cast<std::uint8_t>((v & 1) << (7 - x % 8));
            else
                raw[y * bytesPerLine + x] = v;
        }
    Writer w;
    w.u8(0x0A).u8(mono ? 3 : 5).u8(1).u8(mono ? 1 : 8);
    // The corners are inclusive, hence the minus 1. With the padding below, the header comes to
    // exactly 128 bytes, where the pixel data must begin.
    w.le16(0).le16(0).le16(width - 1).le16(height - 1).le16(72).le16(72);
    w.zeros(48).u8(0).u8(1).le16(bytesPerLine).le16(1).zeros(58);
    w.bytes(pcxRle(raw));
    if (!mono) {
        w.u8(0x0C);
        // Always 256 entries, filled up with black, because readers find this palette by counting
        // back 769 bytes from the end of the file, marker included.
        for (int i = 0; i < 256; ++i) {
            const QRgb c = i < static_cast<int>(palette.size()) ? palette[i] : 0;
            w.u8(qRed(c)).u8(qGreen(c)).u8(qBlue(c));
        }
    }
    return w.out;
}

// Works on its own copy, so the caller's file stays as it was, and later fields overwrite earlier
// ones where they overlap. Writing 0x1234 in two bytes gives 12 34 in big-endian order and 34 12
// otherwise. A position past the end throws from at() instead of growing the file.
Blob patched(Blob file, std::initializer_list<Field> fields) {
    for (const Field& f : fields)
        for (int i = 0; i < f.bytes; ++i) {
            const int shift = 8 * (f.bigEndian ? f.bytes - 1 - i : i);
            file.at(f.at + i) = static_cast<std::uint8_t>(f.value >> shift);
        }
    return file;
}

Blob cut(const Blob& file, std::ptrdiff_t keep) {
    const std::ptrdiff_t size = static_cast<std::ptrdiff_t>(file.size());
    // A negative keep drops bytes from the end, so -3 leaves 7 of 10, and may not exceed the
    // file's size. A keep beyond the size returns the whole file.
    return Blob(file.begin(), file.begin() + (keep < 0 ? size + keep : std::min(keep, size)));
}

std::vector<QRgb> pixels(const QImage& source) {
    // Converting first gives plain, non-premultiplied values, so images held in different formats
    // can be compared pixel by pixel, row by row from the top.
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    std::vector<QRgb> out;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) out.push_back(image.pixel(x, y));
    return out;
}

}  // namespace qql::test

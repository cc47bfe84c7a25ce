// Format sniffing and the still-image decoders (BMP, JPEG, ICO/CUR, PCX), each against
// expected pixels, and hostile files of each kind, which must give no picture.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "picture/icon.h"
#include "picture/picture.h"
#include "tests/picture_fixtures.h"

namespace qql::picture {
namespace {

using test::Blob;
using test::DibSpec;
using test::IconEntry;
using test::pixels;

using namespace test::colours;

Blob bytesOf(std::initializer_list<int> list) {
    Blob b;
    for (int v : list) b.push_back(static_cast<std::uint8_t>(v));
    return b;
}

using test::cut;
using test::patched;

struct BrokenCase {
    const char* name;
    Blob file;
};

void expectNoPicture(const std::vector<BrokenCase>& cases) {
    for (const BrokenCase& c : cases) EXPECT_TRUE(decode(c.file).isNull()) << c.name;
}

// ---------------------------------------------------------------------------------------------
// Sniffing

TEST(Sniff, TellsTheFormatByTheFirstSixBytesInOrder) {
    const struct {
        const char* name;
        Blob bytes;
        Format format;
    } cases[] = {
        {"empty", {}, Format::None},
        {"BMP", bytesOf({'B', 'M', 0, 0, 0, 0}), Format::Bmp},
        {"BMP, five bytes", bytesOf({'B', 'M', 0, 0, 0}), Format::None},
        {"JPEG", bytesOf({0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10}), Format::Jpeg},
        {"icon", bytesOf({0, 0, 1, 0, 1, 0}), Format::Icon},
        {"icon, 300 entries", bytesOf({0, 0, 1, 0, 0x2C, 1}), Format::Icon},
        {"icon without entries", bytesOf({0, 0, 1, 0, 0, 0}), Format::None},
        {"cursor", bytesOf({0, 0, 2, 0, 3, 0}), Format::Cursor},
        {"cursor without entries", bytesOf({0, 0, 2, 0, 0, 0}), Format::None},
        {"directory of type 3", bytesOf({0, 0, 3, 0, 1, 0}), Format::None},
        {"directory, reserved word set", bytesOf({1, 0, 1, 0, 1, 0}), Format::None},
        {"GIF87a", bytesOf({'G', 'I', 'F', '8', '7', 'a'}), Format::Gif},
        {"GIF89a", bytesOf({'G', 'I', 'F', '8', '9', 'a'}), Format::Gif},
        {"GIF88a", bytesOf({'G', 'I', 'F', '8', '8', 'a'}), Format::None},
        {"GIF89, five bytes", bytesOf({'G', 'I', 'F', '8', '9'}), Format::None},
        {"PCX 256 colours, version 5", bytesOf({0x0A, 5, 1, 8, 0, 0}), Format::Pcx256},
        {"PCX 256 colours, version 0", bytesOf({0x0A, 0, 1, 8, 0, 0}), Format::Pcx256},
        {"PCX, version 6", bytesOf({0x0A, 6, 1, 8, 0, 0}), Format::None},
        {"PCX, not RLE", bytesOf({0x0A, 5, 0, 8, 0, 0}), Format::None},
        {"PCX black and white", bytesOf({0x0A, 3, 1, 1, 0, 0}), Format::PcxMono},
        {"PCX 1 bpp, version 5", bytesOf({0x0A, 5, 1, 1, 0, 0}), Format::None},
        {"PCX 4 bpp", bytesOf({0x0A, 5, 1, 4, 0, 0}), Format::None},
        {"PNG", bytesOf({0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}), Format::None},
        {"an HTML error page", bytesOf({'<', 'h', 't', 'm', 'l', '>'}), Format::None},
    };
    for (const auto& c : cases) EXPECT_EQ(sniff(c.bytes), c.format) << c.name;
}

TEST(Decode, PngAndUnknownBytesGiveNoPicture) {
    QImage red(4, 4, QImage::Format_RGB32);
    red.fill(kRed);
    EXPECT_TRUE(decode(test::pngBytes(red)).isNull());
    EXPECT_TRUE(decode(Blob{}).isNull());
    EXPECT_TRUE(decode(bytesOf({'B', 'M'})).isNull());
}

// ---------------------------------------------------------------------------------------------
// BMP

struct Expected {
    int width;
    int height;
    std::vector<QRgb> pixels;  // top row first
};

// `topFirst` in display order, turned into stored (bottom-up) order.
std::vector<std::uint32_t> bottomUp(const std::vector<std::uint32_t>& topFirst, int width) {
    std::vector<std::uint32_t> out;
    for (std::size_t row = topFirst.size() / width; row-- > 0;)
        out.insert(out.end(), topFirst.begin() + row * width, topFirst.begin() + (row + 1) * width);
    return out;
}

struct PaletteCase {
    int bpp;
    int width;
};

struct BmpCase {
    std::string name;
    DibSpec spec;
    Expected expected;
};

// A palette picture: index (x + 2y) % colours, with a distinct colour per index.
BmpCase paletteCase(int bpp, int width, int headerSize = 40) {
    const int colours = 1 << bpp, height = 3;
    std::vector<QRgb> palette;
    for (int i = 0; i < colours; ++i) palette.push_back(qRgb(i * 16 % 256, 255 - i, i * 5 % 256));
    std::vector<std::uint32_t> indices;
    Expected e{width, height, {}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            indices.push_back((x + 2 * y) % colours);
            e.pixels.push_back(palette[indices.back()]);
        }
    DibSpec s{.headerSize = headerSize, .width = width, .height = height, .bpp = bpp};
    s.palette = palette;
    s.pixels = test::packRows(bottomUp(indices, width), width, bpp);
    return {std::to_string(bpp) + " bpp, header " + std::to_string(headerSize), s, e};
}

// Six colours, 3 x 2, given as raw pixel values of `bpp` bits.
BmpCase rawCase(std::string name, int bpp, std::vector<std::uint32_t> values,
                std::vector<QRgb> expected, bool topDown = false) {
    DibSpec s{.width = 3, .height = topDown ? -2 : 2, .bpp = bpp};
    s.pixels = test::packRows(topDown ? values : bottomUp(values, 3), 3, bpp);
    return {std::move(name), s, {3, 2, std::move(expected)}};
}

std::vector<BmpCase> bmpCases() {
    std::vector<BmpCase> cases;
    cases.push_back(paletteCase(1, 11));  // a row crosses bytes
    cases.push_back(paletteCase(4, 5));   // an odd number of nibbles
    cases.push_back(paletteCase(8, 3));
    cases.push_back(paletteCase(8, 3, 12));  // core header, three-byte palette entries
    cases.push_back(paletteCase(8, 3, 124));

    const std::vector<QRgb> six = {qRgb(250, 10, 20),   qRgb(30, 240, 40), qRgb(50, 60, 230),
                                   qRgb(255, 255, 255), qRgb(0, 0, 0),     qRgb(120, 130, 140)};
    std::vector<std::uint32_t> rgb24, xrgb32, rgbx32;
    for (QRgb c : six) {
        rgb24.push_back(c & 0xFFFFFF);
        xrgb32.push_back(c & 0xFFFFFF);  // the fourth byte is zero: no alpha in a BMP file
        rgbx32.push_back((c & 0xFFFFFF) << 8);
    }
    cases.push_back(rawCase("24 bpp bottom-up", 24, rgb24, six));
    cases.push_back(rawCase("24 bpp top-down", 24, rgb24, six, true));
    cases.push_back(rawCase("32 bpp", 32, xrgb32, six));
    {
        BmpCase c = rawCase("32 bpp bit fields R-G-B-X", 32, rgbx32, six);
        c.spec.compression = 3;
        c.spec.masks = {0xFF000000, 0x00FF0000, 0x0000FF00};
        cases.push_back(c);
    }
    {
        BmpCase c = rawCase("24 bpp, V4 header", 24, rgb24, six, true);
        c.spec.headerSize = 108;
        cases.push_back(c);
    }

    // 16 bpp: 5-bit 16 is 132 and 6-bit 32 is 130 on the 0..255 scale.
    const std::vector<QRgb> six16 = {kRed, kGreen, kBlue, kWhite, kBlack, qRgb(132, 132, 132)};
    const std::vector<std::uint32_t> v555 = {31 << 10, 31 << 5, 31,
                                             0x7FFF,   0,       16 << 10 | 16 << 5 | 16};
    cases.push_back(rawCase("16 bpp default 5-5-5", 16, v555, six16));
    {
        std::vector<std::uint32_t> v555x = v555;
        for (auto& v : v555x) v |= 0x8000;  // the unused top bit is ignored
        cases.push_back(rawCase("16 bpp 5-5-5, top bit set", 16, v555x, six16));
    }
    const std::vector<std::uint32_t> v565 = {31 << 11, 63 << 5, 31,
                                             0xFFFF,   0,       16 << 11 | 32 << 5 | 16};
    std::vector<QRgb> six565 = six16;
    six565[5] = qRgb(132, 130, 132);
    {
        BmpCase c = rawCase("16 bpp bit fields 5-6-5", 16, v565, six565);
        c.spec.compression = 3;
        c.spec.masks = {0xF800, 0x07E0, 0x001F};
        cases.push_back(c);
    }
    {
        BmpCase c =
            rawCase("16 bpp bit fields 5-6-5 in a V5 header, top-down", 16, v565, six565, true);
        c.spec.headerSize = 124;
        c.spec.compression = 3;
        c.spec.masks = {0xF800, 0x07E0, 0x001F};
        cases.push_back(c);
    }
    {
        BmpCase c = rawCase("16 bpp, V4 header with masks but no bit fields", 16, v555, six16);
        c.spec.headerSize = 108;
        c.spec.masks = {0xF800, 0x07E0, 0x001F};  // ignored without the bit-field compression
        cases.push_back(c);
    }
    {
        // Palette of three colours: indices past it show black.
        DibSpec s{.width = 4, .height = 1, .bpp = 8, .colorsUsed = 3};
        s.palette = {kRed, kGreen, kBlue};
        s.pixels = test::packRows({0, 1, 2, 7}, 4, 8);
        cases.push_back({"8 bpp with a short palette", s, {4, 1, {kRed, kGreen, kBlue, kBlack}}});
    }

    // RLE8: 4 x 3, palette black, red, green, blue. Stored bottom row first. What the stream
    // skips stays clear, so the box's white shows there.
    {
        DibSpec s{.width = 4, .height = 3, .bpp = 8, .compression = 1};
        s.palette = {kBlack, kRed, kGreen, kBlue};
        s.pixels = bytesOf({3, 1,              // three times red
                            0, 3, 2, 3, 1, 0,  // absolute: green, blue (cut), red (cut), pad
                            0, 0,              // end of line
                            0, 2, 1, 1,        // one right and one up: into the top row
                            2, 3,              // two times blue
                            0, 1});            // end of bitmap
        cases.push_back({"RLE8 with runs, absolute mode, delta and clipping",
                         s,
                         {4,
                          3,
                          {kClear, kBlue, kBlue, kClear,    //
                           kClear, kClear, kClear, kClear,  //
                           kRed, kRed, kRed, kGreen}}});
    }
    {
        DibSpec s{.width = 5, .height = 2, .bpp = 4, .compression = 2};
        for (int i = 0; i < 16; ++i) s.palette.push_back(qRgb(i * 16, 0, 255 - i * 16));
        s.pixels = bytesOf({5, 0x12,           // 1, 2, 1, 2, 1
                            0, 0,              // end of line
                            0, 3, 0x34, 0x50,  // absolute: 3, 4, 5
                            2, 0x66,           // 6, 6
                            0, 1});
        const auto p = [&](int i) { return s.palette[i]; };
        cases.push_back({"RLE4 with runs and absolute mode",
                         s,
                         {5, 2, {p(3), p(4), p(5), p(6), p(6), p(1), p(2), p(1), p(2), p(1)}}});
    }
    {
        // The stream may stop once every row is done, without the end-of-bitmap code.
        DibSpec s{.width = 2, .height = 1, .bpp = 8, .compression = 1};
        s.palette = {kBlack, kRed};
        s.pixels = bytesOf({2, 1, 0, 0});
        cases.push_back({"RLE8 ending with the last line", s, {2, 1, {kRed, kRed}}});
    }
    return cases;
}

TEST(Bmp, DecodesEveryDepthAndLayoutToTheExpectedPixels) {
    for (const BmpCase& c : bmpCases()) {
        SCOPED_TRACE(c.name);
        const Picture p = decode(test::bmpFile(c.spec));
        ASSERT_FALSE(p.isNull());
        EXPECT_FALSE(p.animated());
        EXPECT_EQ(p.first.size(), QSize(c.expected.width, c.expected.height));
        EXPECT_EQ(pixels(p.first), c.expected.pixels);
    }
}

TEST(Bmp, LastRowWithoutItsPaddingStillDecodes) {
    DibSpec s{.width = 1, .height = 2, .bpp = 24};
    s.pixels = test::packRows({0x0000FF, 0xFF0000}, 1, 24);
    Blob file = test::bmpFile(s);
    file.resize(file.size() - 1);
    const Picture p = decode(file);
    ASSERT_FALSE(p.isNull());
    EXPECT_EQ(pixels(p.first), (std::vector<QRgb>{kRed, kBlue}));
}

// A valid 3 x 2, 24-bpp file to break.
Blob goodBmp() {
    DibSpec s{.width = 3, .height = 2, .bpp = 24};
    s.pixels = test::packRows(std::vector<std::uint32_t>(6, 0x123456), 3, 24);
    return test::bmpFile(s);
}

Blob rleBmp(Blob stream) {
    DibSpec s{.width = 4, .height = 2, .bpp = 8, .compression = 1};
    s.palette = {kBlack, kRed};
    s.pixels = std::move(stream);
    return test::bmpFile(s);
}

TEST(Bmp, BrokenOrOversizedFilesGiveNoPicture) {
    // Fields of a file with a 40-byte header: 10 pixel offset, 14 header size, 18 width,
    // 22 height, 28 bpp, 30 compression, 46 colours used; the pixels start at 54.
    const Blob good = goodBmp();
    DibSpec shortPalette{.width = 1, .height = 1, .bpp = 8, .colorsUsed = 2};
    shortPalette.palette = {kRed, kGreen};  // and no pixels
    const DibSpec noMasks{.width = 1, .height = 1, .bpp = 16, .compression = 3};
    expectNoPicture({
        {"only the file header", cut(good, 14)},
        {"header cut short", cut(good, 30)},
        {"pixels cut into the last row", cut(good, -4)},
        {"unknown header size", patched(good, {{14, 4, 41}})},
        {"width 0", patched(good, {{18, 4, 0}})},
        {"negative width", patched(good, {{18, 4, static_cast<std::uint32_t>(-3)}})},
        {"height 0", patched(good, {{22, 4, 0}})},
        {"width 16385", patched(good, {{18, 4, 16385}})},
        {"height 16385", patched(good, {{22, 4, 16385}})},
        {"top-down height -16385", patched(good, {{22, 4, static_cast<std::uint32_t>(-16385)}})},
        {"height of the lowest int", patched(good, {{22, 4, 0x80000000u}})},
        {"16384 x 4000 pixels", patched(good, {{18, 4, 16384}, {22, 4, 4000}})},
        {"7 bpp", patched(good, {{28, 2, 7}})},
        {"JPEG inside", patched(good, {{30, 4, 4}})},
        {"PNG inside", patched(good, {{30, 4, 5}})},
        {"RLE8 at 24 bpp", patched(good, {{30, 4, 1}})},
        {"bit fields at 24 bpp", patched(good, {{30, 4, 3}})},
        {"pixel offset past the end", patched(good, {{10, 4, 4000}})},
        {"pixel offset inside the header", patched(good, {{10, 4, 20}})},
        {"300 palette colours", patched(good, {{46, 4, 300}})},
        {"palette past the end", cut(test::bmpFile(shortPalette), -3)},
        {"bit-field masks past the end", test::bmpFile(noMasks)},
        {"RLE8 without end and rows left", rleBmp(bytesOf({2, 1, 0, 0, 2, 1}))},
        {"RLE8 absolute run past the end", rleBmp(bytesOf({0, 5, 1, 1}))},
        {"RLE8 delta past the end", rleBmp(bytesOf({0, 2, 1}))},
        {"RLE8 with a lone byte", rleBmp(bytesOf({2}))},
    });
}

TEST(Bmp, RleJumpsFarOutsideThePictureAreHarmless) {
    // Deltas and runs that land far right or far below are cut off, not written.
    const Picture p = decode(rleBmp(bytesOf({0, 2, 255, 0, 255, 1, 0, 0, 0, 2, 0, 255, 0, 1})));
    ASSERT_FALSE(p.isNull());
    EXPECT_EQ(pixels(p.first), std::vector<QRgb>(8, kClear));
}

// ---------------------------------------------------------------------------------------------
// JPEG

// Four 16 x 16 blocks, so that compression keeps the colours close.
struct Quadrants {
    std::vector<std::uint8_t> samples[4];  // top left, top right, bottom left, bottom right
    QRgb expected[4];
};

test::JpegSpec quadrantJpeg(int components, const Quadrants& q) {
    test::JpegSpec s{.width = 32, .height = 32, .components = components};
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const auto& v = q.samples[(y / 16) * 2 + x / 16];
            s.samples.insert(s.samples.end(), v.begin(), v.end());
        }
    return s;
}

void expectQuadrants(const Picture& p, const QRgb (&expected)[4]) {
    ASSERT_FALSE(p.isNull());
    ASSERT_EQ(p.first.size(), QSize(32, 32));
    const QPoint centres[4] = {{8, 8}, {24, 8}, {8, 24}, {24, 24}};
    for (int i = 0; i < 4; ++i) {
        const QRgb got = p.first.pixel(centres[i].x(), centres[i].y());
        EXPECT_EQ(qAlpha(got), 255);
        EXPECT_NEAR(qRed(got), qRed(expected[i]), 8) << "quadrant " << i;
        EXPECT_NEAR(qGreen(got), qGreen(expected[i]), 8) << "quadrant " << i;
        EXPECT_NEAR(qBlue(got), qBlue(expected[i]), 8) << "quadrant " << i;
    }
}

const Quadrants kRgbQuadrants = {
    {{220, 30, 40}, {30, 200, 60}, {40, 60, 210}, {240, 240, 240}},
    {qRgb(220, 30, 40), qRgb(30, 200, 60), qRgb(40, 60, 210), qRgb(240, 240, 240)}};

// Ink amounts (C, M, Y, K) and the colours they print as.
const Quadrants kInkQuadrants = {
    {{0, 255, 255, 0}, {255, 0, 255, 0}, {0, 0, 0, 128}, {0, 0, 255, 64}},
    {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(127, 127, 127), qRgb(191, 191, 0)}};

Quadrants inverted(Quadrants q) {
    for (auto& s : q.samples)
        for (auto& v : s) v = 255 - v;
    return q;
}

TEST(Jpeg, DecodesEveryKindToRgb) {
    const Quadrants grey = {
        {{40}, {90}, {160}, {230}},
        {qRgb(40, 40, 40), qRgb(90, 90, 90), qRgb(160, 160, 160), qRgb(230, 230, 230)}};
    const struct {
        const char* name;
        test::JpegSpec spec;
        const Quadrants& q;
    } cases[] = {
        {"baseline", quadrantJpeg(3, kRgbQuadrants), kRgbQuadrants},
        {"progressive",
         [] {
             auto s = quadrantJpeg(3, kRgbQuadrants);
             s.progressive = true;
             return s;
         }(),
         kRgbQuadrants},
        {"4:2:0 chroma",
         [] {
             auto s = quadrantJpeg(3, kRgbQuadrants);
             s.fullChroma = false;
             return s;
         }(),
         kRgbQuadrants},
        {"greyscale", quadrantJpeg(1, grey), grey},
        {"greyscale progressive",
         [&] {
             auto s = quadrantJpeg(1, grey);
             s.progressive = true;
             return s;
         }(),
         grey},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectQuadrants(decode(test::jpegFile(c.spec)), c.q.expected);
    }
}

TEST(Jpeg, CmykAndYcckShowTheirTrueColours) {
    // Adobe's files store the inks inverted and say so with their marker; libjpeg writes that
    // marker for CMYK and YCCK unless told not to.
    const Quadrants adobe = inverted(kInkQuadrants);
    const struct {
        const char* name;
        const Quadrants& stored;
        bool ycck;
        bool marker;
    } cases[] = {
        {"CMYK with the Adobe marker", adobe, false, true},
        {"YCCK with the Adobe marker", adobe, true, true},
        {"CMYK without the marker", kInkQuadrants, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::JpegSpec s = quadrantJpeg(4, c.stored);
        s.ycck = c.ycck;
        s.adobeMarker = c.marker;
        expectQuadrants(decode(test::jpegFile(s)), kInkQuadrants.expected);
    }
}

// Offset of the frame header's height field (SOF0 or SOF2); the width follows it.
std::size_t heightFieldAt(const Blob& b) {
    for (std::size_t i = 2; i + 9 < b.size(); ++i)
        if (b[i] == 0xFF && (b[i + 1] == 0xC0 || b[i + 1] == 0xC2)) return i + 5;
    return 0;
}

TEST(Jpeg, BrokenOrOversizedFilesGiveNoPicture) {
    const Blob good = test::jpegFile(quadrantJpeg(3, kRgbQuadrants));
    test::JpegSpec progressive = quadrantJpeg(3, kRgbQuadrants);
    progressive.progressive = true;
    const Blob goodProgressive = test::jpegFile(progressive);
    const std::size_t height = heightFieldAt(good), width = height + 2;
    ASSERT_NE(height, 0u);
    const auto size = [](std::size_t at, std::uint32_t v) { return test::Field{at, 2, v, true}; };
    expectNoPicture({
        {"only the start marker", bytesOf({0xFF, 0xD8, 0xFF, 0xD9, 0, 0})},
        {"junk after the start marker", bytesOf({0xFF, 0xD8, 1, 2, 3, 4, 5, 6, 7, 8})},
        {"cut in the middle", cut(good, good.size() / 2)},
        {"progressive cut in the middle", cut(goodProgressive, goodProgressive.size() / 2)},
        {"width 16385", patched(good, {size(width, 16385)})},
        {"height 16385", patched(good, {size(height, 16385)})},
        {"16384 x 4000 pixels", patched(good, {size(width, 16384), size(height, 4000)})},
        {"width 0", patched(good, {size(width, 0)})},
    });
}

// Where the entropy-coded data of the first scan begins: after the SOS segment.
std::size_t scanDataAt(const Blob& b) {
    for (std::size_t i = 2; i + 4 < b.size(); ++i)
        if (b[i] == 0xFF && b[i + 1] == 0xDA) return i + 2 + (b[i + 2] << 8 | b[i + 3]);
    return 0;
}

// What libjpeg mends with a warning shows as libjpeg mends it; the rows a file cut short lacks
// are libjpeg's mid grey.
TEST(Jpeg, DamageThatLibjpegMendsShowsAsMended) {
    const Blob good = test::jpegFile(quadrantJpeg(3, kRgbQuadrants));
    const std::size_t data = scanDataAt(good);
    ASSERT_NE(data, 0u);
    Blob junkBeforeEnd = good;
    junkBeforeEnd.insert(junkBeforeEnd.end() - 2, {1, 2, 3, 4});
    Blob strayBeforeMarker = good;  // two bytes between the tables and the frame header
    strayBeforeMarker.insert(
        strayBeforeMarker.begin() + static_cast<std::ptrdiff_t>(heightFieldAt(good) - 5),
        {0x12, 0x34});
    const QRgb grey = qRgb(128, 128, 128);
    const QRgb(&q)[4] = kRgbQuadrants.expected;
    const struct {
        const char* name;
        Blob file;
        QRgb expected[4];
    } cases[] = {
        {"no end marker", cut(good, -2), {q[0], q[1], q[2], q[3]}},
        {"junk before the end marker", junkBeforeEnd, {q[0], q[1], q[2], q[3]}},
        {"stray bytes before a marker", strayBeforeMarker, {q[0], q[1], q[2], q[3]}},
        // Blocks go row by row: 60 % of the data holds the top half.
        {"cut in the scan",
         cut(good, static_cast<std::ptrdiff_t>(data + (good.size() - 2 - data) * 6 / 10)),
         {q[0], q[1], grey, grey}},
        {"no scan data at all",
         cut(good, static_cast<std::ptrdiff_t>(data)),
         {grey, grey, grey, grey}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectQuadrants(decode(c.file), c.expected);
    }
}

// A progressive picture pays for every scan over all of its pixels: past the budget of pixels
// times scans it is refused as soon as the scan that passes it starts.
TEST(Jpeg, ScansPastTheBudgetAreRefused) {
    // An 8 x 8 picture in that many scans; `side` patched into its frame header, so that each
    // scan runs over side x side pixels (libjpeg fills what the data does not hold).
    const auto withScans = [](int scans, std::uint32_t side) {
        test::JpegSpec s{.width = 8, .height = 8, .components = 1, .scans = scans};
        s.samples.assign(64, 90);
        const Blob file = test::jpegFile(s);
        const std::size_t height = heightFieldAt(file);
        return patched(file, {{height, 2, side, true}, {height + 2, 2, side, true}});
    };
    const struct {
        int scans;
        std::uint32_t side;
        bool shown;
    } cases[] = {
        {48, 4000, true}, {49, 4000, false}, {40, 2000, true},   {500, 8, true},
        {501, 8, false},  {192, 2000, true}, {193, 2000, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decode(withScans(c.scans, c.side)).isNull(), !c.shown)
            << c.scans << " scans of " << c.side << " x " << c.side;
}

// A progressive picture keeps all its coefficients while it decodes (2 bytes a pixel for each
// full-size channel), whatever the file holds: a few hundred bytes claiming 8000 x 8000 would
// take hundreds of MiB. Past the decoder's bound it is refused; a baseline picture of any size
// needs only a row at a time.
TEST(Jpeg, ProgressivePicturesPastTheMemoryBoundAreRefused) {
    const auto claiming = [](bool progressive, int components, std::uint32_t side) {
        test::JpegSpec s{.width = 8, .height = 8, .components = components};
        s.progressive = progressive;
        if (progressive && components == 1) s.scans = 2;
        s.samples.assign(64 * components, 90);
        const Blob file = test::jpegFile(s);
        const std::size_t height = heightFieldAt(file);
        return patched(file, {{height, 2, side, true}, {height + 2, 2, side, true}});
    };
    const struct {
        const char* name;
        Blob file;
        bool shown;
    } cases[] = {
        {"progressive grey 4000 x 4000 (32 MiB)", claiming(true, 1, 4000), true},
        {"progressive grey 8000 x 8000 (128 MiB)", claiming(true, 1, 8000), false},
        {"progressive colour 8000 x 8000", claiming(true, 3, 8000), false},
        {"progressive colour 8000 x 8000, cut after its header", cut(claiming(true, 3, 8000), -40),
         false},
        {"baseline colour 8000 x 8000", claiming(false, 3, 8000), true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decode(c.file, QSize(144, 234)).isNull(), !c.shown) << c.name;
}

// ---------------------------------------------------------------------------------------------
// Cut to a view

// Decoded for a box smaller than the picture, every format keeps exactly the top left of what it
// shows whole.
TEST(Decode, ForASmallBoxKeepsOnlyTheTopLeftOfThePicture) {
    std::vector<QRgb> palette;
    for (int i = 0; i < 256; ++i) palette.push_back(qRgb(i, 255 - i, (i * 7) % 256));
    std::vector<std::uint8_t> indices;
    for (int i = 0; i < 9 * 7; ++i) indices.push_back(static_cast<std::uint8_t>(i * 5));
    std::vector<std::uint8_t> bits;
    for (int i = 0; i < 19 * 3; ++i) bits.push_back(static_cast<std::uint8_t>(i % 3 == 0));
    std::vector<test::GifFrameSpec> frames = {test::solidFrame({0, 0, 9, 7}, 1),
                                              test::solidFrame({2, 1, 5, 5}, 2)};
    frames[1].indices = std::vector<std::uint8_t>(indices.begin(), indices.begin() + 25);
    QImage masked(9, 7, QImage::Format_ARGB32), alpha(9, 7, QImage::Format_ARGB32);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 9; ++x) {
            masked.setPixel(x, y, (x + y) % 3 == 0 ? 0 : palette[x * 7 + y]);
            alpha.setPixel(x, y, qRgba(x * 20, y * 30, 90, x == 8 && y == 6 ? 128 : 0));
        }
    const struct {
        const char* name;
        Blob file;
    } cases[] = {
        {"BMP, bottom-up", test::bmpFile(bmpCases()[1].spec)},
        {"BMP, RLE", rleBmp(bytesOf({3, 1, 2, 2, 0, 0, 0, 3, 4, 5, 6, 0, 0, 0, 0, 1}))},
        {"JPEG", test::jpegFile(quadrantJpeg(3, kRgbQuadrants))},
        {"PCX, 256 colours", test::pcxFile(9, 7, indices, palette)},
        {"PCX, black and white", test::pcxFile(19, 3, bits, {})},
        {"GIF", test::gifFile({9, 7}, palette, frames)},
        {"icon bitmap with a mask", test::iconFile(1, {{9, 7, 0, test::iconDib(masked, 24)}})},
        // Only one pixel outside the smallest view has alpha: it still decides for all of them.
        {"icon bitmap with alpha", test::iconFile(1, {{9, 7, 0, test::iconDib(alpha, 32)}})},
        {"icon PNG", test::iconFile(1, {{9, 7, 0, test::pngBytes(alpha)}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Picture whole = decode(c.file);
        ASSERT_FALSE(whole.isNull());
        for (const QSize view : {QSize(2, 2), QSize(5, 1), QSize(1, 3), QSize(17, 9)}) {
            const Picture part = decode(c.file, view);
            ASSERT_FALSE(part.isNull());
            const QSize kept = whole.first.size().boundedTo(view);
            EXPECT_EQ(part.first.size(), kept) << view.width() << " x " << view.height();
            EXPECT_EQ(pixels(part.first), pixels(whole.first.copy(QRect(QPoint(0, 0), kept))))
                << view.width() << " x " << view.height();
        }
    }
}

// ---------------------------------------------------------------------------------------------
// ICO and CUR

TEST(Icon, ChoosesTheFirst32PixelEntryWithAtLeast16ColoursElseTheLast) {
    // Each entry as the directory gives its width and colour count.
    const struct {
        const char* name;
        std::vector<std::pair<int, int>> entries;
        std::size_t chosen;
    } cases[] = {
        {"one entry", {{16, 16}}, 0},
        {"32 px with 16 colours among others", {{16, 16}, {32, 16}, {48, 16}}, 1},
        {"the first of two that qualify", {{48, 0}, {32, 16}, {32, 0}}, 1},
        {"32 px with 2 colours does not qualify", {{32, 2}, {32, 16}, {16, 0}}, 1},
        {"32 px with 8 colours, nothing else: the last", {{32, 8}, {16, 16}, {24, 16}}, 2},
        {"a count of 0 means 256 or more colours", {{16, 16}, {32, 0}, {48, 0}}, 1},
        {"width 0 means 256, not 32", {{0, 16}, {16, 16}}, 1},
        {"no 32 px entry: the last", {{16, 16}, {48, 16}}, 1},
    };
    for (const auto& c : cases) {
        std::vector<IconEntry> entries;
        for (auto [width, colours] : c.entries)
            entries.push_back({width, width, colours, Blob(40, 0)});
        EXPECT_EQ(chooseIconEntry(test::iconFile(1, entries)), c.chosen) << c.name;
        EXPECT_EQ(chooseIconEntry(test::iconFile(2, entries)), c.chosen) << c.name << ", cursor";
    }
}

QImage solid(int w, int h, QRgb colour) {
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

// 3 x 2: a colour row over a row with one transparent pixel.
QImage iconImage() {
    QImage image(3, 2, QImage::Format_ARGB32);
    image.setPixel(0, 0, kRed);
    image.setPixel(1, 0, kGreen);
    image.setPixel(2, 0, kBlue);
    image.setPixel(0, 1, kWhite);
    image.setPixel(1, 1, 0);
    image.setPixel(2, 1, kBlack);
    return image;
}

TEST(Icon, DecodesTheChosenEntry) {
    const Blob file = test::iconFile(1, {{16, 16, 16, test::iconDib(solid(16, 16, kRed), 24)},
                                         {32, 32, 2, test::iconDib(solid(32, 32, kGreen), 24)},
                                         {32, 32, 0, test::iconDib(solid(32, 32, kBlue), 32)},
                                         {48, 48, 0, test::iconDib(solid(48, 48, kWhite), 32)}});
    const Picture p = decode(file);
    ASSERT_FALSE(p.isNull());
    EXPECT_EQ(p.first.size(), QSize(32, 32));
    EXPECT_EQ(p.first.pixel(5, 5), kBlue);

    const Picture last =
        decode(test::iconFile(2, {{16, 16, 16, test::iconDib(solid(16, 16, kRed), 24)},
                                  {48, 48, 0, test::pngBytes(solid(48, 48, kGreen))}}));
    ASSERT_FALSE(last.isNull());
    EXPECT_EQ(last.first.size(), QSize(48, 48));
    EXPECT_EQ(last.first.pixel(5, 5), kGreen);
}

TEST(Icon, EntryBitmapsKeepTheirTransparency) {
    const std::vector<QRgb> masked = pixels(iconImage());
    QImage halfRed = iconImage();
    halfRed.setPixel(0, 0, qRgba(255, 0, 0, 128));
    const std::vector<QRgb> half = pixels(halfRed);

    DibSpec indexed{.width = 3, .height = 4, .bpp = 4, .colorsUsed = 5};
    indexed.palette = {kRed, kGreen, kBlue, kWhite, kBlack};
    indexed.pixels = test::packRows({3, 0, 4, 0, 1, 2}, 3, 4);   // colour rows, bottom up
    const Blob mask = test::packRows({0, 1, 0, 0, 0, 0}, 3, 1);  // the middle bottom pixel
    indexed.pixels.insert(indexed.pixels.end(), mask.begin(), mask.end());

    QImage noAlpha = iconImage();  // 32 bpp whose alpha bytes are all zero: the mask decides
    Blob noAlphaDib = test::iconDib(noAlpha, 32);
    for (std::size_t i = 40 + 3; i < 40 + 4 * 6; i += 4) noAlphaDib[i] = 0;

    Blob unmasked = test::iconDib(iconImage(), 24);  // an entry without its AND mask is opaque
    unmasked.resize(unmasked.size() - 8);
    std::vector<QRgb> opaque = masked;
    opaque[4] = kBlack;

    const struct {
        const char* name;
        Blob dib;
        std::vector<QRgb> expected;
    } cases[] = {
        {"24 bpp with mask", test::iconDib(iconImage(), 24), masked},
        {"32 bpp with alpha", test::iconDib(halfRed, 32), half},
        {"32 bpp without alpha", noAlphaDib, masked},
        {"4 bpp with mask", test::dibBytes(indexed), masked},
        {"24 bpp, mask left out", unmasked, opaque},
        {"PNG", test::pngBytes(halfRed), half},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Picture p = decode(test::iconFile(1, {{3, 2, 0, c.dib}}));
        ASSERT_FALSE(p.isNull());
        EXPECT_EQ(p.first.format(), QImage::Format_ARGB32_Premultiplied);
        EXPECT_EQ(pixels(p.first), c.expected);
    }
}

TEST(Icon, BrokenOrOversizedFilesGiveNoPicture) {
    // Fields: 4 entry count; the entry at 6 with its size at 14 and offset at 18; the bitmap at
    // 22 with its width at 26, height at 30, bpp at 36 and compression at 38.
    const Blob good = test::iconFile(1, {{3, 2, 0, test::iconDib(iconImage(), 24)}});
    ASSERT_FALSE(decode(good).isNull());
    const Blob shortPng = cut(test::pngBytes(solid(8, 8, kRed)), 30);
    const Blob bigPng = patched(test::pngBytes(solid(2, 2, kRed)), {{16, 4, 20000, true}});
    expectNoPicture({
        {"directory longer than the file", patched(good, {{4, 2, 2}})},
        {"directory cut short", cut(good, 12)},
        {"entry past the end", patched(good, {{18, 4, 5000}})},
        {"entry size past the end", patched(good, {{14, 4, 5000}})},
        {"entry size overflowing", patched(good, {{14, 4, 0xFFFFFFF0u}})},
        {"entry of size 0", patched(good, {{14, 4, 0}})},
        {"bitmap 16385 wide", patched(good, {{26, 4, 16385}})},
        {"bitmap of negative height", patched(good, {{30, 4, static_cast<std::uint32_t>(-4)}})},
        {"bitmap rows cut", cut(patched(good, {{14, 4, 40 + 8}}), 22 + 48)},
        {"RLE bitmap", patched(good, {{36, 2, 8}, {38, 4, 1}})},
        {"garbage entry", test::iconFile(1, {{32, 32, 0, Blob(64, 0xAB)}})},
        {"PNG claiming 20000 px", test::iconFile(1, {{0, 0, 0, bigPng}})},
        {"PNG cut short", test::iconFile(1, {{8, 8, 0, shortPng}})},
        // Qt makes a PNG whole before it can be cut to the box: 2100 x 2100 would be 17 MiB.
        {"PNG of 2100 x 2100",
         test::iconFile(1, {{0, 0, 0, test::pngBytes(solid(2100, 2100, kRed))}})},
    });
}

// ---------------------------------------------------------------------------------------------
// PCX

TEST(Pcx, Decodes256ColourAndBlackAndWhite) {
    std::vector<QRgb> palette;
    for (int i = 0; i < 256; ++i) palette.push_back(qRgb(i, 255 - i, (i * 7) % 256));
    // Values of 0xC0 and above must be escaped; the long run of 9 crosses two line ends.
    const std::vector<std::uint8_t> indices = {1, 2, 0xC0, 0xFF, 200, 9,  //
                                               9, 9, 9,    9,    9,   9,  //
                                               9, 9, 9,    9,    9,   17};
    std::vector<QRgb> expected;
    for (auto i : indices) expected.push_back(palette[i]);
    const Picture colour = decode(test::pcxFile(6, 3, indices, palette));
    ASSERT_FALSE(colour.isNull());
    EXPECT_EQ(colour.first.size(), QSize(6, 3));
    EXPECT_EQ(pixels(colour.first), expected);

    const std::vector<std::uint8_t> bits = {1, 0, 1, 1, 0, 0, 0, 1, 1, 0,  //
                                            0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    expected.clear();
    for (auto b : bits) expected.push_back(b ? kWhite : kBlack);
    const Picture mono = decode(test::pcxFile(10, 2, bits, {}));
    ASSERT_FALSE(mono.isNull());
    EXPECT_EQ(pixels(mono.first), expected);
}

TEST(Pcx, BrokenOrOversizedFilesGiveNoPicture) {
    // Fields: 1 version, 4 and 6 the top left, 8 and 10 the bottom right, 65 planes, 66 bytes
    // per line.
    const Blob colour =
        test::pcxFile(6, 4, std::vector<std::uint8_t>(24, 3), std::vector<QRgb>(256, kRed));
    std::vector<std::uint8_t> noise;
    for (int i = 0; i < 64; ++i) noise.push_back(static_cast<std::uint8_t>(i * 37 % 2));
    const Blob mono = test::pcxFile(16, 4, noise, {});
    ASSERT_FALSE(decode(colour).isNull());
    ASSERT_FALSE(decode(mono).isNull());
    Blob rowsCut = colour;
    rowsCut.erase(rowsCut.begin() + 128, rowsCut.begin() + 130);
    expectNoPicture({
        {"header only", cut(colour, 128)},
        {"no palette marker", patched(colour, {{colour.size() - 769, 1, 0}})},
        {"rows cut", rowsCut},
        {"black and white rows cut", cut(mono, -2)},
        {"bytes per line below the width", patched(colour, {{66, 2, 4}})},
        {"three planes", patched(colour, {{65, 1, 3}})},
        {"end before start", patched(colour, {{4, 2, 9}})},
        {"16385 wide", patched(colour, {{8, 2, 16384}, {66, 2, 16386}})},
        {"lying size and line length", patched(colour, {{10, 2, 16383}, {66, 2, 65534}})},
        {"1 bpp with version 5", patched(mono, {{1, 1, 5}})},
    });
}

}  // namespace
}  // namespace qql::picture

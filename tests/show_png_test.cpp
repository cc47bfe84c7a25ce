// The PNG that show writes, read back by Qt's reader (libpng underneath, which checks every
// chunk's CRC and the zlib stream), against the pixels the decoders made; the premultiplying
// the decoders do and the un-premultiplying the writer does, against Qt's for every value; and
// the first picture decoded alone against the first of a whole decode.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <random>

#include "picture/picture.h"
#include "show/png.h"
#include "tests/picture_fixtures.h"
#include "ui/picture_image.h"

namespace qql::show {
namespace {

using picture::Image;
using picture::PixelFormat;
using namespace test::colours;

// Smooth gradients with some grain, as photos are: every filter has rows it suits.
Image photoLike(int w, int h, PixelFormat format, int grain = 4) {
    Image image(w, h, format);
    std::mt19937 random(5);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<picture::Rgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int noise = static_cast<int>(random() % (2 * grain + 1)) - grain;
            const int a = format == PixelFormat::Rgb32 ? 255 : (x * 7 + y) % 256;
            const picture::Rgb straight =
                picture::rgba(std::clamp(x * 255 / w + noise, 0, 255),
                              std::clamp(y * 255 / h + noise, 0, 255), (x + y) % 256, a);
            row[x] = format == PixelFormat::Argb32Premultiplied ? picture::premultiplied(straight)
                                                                : straight;
        }
    }
    return image;
}

Image filled(int w, int h, PixelFormat format, picture::Rgb pixel) {
    Image image(w, h, format);
    image.fill(pixel);
    return image;
}

QImage readBack(const PngBytes& png) {
    return QImage::fromData(png.data(), static_cast<int>(png.size()), "PNG");
}

TEST(Png, ReadsBackAsThePixelsItWasMadeOf) {
    const struct {
        const char* name;
        Image image;
        bool alpha;
    } cases[] = {
        {"opaque photo", photoLike(203, 97, PixelFormat::Rgb32), false},
        {"premultiplied, every alpha", photoLike(256, 40, PixelFormat::Argb32Premultiplied), true},
        {"one pixel", filled(1, 1, PixelFormat::Rgb32, kRed), false},
        {"transparent", filled(7, 3, PixelFormat::Argb32Premultiplied, kClear), true},
        {"one row, wide", photoLike(3000, 1, PixelFormat::Rgb32), false},
        {"one column, tall", photoLike(1, 2000, PixelFormat::Argb32Premultiplied), true},
        // Larger than one IDAT chunk's buffer, so the stream spans several chunks.
        {"many chunks", photoLike(700, 700, PixelFormat::Rgb32), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Png png = encodePng(c.image);
        ASSERT_TRUE(png.error.empty()) << png.error;
        const QImage back = readBack(png.bytes);
        ASSERT_FALSE(back.isNull());
        EXPECT_EQ(back.hasAlphaChannel(), c.alpha);
        // Qt's own un-premultiplying of a whole image rounds a few partly transparent pixels
        // one step the other way than its per-pixel one, which the writer follows.
        const std::vector<QRgb> got = test::pixels(back), expected = test::pixels(c.image);
        ASSERT_EQ(got.size(), expected.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            const bool partial = qAlpha(expected[i]) != 0 && qAlpha(expected[i]) != 255;
            if (!partial) {
                ASSERT_EQ(got[i], expected[i]) << "pixel " << i;
                continue;
            }
            ASSERT_EQ(qAlpha(got[i]), qAlpha(expected[i])) << "pixel " << i;
            ASSERT_NEAR(qRed(got[i]), qRed(expected[i]), 1) << "pixel " << i;
            ASSERT_NEAR(qGreen(got[i]), qGreen(expected[i]), 1) << "pixel " << i;
            ASSERT_NEAR(qBlue(got[i]), qBlue(expected[i]), 1) << "pixel " << i;
        }
    }
}

// The writer's filter choice packs as well as libpng's at the same zlib level: a filter chosen
// badly, or none, makes photos far larger. (Against the default effort: bench/show_bench.)
TEST(Png, StaysNearTheSizeOfTheDefaultEffort) {
    const Image photo = photoLike(400, 300, PixelFormat::Rgb32, 1);
    QByteArray standard;
    QBuffer buffer(&standard);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    writer.setCompression(20);  // zlib's level 1 on Qt's scale, the level show uses
    ASSERT_TRUE(writer.write(ui::toQImage(photo)));
    const Png ours = encodePng(photo);
    EXPECT_LE(static_cast<double>(ours.bytes.size()), 1.03 * static_cast<double>(standard.size()));
}

// The decoders premultiply exactly as Qt's conversion does, so the box shows the pixels it showed
// before the decoders had their own image type; the writer un-premultiplies to within one step
// of Qt's whole-image conversion (which rounds some values the other way).
TEST(Png, AlphaConversionsAgreeWithQtForEveryValue) {
    QImage straight(256, 256, QImage::Format_ARGB32);
    for (int a = 0; a < 256; ++a)
        for (int v = 0; v < 256; ++v) straight.setPixel(v, a, qRgba(v, 255 - v, v / 2, a));
    const QImage qtPremultiplied = straight.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage qtStraight = qtPremultiplied.convertToFormat(QImage::Format_ARGB32);
    int premultiplyDiffers = 0, unpremultiplyDiffers = 0;
    for (int a = 0; a < 256; ++a)
        for (int v = 0; v < 256; ++v) {
            const QRgb pm = qtPremultiplied.pixel(v, a);
            premultiplyDiffers += picture::premultiplied(straight.pixel(v, a)) != pm;
            const QRgb ours = unpremultiplied(pm), qt = qtStraight.pixel(v, a);
            unpremultiplyDiffers +=
                qAlpha(ours) != qAlpha(qt) || std::abs(qRed(ours) - qRed(qt)) > 1 ||
                std::abs(qGreen(ours) - qGreen(qt)) > 1 || std::abs(qBlue(ours) - qBlue(qt)) > 1;
        }
    EXPECT_EQ(premultiplyDiffers, 0);
    EXPECT_EQ(unpremultiplyDiffers, 0);
}

// What show decodes alone is what the box shows first, and what the box refuses it refuses.
TEST(DecodeFirst, IsTheFirstPictureOfAWholeDecode) {
    const std::vector<QRgb> palette = {kRed, kGreen, kBlue, kWhite};
    const test::Blob animated =
        test::gifFile({5, 4}, palette,
                      {test::solidFrame({0, 0, 5, 4}, 1), test::solidFrame({1, 1, 2, 2}, 2, 0, 2),
                       test::solidFrame({0, 0, 3, 3}, 3)});
    const struct {
        const char* name;
        test::Blob file;
    } cases[] = {
        {"animation", animated},
        {"still GIF", test::gifFile({3, 2}, palette, {test::solidFrame({0, 0, 3, 2}, 2)})},
        {"BMP", test::bmpFile({.width = 2,
                               .height = 2,
                               .bpp = 24,
                               .pixels = {0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0}})},
        {"animation broken in its last frame", test::cut(animated, -6)},
        {"no picture", {'n', 'o', 'p', 'e', '!', '!'}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const picture::Picture whole = picture::decode(c.file);
        const Image first = picture::decodeFirst(c.file);
        EXPECT_EQ(first.isNull(), whole.isNull());
        if (first.isNull()) continue;
        EXPECT_EQ(first.format(), whole.first.format());
        EXPECT_EQ(test::pixels(first), test::pixels(whole.first));
    }
}

}  // namespace
}  // namespace qql::show

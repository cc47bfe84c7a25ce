// The PNG that show writes, read back by Qt's reader (libpng underneath, which checks every
// chunk's CRC and the zlib stream), against the pixels the decoders made; and the first picture
// decoded alone against the first of a whole decode.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <random>

#include "picture/picture.h"
#include "show/show.h"
#include "tests/picture_fixtures.h"

namespace qql::show {
namespace {

using namespace test::colours;

// Smooth gradients with some grain, as photos are: every filter has rows it suits.
QImage photoLike(int w, int h, QImage::Format format, int grain = 4) {
    QImage image(w, h, format);
    std::mt19937 random(5);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int noise = static_cast<int>(random() % (2 * grain + 1)) - grain;
            const int a = format == QImage::Format_RGB32 ? 255 : (x * 7 + y) % 256;
            const QRgb straight = qRgba(std::clamp(x * 255 / w + noise, 0, 255),
                                        std::clamp(y * 255 / h + noise, 0, 255), (x + y) % 256, a);
            row[x] =
                format == QImage::Format_ARGB32_Premultiplied ? qPremultiply(straight) : straight;
        }
    }
    return image;
}

QImage filled(int w, int h, QImage::Format format, QRgb pixel) {
    QImage image(w, h, format);
    image.fill(pixel);
    return image;
}

QImage readBack(const std::vector<std::uint8_t>& png) {
    return QImage::fromData(png.data(), static_cast<int>(png.size()), "PNG");
}

TEST(Png, ReadsBackAsThePixelsItWasMadeOf) {
    const struct {
        const char* name;
        QImage image;
        bool alpha;
    } cases[] = {
        {"opaque photo", photoLike(203, 97, QImage::Format_RGB32), false},
        {"premultiplied, every alpha", photoLike(256, 40, QImage::Format_ARGB32_Premultiplied),
         true},
        {"one pixel", filled(1, 1, QImage::Format_RGB32, kRed), false},
        {"transparent", filled(7, 3, QImage::Format_ARGB32_Premultiplied, kClear), true},
        {"one row, wide", photoLike(3000, 1, QImage::Format_RGB32), false},
        {"one column, tall", photoLike(1, 2000, QImage::Format_ARGB32_Premultiplied), true},
        // Larger than one IDAT chunk's buffer, so the stream spans several chunks.
        {"many chunks", photoLike(700, 700, QImage::Format_RGB32), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Png png = encodePng(c.image);
        ASSERT_TRUE(png.error.empty()) << png.error;
        const QImage back = readBack(png.bytes);
        ASSERT_FALSE(back.isNull());
        EXPECT_EQ(back.hasAlphaChannel(), c.alpha);
        // Qt's un-premultiplying of a whole image and of one pixel round a few partly
        // transparent pixels one step apart.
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

// The writer packs as well as Qt's at the same zlib level: no filters, or no compression, would
// make photos far larger. (Against the default effort: bench/show_bench.)
TEST(Png, StaysNearTheSizeOfTheDefaultEffort) {
    const QImage photo = photoLike(400, 300, QImage::Format_RGB32, 1);
    QByteArray standard;
    QBuffer buffer(&standard);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    writer.setCompression(20);  // zlib's level 1 on Qt's scale, the level show uses
    ASSERT_TRUE(writer.write(photo));
    const Png ours = encodePng(photo);
    EXPECT_LE(static_cast<double>(ours.bytes.size()), 1.03 * static_cast<double>(standard.size()));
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
        const QImage first = picture::decodeFirst(c.file);
        EXPECT_EQ(first.isNull(), whole.isNull());
        if (first.isNull()) continue;
        EXPECT_EQ(first.format(), whole.first.format());
        EXPECT_EQ(test::pixels(first), test::pixels(whole.first));
    }
}

}  // namespace
}  // namespace qql::show

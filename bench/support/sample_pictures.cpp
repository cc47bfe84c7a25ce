/*
 * Builds a still JPEG and an animated GIF from arithmetic on pixel coordinates. Both functions
 * fill a spec from the test fixtures row by row and leave the encoding to jpegFile or gifFile. The
 * clock plays no part, so the same arguments give the same samples.
 */
#include "bench/support/sample_pictures.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace qql::bench {

using test::Blob;

Blob photoJpeg() {
    qql::test::JpegSpec s{.width = 1000, .height = 1000, .quality = 85, .fullChroma = false};
    // A fixed seed, with an engine whose sequence the standard fixes, gives the same grain on
    // every run.
    std::mt19937 grain(1);
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) {
            const double fx = x / 1000.0, fy = y / 1000.0;
            // From -12 to 11, and shared by the pixel's three samples.
            const int noise = static_cast<int>(grain() % 24) - 12;
            const auto clamp = [](double v) {
                return static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0));
            };
            s.samples.push_back(clamp(128 + 100 * std::sin(6 * fx + 2 * fy) + noise));
            s.samples.push_back(clamp(128 + 90 * std::cos(5 * fy - 3 * fx) + noise));
            s.samples.push_back(clamp(60 + 150 * fx * fy + noise));
        }
    return qql::test::jpegFile(s);
}

Blob spriteGif(int frameCount, QSize screen, int delay) {
    std::vector<QRgb> palette;
    for (int i = 0; i < 256; ++i) palette.push_back(qRgb(i, (i * 3) % 256, 255 - i));
    std::vector<qql::test::GifFrameSpec> frames;
    qql::test::GifFrameSpec first;
    first.rect = QRect(QPoint(0, 0), screen);
    for (int y = 0; y < screen.height(); ++y)
        for (int x = 0; x < screen.width(); ++x)
            first.indices.push_back(static_cast<std::uint8_t>((x / 8 + y / 8 * 3) % 256));
    first.delay = delay;
    frames.push_back(first);
    const QSize sprite(std::min(96, screen.width()), std::min(80, screen.height()));
    for (int i = 1; i < frameCount; ++i) {
        qql::test::GifFrameSpec f;
        // The modulus keeps the sprite on the screen: with a width of 200, x runs from 0 to 104,
        // so frame 15 (105 % 105) starts at 0 again.
        f.rect = QRect((i * 7) % (screen.width() - sprite.width() + 1),
                       (i * 5) % (screen.height() - sprite.height() + 1), sprite.width(),
                       sprite.height());
        for (int y = 0; y < sprite.height(); ++y)
            for (int x = 0; x < sprite.width(); ++x)
                f.indices.push_back(
                    x + y < 12 ? 0 : static_cast<std::uint8_t>((i * 11 + x / 4 + y / 4) % 255 + 1));
        // Index 0 is free for this: pixels outside the corner get % 255 + 1, which is 1 to 255.
        f.transparent = 0;
        f.disposal = i % 2 == 0 ? 2 : 1;
        f.delay = delay;
        frames.push_back(std::move(f));
    }
    return qql::test::gifFile(screen, palette, frames);
}

}  // namespace qql::bench

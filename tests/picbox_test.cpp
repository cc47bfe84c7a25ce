// The picture box on the offscreen platform: what it paints, the initial picture, and the
// animation's start, hand-over to the window thread and stop.
#include "ui/picbox.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QPaintEvent>
#include <QTest>
#include <chrono>
#include <functional>

#include "hooks/test_hooks.h"
#include "tests/manual_clock.h"
#include "tests/picture_fixtures.h"

namespace qql::ui {
namespace {

using namespace std::chrono_literals;
using test::Blob;
using test::ManualClock;

using namespace test::colours;
constexpr QSize kBoxSize(144, 234);

Bytes toBytes(const Blob& b) {
    return Bytes(b.begin(), b.end());
}

// A 24-bpp BMP whose pixel colours come from `colour(x, y)`.
Bytes bmp(int w, int h, const std::function<QRgb(int, int)>& colour) {
    test::DibSpec s{.width = w, .height = -h, .bpp = 24};
    std::vector<std::uint32_t> values;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) values.push_back(colour(x, y) & 0xFFFFFF);
    s.pixels = test::packRows(values, w, 24);
    return toBytes(test::bmpFile(s));
}

Bytes solidBmp(int w, int h, QRgb c) {
    return bmp(w, h, [c](int, int) { return c; });
}

// A full-box animation: one frame per colour, each 50 ms (delay 5).
Bytes animatedGif(const std::vector<QRgb>& colours) {
    std::vector<test::GifFrameSpec> frames;
    for (std::size_t i = 0; i < colours.size(); ++i)
        frames.push_back(test::solidFrame({0, 0, 20, 20}, static_cast<std::uint8_t>(i), 5));
    return toBytes(test::gifFile({20, 20}, colours, frames));
}

QImage grab(PicBox& box) {
    return box.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

// Every pixel of the box: inside `picture` (at the top left) its pixel, elsewhere white.
::testing::AssertionResult showsOnWhite(PicBox& box, const QImage& picture) {
    const QImage shown = grab(box);
    if (shown.size() != kBoxSize) return ::testing::AssertionFailure() << "grabbed size";
    const QImage expected = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            const bool inside = x < expected.width() && y < expected.height();
            const QRgb want = inside ? expected.pixel(x, y) : kWhite;
            if (shown.pixel(x, y) != want)
                return ::testing::AssertionFailure()
                       << "pixel (" << x << ", " << y << ") is "
                       << QString::number(shown.pixel(x, y), 16).toStdString() << ", not "
                       << QString::number(want, 16).toStdString();
        }
    return ::testing::AssertionSuccess();
}

QImage solidImage(int w, int h, QRgb c) {
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(c);
    return image;
}

bool waitFor(const std::function<bool()>& condition) {
    for (int i = 0; i < 2000; ++i) {  // 20 s
        if (condition()) return true;
        QTest::qWait(10);
    }
    return condition();
}

class PicBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        box_.resize(kBoxSize);
        ASSERT_EQ(box_.devicePixelRatio(), 1);
    }
    void TearDown() override { hooks::test::setAnimationClock(nullptr); }

    // Animations started from now on play by a clock the test moves.
    static std::shared_ptr<ManualClock> playOnManualClock() {
        auto clock = std::make_shared<ManualClock>();
        hooks::test::setAnimationClock(clock);
        return clock;
    }

    // Shows the box and waits for its first repaint, which starts an animation.
    void showAndPaint(PicBox& box) {
        box.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
        QApplication::processEvents();
    }

    PicBox box_{nullptr};
};

TEST_F(PicBoxTest, PaintsThePictureAtTheTopLeftOnWhiteAtItsNaturalSize) {
    box_.setBytes(solidBmp(10, 5, kRed));
    EXPECT_TRUE(showsOnWhite(box_, solidImage(10, 5, kRed)));
}

TEST_F(PicBoxTest, ALargerPictureShowsOnlyItsTopLeftPartUnscaled) {
    const auto pattern = [](int x, int y) { return qRgb(x % 256, y % 256, (x * 7 + y) % 256); };
    box_.setBytes(bmp(300, 400, pattern));
    QImage expected(300, 400, QImage::Format_ARGB32);
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 300; ++x) expected.setPixel(x, y, pattern(x, y));
    EXPECT_TRUE(showsOnWhite(box_, expected));
}

TEST_F(PicBoxTest, TransparentPartsShowTheWhiteBackground) {
    QImage icon = solidImage(4, 4, kBlue);
    icon.setPixel(1, 1, 0);
    box_.setBytes(toBytes(test::iconFile(1, {{4, 4, 0, test::iconDib(icon, 32)}})));
    icon.setPixel(1, 1, kWhite);
    EXPECT_TRUE(showsOnWhite(box_, icon));
}

TEST_F(PicBoxTest, EmptyBrokenOrUnknownBytesLeaveTheBoxWhiteAndAreKept) {
    const Bytes cases[] = {
        {},
        toBytes(test::pngBytes(solidImage(8, 8, kRed))),
        Bytes(300, 0x41),
        [] {
            Bytes b = solidBmp(8, 8, kRed);
            b.resize(b.size() / 2);
            return b;
        }(),
    };
    for (const Bytes& bytes : cases) {
        box_.setBytes(solidBmp(8, 8, kRed));  // a picture before: the failure still turns white
        box_.setBytes(bytes);
        EXPECT_TRUE(showsOnWhite(box_, QImage())) << bytes.size() << " bytes";
        // What showed nothing is not held on to.
        EXPECT_TRUE(box_.bytes().isEmpty()) << bytes.size() << " bytes";
    }
}

TEST_F(PicBoxTest, ShowsTheInitialPictureUntilTheFirstPictureIsSet) {
    QFile asset(":/qqlookup/initial.bmp");
    ASSERT_TRUE(asset.open(QIODevice::ReadOnly));
    const QByteArray file = asset.readAll();
    // A 24-bpp BMP of 138 x 225 (its header fields at 18, 22 and 28).
    ASSERT_GT(file.size(), 54);
    const auto le = [&](int at, int n) {
        int v = 0;
        for (int i = n - 1; i >= 0; --i) v = v << 8 | static_cast<std::uint8_t>(file[at + i]);
        return v;
    };
    EXPECT_EQ(le(18, 4), 138);
    EXPECT_EQ(le(22, 4), 225);
    EXPECT_EQ(le(28, 2), 24);
    const QImage initial = QImage::fromData(file, "BMP");
    ASSERT_EQ(initial.size(), QSize(138, 225));
    const QRgb corner = initial.pixel(0, 0);  // light blue background
    EXPECT_GT(qBlue(corner), qRed(corner) + 30);
    EXPECT_GT(qBlue(corner), 200);

    PicBox fresh(nullptr);
    fresh.resize(kBoxSize);
    EXPECT_TRUE(showsOnWhite(fresh, initial));  // with a white strip right and below
    EXPECT_TRUE(fresh.bytes().isEmpty());
    fresh.setBytes({});
    EXPECT_TRUE(showsOnWhite(fresh, QImage()));
    fresh.setBytes(toBytes(test::pngBytes(solidImage(8, 8, kRed))));
    EXPECT_TRUE(showsOnWhite(fresh, QImage()));
}

TEST_F(PicBoxTest, AnimationStartsWithTheFirstRepaintAfterThePictureIsSet) {
    const auto clock = playOnManualClock();
    box_.setBytes(animatedGif({kRed, kGreen}));
    // Not shown, not painted: not playing, so no worker sleeps on the clock.
    ASSERT_TRUE(clock->advance(500ms));
    EXPECT_EQ(clock->sleepers(), 0);

    showAndPaint(box_);
    ASSERT_TRUE(clock->waitUntilAsleep());
    EXPECT_TRUE(showsOnWhite(box_, solidImage(20, 20, kRed)));
    ASSERT_TRUE(clock->advance(50ms));
    QApplication::processEvents();
    EXPECT_TRUE(showsOnWhite(box_, solidImage(20, 20, kGreen)));
    ASSERT_TRUE(clock->advance(50ms));
    QApplication::processEvents();
    EXPECT_TRUE(showsOnWhite(box_, solidImage(20, 20, kRed)));
}

TEST_F(PicBoxTest, ANewPictureWhileAnimatingNeverShowsAFrameOfTheOldOne) {
    const auto clock = playOnManualClock();
    box_.setBytes(animatedGif({kRed, kGreen}));
    showAndPaint(box_);
    ASSERT_TRUE(clock->waitUntilAsleep());
    // The worker hands over the green frame; the window thread has not taken it yet when the
    // next picture is set.
    ASSERT_TRUE(clock->advance(50ms));
    box_.setBytes(solidBmp(30, 30, kBlue));
    EXPECT_EQ(clock->sleepers(), 0);  // the worker has stopped
    QApplication::processEvents();
    EXPECT_TRUE(showsOnWhite(box_, solidImage(30, 30, kBlue)));

    // An animation in place of an animation plays only its own frames.
    box_.setBytes(animatedGif({kRed, kGreen}));
    QApplication::processEvents();
    ASSERT_TRUE(clock->waitUntilAsleep());
    ASSERT_TRUE(clock->advance(50ms));
    box_.setBytes(animatedGif({kBlue, kWhite}));
    QApplication::processEvents();
    EXPECT_TRUE(showsOnWhite(box_, solidImage(20, 20, kBlue)));
    ASSERT_TRUE(clock->waitUntilAsleep());
    ASSERT_TRUE(clock->advance(50ms));
    QApplication::processEvents();
    EXPECT_TRUE(showsOnWhite(box_, solidImage(20, 20, kWhite)));
}

// Records the rectangles the box is asked to paint.
class PaintLog : public QObject {
public:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) rects.push_back(static_cast<QPaintEvent*>(e)->rect());
        return false;
    }
    std::vector<QRect> rects;
};

// An 8000 x 8000 screen with a 1 x 1 frame in the box and one far outside it: only the pixel in
// the box is ever painted again, and the frame outside causes no repaint at all.
TEST_F(PicBoxTest, AnAnimationRepaintsOnlyWhatChangesInTheBox) {
    const auto clock = playOnManualClock();
    box_.setBytes(toBytes(test::gifFile(
        {8000, 8000}, {kRed, kGreen},
        {test::solidFrame({3, 4, 1, 1}, 0, 1), test::solidFrame({7000, 7000, 1, 1}, 1, 1)})));
    showAndPaint(box_);
    ASSERT_TRUE(clock->waitUntilAsleep());  // playing
    PaintLog log;
    box_.installEventFilter(&log);
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(clock->advance(10ms));
        QApplication::processEvents();
    }
    box_.removeEventFilter(&log);
    EXPECT_FALSE(log.rects.empty());
    for (const QRect& r : log.rects) EXPECT_EQ(r, QRect(3, 4, 1, 1));
    QImage expected(4, 5, QImage::Format_ARGB32);
    expected.fill(kWhite);
    expected.setPixel(3, 4, kRed);
    EXPECT_TRUE(showsOnWhite(box_, expected));
}

TEST_F(PicBoxTest, DestroyingTheBoxWhileAnimatingStopsTheWorkerFirst) {
    const auto clock = playOnManualClock();
    auto box = std::make_unique<PicBox>(nullptr);
    box->resize(kBoxSize);
    box->setBytes(animatedGif({kRed, kGreen}));
    showAndPaint(*box);
    ASSERT_TRUE(clock->waitUntilAsleep());
    ASSERT_TRUE(clock->advance(50ms));  // a frame hand-over is queued for the box
    box.reset();
    EXPECT_EQ(clock->sleepers(), 0);
    QApplication::processEvents();  // the queued hand-over goes nowhere
}

TEST_F(PicBoxTest, PlaysOnTheRealClock) {
    box_.setBytes(animatedGif({kRed, kGreen}));
    showAndPaint(box_);
    const auto showing = [&](QRgb c) { return [&, c] { return grab(box_).pixel(5, 5) == c; }; };
    EXPECT_TRUE(waitFor(showing(kGreen)));
    EXPECT_TRUE(waitFor(showing(kRed)));  // and round again
    EXPECT_TRUE(waitFor(showing(kGreen)));
}

}  // namespace
}  // namespace qql::ui

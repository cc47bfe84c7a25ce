// The picture box playing on a real X display: every frame reaches the window's pixels as the X
// server has them (read back from the server, not from the toolkit's copy), and what the window
// shows after every frame is what a full repaint of the box paints, also after the window was
// covered and uncovered.
#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>
#include <QTest>
#include <QWindow>
#include <chrono>
#include <memory>

#include "hooks/test_hooks.h"
#include "tests/manual_clock.h"
#include "tests/picture_fixtures.h"
#include "ui/picbox.h"

namespace qql::ui {
namespace {

using namespace std::chrono_literals;
using test::GifFrameSpec;

constexpr QSize kBoxSize(144, 234);
constexpr int kDelay = 5;  // hundredths: 50 ms, above the shortest time between hand-overs

// A first frame of stripes over the whole screen, with transparent bands, then a sprite with a
// transparent corner moving over it, each frame disposed of as `disposals` says in turn.
test::Blob spriteGif(QSize screen, QSize sprite, int frames, std::vector<int> disposals) {
    std::vector<QRgb> palette;
    for (int i = 0; i < 256; ++i) palette.push_back(qRgb(i, (i * 5) % 256, 255 - i));
    GifFrameSpec first{.rect = QRect(QPoint(0, 0), screen), .transparent = 0, .delay = kDelay};
    for (int y = 0; y < screen.height(); ++y)
        for (int x = 0; x < screen.width(); ++x)
            first.indices.push_back(
                static_cast<std::uint8_t>(y % 17 < 3 ? 0 : 1 + (x / 5 + y / 3) % 200));
    std::vector<GifFrameSpec> all{first};
    for (int i = 1; i < frames; ++i) {
        GifFrameSpec f{.rect = QRect((i * 13) % std::max(1, screen.width() - sprite.width()),
                                     (i * 9) % std::max(1, screen.height() - sprite.height()),
                                     sprite.width(), sprite.height()),
                       .transparent = 0,
                       .disposal = disposals[i % disposals.size()],
                       .delay = kDelay};
        for (int y = 0; y < sprite.height(); ++y)
            for (int x = 0; x < sprite.width(); ++x)
                f.indices.push_back(x + y < std::min(6, sprite.width() / 2)
                                        ? 0
                                        : static_cast<std::uint8_t>(201 + (i + x) % 50));
        all.push_back(std::move(f));
    }
    return test::gifFile(screen, palette, all);
}

// The box's part of the window as the X server has it.
QImage onScreen(PicBox& box) {
    QWidget* top = box.window();
    const QPoint at = box.mapTo(top, QPoint(0, 0));
    return top->screen()
        ->grabWindow(top->winId(), at.x(), at.y(), box.width(), box.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// The first pixel where the window differs from the box painted whole by the toolkit.
::testing::AssertionResult showsFullRepaint(PicBox& box) {
    const QImage full = box.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage shown = onScreen(box);
    if (shown.size() != full.size()) return ::testing::AssertionFailure() << "grabbed size";
    for (int y = 0; y < full.height(); ++y)
        for (int x = 0; x < full.width(); ++x)
            if (shown.pixel(x, y) != full.pixel(x, y))
                return ::testing::AssertionFailure()
                       << "pixel (" << x << ", " << y << ") is "
                       << QString::number(shown.pixel(x, y), 16).toStdString() << ", not "
                       << QString::number(full.pixel(x, y), 16).toStdString();
    return ::testing::AssertionSuccess();
}

struct PlayCase {
    const char* name;
    QSize screen;
    QSize sprite;
    std::vector<int> disposals;
    QPoint inWindow;  // where the box sits in a window of its own; (-1, -1): it is the window
};

class PlayingOnScreen : public ::testing::TestWithParam<PlayCase> {
protected:
    void TearDown() override { hooks::test::setAnimationClock(nullptr); }
};

TEST_P(PlayingOnScreen, EveryFrameMatchesAFullRepaintOfTheBox) {
    const PlayCase& c = GetParam();
    auto clock = std::make_shared<test::ManualClock>();
    hooks::test::setAnimationClock(clock);
    constexpr int kFrames = 12;
    const test::Blob file = spriteGif(c.screen, c.sprite, kFrames, c.disposals);

    std::unique_ptr<QWidget> window;
    std::unique_ptr<PicBox> own;
    PicBox* box = nullptr;
    if (c.inWindow.x() < 0) {
        own = std::make_unique<PicBox>(nullptr);
        box = own.get();
    } else {
        window = std::make_unique<QWidget>();
        window->resize(kBoxSize.width() + c.inWindow.x() + 20,
                       kBoxSize.height() + c.inWindow.y() + 20);
        box = new PicBox(window.get());
        box->move(c.inWindow);
    }
    box->resize(kBoxSize);
    box->setBytes(Bytes(file.begin(), file.end()));
    QWidget* top = box->window();
    top->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(top));
    ASSERT_EQ(box->devicePixelRatio(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return clock->sleepers() == 1; }, 5000));  // playing
    QApplication::processEvents();
    ASSERT_TRUE(showsFullRepaint(*box)) << "first frame";

    // Past the first round: the second shows the frames kept from the first. A frame reaches
    // the window with the toolkit's next flush; until then the window shows the one before, so
    // each frame is waited for as a change on the screen (a window that never changed would
    // otherwise match a box that never took the frame).
    QImage before = onScreen(*box);
    for (int i = 1; i <= 2 * kFrames + 5; ++i) {
        ASSERT_TRUE(clock->advance(std::chrono::milliseconds(10 * kDelay)));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return onScreen(*box) != before && showsFullRepaint(*box); }, 5000))
            << "frame " << i << ": "
            << (onScreen(*box) == before ? "the window did not change"
                                         : showsFullRepaint(*box).message());
        before = onScreen(*box);
    }

    // Covered and uncovered: the window shows what the toolkit kept of it, which must be the
    // frame on show, not the one the toolkit painted last.
    QWidget cover(nullptr, Qt::X11BypassWindowManagerHint | Qt::FramelessWindowHint);
    cover.setAutoFillBackground(true);
    cover.setPalette(QPalette(Qt::black));
    cover.setGeometry(QRect(top->mapToGlobal(QPoint(0, 0)), top->size()));
    cover.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&cover));
    cover.hide();
    ASSERT_TRUE(QTest::qWaitFor([&] { return showsFullRepaint(*box); }, 5000))
        << showsFullRepaint(*box).message();
}

INSTANTIATE_TEST_SUITE_P(
    Animations, PlayingOnScreen,
    ::testing::Values(
        PlayCase{"SmallScreenRestoringEveryOther", {100, 120}, {30, 20}, {1, 2}, {-1, -1}},
        PlayCase{"RestoringToThePrevious", {144, 234}, {40, 40}, {3, 1, 0}, {-1, -1}},
        PlayCase{"ScreenLargerThanTheBoxInAWindow", {300, 400}, {90, 70}, {2, 1}, {13, 21}},
        PlayCase{"TinySpriteInAWindow", {144, 234}, {1, 3}, {1}, {40, 7}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qql::ui

// Natively on Wayland (a headless weston): Qt's own title bar offers maximise on every window, and
// the compositor drops a client whose maximised window keeps another size than the one it gave.
// A window of a fixed size that is maximised there lives on, and gets its size back when it is put
// back (the same button again).
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QTest>
#include <QWindow>

#include "app/shell.h"

namespace qql {
namespace {

using app::LoadResult;
using app::Shell;

constexpr std::span<const ui::Binding> kNoActions;

// What the title bar's maximise button does, then a while for the compositor to answer it: a
// protocol error would have ended the process by then.
void maximiseAsTheTitleBarDoes(QWindow* window) {
    window->setWindowStates(window->windowStates() ^ Qt::WindowMaximized);
    QTest::qWait(1000);
}

bool onWayland() {
    return QGuiApplication::platformName().startsWith(u"wayland");
}

TEST(NativeWayland, AWindowOfAFixedSizeLivesThroughAMaximiseAndGetsItsSizeBackWhenPutBack) {
    if (!onWayland()) GTEST_SKIP() << "not on Wayland: run it through with-display --wm weston";
    static constexpr ui::ControlDef controls[] = {
        {.name = "按钮1", .kind = ui::Kind::Button, .rect = {10, 10, 80, 18}, .text = "x"}};
    static constexpr std::string_view tab[] = {"按钮1"};
    constexpr ui::WindowDef fixed{.id = WindowId::Pet,
                                  .title = "",
                                  .outerWidth = 300,
                                  .outerHeight = 200,
                                  .minimizeButton = false,
                                  .maximizeButton = false,
                                  .controls = controls,
                                  .tabOrder = tab};
    Shell shell{kNoActions};
    ASSERT_EQ(shell.load(fixed), LoadResult::Shown);
    ui::ToolWindow* w = shell.window(WindowId::Pet);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    const QSize before = w->size();
    maximiseAsTheTitleBarDoes(w->windowHandle());
    EXPECT_TRUE(w->windowState() & Qt::WindowMaximized);
    maximiseAsTheTitleBarDoes(w->windowHandle());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !(w->windowState() & Qt::WindowMaximized); }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return w->size() == before; }, 5000))
        << w->width() << "x" << w->height();
}

}  // namespace
}  // namespace qql

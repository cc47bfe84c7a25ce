// Under a window manager that publishes no frame sizes (twm) and under none at all: the frame
// counts as zero, so every window's client area is its whole outer size, centred, and nothing
// of the main and fortune windows is cut off.
#include <gtest/gtest.h>

#include <QScreen>
#include <QTest>
#include <QWindow>
#include <optional>
#include <span>
#include <utility>

#include "app/shell.h"
#include "tests/support/x11_props.h"
#include "tests/support/xdotool.h"

namespace qql {
namespace {

using app::LoadResult;
using app::Shell;

constexpr std::span<const ui::Binding> kNoActions;

// The fortune page needs no network: an empty page.
class BlankFortunePage : public ::testing::Environment {
public:
    void SetUp() override { qputenv("QQLOOKUP_TEST_SETTING_FORTUNE_URL", "about:blank"); }
};
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new BlankFortunePage);

struct WindowCase {
    WindowId id;
    const char* name;
    bool controlsInside;  // the pet window's controls reach past it by definition
};

TEST(UnpublishedFrames, EveryWindowGetsItsWholeOuterSizeCentred) {
    const WindowCase cases[] = {
        {WindowId::Main, "main", true},
        {WindowId::Fortune, "fortune", true},
        {WindowId::Pet, "pet", false},
    };
    Shell shell{kNoActions};
    for (const WindowCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ui::WindowDef& def = ui::windowDef(c.id);
        ASSERT_EQ(shell.load(def), LoadResult::Shown);
        ui::ToolWindow* w = shell.window(c.id);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
        // Late frames and places would have come by now.
        QTest::qWait(500);
        EXPECT_TRUE(
            test::xprop(w->winId(), "_NET_FRAME_EXTENTS").endsWith(QStringLiteral("not found.")))
            << "the window manager publishes frames: " << qgetenv("QQL_TEST_WM").constData();
        const QSize outer(def.outerWidth, def.outerHeight);
        EXPECT_EQ(w->size(), outer);
        const QRect area = w->screen()->availableGeometry();
        const QPoint centred(area.x() + (area.width() - outer.width()) / 2,
                             area.y() + (area.height() - outer.height()) / 2);
        EXPECT_TRUE(QTest::qWaitFor([&] { return w->windowHandle()->position() == centred; }, 5000))
            << w->windowHandle()->position().x() << "," << w->windowHandle()->position().y();
        if (!c.controlsInside) continue;
        for (const ui::ControlDef& control : def.controls)
            EXPECT_TRUE(w->rect().contains(w->control(control.name)->geometry())) << control.name;
    }
}

// A size the window did not ask for reaches it as a plain resize: a manager still framing it may
// answer an older request after the newer one. Here another client resizes it, which under these
// managers takes effect as asked; the window asks for its own size again. (The windows that hold
// their size by a minimum and a step; Qt takes a fixed-size one as being its size still.)
TEST(UnpublishedFrames, AWindowPutToAnotherSizeAsksForItsOwnAgain) {
    Shell shell{kNoActions};
    for (const auto& [id, name] :
         {std::pair{WindowId::Main, "main"}, std::pair{WindowId::Fortune, "fortune"}}) {
        SCOPED_TRACE(name);
        const ui::WindowDef& def = ui::windowDef(id);
        ASSERT_EQ(shell.load(def), LoadResult::Shown);
        ui::ToolWindow* w = shell.window(id);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
        const QSize outer(def.outerWidth, def.outerHeight);
        const auto clientOnScreen = [w] {
            const std::optional<test::OnScreen> s = test::onScreen(w->winId());
            return s ? s->client.size() : QSize();
        };
        ASSERT_TRUE(QTest::qWaitFor([&] { return clientOnScreen() == outer; }, 5000));
        const QSize other = outer - QSize(40, 30);
        ASSERT_TRUE(
            test::xdotool({QStringLiteral("windowsize"), QString::number(w->winId()),
                           QString::number(other.width()), QString::number(other.height())}));
        EXPECT_TRUE(QTest::qWaitFor([&] { return clientOnScreen() == outer; }, 5000))
            << clientOnScreen().width() << " x " << clientOnScreen().height();
        EXPECT_EQ(w->size(), outer);
    }
}

}  // namespace
}  // namespace qql

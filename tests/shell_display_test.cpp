// Under a real window manager (openbox on Xvfb): the main window's frame, place and pixels, and
// the real executable's exit codes and fatal path.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <QWindow>
#include <algorithm>
#include <map>
#include <optional>

#include "app/shell.h"
#include "tests/support/run_tool.h"
#include "tests/support/x11_props.h"
#include "tests/support/xdotool.h"
#include "ui/fonts.h"
#include "ui/utf8.h"

namespace qql {
namespace {

using app::LoadResult;
using app::Shell;

// The windows as defined, without the start-up notice and without lookups.
constexpr std::span<const ui::Binding> kNoActions;

QColor dominantColour(const QImage& img, const QRect& r) {
    std::map<QRgb, int> counts;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) ++counts[img.pixel(x, y) | 0xFF000000u];
    auto best = counts.begin();
    for (auto it = counts.begin(); it != counts.end(); ++it)
        if (it->second > best->second) best = it;
    return QColor::fromRgb(best->first);
}

// The window with its frame as the screen has it now; empty when the window is not there.
QRect outerOnScreen(const QWidget* w) {
    const std::optional<test::OnScreen> s = test::onScreen(w->winId());
    return s ? s->outer() : QRect();
}

TEST(MainWindowOnScreen, OuterSizeAndPlaceAndPixels) {
    Shell shell{kNoActions};
    ASSERT_EQ(shell.load(ui::windowDef(WindowId::Main)), LoadResult::Shown);
    ui::ToolWindow* w = shell.window(WindowId::Main);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    EXPECT_EQ(w->devicePixelRatio(), 1.0);
    // The frame as the window manager reports it, once it is known.
    // QTRY_* report to QtTest, not to gtest: wait, then check.
    (void)QTest::qWaitFor([w] { return !w->windowHandle()->frameMargins().isNull(); }, 5000);
    ASSERT_FALSE(w->windowHandle()->frameMargins().isNull());
    const QRect area = w->screen()->availableGeometry();
    const QRect expected(area.x() + (area.width() - 310) / 2, area.y() + (area.height() - 308) / 2,
                         310, 308);
    (void)QTest::qWaitFor(
        [&] { return w->frameGeometry() == expected && outerOnScreen(w) == expected; }, 5000);
    EXPECT_EQ(w->frameGeometry(), expected);
    // As the screen has it, not only as the toolkit pieces it together.
    EXPECT_EQ(outerOnScreen(w), expected);
    // It can be moved, minimised, maximised and closed, never resized by dragging, as the
    // window managers that read the Motif hints see it.
    const std::optional<test::MotifHints> hints = test::motifHints(w->winId());
    ASSERT_TRUE(hints.has_value());
    // Resize stays among the functions, without which no manager maximises; the size hints hold
    // the size against dragging (the drag test below).
    EXPECT_TRUE(hints->move && hints->minimize && hints->maximize && hints->close && hints->resize);
    EXPECT_FALSE(hints->functionsAllBut);
    EXPECT_TRUE(hints->title && hints->menu && hints->minimizeButton && hints->maximizeButton);
    EXPECT_FALSE(hints->resizeHandles);

    const QPoint client = w->mapToGlobal(QPoint(0, 0));
    struct Sample {
        const char* name;
        QColor colour;
    } labels[] = {
        {"标签5", QColor(255, 255, 0)},
        {"标签4", QColor(0, 128, 0)},
        {"标签3", QColor(128, 128, 128)},
        {"标签2", QColor(216, 216, 0)},
        {"标签1", w->palette().color(QPalette::Button)},
    };
    // The last repaint reaches the screen when it does: the screen is looked at until the labels
    // show (or the time runs out, and the checks below say what is wrong).
    QImage screen;
    const auto labelsShown = [&] {
        screen = w->screen()->grabWindow(0).toImage();
        for (const Sample& s : labels)
            if (dominantColour(screen, w->control(s.name)->geometry().translated(client)) !=
                s.colour)
                return false;
        return true;
    };
    (void)QTest::qWaitFor(labelsShown, 10000);
    for (const Sample& s : labels) {
        const QRect r = w->control(s.name)->geometry().translated(client);
        EXPECT_EQ(dominantColour(screen, r), s.colour) << s.name;
    }
    // The picture box's strips right of and below the initial picture are white.
    const QRect box = w->control("图片框1")->geometry().translated(client);
    for (const QRect& strip :
         {QRect(box.x() + 138, box.y(), 6, 234), QRect(box.x(), box.y() + 225, 144, 9)})
        for (int y = strip.top(); y <= strip.bottom(); ++y)
            for (int x = strip.left(); x <= strip.right(); ++x)
                ASSERT_EQ(QColor(screen.pixel(x, y)), QColor(Qt::white)) << x << "," << y;
}

// The captions' fonts are chosen only once the window is mapped: every control still shows its
// caption in the font it fits from its very first paint.
TEST(MainWindowOnScreen, EveryCaptionIsPaintedFromTheFirstInTheFontItFits) {
    struct FirstPaint : QObject {
        std::map<const QObject*, QFont> fonts;
        bool eventFilter(QObject* o, QEvent* e) override {
            if (e->type() == QEvent::Paint && o->isWidgetType() && !fonts.contains(o))
                fonts.emplace(o, static_cast<QWidget*>(o)->font());
            return false;
        }
    } firstPaint;
    QCoreApplication::instance()->installEventFilter(&firstPaint);
    Shell shell{kNoActions};
    ASSERT_EQ(shell.load(ui::windowDef(WindowId::Main)), LoadResult::Shown);
    ui::ToolWindow* w = shell.window(WindowId::Main);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    const ui::WindowDef& def = ui::windowDef(WindowId::Main);
    const auto captioned = [](const ui::ControlDef& c) {
        return c.kind == ui::Kind::Button || c.kind == ui::Kind::Label ||
               c.kind == ui::Kind::EditBox;
    };
    (void)QTest::qWaitFor(
        [&] {
            return std::ranges::all_of(def.controls, [&](const ui::ControlDef& c) {
                return !captioned(c) || firstPaint.fonts.contains(w->control(c.name));
            });
        },
        5000);
    QCoreApplication::instance()->removeEventFilter(&firstPaint);
    for (const ui::ControlDef& c : def.controls) {
        if (!captioned(c)) continue;
        SCOPED_TRACE(c.name);
        const auto painted = firstPaint.fonts.find(w->control(c.name));
        ASSERT_NE(painted, firstPaint.fonts.end()) << "never painted";
        const QFont fits =
            ui::controlFont(c.kind, QSize(c.rect.w, c.rect.h), ui::fromUtf8(ui::textOf(c)));
        EXPECT_EQ(painted->second.families(), fits.families());
        EXPECT_EQ(painted->second.pixelSize(), fits.pixelSize());
        EXPECT_EQ(w->control(c.name)->font().pixelSize(), fits.pixelSize());
    }
}

// The main window once the window manager has framed it and the tool has placed it, or nullptr.
// Placed as the screen has it: for a moment while the frame comes, the toolkit's frame geometry
// can read centred when the client still sits where it was put before the frame was known, and
// the tool moves it once more after that; a click aimed then misses the title bar.
ui::ToolWindow* placedMain(Shell& shell) {
    if (shell.load(ui::windowDef(WindowId::Main)) != LoadResult::Shown) return nullptr;
    ui::ToolWindow* w = shell.window(WindowId::Main);
    if (!QTest::qWaitForWindowExposed(w)) return nullptr;
    const QRect area = w->screen()->availableGeometry();
    const QRect centred(area.x() + (area.width() - 310) / 2, area.y() + (area.height() - 308) / 2,
                        310, 308);
    const auto placed = [&] {
        const std::optional<test::OnScreen> s = test::onScreen(w->winId());
        return s && !s->frame.isNull() && s->outer() == centred && w->frameGeometry() == centred;
    };
    (void)QTest::qWaitFor(placed, 5000);
    return placed() ? w : nullptr;
}

// A double click on the title bar, as openbox maximises and restores by default.
bool doubleClickTitle(ui::ToolWindow* w) {
    const std::optional<test::OnScreen> s = test::onScreen(w->winId());
    if (!s) return false;
    const QRect frame = s->outer();
    return test::xdotool({QStringLiteral("mousemove"), QString::number(frame.center().x()),
                          QString::number(frame.top() + s->frame.top() / 2),
                          QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"),
                          QStringLiteral("--delay"), QStringLiteral("80"), QStringLiteral("1")});
}

// The size hints as the window manager reads them: the minimum and the resize step.
struct SizeHints {
    QString minimum, step;
};
SizeHints sizeHints(WId window) {
    SizeHints h;
    for (const QString& line : test::xprop(window, "WM_NORMAL_HINTS").split(QLatin1Char('\n'))) {
        const QString field = line.section(QLatin1Char(':'), 1).trimmed();
        if (line.contains(QLatin1String("minimum size"))) h.minimum = field;
        if (line.contains(QLatin1String("resize increment"))) h.step = field;
    }
    return h;
}

TEST(MainWindowOnScreen, MaximisesToTheWorkAreaAndRestoresExactly) {
    Shell shell{kNoActions};
    ui::ToolWindow* w = placedMain(shell);
    ASSERT_NE(w, nullptr);
    const QRect before = w->frameGeometry();
    // In its normal state the step holds the size; maximised there is none (KWin and IceWM keep
    // to it when they maximise), and the minimum stays the normal size (raised while maximised,
    // it kept xfwm4 from restoring).
    const SizeHints normal = sizeHints(w->winId());
    EXPECT_EQ(normal.step, QStringLiteral("32767 by 32767"));
    EXPECT_EQ(normal.minimum, QStringLiteral("%1 by %2").arg(w->width()).arg(w->height()));
    std::map<QString, QRect> places;
    for (QWidget* c : w->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        places[c->objectName()] = c->geometry();

    ASSERT_TRUE(doubleClickTitle(w));
    const QRect area = w->screen()->availableGeometry();
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return w->isMaximized() && w->frameGeometry() == area; }, 5000))
        << w->frameGeometry().width() << "x" << w->frameGeometry().height();
    // The controls keep their places; the rest is the button face.
    for (const auto& [name, rect] : places)
        EXPECT_EQ(w->findChild<QWidget*>(name)->geometry(), rect) << name.toStdString();
    QTest::qWait(200);
    const QImage shot = w->grab().toImage();
    const QColor face = w->palette().color(QPalette::Button);
    for (const QPoint at : {QPoint(shot.width() - 2, shot.height() - 2), QPoint(600, 30),
                            QPoint(30, shot.height() - 2)})
        EXPECT_EQ(QColor(shot.pixel(at)), face) << at.x() << "," << at.y();
    const SizeHints maximised = sizeHints(w->winId());
    EXPECT_TRUE(maximised.step.isEmpty() || maximised.step == QStringLiteral("0 by 0"))
        << maximised.step.toStdString();
    EXPECT_EQ(maximised.minimum, normal.minimum);

    ASSERT_TRUE(doubleClickTitle(w));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return !w->isMaximized() && w->frameGeometry() == before; }, 5000))
        << w->frameGeometry().x() << "," << w->frameGeometry().y() << " "
        << w->frameGeometry().width() << "x" << w->frameGeometry().height();
    const SizeHints restored = sizeHints(w->winId());
    EXPECT_EQ(restored.step, normal.step);
    EXPECT_EQ(restored.minimum, normal.minimum);
}

// A drag on the frame's edge or corner, where openbox resizes a window that may be resized.
TEST(MainWindowOnScreen, DraggingItsBorderOrCornerDoesNotResizeIt) {
    Shell shell{kNoActions};
    ui::ToolWindow* w = placedMain(shell);
    ASSERT_NE(w, nullptr);
    const QRect before = outerOnScreen(w);
    const QSize client = w->size();
    const QPoint grips[] = {before.bottomRight(), QPoint(before.right(), before.center().y()),
                            QPoint(before.center().x(), before.bottom())};
    for (const QPoint& from : grips) {
        SCOPED_TRACE(QStringLiteral("%1,%2").arg(from.x()).arg(from.y()).toStdString());
        for (const QPoint& by : {QPoint(80, 60), QPoint(-80, -60)}) {
            const QPoint to = from + by;
            ASSERT_TRUE(test::xdotool({QStringLiteral("mousemove"), QString::number(from.x()),
                                       QString::number(from.y()), QStringLiteral("mousedown"),
                                       QStringLiteral("1")}));
            for (int step = 1; step <= 4; ++step) {
                const QPoint at = from + by * step / 4;
                test::xdotool({QStringLiteral("mousemove"), QString::number(at.x()),
                               QString::number(at.y())});
                QTest::qWait(30);
            }
            ASSERT_TRUE(test::xdotool({QStringLiteral("mousemove"), QString::number(to.x()),
                                       QString::number(to.y()), QStringLiteral("mouseup"),
                                       QStringLiteral("1")}));
            QTest::qWait(300);
            EXPECT_EQ(w->frameGeometry().size(), before.size());
            EXPECT_EQ(w->size(), client);
        }
    }
}

// A window defined without a title has none on the display either: the toolkit's fallback to the
// application's name is undone.
TEST(MainWindowOnScreen, AnUntitledWindowHasNoTitle) {
    static constexpr ui::ControlDef controls[] = {
        {.name = "按钮1", .kind = ui::Kind::Button, .rect = {10, 10, 80, 18}, .text = "x"}};
    static constexpr std::string_view tab[] = {"按钮1"};
    constexpr ui::WindowDef untitled{.id = WindowId::Pet,
                                     .title = "",
                                     .outerWidth = 200,
                                     .outerHeight = 100,
                                     .minimizeButton = false,
                                     .maximizeButton = false,
                                     .controls = controls,
                                     .tabOrder = tab};
    Shell shell{kNoActions};
    ASSERT_EQ(shell.load(untitled), LoadResult::Shown);
    ui::ToolWindow* w = shell.window(WindowId::Pet);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    EXPECT_EQ(test::xprop(w->winId(), "_NET_WM_NAME"),
              QStringLiteral("_NET_WM_NAME(UTF8_STRING) ="));
    EXPECT_EQ(test::xprop(w->winId(), "WM_NAME"), QStringLiteral("WM_NAME(STRING) ="));
}

struct CloseCase {
    const char* how;
    QStringList xdotoolArgs;  // "%w" stands for the main window
};

TEST(ToolProcess, EndsWithZeroWhenItsLastWindowCloses) {
    const CloseCase cases[] = {
        {"Esc", {QStringLiteral("key"), QStringLiteral("Escape")}},
        {"Alt+F4", {QStringLiteral("key"), QStringLiteral("alt+F4")}},
        // The exit button 按钮5 at (184, 128), 80 x 18 in the client area.
        {"exit button",
         {QStringLiteral("mousemove"), QStringLiteral("--window"), QStringLiteral("%w"),
          QStringLiteral("224"), QStringLiteral("137"), QStringLiteral("click"),
          QStringLiteral("1")}},
    };
    for (const CloseCase& c : cases) {
        SCOPED_TRACE(c.how);
        test::ToolOptions options;
        bool ready = false;
        // xdotool's own status is no guide: the window it talks to goes away under it. That the
        // tool ends by itself, with 0, is what shows the close arrived. The keys and the click go
        // only once the window is managed, placed and focused, however long that takes.
        options.whileRunning = [&](qint64) {
            const QString main = test::waitForWindow(QStringLiteral("号码百宝箱"));
            ready = !main.isEmpty() && test::readyForInput(main);
            if (!ready) return;
            QStringList args = c.xdotoolArgs;
            args.replaceInStrings(QStringLiteral("%w"), main);
            test::xdotool(args);
        };
        options.timeoutMs = 60000;
        const test::ToolRun run = test::runTool(options);
        EXPECT_TRUE(ready) << "the main window never became ready for input";
        EXPECT_FALSE(run.timedOut);
        EXPECT_FALSE(run.crashed);
        EXPECT_EQ(run.exitCode, 0) << run.stderrText.toStdString();
    }
}

// On a Wayland session the tool runs on XWayland unless told otherwise; asked for native Wayland
// without Qt's plugin it says why it cannot start instead of aborting.
TEST(ToolProcess, OnAWaylandSessionRunsOnXWaylandAndAMissingPluginIsSaidNotAborted) {
    test::ToolOptions onXWayland;
    onXWayland.env.insert(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("qqlookup-test-none"));
    onXWayland.env.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
    onXWayland.env.insert(QStringLiteral("QT_QPA_PLATFORM"), QString());  // the user chose none
    onXWayland.env.insert(QStringLiteral("QQLOOKUP_TEST_QUIT_WHEN_SHOWN"), QStringLiteral("1"));
    const test::ToolRun shown = test::runTool(onXWayland);
    EXPECT_FALSE(shown.crashed);
    EXPECT_EQ(shown.exitCode, 0) << shown.stderrText.toStdString();

    if (QFileInfo::exists(QLibraryInfo::path(QLibraryInfo::PluginsPath) +
                          QStringLiteral("/platforms/libqwayland-generic.so")))
        GTEST_SKIP() << "Qt's Wayland plugin is installed here";
    test::ToolOptions native = onXWayland;
    native.env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    const test::ToolRun refused = test::runTool(native);
    EXPECT_FALSE(refused.crashed);
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.stderrText.contains(QStringLiteral("qt6-wayland")))
        << refused.stderrText.toStdString();
    EXPECT_TRUE(refused.boxes.isEmpty());
}

// The error box: caption 错误, the error icon, the OK button, and the two lines of text.
void expectErrorBox(const test::ToolRun& run, const QString& message) {
    EXPECT_FALSE(run.crashed);
    EXPECT_EQ(run.exitCode, 255);
    ASSERT_FALSE(run.boxes.isEmpty()) << run.stderrText.toStdString();
    const QStringList fields = run.boxes.last().split(QLatin1Char('\t'));
    ASSERT_EQ(fields.size(), 6) << run.boxes.last().toStdString();
    EXPECT_EQ(fields[0], QStringLiteral("错误"));
    EXPECT_EQ(fields[1].toInt(), static_cast<int>(QMessageBox::Critical));
    EXPECT_EQ(fields[3], QStringLiteral("1"));  // it was really shown
    EXPECT_EQ(fields[4], QStringLiteral("确定|"));
    const QRegularExpression text(QStringLiteral("^运行时出错!\\\\n\\\\n错误信息：") + message +
                                  QLatin1Char('$'));
    EXPECT_TRUE(text.match(fields[5]).hasMatch()) << fields[5].toStdString();
}

TEST(ToolProcess, OutOfMemoryInAnActionShowsTheErrorBoxAndExitsWithMinusOne) {
    test::ToolOptions options;
    // The first allocation of the texts heap fails: it is made by the main window's created event.
    options.env.insert(QStringLiteral("QQLOOKUP_FAIL_ALLOC"), QStringLiteral("1"));
    const test::ToolRun run = test::runTool(options);
    expectErrorBox(run, QStringLiteral("分配 [1-9][0-9]* 字节内存失败!"));
    EXPECT_TRUE(run.opened.isEmpty());
}

TEST(ToolProcess, AMainWindowThatCannotBeLoadedShowsTheErrorBox) {
    test::ToolOptions options;
    options.env.insert(QStringLiteral("QQLOOKUP_FAIL_CONTROL"), QStringLiteral("按钮1"));
    const test::ToolRun run = test::runTool(options);
    expectErrorBox(run, QStringLiteral("载入启动窗口失败"));
    EXPECT_EQ(run.boxes.size(), 1);  // the notice never came: the window was never created
}

}  // namespace
}  // namespace qql

// Under a real window manager (openbox on Xvfb): the main window's frame, place and pixels, and
// the real executable's exit codes and fatal path.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <QWindow>
#include <map>

#include "app/shell.h"
#include "tests/support/run_tool.h"
#include "tests/support/xdotool.h"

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
    (void)QTest::qWaitFor([&] { return w->frameGeometry() == expected; }, 5000);
    EXPECT_EQ(w->frameGeometry(), expected);
    // Moving it is still possible; only the size is fixed.
    EXPECT_EQ(w->minimumSize(), w->maximumSize());

    QTest::qWait(200);  // let the last repaint reach the screen
    const QImage screen = w->screen()->grabWindow(0).toImage();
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

QStringList onMainWindow(const QStringList& then) {
    return QStringList{QStringLiteral("search"),        QStringLiteral("--sync"),
                       QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                       QStringLiteral("号码百宝箱"),    QStringLiteral("windowactivate"),
                       QStringLiteral("--sync")} +
           then;
}

QString xprop(WId id, const char* property) {
    QProcess p;
    p.start(QStringLiteral("xprop"),
            {QStringLiteral("-id"), QString::number(id), QString::fromLatin1(property)});
    return p.waitForFinished(10000) ? QString::fromUtf8(p.readAllStandardOutput()).trimmed()
                                    : QString();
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
    EXPECT_EQ(xprop(w->winId(), "_NET_WM_NAME"), QStringLiteral("_NET_WM_NAME(UTF8_STRING) ="));
    EXPECT_EQ(xprop(w->winId(), "WM_NAME"), QStringLiteral("WM_NAME(STRING) ="));
}

struct CloseCase {
    const char* how;
    QStringList xdotoolArgs;
};

TEST(ToolProcess, EndsWithZeroWhenItsLastWindowCloses) {
    const CloseCase cases[] = {
        {"Esc", onMainWindow({QStringLiteral("key"), QStringLiteral("Escape")})},
        {"Alt+F4", onMainWindow({QStringLiteral("key"), QStringLiteral("alt+F4")})},
        // The exit button 按钮5 at (184, 128), 80 x 18 in the client area.
        {"exit button",
         onMainWindow({QStringLiteral("mousemove"), QStringLiteral("--window"),
                       QStringLiteral("%1"), QStringLiteral("224"), QStringLiteral("137"),
                       QStringLiteral("click"), QStringLiteral("1")})},
    };
    for (const CloseCase& c : cases) {
        SCOPED_TRACE(c.how);
        test::ToolOptions options;
        // xdotool's own status is no guide: the window it talks to goes away under it. That the
        // tool ends by itself, with 0, is what shows the close arrived.
        options.whileRunning = [&](qint64) { test::xdotool(c.xdotoolArgs); };
        options.timeoutMs = 15000;
        const test::ToolRun run = test::runTool(options);
        EXPECT_FALSE(run.timedOut);
        EXPECT_FALSE(run.crashed);
        EXPECT_EQ(run.exitCode, 0) << run.stderrText.toStdString();
    }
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
    EXPECT_EQ(fields[4].count(QLatin1Char('|')), 1);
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

// The start-up notice of the real executable under a window manager: what it shows, that the main
// window comes only after it, what the opener is handed, that Esc, Enter and the close box all
// dismiss it as OK does, that it is a window of its own, and that nothing is said when no handler
// opens the maker's page.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "tests/support/run_tool.h"
#include "tests/support/x11_props.h"
#include "tests/support/xdotool.h"

namespace qql {
namespace {

// The maker site, set through the test setting so that the notice and the opener visibly use it.
constexpr char kSite[] = "maker.test:8080";

QString noticeText() {
    return QStringLiteral("本软件由 青禾软件站 制作 网址：http://") + kSite;
}

// The box report: caption, icon (none), modality (application), shown, one OK button reading
// 确定 as Qt's Chinese texts have it, text.
QString noticeReport() {
    return QStringLiteral("信息：\t0\t2\t1\t确定|\t") + noticeText();
}

QString contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// What the recording opener was handed, once it has written it (it runs detached).
QString openedOnce(const QString& path) {
    const QString want = QStringLiteral("http://") + kSite + QLatin1Char('\n');
    (void)QTest::qWaitFor([&] { return contents(path) == want; }, 10000);
    return contents(path);
}

struct ToolSetUp {
    QTemporaryDir dir;
    QString opened = dir.filePath(QStringLiteral("opened"));
    test::ToolOptions options;
    ToolSetUp() {
        options.env.insert(QStringLiteral("QQLOOKUP_TEST_SETTING_MAKER_SITE"),
                           QLatin1String(kSite));
        options.env.insert(QStringLiteral("QQLOOKUP_TEST_OPENED"), opened);
        // The tool ends by itself, with 0, once its main window has been shown.
        options.env.insert(QStringLiteral("QQLOOKUP_TEST_QUIT_WHEN_SHOWN"), QStringLiteral("1"));
    }
};

TEST(Notice, ComesBeforeTheMakersPageAndTheMainWindow) {
    ToolSetUp r;
    const test::ToolRun run = test::runTool(r.options);
    ASSERT_FALSE(run.timedOut);
    EXPECT_FALSE(run.crashed);
    EXPECT_EQ(run.exitCode, 0) << run.stderrText.toStdString();
    EXPECT_EQ(run.boxes, QStringList{noticeReport()});
    EXPECT_EQ(openedOnce(r.opened), QStringLiteral("http://") + kSite + QLatin1Char('\n'));
}

TEST(Notice, NothingIsSaidWhenNoHandlerOpensThePage) {
    QTemporaryDir bin;
    // A desktop whose opener finds no handler and complains, and one without any opener.
    const QString failing = bin.filePath(QStringLiteral("failing"));
    const QString none = bin.filePath(QStringLiteral("none"));
    ASSERT_TRUE(QDir().mkpath(failing) && QDir().mkpath(none));
    QFile script(failing + QStringLiteral("/xdg-open"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\necho 'xdg-open: no method available for opening' >&2\nexit 3\n");
    script.close();
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    for (const QString& path : {failing, none}) {
        SCOPED_TRACE(path.toStdString());
        ToolSetUp r;
        r.options.env.insert(QStringLiteral("PATH"), path);
        const test::ToolRun run = test::runTool(r.options);
        ASSERT_FALSE(run.timedOut);
        EXPECT_EQ(run.exitCode, 0);                         // the main window came up all the same
        EXPECT_EQ(run.boxes, QStringList{noticeReport()});  // and no box beside the notice
        EXPECT_FALSE(run.stderrText.contains(QStringLiteral("no method available")))
            << run.stderrText.toStdString();
        EXPECT_FALSE(run.stderrText.contains(QStringLiteral("xdg-open")))
            << run.stderrText.toStdString();
    }
}

struct Dismissal {
    const char* how;
    QStringList keys;
};

TEST(Notice, EscEnterAndTheCloseBoxDismissItAsOkDoes) {
    const Dismissal ways[] = {
        {"Esc", {QStringLiteral("Escape")}},
        {"Enter", {QStringLiteral("Return")}},
        // The window manager's close, the same request its close box sends.
        {"close box", {QStringLiteral("alt+F4")}},
    };
    for (const Dismissal& way : ways) {
        SCOPED_TRACE(way.how);
        ToolSetUp r;
        // The notice stays up until it is dismissed for real.
        r.options.env.insert(QStringLiteral("QQLOOKUP_TEST_BOXES"), QString());
        QString notice;
        bool mainUpMeanwhile = true, openedMeanwhile = true, ownWindow = false;
        r.options.whileRunning = [&](qint64) {
            notice = test::waitForWindow(QStringLiteral("^信息：$"));
            if (notice.isEmpty()) return;
            mainUpMeanwhile =
                test::xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                               QStringLiteral("--name"), QStringLiteral("号码百宝箱")});
            openedMeanwhile = QFile::exists(r.opened);
            // A window of its own, without owner: a normal window with its own taskbar entry,
            // not a dialog tied to the tool's other windows.
            const WId id = notice.toULongLong();
            ownWindow =
                test::xprop(id, "WM_TRANSIENT_FOR").endsWith(QStringLiteral("not found.")) &&
                test::xprop(id, "_NET_WM_WINDOW_TYPE") ==
                    QStringLiteral("_NET_WM_WINDOW_TYPE(ATOM) = _NET_WM_WINDOW_TYPE_NORMAL") &&
                !test::xprop(id, "_NET_WM_STATE").contains(QStringLiteral("SKIP_TASKBAR"));
            if (test::readyForInput(notice))
                test::xdotool(
                    QStringList{QStringLiteral("key"), QStringLiteral("--clearmodifiers")} +
                    way.keys);
        };
        r.options.timeoutMs = 20000;
        const test::ToolRun run = test::runTool(r.options);
        ASSERT_FALSE(notice.isEmpty()) << "the notice never showed";
        EXPECT_FALSE(mainUpMeanwhile);
        EXPECT_FALSE(openedMeanwhile);
        EXPECT_TRUE(ownWindow);
        EXPECT_FALSE(run.timedOut) << "the notice was not dismissed";
        EXPECT_EQ(run.exitCode, 0) << run.stderrText.toStdString();
        EXPECT_EQ(openedOnce(r.opened), QStringLiteral("http://") + kSite + QLatin1Char('\n'));
    }
}

}  // namespace
}  // namespace qql

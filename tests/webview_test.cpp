// The pet and fortune windows over the real web engine, on a real display under a window
// manager, their pages served by the loopback test server; and the real executable's lifecycle
// with web windows open. One program, so that the engine starts as few times as possible.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include "app/shell.h"
#include "tests/support/http_server.h"
#include "tests/support/run_tool.h"
#include "ui/html_viewer.h"

namespace qql {
namespace {

using app::LoadResult;
using app::Shell;
using ui::ToolWindow;

constexpr std::string_view kPetPath = "/client/info/qq_pet_info.html?frienduin=";
constexpr char kWebView[] = "超文本浏览框1";

// Every page says "no icon", so that the server sees only the requests the tests make.
constexpr char kHead[] = R"(<!DOCTYPE html><html><head><meta charset="utf-8"><link rel="icon" href="data:,">)";
// One link covers the whole page, taller than the window so that it can scroll.
constexpr char kPetBody[] = R"(<title>pet</title></head><body style="margin:0">
<a href="/followed" style="display:block;height:3000px;background:#cfc">link</a>
<script>addEventListener('scroll', () => { document.title = 'scrolled ' + scrollY; });</script></body></html>)";
// A text box with the focus that writes what is typed into the title, and a link below it.
constexpr char kFortuneBody[] = R"(<title>fortune</title></head><body style="margin:0">
<input id="box" autofocus oninput="document.title = this.value" style="display:block;width:200px;height:30px">
<a href="/followed" style="display:block;height:200px;background:#ccf">link</a></body></html>)";
constexpr char kFollowedBody[] = R"(<title>followed</title></head><body>followed</body></html>)";

test::Answer page(const char* body) {
    return test::reply(200, std::string(kHead) + body, {"Content-Type: text/html; charset=utf-8"});
}

test::HttpServer* server = nullptr;

// The server and the settings that point at it exist before anything reads a setting.
class WebEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        server = new test::HttpServer;
        server->fallback([](const test::Request& r) {
            if (r.target.starts_with(kPetPath)) return page(kPetBody);
            if (r.target == "/fortune") return page(kFortuneBody);
            if (r.target == "/followed") return page(kFollowedBody);
            return test::reply(404, "not found");
        });
        qputenv("QQLOOKUP_TEST_SETTING_PORTAL_HOST", QByteArray::fromStdString(server->host()));
        qputenv("QQLOOKUP_TEST_SETTING_FORTUNE_URL", QByteArray::fromStdString(server->url("/fortune")));
        qputenv("QQLOOKUP_TEST_BOXES", QFile::encodeName(dir_.filePath(QStringLiteral("boxes"))));
    }
    void TearDown() override {
        delete server;
        server = nullptr;
    }

private:
    QTemporaryDir dir_;
};
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new WebEnvironment);

std::vector<std::string> targets() {
    std::vector<std::string> out;
    for (const test::Request& r : server->requests()) out.push_back(r.target);
    return out;
}

std::size_t countTarget(std::string_view target) {
    std::size_t n = 0;
    for (const std::string& t : targets()) n += t == target;
    return n;
}

[[maybe_unused]] bool waitForTarget(std::string_view target, std::size_t n = 1) {
    return QTest::qWaitFor([&] { return countTarget(target) >= n; }, 20000);
}

// Runs xdotool; true when it succeeded.
bool xdotool(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    return p.waitForFinished(15000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Real pointer events, through the X server, at a point of a widget.
bool moveTo(QWidget* w, QPoint at) {
    const QPoint g = w->mapToGlobal(at);
    // --sync waits for the pointer to move, for ever when it is there already.
    if (QCursor::pos() == g) return true;
    return xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(g.x()),
                    QString::number(g.y())});
}
[[maybe_unused]] bool clickAt(QWidget* w, QPoint at, int button = 1) {
    return moveTo(w, at) && xdotool({QStringLiteral("click"), QString::number(button)});
}
// Real keys to the window that has the X input focus.
bool keys(const QStringList& names) { return xdotool(QStringList{QStringLiteral("key")} + names); }
[[maybe_unused]] bool type(const QString& text) { return xdotool({QStringLiteral("type"), text}); }

QString caption(QWidget* view) { return ui::htmlViewerCaption(view); }
bool waitForCaption(QWidget* view, const QString& text) {
    return QTest::qWaitFor([&] { return caption(view) == text; }, 20000);
}

// Whether the keyboard focus is in the web view (a web view keeps it in a child of its own).
bool focusIn(QWidget* w) {
    QWidget* f = QApplication::focusWidget();
    return f != nullptr && (f == w || w->isAncestorOf(f));
}

class WebWindows : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(shell.load(ui::windowDef(WindowId::Main)), LoadResult::Shown);
        main = shell.window("main");
        ASSERT_TRUE(QTest::qWaitForWindowExposed(main));
        server->reset();
        server->fallback(fallback);
    }

    void setNumber(const QString& n) { main->control<QLineEdit>("编辑框1")->setText(n); }
    void press(const char* button) { QTest::mouseClick(main->control<QPushButton>(button), Qt::LeftButton); }

    // Clicks the button and waits for the window to be shown and active.
    ToolWindow* open(const char* button, const char* id) {
        press(button);
        ToolWindow* w = shell.window(id);
        if (w == nullptr) return nullptr;
        w->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(w));
        return w;
    }
    // Esc as the user presses it, whatever has the focus in the window.
    bool closeByEsc(const char* id) {
        ToolWindow* w = shell.window(id);
        if (w == nullptr) return false;
        w->activateWindow();
        if (!QTest::qWaitForWindowActive(w) || !keys({QStringLiteral("Escape")})) return false;
        return QTest::qWaitFor([&] { return shell.window(id) == nullptr; }, 10000);
    }

    Shell shell;
    ToolWindow* main = nullptr;
    std::function<test::Answer(const test::Request&)> fallback = [](const test::Request& r) {
        if (r.target.starts_with(kPetPath)) return page(kPetBody);
        if (r.target == "/fortune") return page(kFortuneBody);
        if (r.target == "/followed") return page(kFollowedBody);
        return test::reply(404, "not found");
    };
};

// Waits, by the clock, for something that must not come: a request or a navigation that a
// wrongly delivered click would have started. Used only after a positive sign that the page
// took later input, so the wait only covers the network's delay.
void quietPeriod() { QTest::qWait(1500); }

TEST_F(WebWindows, PetPageIsRequestedForTheNumberAsTyped) {
    for (const QString& number : {QStringLiteral("123"), QString()}) {
        SCOPED_TRACE(number.toStdString());
        server->reset();
        server->fallback(fallback);
        setNumber(number);
        ToolWindow* pet = open("按钮2", "pet");
        ASSERT_NE(pet, nullptr);
        const std::string expected = std::string(kPetPath) + number.toStdString();
        ASSERT_TRUE(waitForTarget(expected));
        EXPECT_EQ(targets().front(), expected);
        QWidget* view = pet->control(kWebView);
        EXPECT_TRUE(waitForCaption(view, QStringLiteral("pet")));
        EXPECT_TRUE(focusIn(view));
        EXPECT_TRUE(closeByEsc("pet"));
    }
}

// The label over the pet page takes the clicks: the page's link is not followed, the web view
// keeps the keyboard focus, and the wheel still scrolls the page.
TEST_F(WebWindows, PetPageCanBeScrolledButItsLinkCannotBeClicked) {
    ToolWindow* pet = open("按钮2", "pet");
    ASSERT_NE(pet, nullptr);
    QWidget* view = pet->control(kWebView);
    QWidget* label = pet->control("透明标签1");
    ASSERT_TRUE(waitForCaption(view, QStringLiteral("pet")));
    const QPoint middle(label->width() / 4, label->height() / 2);  // inside the client area
    ASSERT_TRUE(moveTo(label, middle));
    // Wheel until the page answers: from then on it takes input.
    const auto scrolledAgain = [&](const QString& before) {
        for (int i = 0; i < 5; ++i) {
            if (!xdotool({QStringLiteral("click"), QStringLiteral("5")})) return false;
            if (QTest::qWaitFor([&] { return caption(view).startsWith(QStringLiteral("scrolled")) && caption(view) != before; }, 4000))
                return true;
        }
        return false;
    };
    ASSERT_TRUE(scrolledAgain(QString()));
    EXPECT_TRUE(xdotool({QStringLiteral("click"), QStringLiteral("1")}));
    EXPECT_TRUE(xdotool({QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"), QStringLiteral("1")}));
    EXPECT_TRUE(xdotool({QStringLiteral("click"), QStringLiteral("2")}));
    ASSERT_TRUE(scrolledAgain(caption(view)));
    quietPeriod();
    EXPECT_EQ(countTarget("/followed"), 0u);
    EXPECT_TRUE(caption(view).startsWith(QStringLiteral("scrolled")));
    EXPECT_TRUE(focusIn(view));
}

TEST_F(WebWindows, FortunePageLinkIsFollowed) {
    ToolWindow* fortune = open("按钮6", "fortune");
    ASSERT_NE(fortune, nullptr);
    QWidget* view = fortune->control(kWebView);
    ASSERT_TRUE(waitForCaption(view, QStringLiteral("fortune")));
    // The link lies below the 30 px text box at the top of the page.
    const QPoint onLink(100, 100);
    ASSERT_TRUE(QTest::qWaitFor([&] {
        moveTo(view, onLink - QPoint(0, 1));
        moveTo(view, onLink);
        return ui::htmlViewerStatusText(view) == QString::fromStdString(server->url("/followed"));
    }, 20000)) << ui::htmlViewerStatusText(view).toStdString();
    EXPECT_TRUE(clickAt(view, onLink));
    EXPECT_TRUE(waitForTarget("/followed"));
    EXPECT_TRUE(waitForCaption(view, QStringLiteral("followed")));
}

TEST_F(WebWindows, SecondPetClickOnlyRaisesAndAfterClosingTheWindowIsBuiltAnew) {
    setNumber(QStringLiteral("123"));
    ToolWindow* pet = open("按钮2", "pet");
    ASSERT_NE(pet, nullptr);
    QWidget* view = pet->control(kWebView);
    const std::string first = std::string(kPetPath) + "123";
    ASSERT_TRUE(waitForTarget(first));
    ASSERT_TRUE(waitForCaption(view, QStringLiteral("pet")));

    main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main));
    setNumber(QStringLiteral("456"));
    press("按钮2");
    EXPECT_EQ(shell.window("pet"), pet);
    EXPECT_EQ(pet->control(kWebView), view);
    EXPECT_EQ(shell.windowCount(), 2u);
    EXPECT_TRUE(QTest::qWaitForWindowActive(pet));  // brought forward
    quietPeriod();
    EXPECT_EQ(targets(), std::vector<std::string>{first});  // not loaded again
    EXPECT_EQ(view->property("url").toUrl().toString().toStdString(), server->url(first));

    const QPointer<ToolWindow> old(pet);
    ASSERT_TRUE(closeByEsc("pet"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return old.isNull(); }, 10000));
    ToolWindow* again = open("按钮2", "pet");
    ASSERT_NE(again, nullptr);
    // Its created event ran again, with the number now in the box.
    EXPECT_TRUE(waitForTarget(std::string(kPetPath) + "456"));
}

TEST_F(WebWindows, FortuneKeysGoToThePageTabOrderAndEscCloses) {
    ToolWindow* fortune = open("按钮6", "fortune");
    ASSERT_NE(fortune, nullptr);
    QWidget* view = fortune->control(kWebView);
    QWidget* exit = fortune->control("按钮1");
    ASSERT_TRUE(waitForCaption(view, QStringLiteral("fortune")));
    EXPECT_TRUE(focusIn(view));
    // Typed into the page's text box, which writes it into the title.
    EXPECT_TRUE(xdotool({QStringLiteral("type"), QStringLiteral("ab")}));
    EXPECT_TRUE(waitForCaption(view, QStringLiteral("ab")));

    // Tab walks the page's own stops first, then leaves it for 按钮1, then comes back.
    for (int i = 0; i < 5 && focusIn(view); ++i) {
        keys({QStringLiteral("Tab")});
        (void)QTest::qWaitFor([&] { return !focusIn(view); }, 1000);
    }
    EXPECT_EQ(QApplication::focusWidget(), exit);
    keys({QStringLiteral("Tab")});
    EXPECT_TRUE(QTest::qWaitFor([&] { return focusIn(view); }, 5000));
    keys({QStringLiteral("shift+Tab")});
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == exit; }, 5000));
    keys({QStringLiteral("Tab")});
    EXPECT_TRUE(QTest::qWaitFor([&] { return focusIn(view); }, 5000));

    // Esc while the page has the focus closes the window, and only it.
    EXPECT_TRUE(closeByEsc("fortune"));
    EXPECT_EQ(shell.window("main"), main);
}

TEST_F(WebWindows, FortuneExitButtonClosesOnlyItsWindow) {
    ToolWindow* fortune = open("按钮6", "fortune");
    ASSERT_NE(fortune, nullptr);
    QTest::mouseClick(fortune->control<QPushButton>("按钮1"), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return shell.window("fortune") == nullptr; }, 10000));
    EXPECT_EQ(shell.window("main"), main);
    EXPECT_EQ(shell.windowCount(), 1u);
}

}  // namespace
}  // namespace qql

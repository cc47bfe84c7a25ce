// The pet and fortune windows over the real web engine, on a real display under a window
// manager, their pages served by the loopback test server; and the real executable's lifecycle
// with web windows open. One program, so that the engine starts as few times as possible.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCursor>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "app/shell.h"
#include "tests/support/http_server.h"
#include "tests/support/run_tool.h"
#include "tests/support/scoped_env.h"
#include "tests/support/x11_props.h"
#include "tests/support/xdotool.h"
#include "ui/web_view.h"
#include "ui/webview/drawing.h"
#include "ui/webview/loader.h"
#include "ui/webview/renderer_memory_bound.h"

namespace qql {
namespace {

using app::LoadResult;
using app::Shell;
using test::xdotool;
using ui::ToolWindow;

constexpr std::string_view kPetPath = "/client/info/qq_pet_info.html?frienduin=";
constexpr char kWebView[] = "超文本浏览框1";

// Every page says "no icon", so that the server sees only the requests the tests make.
constexpr char kHead[] =
    R"(<!DOCTYPE html><html><head><meta charset="utf-8"><link rel="icon" href="data:,">)";
// One link covers the whole page, taller than the window so that it can scroll.
constexpr char kPetBody[] = R"(<title>pet</title></head><body style="margin:0">
<a href="/followed" style="display:block;height:3000px;background:#cfc">link</a>
<script>addEventListener('scroll', () => { document.title = 'scrolled ' + scrollY; });</script></body></html>)";
// A text box with the focus that writes what is typed into the title, and a link below it.
constexpr char kFortuneBody[] = R"(<title>fortune</title></head><body style="margin:0">
<input id="box" autofocus oninput="document.title = this.value" style="display:block;width:200px;height:30px">
<a href="/followed" onfocus="document.title = 'link'" style="display:block;height:200px;background:#ccf">link</a></body></html>)";
// A page that writes to its console without end, in sequences a terminal would obey; it asks
// for /console-done after its first few thousand messages.
constexpr char kConsoleBody[] = R"(<title>console</title></head><body><script>
for (let i = 0; i < 3000; ++i) {
  console.error('\x1b[2Jqql-console ' + i);
  console.warn('\x1b]0;qql-title\x07');
  console.log('qql-console \x9b31m');
}
new Image().src = '/console-done';
setInterval(() => console.error('\x1b[2Jqql-console'), 1);
</script></body></html>)";
// A page that fills its script heap without end.
constexpr char kHogBody[] = R"(<title>hog</title></head><body><script>
const kept = [];
for (;;) kept.push(new Array(1000000).fill(0.5));
</script></body></html>)";
// A page that keeps memory outside its script heap without end, each page of it touched.
constexpr char kBuffersBody[] = R"(<title>buffers</title></head><body><script>
const kept = [];
for (;;) {
  const b = new Uint8Array(16 << 20);
  for (let i = 0; i < b.length; i += 4096) b[i] = 1;
  kept.push(b);
}
</script></body></html>)";
constexpr char kFollowedBody[] = R"(<title>followed</title></head><body>followed</body></html>)";

test::Answer page(const char* body) {
    return test::reply(200, std::string(kHead) + body, {"Content-Type: text/html; charset=utf-8"});
}

// What the server answers: the pet page for any number, the fortune page, the link's target.
test::Answer pages(const test::Request& r) {
    if (r.target.starts_with(kPetPath)) return page(kPetBody);
    if (r.target == "/fortune") return page(kFortuneBody);
    if (r.target == "/followed") return page(kFollowedBody);
    if (r.target == "/console") return page(kConsoleBody);
    if (r.target == "/hog") return page(kHogBody);
    if (r.target == "/buffers") return page(kBuffersBody);
    return test::reply(404, "not found");
}

test::HttpServer* server = nullptr;

// The server and the settings that point at it exist before anything reads a setting.
class WebEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        server = new test::HttpServer;
        server->fallback(pages);
        qputenv("QQLOOKUP_TEST_SETTING_PORTAL_HOST", QByteArray::fromStdString(server->host()));
        qputenv("QQLOOKUP_TEST_SETTING_FORTUNE_URL",
                QByteArray::fromStdString(server->url("/fortune")));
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

bool waitForTarget(std::string_view target, std::size_t n = 1) {
    return QTest::qWaitFor([&] { return countTarget(target) >= n; }, 20000);
}

// The children of a process, each with its command line and whether it has ended unreaped.
struct Child {
    qint64 pid;
    QByteArray commandLine;
    bool zombie;
};
std::vector<Child> childrenOf(qint64 pid) {
    std::vector<Child> out;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile children(tasks.filePath(task) + QStringLiteral("/children"));
        if (!children.open(QIODevice::ReadOnly)) continue;
        for (const QByteArray& c : children.readAll().split(' ')) {
            if (c.trimmed().isEmpty()) continue;
            QFile stat(QStringLiteral("/proc/%1/stat").arg(QString::fromLatin1(c.trimmed())));
            QFile cmd(QStringLiteral("/proc/%1/cmdline").arg(QString::fromLatin1(c.trimmed())));
            if (!stat.open(QIODevice::ReadOnly)) continue;
            const QByteArray line = stat.readAll();
            const qsizetype close = line.lastIndexOf(')');
            const QByteArray args = cmd.open(QIODevice::ReadOnly) ? cmd.readAll() : QByteArray();
            out.push_back({c.trimmed().toLongLong(), args,
                           close > 0 && line.size() > close + 2 && line[close + 2] == 'Z'});
        }
    }
    return out;
}

// The largest resident set among a process and its descendants, in bytes.
std::int64_t largestResident(qint64 pid) {
    std::int64_t largest = 0;
    QFile statm(QStringLiteral("/proc/%1/statm").arg(pid));
    if (statm.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> fields = statm.readAll().split(' ');
        if (fields.size() > 1) largest = fields[1].toLongLong() * ::sysconf(_SC_PAGESIZE);
    }
    for (const Child& c : childrenOf(pid))
        if (!c.zombie) largest = std::max(largest, largestResident(c.pid));
    return largest;
}

// Real pointer events, through the X server, at a point of a widget.
bool moveTo(QWidget* w, QPoint at) {
    const QPoint g = w->mapToGlobal(at);
    // --sync waits for the pointer to move, for ever when it is there already.
    if (QCursor::pos() == g) return true;
    return xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(g.x()),
                    QString::number(g.y())});
}
bool clickAt(QWidget* w, QPoint at, int button = 1) {
    return moveTo(w, at) && xdotool({QStringLiteral("click"), QString::number(button)});
}
// Real keys to the window that has the X input focus.
bool keys(const QStringList& names) {
    return xdotool(QStringList{QStringLiteral("key")} + names);
}

// What the tool reads of a web view, through the module's seam.
QString caption(QWidget* view) {
    return qobject_cast<ui::WebView*>(view)->caption();
}
QString statusText(QWidget* view) {
    return qobject_cast<ui::WebView*>(view)->statusText();
}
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
        main = shell.window(WindowId::Main);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(main));
        server->reset();
        server->fallback(pages);
    }

    void setNumber(const QString& n) { main->control<QLineEdit>("编辑框1")->setText(n); }
    void press(const char* button) {
        QTest::mouseClick(main->control<QPushButton>(button), Qt::LeftButton);
    }

    // Clicks the button and waits for the window to be shown and active.
    ToolWindow* open(const char* button, WindowId id) {
        press(button);
        ToolWindow* w = shell.window(id);
        if (w == nullptr) return nullptr;
        w->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(w));
        return w;
    }
    // Opens the window and waits for its page to load: its web view, or nullptr.
    QWidget* openPage(const char* button, WindowId id, const QString& title) {
        ToolWindow* w = open(button, id);
        QWidget* view = w != nullptr ? w->control(kWebView) : nullptr;
        return view != nullptr && waitForCaption(view, title) ? view : nullptr;
    }
    // Esc as the user presses it, whatever has the focus in the window.
    bool closeByEsc(WindowId id) {
        ToolWindow* w = shell.window(id);
        if (w == nullptr) return false;
        w->activateWindow();
        if (!QTest::qWaitForWindowActive(w) || !keys({QStringLiteral("Escape")})) return false;
        return QTest::qWaitFor([&] { return shell.window(id) == nullptr; }, 10000);
    }

    Shell shell;
    ToolWindow* main = nullptr;
};

// Waits, by the clock, for something that must not come: a request or a navigation that a
// wrongly delivered click would have started. Used only after a positive sign that the page
// took later input, so the wait only covers the network's delay.
void quietPeriod() {
    QTest::qWait(1500);
}

struct PetAddressCase {
    QString typed;
    std::string sent;  // what follows "frienduin=" on the wire
};

// The page is asked for with the number's GBK bytes, as the other lookups send them: bytes a URL
// cannot carry percent-encoded as a browser sends them, percent sequences typed by the user left
// as typed.
TEST_F(WebWindows, PetPageIsRequestedForTheNumberAsTyped) {
    const PetAddressCase cases[] = {
        {QStringLiteral("123"), "123"},           {QString(), ""},
        {QStringLiteral("中1%41"), "%D6%D01%41"}, {QStringLiteral("%E4%B8%AD"), "%E4%B8%AD"},
        {QStringLiteral("%zz%"), "%zz%"},         {QStringLiteral("a b\"<>`"), "a%20b%22%3C%3E%60"},
        {QStringLiteral("é~"), "%A8%A6~"},
    };
    for (const PetAddressCase& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        server->reset();
        server->fallback(pages);
        setNumber(c.typed);
        ToolWindow* pet = open("按钮2", WindowId::Pet);
        ASSERT_NE(pet, nullptr);
        const std::string expected = std::string(kPetPath) + c.sent;
        EXPECT_TRUE(QTest::qWaitFor([] { return !targets().empty(); }, 20000));
        EXPECT_EQ(targets(), std::vector<std::string>{expected});
        QWidget* view = pet->control(kWebView);
        EXPECT_TRUE(waitForCaption(view, QStringLiteral("pet")));
        EXPECT_TRUE(focusIn(view));
        EXPECT_TRUE(closeByEsc(WindowId::Pet));
    }
}

// The texts of the context menu that a right click at the point opens, once it is up; the menu
// is closed again.
QStringList contextMenuTexts(QWidget* view, QPoint at) {
    if (!clickAt(view, at, 3)) return {};
    QMenu* menu = nullptr;
    (void)QTest::qWaitFor(
        [&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* m = qobject_cast<QMenu*>(top); m != nullptr && m->isVisible()) menu = m;
            return menu != nullptr;
        },
        10000);
    if (menu == nullptr) return {};
    QStringList texts;
    for (QAction* a : menu->actions())
        if (!a->isSeparator() && a->isVisible()) texts << a->text();
    menu->close();
    return texts;
}

// The engine's own menu speaks Chinese too: on a link and in a text box.
TEST_F(WebWindows, TheWebViewsMenuIsInChinese) {
    QWidget* view = openPage("按钮6", WindowId::Fortune, QStringLiteral("fortune"));
    ASSERT_NE(view, nullptr);
    for (const QPoint at : {QPoint(100, 100), QPoint(100, 15)}) {
        SCOPED_TRACE(at.y());
        const QStringList texts = contextMenuTexts(view, at);
        EXPECT_FALSE(texts.isEmpty());
        for (const QString& text : texts) {
            EXPECT_FALSE(text.contains(QRegularExpression(QStringLiteral("[A-Za-z]"))))
                << text.toStdString();
        }
    }
}

// The label over the pet page takes the clicks: the page's link is not followed, the web view
// keeps the keyboard focus, and the wheel still scrolls the page.
TEST_F(WebWindows, PetPageCanBeScrolledButItsLinkCannotBeClicked) {
    QWidget* view = openPage("按钮2", WindowId::Pet, QStringLiteral("pet"));
    ASSERT_NE(view, nullptr);
    QWidget* label = shell.window(WindowId::Pet)->control("透明标签1");
    const QPoint middle(label->width() / 4, label->height() / 2);  // inside the client area
    ASSERT_TRUE(moveTo(label, middle));
    // Wheel until the page answers: from then on it takes input.
    const auto scrolledAgain = [&](const QString& before) {
        for (int i = 0; i < 5; ++i) {
            if (!xdotool({QStringLiteral("click"), QStringLiteral("5")})) return false;
            if (QTest::qWaitFor(
                    [&] {
                        return caption(view).startsWith(QStringLiteral("scrolled")) &&
                               caption(view) != before;
                    },
                    4000))
                return true;
        }
        return false;
    };
    ASSERT_TRUE(scrolledAgain(QString()));
    EXPECT_TRUE(xdotool({QStringLiteral("click"), QStringLiteral("1")}));
    EXPECT_TRUE(xdotool({QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"),
                         QStringLiteral("1")}));
    EXPECT_TRUE(xdotool({QStringLiteral("click"), QStringLiteral("2")}));
    ASSERT_TRUE(scrolledAgain(caption(view)));
    quietPeriod();
    EXPECT_EQ(countTarget("/followed"), 0u);
    EXPECT_TRUE(caption(view).startsWith(QStringLiteral("scrolled")));
    EXPECT_TRUE(focusIn(view));
}

struct DrawnCase {
    const char* button;
    WindowId window;
    const char* title;
    QPoint at;  // in the web view
    QRgb colour;
};

// The page as the X server shows it, whichever way the views draw on this display: the pet
// page's link block, the fortune page's link block below its text box.
TEST_F(WebWindows, PagesAreDrawnOnTheScreen) {
    const DrawnCase cases[] = {
        {"按钮2", WindowId::Pet, "pet", {250, 200}, qRgb(0xcc, 0xff, 0xcc)},
        {"按钮6", WindowId::Fortune, "fortune", {300, 100}, qRgb(0xcc, 0xcc, 0xff)},
    };
    for (const DrawnCase& c : cases) {
        SCOPED_TRACE(c.title);
        QWidget* view = openPage(c.button, c.window, QString::fromLatin1(c.title));
        ASSERT_NE(view, nullptr);
        const QPoint g = view->mapToGlobal(c.at);
        QRgb seen = 0;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                seen = view->screen()->grabWindow(0, g.x(), g.y(), 1, 1).toImage().pixel(0, 0);
                return (seen & 0xffffff) == (c.colour & 0xffffff);
            },
            20000))
            << std::hex << seen;
    }
}

TEST_F(WebWindows, FortunePageLinkIsFollowed) {
    QWidget* view = openPage("按钮6", WindowId::Fortune, QStringLiteral("fortune"));
    ASSERT_NE(view, nullptr);
    // The link lies below the 30 px text box at the top of the page.
    const QPoint onLink(100, 100);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            moveTo(view, onLink - QPoint(0, 1));
            moveTo(view, onLink);
            return statusText(view) == QString::fromStdString(server->url("/followed"));
        },
        20000))
        << statusText(view).toStdString();
    EXPECT_TRUE(clickAt(view, onLink));
    EXPECT_TRUE(waitForTarget("/followed"));
    EXPECT_TRUE(waitForCaption(view, QStringLiteral("followed")));
}

TEST_F(WebWindows, SecondPetClickOnlyRaisesAndAfterClosingTheWindowIsBuiltAnew) {
    setNumber(QStringLiteral("123"));
    QWidget* view = openPage("按钮2", WindowId::Pet, QStringLiteral("pet"));
    ASSERT_NE(view, nullptr);
    ToolWindow* pet = shell.window(WindowId::Pet);
    const std::string first = std::string(kPetPath) + "123";
    ASSERT_TRUE(waitForTarget(first));

    main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main));
    setNumber(QStringLiteral("456"));
    press("按钮2");
    EXPECT_EQ(shell.window(WindowId::Pet), pet);
    EXPECT_EQ(pet->control(kWebView), view);
    EXPECT_EQ(shell.windowCount(), 2u);
    EXPECT_TRUE(QTest::qWaitForWindowActive(pet));  // brought forward
    quietPeriod();
    EXPECT_EQ(targets(), std::vector<std::string>{first});  // not loaded again
    EXPECT_EQ(view->property("url").toUrl().toString().toStdString(), server->url(first));

    const QPointer<ToolWindow> old(pet);
    ASSERT_TRUE(closeByEsc(WindowId::Pet));
    ASSERT_TRUE(QTest::qWaitFor([&] { return old.isNull(); }, 10000));
    ToolWindow* again = open("按钮2", WindowId::Pet);
    ASSERT_NE(again, nullptr);
    // Its created event ran again, with the number now in the box.
    EXPECT_TRUE(waitForTarget(std::string(kPetPath) + "456"));
}

TEST_F(WebWindows, FortuneKeysGoToThePageTabOrderAndEscCloses) {
    QWidget* view = openPage("按钮6", WindowId::Fortune, QStringLiteral("fortune"));
    ASSERT_NE(view, nullptr);
    QWidget* exit = shell.window(WindowId::Fortune)->control("按钮1");
    EXPECT_TRUE(focusIn(view));
    // Typed into the page's text box, which writes it into the title.
    EXPECT_TRUE(xdotool({QStringLiteral("type"), QStringLiteral("ab")}));
    EXPECT_TRUE(waitForCaption(view, QStringLiteral("ab")));

    // Tab walks the page's own stops first (the text box, the link), then leaves it for 按钮1,
    // then comes back.
    keys({QStringLiteral("Tab")});
    EXPECT_TRUE(waitForCaption(view, QStringLiteral("link")));
    EXPECT_TRUE(focusIn(view));
    keys({QStringLiteral("Tab")});
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == exit; }, 5000));
    keys({QStringLiteral("Tab")});
    EXPECT_TRUE(QTest::qWaitFor([&] { return focusIn(view); }, 5000));
    keys({QStringLiteral("shift+Tab")});
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == exit; }, 5000));
    keys({QStringLiteral("Tab")});
    EXPECT_TRUE(QTest::qWaitFor([&] { return focusIn(view); }, 5000));

    // Esc while the page has the focus closes the window, and only it.
    EXPECT_TRUE(closeByEsc(WindowId::Fortune));
    EXPECT_EQ(shell.window(WindowId::Main), main);
}

TEST_F(WebWindows, FortuneExitButtonClosesOnlyItsWindow) {
    ToolWindow* fortune = open("按钮6", WindowId::Fortune);
    ASSERT_NE(fortune, nullptr);
    QTest::mouseClick(fortune->control<QPushButton>("按钮1"), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return shell.window(WindowId::Fortune) == nullptr; }, 10000));
    EXPECT_EQ(shell.window(WindowId::Main), main);
    EXPECT_EQ(shell.windowCount(), 1u);
}

// --- a page's dialogs ------------------------------------------------------------------------

// A pet page that calls `call` 20 times in a row as soon as it is loaded, then says in its title
// how many calls returned and what the first one gave.
test::Answer dialogPage(const std::string& call) {
    return page(("<title>start</title></head><body><script>setTimeout(() => { let first;"
                 "for (let i = 0; i < 20; ++i) { const r = " +
                 call +
                 "; if (i === 0) first = String(r); document.title = 'answered ' + (i + 1); }"
                 "document.title = 'done ' + first; }, 0);</script></body></html>")
                    .c_str());
}

// Answers the page's dialogs from a timer, which also runs while a dialog waits: what the robot
// saw, and what it does with each new dialog. Any dialog counts, the engine's own modal ones
// too; one that is still up 5 s after it was handled is cancelled and counted as stuck, so that
// a dialog nothing can end fails the test instead of hanging it.
class DialogRobot {
public:
    explicit DialogRobot(std::function<void(QDialog*)> act) : act_(std::move(act)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
        timer_.start(100);
    }
    int dialogs = 0;         // distinct dialogs seen
    int withStopOffer = 0;   // of them, those that offered to stop the page's dialogs
    int stuck = 0;           // of them, those still up 5 s after they were handled
    bool everModal = false;  // whether any window was modal while one was up
    QString firstCaption;

private:
    void tick() {
        if (last_ && last_->isVisible() && handled_.elapsed() > 5000) {
            ++stuck;
            last_->reject();
        }
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* d = qobject_cast<QDialog*>(top);
            if (d == nullptr || !d->isVisible() || d == last_) continue;
            last_ = d;
            ++dialogs;
            if (firstCaption.isEmpty()) firstCaption = d->windowTitle();
            everModal = everModal || QGuiApplication::modalWindow() != nullptr;
            withStopOffer += d->findChild<QCheckBox*>(QStringLiteral("stopDialogs")) != nullptr;
            handled_.start();
            act_(d);
        }
    }
    std::function<void(QDialog*)> act_;
    QTimer timer_;
    QPointer<QDialog> last_;
    QElapsedTimer handled_;
};

struct DialogCase {
    const char* call;
    const char* firstAnswer;  // what the first call gave, answered with OK ("typed" typed)
    int dialogs;              // how many the user sees
};

// Dialogs are windows of the page's window, never modal: the rest of the tool goes on while one
// is up. The second one in quick succession offers to stop the page's dialogs; taken, the other
// 18 calls return at once without a dialog, as a cancel. Modal dialogs would also keep the robot
// (and the test) from going on at all.
TEST_F(WebWindows, APagesDialogsLetTheToolGoOnAndCanBeStopped) {
    const DialogCase cases[] = {
        {"alert('a')", "undefined", 2},
        {"confirm('c')", "true", 2},
        {"prompt('p', 'default')", "typed", 2},
        // The tool prints nothing: a page's print() opens no dialog and returns at once.
        {"print()", "undefined", 0},
    };
    for (const DialogCase& c : cases) {
        SCOPED_TRACE(c.call);
        server->route(std::string(kPetPath) + "dialogs", dialogPage(c.call));
        DialogRobot robot([](QDialog* d) {
            if (auto* edit = d->findChild<QLineEdit*>()) edit->setText(QStringLiteral("typed"));
            if (auto* stop = d->findChild<QCheckBox*>(QStringLiteral("stopDialogs")))
                stop->setChecked(true);
            d->accept();
        });
        setNumber(QStringLiteral("dialogs"));
        press("按钮2");
        ASSERT_NE(shell.window(WindowId::Pet), nullptr);
        QWidget* view = shell.window(WindowId::Pet)->control(kWebView);
        EXPECT_TRUE(waitForCaption(view, QStringLiteral("done ") + QLatin1String(c.firstAnswer)))
            << caption(view).toStdString();
        EXPECT_EQ(robot.dialogs, c.dialogs);
        EXPECT_EQ(robot.stuck, 0);
        EXPECT_EQ(robot.withStopOffer, c.dialogs > 0 ? 1 : 0);
        EXPECT_FALSE(robot.everModal);
        EXPECT_EQ(robot.firstCaption, c.dialogs > 0 ? QStringLiteral("来自网页的消息") : QString());
        EXPECT_TRUE(closeByEsc(WindowId::Pet));
    }
}

// Closing the window ends the dialog it shows, and the page with it: the window goes for good,
// no dialog of its page comes after, and the tool goes on.
TEST_F(WebWindows, ClosingAWebWindowEndsItsDialogs) {
    server->route(std::string(kPetPath) + "endless",
                  page("<title>start</title></head><body><script>setTimeout(() => { for (;;) "
                       "alert('again'); }, 0);</script></body></html>"));
    QPointer<ToolWindow> pet;
    DialogRobot robot([&](QDialog*) {
        // The window's close box, as the window manager delivers it.
        if (pet) QCoreApplication::postEvent(pet.data(), new QCloseEvent);
    });
    setNumber(QStringLiteral("endless"));
    press("按钮2");
    pet = shell.window(WindowId::Pet);
    ASSERT_NE(pet, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return pet.isNull(); }, 20000));
    EXPECT_EQ(shell.window(WindowId::Pet), nullptr);
    quietPeriod();
    EXPECT_EQ(robot.dialogs, 1);
    EXPECT_EQ(robot.stuck, 0);
    EXPECT_FALSE(robot.everModal);
    // The tool goes on: the fortune window opens as ever.
    EXPECT_NE(openPage("按钮6", WindowId::Fortune, QStringLiteral("fortune")), nullptr);
}

struct FrameCase {
    const char* button;
    WindowId id;
    QSize outer;
    bool minMax;
};

TEST_F(WebWindows, FramesHintsAndPlaces) {
    const FrameCase cases[] = {
        {"按钮2", WindowId::Pet, {511, 469}, false},
        {"按钮6", WindowId::Fortune, {557, 440}, true},
    };
    for (const FrameCase& c : cases) {
        SCOPED_TRACE(c.button);
        ToolWindow* w = open(c.button, c.id);
        ASSERT_NE(w, nullptr);
        // The title-bar buttons it asks for, as the window managers that read them see them.
        const std::optional<test::MotifHints> hints = test::motifHints(w->winId());
        ASSERT_TRUE(hints.has_value());
        EXPECT_EQ(hints->minimize, c.minMax);
        EXPECT_EQ(hints->maximize, c.minMax);
        EXPECT_EQ(hints->minimizeButton, c.minMax);
        EXPECT_EQ(hints->maximizeButton, c.minMax);
        EXPECT_TRUE(hints->move && hints->close && hints->title && hints->menu);
        // Listed one by one, as every reader takes them alike.
        EXPECT_FALSE(hints->functionsAllBut);
        // Only a window that maximises keeps resize (no manager maximises without it); its size
        // hints hold it against dragging.
        EXPECT_EQ(hints->resize, c.minMax);
        EXPECT_FALSE(hints->resizeHandles);
        // Outer size as defined once the frame is known, centred on the screen.
        const QRect area = w->screen()->availableGeometry();
        const QRect expected(area.x() + (area.width() - c.outer.width()) / 2,
                             area.y() + (area.height() - c.outer.height()) / 2, c.outer.width(),
                             c.outer.height());
        EXPECT_TRUE(QTest::qWaitFor([&] { return w->frameGeometry() == expected; }, 10000))
            << w->frameGeometry().x() << "," << w->frameGeometry().y() << " "
            << w->frameGeometry().width() << "x" << w->frameGeometry().height();
        EXPECT_TRUE(closeByEsc(c.id));
    }
    // The pet window's controls reach past its client area and are cut off there.
    ToolWindow* pet = open("按钮2", WindowId::Pet);
    ASSERT_NE(pet, nullptr);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return !pet->windowHandle()->frameMargins().isNull(); }, 10000));
    EXPECT_GE(pet->control(kWebView)->width() - pet->width(), 17);
    EXPECT_EQ(pet->control("透明标签1")->geometry(), pet->control(kWebView)->geometry());
}

std::size_t lines(const QByteArray& path) {
    QFile f(QFile::decodeName(path));
    return f.open(QIODevice::ReadOnly) ? static_cast<std::size_t>(f.readAll().count('\n')) : 0;
}

struct FailureCase {
    const char* variable;
    const char* value;
    const char* button;
    WindowId id;
};

// A web view that cannot be created: no window, no message, and the tool goes on as before.
TEST_F(WebWindows, AWebViewThatCannotBeCreatedShowsNothing) {
    const FailureCase cases[] = {
        {"QQLOOKUP_FAIL_CONTROL", "超文本浏览框1", "按钮2", WindowId::Pet},
        {"QQLOOKUP_FAIL_CONTROL", "超文本浏览框1", "按钮6", WindowId::Fortune},
        // Qt WebEngine would end the process without its helper; we look first.
        {"QTWEBENGINEPROCESS_PATH", "/nonexistent/QtWebEngineProcess", "按钮2", WindowId::Pet},
    };
    const QByteArray boxes = qgetenv("QQLOOKUP_TEST_BOXES");
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.value);
        const std::size_t boxesBefore = lines(boxes);
        {
            const test::ScopedEnv failing(c.variable, c.value);
            press(c.button);
            EXPECT_EQ(shell.window(c.id), nullptr);
            EXPECT_EQ(shell.windowCount(), 1u);
            QTest::qWait(200);
            int shown = 0;
            for (QWidget* top : QApplication::topLevelWidgets()) shown += top->isVisible();
            EXPECT_EQ(shown, 1);
            EXPECT_EQ(lines(boxes), boxesBefore);
        }
        // Nothing stuck: the same button works once the cause is gone.
        ToolWindow* w = open(c.button, c.id);
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(closeByEsc(c.id));
    }
}

// The settings a web view takes at creation, beyond the two windows' own (FontSize 2, on-line,
// not silent): a larger text size reaches the page, a silent page's dialogs are not shown, an
// off-line view sends nothing.
TEST_F(WebWindows, WebViewSettingsAreAppliedAtCreation) {
    server->route("/silent", page(R"(<title>before</title></head><body><script>
        alert('a'); confirm('b'); prompt('c');
        const show = () => { document.title = 'after ' + innerWidth; };
        show(); addEventListener('resize', show);</script></body></html>)"));
    QWidget host;
    host.resize(300, 200);
    const std::string silentUrl = server->url("/silent");
    const std::string offlineUrl = server->url("/offline");
    const ui::ControlDef silent{.name = "silent",
                                .kind = ui::Kind::HtmlViewer,
                                .rect = {0, 0, 150, 200},
                                .text = silentUrl,
                                .fontSize = 4,
                                .silent = true};
    const ui::ControlDef offline{.name = "offline",
                                 .kind = ui::Kind::HtmlViewer,
                                 .rect = {150, 0, 150, 200},
                                 .text = offlineUrl,
                                 .offline = true};
    QWidget* quiet = ui::createWebView(silent, &host);
    QWidget* cut = ui::createWebView(offline, &host);
    ASSERT_NE(quiet, nullptr);
    ASSERT_NE(cut, nullptr);
    quiet->setGeometry(0, 0, 150, 200);
    cut->setGeometry(150, 0, 150, 200);
    host.show();
    EXPECT_DOUBLE_EQ(quiet->property("zoomFactor").toDouble(), 1.5);
    EXPECT_DOUBLE_EQ(cut->property("zoomFactor").toDouble(), 1.0);
    // 150 pixels wide at 150 %: 100 CSS pixels.
    EXPECT_TRUE(waitForCaption(quiet, QStringLiteral("after 100"))) << caption(quiet).toStdString();
    for (QWidget* top : QApplication::topLevelWidgets())
        EXPECT_FALSE(top->isVisible() && top != &host && top != main)
            << top->metaObject()->className();
    quietPeriod();
    EXPECT_EQ(countTarget("/offline"), 0u);
}

// A page that uses up its script heap, or keeps memory outside it without end, ends its own
// renderer, not the tool, and none of the tool's processes takes much more than the renderer's
// bound meanwhile: its window says the page stopped, and opened again it loads anew.
TEST_F(WebWindows, APageThatUsesUpItsMemoryStopsAloneAndComesBack) {
    // What a page may add between two looks at its renderer, and the engine's own processes.
    constexpr std::int64_t kSlack = std::int64_t{512} << 20;
    // Where the test gives up at once, so that a page that is not stopped cannot take the
    // machine's memory.
    constexpr std::int64_t kGiveUp = ui::kRendererMemoryBound + (std::int64_t{1} << 30);
    const struct {
        const char* path;
        const char* what;
    } cases[] = {
        {"/hog", "script heap"},
        {"/buffers", "array buffers"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget* view = openPage("按钮2", WindowId::Pet, QStringLiteral("pet"));
        ASSERT_NE(view, nullptr);
        qobject_cast<ui::WebView*>(view)->setAddress(
            QByteArray::fromStdString(server->url(c.path)));
        std::int64_t largest = 0;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                largest = std::max(largest, largestResident(QCoreApplication::applicationPid()));
                return caption(view) == QStringLiteral("网页已停止运行") || largest > kGiveUp;
            },
            60000));
        EXPECT_EQ(caption(view).toStdString(), "网页已停止运行");
        EXPECT_LE(largest, ui::kRendererMemoryBound + kSlack) << largest / (1 << 20) << " MiB";
        ASSERT_NE(shell.window(WindowId::Main), nullptr);
        EXPECT_TRUE(closeByEsc(WindowId::Pet));
        EXPECT_NE(openPage("按钮2", WindowId::Pet, QStringLiteral("pet")), nullptr);
        EXPECT_TRUE(closeByEsc(WindowId::Pet));
    }
}

struct FlagsCase {
    QByteArray flags;
    bool root;
    QByteArray wanted;
};

// Chromium's sandbox cannot start for root: --no-sandbox then, and never for anyone else. The
// script heap's bound goes to everyone, unless the user bounds it otherwise.
TEST(WebEngineFlags, NoSandboxForRootOnlyAndTheScriptHeapBounded) {
    const QByteArray heap = ui::kScriptHeapSwitch;
    const FlagsCase cases[] = {
        {"", false, heap},
        {"--foo", false, "--foo " + heap},
        {"", true, "--no-sandbox " + heap},
        {"--foo", true, "--foo --no-sandbox " + heap},
        {"--no-sandbox --foo", true, "--no-sandbox --foo " + heap},
        {"--no-sandboxed", true, "--no-sandboxed --no-sandbox " + heap},
        {"--js-flags=--foo", false, "--js-flags=--foo"},
        {"--js-flags=--foo", true, "--js-flags=--foo --no-sandbox"},
    };
    for (const FlagsCase& c : cases)
        EXPECT_EQ(ui::chromiumFlags(c.flags, c.root), c.wanted)
            << c.flags.constData() << " " << c.root;
}

struct DrawingCase {
    const char* name;
    ui::DrawingClues clues;
    ui::WebDrawing wanted;
};

// OpenGL only where the GPU draws for this display; Qt's own variables say otherwise when set.
TEST(WebDrawing, OpenGLWhereTheHardwareDrawsOrTheUserAsks) {
    using enum ui::WebDrawing;
    const DrawingCase cases[] = {
        {"GPU and direct display", {"", "", true, true}, OpenGL},
        {"no render node", {"", "", false, true}, Software},
        {"display without DRI (Xvfb, remote X)", {"", "", true, false}, Software},
        {"asked for software", {"software", "", true, true}, Software},
        {"asked for OpenGL", {"", "opengl", false, false}, OpenGL},
        {"asked for both: the scene graph's choice first",
         {"software", "opengl", true, true},
         Software},
        {"another scene graph named", {"rhi", "vulkan", false, false}, Software},
    };
    for (const DrawingCase& c : cases) EXPECT_EQ(ui::chooseWebDrawing(c.clues), c.wanted) << c.name;
    // The test display is a virtual one: nothing there draws on a GPU for its clients.
    test::ScopedEnv quick("QT_QUICK_BACKEND", std::nullopt), rhi("QSG_RHI_BACKEND", std::nullopt);
    EXPECT_EQ(ui::webDrawingHere(), Software);
}

// Below the limits the engine dies under, it is not started, and the reason is what the page area
// shows.
TEST(EngineLimits, AreKnownBeforeTheEngineStarts) {
    constexpr rlim_t kGiB = rlim_t{1} << 30;
    constexpr rlimit kNone{RLIM_INFINITY, RLIM_INFINITY};
    const struct {
        rlimit openFiles, addressSpace;
        const char* says;  // empty: the engine can start
    } cases[] = {
        {kNone, kNone, ""},
        {{1024, 1024}, {8 * kGiB, RLIM_INFINITY}, ""},
        {{ui::kEngineOpenFiles, 4096}, kNone, ""},
        {{40, 40}, kNone, "文件数上限为 40，至少需要 128"},
        {{20, RLIM_INFINITY}, {kGiB, kGiB}, "文件数上限为 20"},
        {{4096, 4096}, {2 * kGiB, 2 * kGiB}, "地址空间上限为 2048 MB，至少需要 8192 MB"},
    };
    for (const auto& c : cases) {
        const QString problem = ui::engineLimitProblem(c.openFiles, c.addressSpace);
        if (*c.says == '\0')
            EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
        else
            EXPECT_TRUE(problem.contains(QString::fromUtf8(c.says))) << problem.toStdString();
    }
}

// The real executable, driven through the X server as a user drives it.
QStringList xdotoolOutput(const QStringList& args) {
    QString out;
    xdotool(args, &out);
    return out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}
QStringList visibleWindows(qint64 pid) {
    return xdotoolOutput({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                          QStringLiteral("--pid"), QString::number(pid)});
}
QStringList visibleNamed(const QString& title) {
    return xdotoolOutput({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                          QStringLiteral("--name"), title});
}
QString findWindow(const QString& title) {
    return test::waitForWindow(title);
}
// Sends keys to the window once it is managed, placed and focused (activated until it is).
bool keysTo(const QString& id, const QString& keys) {
    return test::readyForInput(id) && xdotool({QStringLiteral("key"), keys});
}
// Clicks a point of the window's client area once it is ready for input. (No --sync on the
// move: it would wait for ever if the pointer is there already; the X server keeps the order.)
bool clickIn(const QString& id, QPoint at) {
    return test::readyForInput(id) &&
           xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), id,
                    QString::number(at.x()), QString::number(at.y()), QStringLiteral("click"),
                    QStringLiteral("1")});
}
// Running, not ended and waiting to be reaped.
bool running(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return false;
    const QByteArray s = stat.readAll();
    const qsizetype close = s.lastIndexOf(')');
    return close > 0 && s.size() > close + 2 && s[close + 2] != 'Z';
}
bool mapped(qint64 pid, const char* library) {
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(library);
}
bool webEngineLoaded(qint64 pid) {
    return mapped(pid, "libQt6WebEngine");
}

// The main window's buttons, at the middle of their rectangles.
constexpr QPoint kPetButton(224, 41), kFortuneButton(224, 113), kSpaceButton(224, 65);
const QString kMainTitle = QStringLiteral("号码百宝箱");
const QString kFortuneTitle = QStringLiteral("QQ号码吉凶测试");

void expectCleanExit(const test::ToolRun& run) {
    EXPECT_FALSE(run.timedOut);
    EXPECT_FALSE(run.crashed);
    EXPECT_EQ(run.exitCode, 0) << run.stderrText.toStdString();
}

struct Close {
    const char* window;  // main, pet or fortune
    const char* keys;
};
struct CloseOrder {
    const char* name;
    std::vector<Close> closes;   // the windows open, closed in this order
    bool withoutOpenGL = false;  // the display offers no OpenGL: the engine draws in software
};

std::size_t petRequests() {
    std::size_t n = 0;
    for (const std::string& t : targets()) n += t.starts_with(kPetPath);
    return n;
}

// With a web window open the main window's close does not end the tool; the last window's does,
// with 0, whichever it is. The engine is not loaded until the first web window opens.
TEST(ToolProcess, WebWindowsKeepTheToolRunningUntilTheLastOneCloses) {
    const CloseOrder orders[] = {
        {"main, pet, fortune", {{"main", "Escape"}, {"pet", "Escape"}, {"fortune", "Escape"}}},
        {"main, pet by Alt+F4, no OpenGL", {{"main", "Escape"}, {"pet", "alt+F4"}}, true},
        {"fortune, main, pet", {{"fortune", "Escape"}, {"main", "alt+F4"}, {"pet", "Escape"}}},
    };
    for (const CloseOrder& order : orders) {
        SCOPED_TRACE(order.name);
        const auto opens = [&](std::string_view w) {
            return std::any_of(order.closes.begin(), order.closes.end(),
                               [&](const Close& c) { return c.window == w; });
        };
        test::ToolOptions options;
        options.env.insert(QStringLiteral("QQLOOKUP_TEST_SETTING_PORTAL_HOST"),
                           QString::fromStdString(server->host()));
        options.env.insert(QStringLiteral("QQLOOKUP_TEST_SETTING_FORTUNE_URL"),
                           QString::fromStdString(server->url("/fortune")));
        if (order.withoutOpenGL)
            options.env.insert(QStringLiteral("QT_XCB_GL_INTEGRATION"), QStringLiteral("none"));
        options.timeoutMs = 60000;
        const std::size_t petsBefore = petRequests();
        options.whileRunning = [&](qint64 pid) {
            std::map<std::string_view, QString> ids;
            ids["main"] = findWindow(kMainTitle);
            ASSERT_FALSE(ids["main"].isEmpty());
            EXPECT_FALSE(webEngineLoaded(pid));
            // Nor is the fetch's library: it comes with the first fetch.
            EXPECT_FALSE(mapped(pid, "/libcurl"));
            // The icon and the first picture come through the tool's own decoders, not Qt's
            // image plugins.
            EXPECT_FALSE(mapped(pid, "/imageformats/"));
            ASSERT_TRUE(clickIn(ids["main"], kPetButton));
            ASSERT_TRUE(QTest::qWaitFor([&] { return visibleWindows(pid).size() == 2; }, 30000));
            QStringList others = visibleWindows(pid);
            others.removeAll(ids["main"]);
            ASSERT_EQ(others.size(), 1);
            ids["pet"] = others.first();  // its title is empty: found as the other one
            EXPECT_TRUE(webEngineLoaded(pid));
            EXPECT_TRUE(QTest::qWaitFor([&] { return petRequests() > petsBefore; }, 20000));
            if (opens("fortune")) {
                // The pet window, larger and centred too, lies over the main window until the
                // window manager has raised the main one; a click that reached the pet window's
                // label instead is simply made again (a second click on the button only raises).
                for (int attempt = 0; attempt < 3 && ids["fortune"].isEmpty(); ++attempt) {
                    ASSERT_TRUE(clickIn(ids["main"], kFortuneButton));
                    (void)QTest::qWaitFor([&] { return !visibleNamed(kFortuneTitle).isEmpty(); },
                                          10000);
                    const QStringList found = visibleNamed(kFortuneTitle);
                    if (!found.isEmpty()) ids["fortune"] = found.first();
                }
                ASSERT_FALSE(ids["fortune"].isEmpty());
            }
            qsizetype open = static_cast<qsizetype>(order.closes.size());
            for (const Close& c : order.closes) {
                keysTo(ids[c.window], QString::fromLatin1(c.keys));
                if (--open == 0) break;  // the tool ends now: nothing left to look at
                ASSERT_TRUE(
                    QTest::qWaitFor([&] { return visibleWindows(pid).size() == open; }, 10000));
                QTest::qWait(300);
                ASSERT_TRUE(running(pid)) << c.window << " closed, the tool ended";
            }
        };
        expectCleanExit(test::runTool(options));
    }
}

// A copy of the executable without the module beside it: the pet and fortune buttons show no
// window, each says why on standard error, and the tool goes on.
TEST(ToolProcess, WithoutTheWebViewModuleNoWebWindowOpensAndTheToolGoesOn) {
    QTemporaryDir dir;
    const QString exe = dir.filePath(QStringLiteral("qqlookup"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(QQLOOKUP_EXE), exe));
    ASSERT_TRUE(QFile::setPermissions(exe, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // The windows library goes along; only the module stays behind.
    ASSERT_TRUE(QFile::copy(QStringLiteral(QQLOOKUP_BIN_DIR "/libqqlookup-windows.so"),
                            dir.filePath(QStringLiteral("libqqlookup-windows.so"))));
    const QString opened = dir.filePath(QStringLiteral("opened"));
    test::ToolOptions options;
    options.program = exe;
    options.env.insert(QStringLiteral("QQLOOKUP_TEST_OPENED"), opened);
    options.whileRunning = [&](qint64 pid) {
        const QString main = findWindow(kMainTitle);
        ASSERT_FALSE(main.isEmpty());
        ASSERT_TRUE(clickIn(main, kPetButton));
        ASSERT_TRUE(clickIn(main, kFortuneButton));
        // The space button's address reaches the opener only once the clicks before it are done.
        ASSERT_TRUE(clickIn(main, kSpaceButton));
        ASSERT_TRUE(QTest::qWaitFor([&] { return lines(QFile::encodeName(opened)) == 2; }, 10000));
        EXPECT_EQ(visibleWindows(pid), QStringList{main});
        EXPECT_TRUE(running(pid));
        keysTo(main, QStringLiteral("Escape"));
    };
    const test::ToolRun run = test::runTool(options);
    expectCleanExit(run);
    EXPECT_EQ(run.boxes.size(), 1);  // the start-up notice, nothing more
    const QString why = QStringLiteral(
        "qqlookup: the pet and fortune windows cannot open: the web view module is not installed");
    EXPECT_EQ(run.stderrText.count(why), 2) << run.stderrText.toStdString();
    EXPECT_TRUE(run.stderrText.contains(dir.filePath(QStringLiteral("qqlookup-webview.so"))));
}

// Resident KiB of a library's mappings in the process.
long residentKiB(qint64 pid, const char* library) {
    QFile smaps(QStringLiteral("/proc/%1/smaps").arg(pid));
    if (!smaps.open(QIODevice::ReadOnly)) return -1;
    long kib = 0;
    bool inLibrary = false;
    for (const QByteArray& line : smaps.readAll().split('\n')) {
        if (!line.isEmpty() && std::isxdigit(static_cast<unsigned char>(line[0])) &&
            line.contains('-'))
            inLibrary = line.contains(library);  // a mapping's first line
        else if (inLibrary && line.startsWith("Rss:"))
            kib += line.mid(4).trimmed().split(' ').first().toLong();
    }
    return kib;
}
// The engine's own processes (its zygotes, then renderers) started by the tool.
int engineProcesses(qint64 pid) {
    int n = 0;
    for (const QString& p : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(p));
        if (!stat.open(QIODevice::ReadOnly)) continue;
        const QByteArray line = stat.readAll();
        const qsizetype close = line.lastIndexOf(')');
        if (close < 0 || !line.left(close).contains("QtWebEngine")) continue;
        n += line.mid(close + 2).split(' ').value(1).toLongLong() == pid;
    }
    return n;
}

// Start-up takes nothing the main window does not need: not the web engine, nor ICU's converter
// data (ICU itself comes with Qt, its GBK tables are paged in by their first use, over 400 KiB,
// where a Qt program that converts nothing has 16). A user on the way to a web window gets the
// module ready: the pointer moving onto the pet button, or the focus reaching it, loads it. The
// engine's processes start with the click, however long the pointer stays; and on a display
// where the views draw in software no OpenGL driver is loaded, nor is OpenGL spoken of on the
// terminal. The tool ends cleanly all the same.
TEST(ToolProcess, StartUpLeavesTheEngineAndIcuAloneUntilTheUserHeadsForAWebWindow) {
    struct Approach {
        const char* name;
        bool byKeyboard;
    } const approaches[] = {{"pointer", false}, {"keyboard focus", true}};
    for (const Approach& a : approaches) {
        SCOPED_TRACE(a.name);
        // Away from where the button will be: a pointer at rest under it moves nothing.
        ASSERT_TRUE(
            xdotool({QStringLiteral("mousemove"), QStringLiteral("0"), QStringLiteral("0")}));
        test::ToolOptions options;
        options.timeoutMs = 60000;
        options.whileRunning = [&](qint64 pid) {
            const QString main = findWindow(kMainTitle);
            ASSERT_FALSE(main.isEmpty());
            EXPECT_FALSE(webEngineLoaded(pid));
            EXPECT_LE(residentKiB(pid, "libicudata"), 64);
            QTest::qWait(500);  // and not a moment later either, while nobody comes near
            EXPECT_FALSE(webEngineLoaded(pid));
            EXPECT_EQ(engineProcesses(pid), 0);
            if (a.byKeyboard) {
                // From the refresh button, where the focus starts, past the number box.
                ASSERT_TRUE(keysTo(main, QStringLiteral("Tab")));
                ASSERT_TRUE(keysTo(main, QStringLiteral("Tab")));
            } else {
                ASSERT_TRUE(test::readyForInput(main));
                ASSERT_TRUE(
                    xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), main,
                             QString::number(kPetButton.x()), QString::number(kPetButton.y())}));
            }
            EXPECT_TRUE(QTest::qWaitFor([&] { return webEngineLoaded(pid); }, 20000));
            QTest::qWait(1000);  // resting there, as a hand does before a click
            EXPECT_EQ(engineProcesses(pid), 0);
            // Mesa's drivers, software or not.
            if (ui::webDrawingHere() == ui::WebDrawing::Software) {
                EXPECT_FALSE(mapped(pid, "_dri.so"));
            }
            EXPECT_EQ(visibleWindows(pid), QStringList{main});  // and no window opened
            if (a.byKeyboard)
                ASSERT_TRUE(keysTo(main, QStringLiteral("space")));
            else
                ASSERT_TRUE(clickIn(main, kPetButton));
            EXPECT_TRUE(QTest::qWaitFor([&] { return engineProcesses(pid) > 0; }, 20000));
            ASSERT_TRUE(QTest::qWaitFor([&] { return visibleWindows(pid).size() == 2; }, 20000));
            // The tool ends with its last window.
            for (const QString& w : visibleWindows(pid))
                if (w != main) keysTo(w, QStringLiteral("Escape"));
            ASSERT_TRUE(QTest::qWaitFor([&] { return visibleWindows(pid).size() == 1; }, 10000));
            keysTo(main, QStringLiteral("Escape"));
        };
        const test::ToolRun run = test::runTool(options);
        expectCleanExit(run);
        // Nor does the terminal hear about the OpenGL the engine was left without.
        EXPECT_FALSE(run.stderrText.contains(QStringLiteral("OpenGL")) ||
                     run.stderrText.contains(QStringLiteral("graphics backend")))
            << run.stderrText.toStdString();
    }
}

// What a page writes to its console never reaches the tool's terminal as it is: nothing of it by
// default; with the debug switch, the first messages, each control character escaped.
TEST(ToolProcess, APagesConsoleStaysOffTheTerminal) {
    for (const bool debugging : {false, true}) {
        SCOPED_TRACE(debugging ? "QQLOOKUP_PAGE_CONSOLE" : "by default");
        test::ToolOptions options;
        options.env.insert(QStringLiteral("QQLOOKUP_TEST_SETTING_FORTUNE_URL"),
                           QString::fromStdString(server->url("/console")));
        if (debugging) options.env.insert(QStringLiteral("QQLOOKUP_PAGE_CONSOLE"), "1");
        options.timeoutMs = 60000;
        options.whileRunning = [&](qint64) {
            const QString main = findWindow(kMainTitle);
            ASSERT_FALSE(main.isEmpty());
            const std::size_t before = countTarget("/console-done");
            ASSERT_TRUE(clickIn(main, kFortuneButton));
            ASSERT_TRUE(
                QTest::qWaitFor([&] { return countTarget("/console-done") > before; }, 30000));
            QTest::qWait(500);  // while the page goes on writing
            const QStringList fortune = visibleNamed(kFortuneTitle);
            ASSERT_FALSE(fortune.isEmpty());
            keysTo(fortune.first(), QStringLiteral("Escape"));
            QTest::qWait(300);
            keysTo(main, QStringLiteral("Escape"));
        };
        const test::ToolRun run = test::runTool(options);
        expectCleanExit(run);
        const QString& err = run.stderrText;
        for (const QChar c : err)
            ASSERT_FALSE(c.unicode() < 0x20 && c != '\n') << "a control character on the terminal";
        EXPECT_FALSE(err.contains(QChar(0x9b)));
        if (!debugging) {
            EXPECT_FALSE(err.contains(QStringLiteral("qql-"))) << err.left(2000).toStdString();
        } else {
            EXPECT_LE(err.count(QStringLiteral("qqlookup: page console: ")), 101);
            EXPECT_TRUE(err.contains(QStringLiteral("\\x1b[2Jqql-console 0\n")));
            EXPECT_TRUE(err.contains(QStringLiteral("\\x1b]0;qql-title\\x07\n")));
            EXPECT_TRUE(err.contains(QStringLiteral("qql-console \\x9b31m\n")));
            EXPECT_TRUE(err.contains(QStringLiteral("further messages are not shown")));
        }
    }
}

// As another X client does it (xkill, a window manager's kill).
bool destroyFromOutside(const QString& id) {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const bool connected = xcb_connection_has_error(c) == 0;
    if (connected) {
        xcb_destroy_window(c, id.toUInt());
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));  // done
    }
    xcb_disconnect(c);
    return connected;
}

// A window destroyed by another client goes as a closed one does: its button builds it anew,
// and the tool ends, with 0, once the last window is gone, quietly.
TEST(ToolProcess, AWindowDestroyedByAnotherClientIsForgottenAsAClosedOne) {
    test::ToolOptions options;
    options.env.insert(QStringLiteral("QQLOOKUP_TEST_SETTING_FORTUNE_URL"),
                       QString::fromStdString(server->url("/fortune")));
    options.timeoutMs = 60000;
    options.whileRunning = [&](qint64 pid) {
        const QString main = findWindow(kMainTitle);
        ASSERT_FALSE(main.isEmpty());
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            const std::size_t before = countTarget("/fortune");
            ASSERT_TRUE(clickIn(main, kFortuneButton));
            ASSERT_TRUE(QTest::qWaitFor([&] { return countTarget("/fortune") > before; }, 30000));
            ASSERT_TRUE(QTest::qWaitFor([&] { return visibleWindows(pid).size() == 2; }, 10000));
            const QStringList fortune = visibleNamed(kFortuneTitle);
            ASSERT_EQ(fortune.size(), 1);
            ASSERT_TRUE(destroyFromOutside(fortune.first()));
            ASSERT_TRUE(QTest::qWaitFor([&] { return visibleWindows(pid).size() == 1; }, 10000));
            QTest::qWait(300);
        }
        ASSERT_TRUE(destroyFromOutside(main));
    };
    const test::ToolRun run = test::runTool(options);
    expectCleanExit(run);
    EXPECT_FALSE(run.stderrText.contains(QStringLiteral("XCB error")))
        << run.stderrText.toStdString();
}

// Under limits the engine would die of, the tool never starts it, not on the way to a web window
// nor on its click: both web windows open and say why in their page area, and the tool goes on.
TEST(ToolProcess, UnderLimitsTheEngineCannotLiveWithTheToolGoesOnWithoutIt) {
    const struct {
        const char* name;
        int resource;
        rlim_t limit;
    } cases[] = {{"open files", RLIMIT_NOFILE, 40}, {"address space", RLIMIT_AS, rlim_t{2} << 30}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
#if defined(__SANITIZE_ADDRESS__)
        // AddressSanitizer reserves terabytes for its shadow memory at start: no process built
        // with it lives under an address-space limit, whatever the engine does.
        if (c.resource == RLIMIT_AS) continue;
#endif
        test::ToolOptions options;
        options.env.insert(QStringLiteral("QQLOOKUP_TEST_SETTING_PORTAL_HOST"),
                           QString::fromStdString(server->host()));
        options.env.insert(QStringLiteral("QQLOOKUP_TEST_SETTING_FORTUNE_URL"),
                           QString::fromStdString(server->url("/fortune")));
        const int resource = c.resource;
        const rlimit limit{c.limit, c.limit};
        options.inChild = [resource, limit] { ::setrlimit(resource, &limit); };
        options.timeoutMs = 60000;
        options.whileRunning = [&](qint64 pid) {
            const QString main = findWindow(kMainTitle);
            ASSERT_FALSE(main.isEmpty());
            ASSERT_TRUE(test::readyForInput(main));
            // At rest on the pet button for longer than the early start waits.
            ASSERT_TRUE(
                xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), main,
                         QString::number(kPetButton.x()), QString::number(kPetButton.y())}));
            QTest::qWait(1000);
            ASSERT_TRUE(running(pid));
            ASSERT_TRUE(clickIn(main, kPetButton));
            ASSERT_TRUE(QTest::qWaitFor([&] { return visibleWindows(pid).size() == 2; }, 20000));
            ASSERT_TRUE(clickIn(main, kFortuneButton));
            ASSERT_TRUE(
                QTest::qWaitFor([&] { return !visibleNamed(kFortuneTitle).isEmpty(); }, 20000));
            QTest::qWait(500);
            ASSERT_TRUE(running(pid));
            EXPECT_FALSE(webEngineLoaded(pid));
            EXPECT_EQ(engineProcesses(pid), 0);
            const QStringList fortune = visibleNamed(kFortuneTitle);
            ASSERT_EQ(fortune.size(), 1);
            QStringList others = visibleWindows(pid);
            others.removeAll(main);
            others.removeAll(fortune.first());
            ASSERT_EQ(others.size(), 1);
            keysTo(fortune.first(), QStringLiteral("Escape"));
            keysTo(others.first(), QStringLiteral("Escape"));
            ASSERT_TRUE(QTest::qWaitFor([&] { return visibleWindows(pid).size() == 1; }, 10000));
            keysTo(main, QStringLiteral("Escape"));
        };
        expectCleanExit(test::runTool(options));
    }
}

// An engine helper killed from outside is reaped, and the tool goes on and ends cleanly.
TEST(ToolProcess, AKilledEngineHelperIsReaped) {
    test::ToolOptions options;
    options.env.insert(QStringLiteral("QQLOOKUP_TEST_SETTING_PORTAL_HOST"),
                       QString::fromStdString(server->host()));
    options.timeoutMs = 60000;
    options.whileRunning = [&](qint64 pid) {
        const QString main = findWindow(kMainTitle);
        ASSERT_FALSE(main.isEmpty());
        ASSERT_TRUE(clickIn(main, kPetButton));
        ASSERT_TRUE(QTest::qWaitFor([&] { return visibleWindows(pid).size() == 2; }, 30000));
        // The zygote of the helpers that run without the zygote's sandbox (not the page's).
        qint64 helper = 0;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                for (const Child& c : childrenOf(pid))
                    if (c.commandLine.contains("--type=zygote") &&
                        c.commandLine.contains("--no-zygote-sandbox"))
                        helper = c.pid;
                return helper != 0;
            },
            20000));
        ASSERT_EQ(::kill(static_cast<pid_t>(helper), SIGKILL), 0);
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                const std::vector<Child> now = childrenOf(pid);
                return std::none_of(now.begin(), now.end(),
                                    [&](const Child& c) { return c.pid == helper; });
            },
            10000))
            << "the killed helper is still a child of the tool";
        ASSERT_TRUE(running(pid));
        QStringList others = visibleWindows(pid);
        others.removeAll(main);
        ASSERT_EQ(others.size(), 1);
        keysTo(others.first(), QStringLiteral("Escape"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return visibleWindows(pid).size() == 1; }, 10000));
        keysTo(main, QStringLiteral("Escape"));
    };
    expectCleanExit(test::runTool(options));
}

}  // namespace
}  // namespace qql

// The lifecycle rules and the main window, driven in-process on the offscreen platform.
#include "app/shell.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <memory>

#include "app/platform.h"
#include "lookup/gbk.h"
#include "ui/controls.h"
#include "ui/picbox.h"

namespace qql {
namespace {

using app::LoadResult;
using app::Shell;
using ui::Binding;
using ui::Event;
using ui::ToolWindow;

// Actions that only count, so the lifecycle can be watched without the real lookups.
int createdRuns = 0;
int clickRuns = 0;
void countCreated(Port&) {
    ++createdRuns;
}
void countClick(Port&) {
    ++clickRuns;
}
void exitSecond(Port&);

constexpr ui::ControlDef kSecondControls[] = {
    {.name = "按钮1", .kind = ui::Kind::Button, .rect = {10, 10, 80, 18}, .text = "关"},
};
constexpr std::string_view kSecondTab[] = {"按钮1"};
constexpr ui::WindowDef kSecondWindow{.id = WindowId::Fortune,
                                      .title = "second",
                                      .outerWidth = 200,
                                      .outerHeight = 100,
                                      .minimizeButton = true,
                                      .maximizeButton = true,
                                      .controls = kSecondControls,
                                      .tabOrder = kSecondTab};

// The real main window, but with counting actions in place of the lookups.
constexpr Binding kCountingBindings[] = {
    {WindowId::Main, "", Event::Created, &countCreated},
    {WindowId::Main, "按钮1", Event::Clicked, &countClick},
    {WindowId::Main, "按钮2", Event::Clicked, &countClick},
    {WindowId::Main, "按钮3", Event::Clicked, &countClick},
    {WindowId::Main, "按钮4", Event::Clicked, &countClick},
    {WindowId::Main, "按钮5", Event::Clicked, &actions::closeMainWindow},
    {WindowId::Main, "按钮6", Event::Clicked, &countClick},
    {WindowId::Main, "按钮7", Event::Clicked, &countClick},
    {WindowId::Fortune, "", Event::Created, &countCreated},
    {WindowId::Fortune, "按钮1", Event::Clicked, &exitSecond},
};

Shell* currentShell = nullptr;
void exitSecond(Port&) {
    currentShell->destroy(WindowId::Fortune);
}

const ui::WindowDef& mainDef() {
    return ui::windowDef(WindowId::Main);
}

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        createdRuns = clickRuns = 0;
        currentShell = &shell;
    }
    void TearDown() override { currentShell = nullptr; }

    ToolWindow* loadMain() {
        EXPECT_EQ(shell.load(mainDef()), LoadResult::Shown);
        ToolWindow* w = shell.window(WindowId::Main);
        if (w != nullptr) {
            w->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(w));
        }
        return w;
    }
    // Lets queued destroy requests and deferred deletes run.
    static void settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
    }

    Shell shell{kCountingBindings};
    QSignalSpy finished{&shell, &Shell::finished};
};

struct Expected {
    const char* name;
    const char* type;
    QRect rect;
    const char* text;
    QColor fg, bg;  // invalid: not a label
};

// The main window as a user sees it, written out independently of the definition table.
const QColor kFace;  // invalid here: "button face", checked against the palette
const Expected kMain[] = {
    {"按钮5", "QPushButton", {184, 128, 80, 18}, "退  出", {}, {}},
    {"标签5", "QLabel", {176, 224, 88, 16}, "QQ:10000", QColor(255, 0, 0), QColor(255, 255, 0)},
    {"标签4", "QLabel", {176, 200, 96, 24}, "作者：RX-B", QColor(0, 0, 0), QColor(0, 128, 0)},
    {"标签3",
     "QLabel",
     {176, 176, 104, 24},
     "qinghe.example",
     QColor(0, 0, 0),
     QColor(128, 128, 128)},
    {"标签2", "QLabel", {176, 152, 88, 24}, "青禾软件站 ", QColor(255, 0, 0), QColor(216, 216, 0)},
    {"标签1", "QLabel", {8, 248, 56, 16}, "请输入QQ:", QColor(0, 0, 0), kFace},
    {"按钮7", "QPushButton", {184, 247, 80, 18}, "查    询", {}, {}},
    {"按钮6", "QPushButton", {184, 104, 80, 18}, "吉凶 测试", {}, {}},
    {"按钮4", "QPushButton", {184, 80, 80, 18}, "强制聊天", {}, {}},
    {"按钮3", "QPushButton", {184, 56, 80, 18}, "查看空间", {}, {}},
    {"按钮2", "QPushButton", {184, 32, 80, 18}, "宠物资料", {}, {}},
    {"编辑框1", "QLineEdit", {64, 248, 88, 16}, "10000", {}, {}},
    {"按钮1", "QPushButton", {184, 8, 80, 18}, "刷    新", {}, {}},
    {"图片框1", "qql::ui::PicBox", {8, 0, 144, 234}, "", {}, {}},
};

QString textOf(QWidget* w) {
    if (auto* b = qobject_cast<QPushButton*>(w)) return b->text();
    if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
    return {};
}

TEST_F(ShellTest, MainWindowHasItsControlsAsDefined) {
    ToolWindow* w = loadMain();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("号码百宝箱  青禾软件站"));
    EXPECT_EQ(w->frameGeometry().size(), QSize(310, 308));
    // It cannot be made smaller; maximising may make it larger.
    EXPECT_EQ(w->minimumSize(), w->size());
    EXPECT_EQ(w->palette().color(QPalette::Window), w->palette().color(QPalette::Button));
    const Qt::WindowFlags f = w->windowFlags();
    for (Qt::WindowType hint :
         {Qt::WindowTitleHint, Qt::WindowSystemMenuHint, Qt::WindowMinimizeButtonHint,
          Qt::WindowMaximizeButtonHint, Qt::WindowCloseButtonHint})
        EXPECT_TRUE(f.testFlag(hint)) << hint;
    // The icon the tool reads with its own decoder is the picture that the desktop entry installs.
    constexpr QImage::Format kFormat = QImage::Format_ARGB32_Premultiplied;
    const QImage icon = w->windowIcon().pixmap(32, 32).toImage().convertToFormat(kFormat);
    const QImage installed =
        QImage(QStringLiteral(QQLOOKUP_SOURCE_DIR "/assets/icon.png")).convertToFormat(kFormat);
    ASSERT_EQ(installed.size(), QSize(32, 32));
    EXPECT_EQ(icon, installed);

    const QObjectList children = w->children();
    int previousIndex = INT_MAX;
    for (const Expected& e : kMain) {
        SCOPED_TRACE(e.name);
        QWidget* c = w->control(e.name);
        ASSERT_NE(c, nullptr);
        EXPECT_STREQ(c->metaObject()->className(), e.type);
        EXPECT_EQ(c->geometry(), e.rect);
        EXPECT_TRUE(c->isVisible());
        EXPECT_TRUE(c->isEnabled());
        EXPECT_EQ(textOf(c), QString::fromUtf8(e.text));
        // The first control of the definition lies on top: later siblings are stacked higher.
        const int index = static_cast<int>(children.indexOf(c));
        EXPECT_LT(index, previousIndex);
        previousIndex = index;
        if (auto* label = qobject_cast<QLabel*>(c)) {
            const QColor bg = e.bg.isValid() ? e.bg : w->palette().color(QPalette::Button);
            EXPECT_EQ(label->palette().color(QPalette::WindowText), e.fg);
            EXPECT_EQ(label->palette().color(QPalette::Window), bg);
            EXPECT_TRUE(label->autoFillBackground());
            EXPECT_EQ(label->alignment(), Qt::AlignLeft | Qt::AlignVCenter);
            EXPECT_FALSE(label->wordWrap());
            EXPECT_EQ(label->frameShape(), QFrame::NoFrame);
            EXPECT_EQ(label->focusPolicy(), Qt::NoFocus);
        }
        if (auto* b = qobject_cast<QPushButton*>(c)) {
            EXPECT_FALSE(b->isDefault());
            EXPECT_FALSE(b->autoDefault());
        }
    }
    auto* box = w->control<QLineEdit>("编辑框1");
    EXPECT_TRUE(box->hasFrame());
    EXPECT_EQ(box->palette().color(QPalette::Active, QPalette::Base), QColor(Qt::white));
    EXPECT_EQ(box->palette().color(QPalette::Active, QPalette::Text), QColor(Qt::black));
    EXPECT_EQ(w->control("图片框1")->focusPolicy(), Qt::NoFocus);
}

// Screen readers name every control by its caption, spaces kept as the caption has them, or by
// what it is; the window is a frame to them, the picture box an image that says whether it shows
// a picture. Only a caption's mnemonic marks are not read.
TEST_F(ShellTest, ReadersGetNamesAndRoles) {
    ToolWindow* w = loadMain();
    ASSERT_NE(w, nullptr);
    // clang-format off
    const struct {
        const char* control;
        QAccessible::Role role;
        const char* name;
    } cases[] = {
        // control    role                        name
        {"按钮1",     QAccessible::Button,        "刷    新"},
        {"按钮5",     QAccessible::Button,        "退  出"},
        {"按钮7",     QAccessible::Button,        "查    询"},
        {"按钮6",     QAccessible::Button,        "吉凶 测试"},
        {"标签2",     QAccessible::StaticText,    "青禾软件站 "},
        {"标签3",     QAccessible::StaticText,    "qinghe.example"},
        {"编辑框1",   QAccessible::EditableText,  "请输入QQ:"},
        {"图片框1",   QAccessible::Graphic,       "QQ秀"},
    };
    // clang-format on
    for (const auto& c : cases) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w->control(c.control));
        ASSERT_NE(a, nullptr) << c.control;
        EXPECT_EQ(a->role(), c.role) << c.control;
        EXPECT_EQ(a->text(QAccessible::Name), QString::fromUtf8(c.name)) << c.control;
    }
    for (const ui::ControlDef& c : mainDef().controls)
        EXPECT_FALSE(QAccessible::queryAccessibleInterface(w->control(c.name))
                         ->text(QAccessible::Name)
                         .isEmpty())
            << c.name;
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(w);
    EXPECT_EQ(window->role(), QAccessible::Window);
    EXPECT_EQ(window->text(QAccessible::Name), QString::fromUtf8("号码百宝箱  青禾软件站"));
    EXPECT_EQ(w->control("图片框1")->accessibleDescription(), QString::fromUtf8("有图片"));
    shell.setPicture(Bytes());
    EXPECT_EQ(w->control("图片框1")->accessibleDescription(), QString::fromUtf8("没有图片"));

    const ui::ControlDef marked{
        .name = "按钮9", .kind = ui::Kind::Button, .rect = {0, 0, 80, 18}, .text = "打开 &A && B"};
    std::unique_ptr<QWidget> button(ui::createControl(marked, nullptr));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(button.get())->text(QAccessible::Name),
              QStringLiteral("打开 A & B"));
}

// Where a control's text may lie without being cut, by the drawing rules: a label's whole
// rectangle; a button's caption across its face (4 pixels in; wider ones wrap) and up and down
// into its band (2 pixels in); an edit box's text inside its two rings and its 2-pixel margin.
QRect textRoom(const QWidget* c) {
    const QRect r = c->rect();
    if (qobject_cast<const QPushButton*>(c) != nullptr) return r.adjusted(4, 2, -4, -2);
    if (qobject_cast<const QLineEdit*>(c) != nullptr) return r.adjusted(4, 2, -4, -2);
    return r;
}

// Every text of the three windows, measured in the font its control shows it in: it fits, and
// the desktop's family at the layout's 12 pixels is kept wherever the text fits in that.
TEST_F(ShellTest, EveryTextFitsItsControlInTheFontItIsShownIn) {
    QFont desktop = QApplication::font();
    desktop.setPixelSize(12);
    for (const WindowId id : {WindowId::Main, WindowId::Pet, WindowId::Fortune}) {
        QWidget host;
        host.setObjectName(QStringLiteral("host"));
        for (const ui::ControlDef& def : ui::windowDef(id).controls) {
            if (def.kind != ui::Kind::Button && def.kind != ui::Kind::Label &&
                def.kind != ui::Kind::EditBox)
                continue;
            SCOPED_TRACE(def.name);
            QWidget* c = ui::createControl(def, &host);
            ASSERT_NE(c, nullptr);
            const QString text = textOf(c);
            const QRect room = textRoom(c);
            const QFontMetrics shown(c->font());
            EXPECT_LE(shown.horizontalAdvance(text), room.width()) << text.toStdString();
            EXPECT_LE(shown.tightBoundingRect(text).height(), room.height()) << text.toStdString();
            const QFontMetrics inDesktop(desktop);
            const bool desktopFits = inDesktop.horizontalAdvance(text) <= room.width() &&
                                     inDesktop.tightBoundingRect(text).height() <= room.height();
            EXPECT_EQ(
                c->font().family() == desktop.family() && QFontInfo(c->font()).pixelSize() == 12,
                desktopFits)
                << text.toStdString() << " in " << c->font().family().toStdString() << " "
                << QFontInfo(c->font()).pixelSize();
        }
    }
}

constexpr const char* kTabOrder[] = {"按钮1", "编辑框1", "按钮2", "按钮3",
                                     "按钮4", "按钮6",   "按钮7", "按钮5"};

TEST_F(ShellTest, TabAndShiftTabWalkTheOrderAndWrap) {
    ToolWindow* w = loadMain();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(QApplication::focusWidget(), w->control("按钮1"));
    const int n = static_cast<int>(std::size(kTabOrder));
    for (int i = 1; i <= n; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), w->control(kTabOrder[i % n])) << i;
    }
    for (int i = n - 1; i >= 0; --i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        EXPECT_EQ(QApplication::focusWidget(), w->control(kTabOrder[(i + n) % n])) << i;
    }
}

TEST_F(ShellTest, EnterDoesNothingAnywhere) {
    ToolWindow* w = loadMain();
    ASSERT_NE(w, nullptr);
    for (const char* name : kTabOrder) {
        QWidget* c = w->control(name);
        c->setFocus();
        QTest::keyClick(c, Qt::Key_Return);
        QTest::keyClick(c, Qt::Key_Enter);
        EXPECT_EQ(QApplication::focusWidget(), c) << name;
    }
    settle();
    EXPECT_EQ(clickRuns, 0);
    EXPECT_EQ(shell.window(WindowId::Main), w);
    EXPECT_EQ(finished.count(), 0);
}

TEST_F(ShellTest, EscClosesFromEveryControlAndTheToolEnds) {
    for (const char* name : kTabOrder) {
        SCOPED_TRACE(name);
        ToolWindow* w = loadMain();
        ASSERT_NE(w, nullptr);
        QWidget* c = w->control(name);
        c->setFocus();
        QTest::keyClick(c, Qt::Key_Escape);
        // Closed at once: the registry no longer has it.
        EXPECT_EQ(shell.window(WindowId::Main), nullptr);
        settle();
        ASSERT_EQ(finished.count(), 1);
        EXPECT_EQ(finished.takeFirst().at(0).toInt(), 0);
    }
}

TEST_F(ShellTest, ExitButtonDestroysAfterTheActionReturns) {
    ToolWindow* w = loadMain();
    ASSERT_NE(w, nullptr);
    w->control<QPushButton>("按钮5")->click();
    // The request is queued: still there while the click is being handled.
    EXPECT_EQ(shell.window(WindowId::Main), w);
    EXPECT_EQ(finished.count(), 0);
    settle();
    EXPECT_EQ(shell.window(WindowId::Main), nullptr);
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished.at(0).at(0).toInt(), 0);
}

TEST_F(ShellTest, DestroyRequestThatFindsItsMarkClearedDoesNothing) {
    ToolWindow* w = loadMain();
    ASSERT_NE(w, nullptr);
    // Two requests, and a user close before either is taken: one destruction, one end.
    shell.destroy(WindowId::Main);
    shell.destroy(WindowId::Main);
    w->close();
    settle();
    EXPECT_EQ(finished.count(), 1);
    // A new instance is not hit by the stale requests of the old one.
    ToolWindow* again = loadMain();
    ASSERT_NE(again, nullptr);
    shell.destroy(WindowId::Main);
    ToolWindow* same = shell.window(WindowId::Main);
    EXPECT_EQ(same, again);
    settle();
    EXPECT_EQ(shell.window(WindowId::Main), nullptr);
    EXPECT_EQ(finished.count(), 2);
}

TEST_F(ShellTest, SecondLoadOnlyBringsTheWindowForward) {
    ToolWindow* w = loadMain();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(shell.load(mainDef()), LoadResult::Raised);
    EXPECT_EQ(shell.window(WindowId::Main), w);
    EXPECT_EQ(createdRuns, 1);
    w->showMinimized();
    EXPECT_EQ(shell.load(mainDef()), LoadResult::Raised);
    EXPECT_FALSE(w->isMinimized());
    EXPECT_EQ(createdRuns, 1);
}

TEST_F(ShellTest, ReloadAfterDestroyStartsFromTheDefinition) {
    ToolWindow* w = loadMain();
    ASSERT_NE(w, nullptr);
    shell.setMainTitle(Text("QQ:1"));
    w->control<QLineEdit>("编辑框1")->setText(QStringLiteral("999"));
    w->close();
    settle();
    ToolWindow* again = loadMain();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->windowTitle(), QStringLiteral("号码百宝箱  青禾软件站"));
    EXPECT_EQ(again->control<QLineEdit>("编辑框1")->text(), QStringLiteral("10000"));
    EXPECT_EQ(createdRuns, 2);
}

TEST_F(ShellTest, ASecondWindowKeepsTheToolRunning) {
    ToolWindow* w = loadMain();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(shell.load(kSecondWindow), LoadResult::Shown);
    w->close();
    settle();
    EXPECT_EQ(finished.count(), 0);
    ASSERT_NE(shell.window(WindowId::Fortune), nullptr);
    shell.window(WindowId::Fortune)->control<QPushButton>("按钮1")->click();
    settle();
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished.at(0).at(0).toInt(), 0);
}

TEST_F(ShellTest, AWindowWhoseControlCannotBeCreatedIsNotShownAndTheRestGoesOn) {
    ToolWindow* w = loadMain();
    ASSERT_NE(w, nullptr);
    qputenv("QQLOOKUP_FAIL_CONTROL", "按钮1");
    EXPECT_EQ(shell.load(kSecondWindow), LoadResult::Failed);
    qunsetenv("QQLOOKUP_FAIL_CONTROL");
    EXPECT_EQ(shell.window(WindowId::Fortune), nullptr);
    EXPECT_EQ(createdRuns, 1);  // the failed window raised no created event
    settle();
    for (QWidget* top : QApplication::topLevelWidgets())
        EXPECT_FALSE(top->isVisible() && top->windowTitle() == QStringLiteral("second"));
    EXPECT_EQ(finished.count(), 0);
    EXPECT_EQ(shell.load(kSecondWindow), LoadResult::Shown);
}

// Whatever lands in the number box is kept whole and read back as GBK, unmappable characters as
// "?"; nothing validates, trims or hangs.
TEST_F(ShellTest, NumberBoxTakesAnyText) {
    ToolWindow* w = loadMain();
    ASSERT_NE(w, nullptr);
    auto* box = w->control<QLineEdit>("编辑框1");
    struct Case {
        QString typed;
        std::string gbk;
    } cases[] = {
        {QString(), ""},
        {QStringLiteral(" 12 3 "), " 12 3 "},
        {QStringLiteral("号码"), "\xBA\xC5\xC2\xEB"},
        {QStringLiteral("a\U0001F600b"), "a?b"},
        {QString(QChar(0x01)) + QStringLiteral("\t7"), "\x01\t7"},
        {QString(1 << 20, QLatin1Char('9')), std::string(1 << 20, '9')},
    };
    for (const Case& c : cases) {
        box->setText(c.typed);
        const Text got = shell.numberText();
        EXPECT_EQ(std::string(got.data(), got.size()), c.gbk) << c.typed.left(20).toStdString();
    }
    box->clear();
    box->setFocus();
    QTest::keyClicks(box, QStringLiteral("12"));
    // Keys that carry text beyond ASCII, as an input method delivers them.
    for (const QString& t :
         {QStringLiteral("\u00e9"), QStringLiteral("\U0001F600"), QStringLiteral("x")})
        QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, t, Qt::NoModifier);
    EXPECT_EQ(box->text(), QStringLiteral("12\u00e9\U0001F600x"));
    box->insert(QString(1 << 20, QLatin1Char('8')));
    EXPECT_EQ(box->text().size(), (1 << 20) + 6);
}

TEST_F(ShellTest, SelectionIsHiddenWithoutFocus) {
    ToolWindow* w = loadMain();
    ASSERT_NE(w, nullptr);
    auto* box = w->control<QLineEdit>("编辑框1");
    const QPalette& pal = box->palette();
    EXPECT_EQ(pal.color(QPalette::Inactive, QPalette::Highlight),
              pal.color(QPalette::Inactive, QPalette::Base));
    box->setFocus();
    box->selectAll();
    w->control("按钮1")->setFocus();
    EXPECT_FALSE(box->hasSelectedText());
}

struct PlatformCase {
    app::SessionEnv env;
    bool waylandPlugin;
    QByteArray platform;  // what QT_QPA_PLATFORM becomes; empty: left as it is
    bool starts;
};

// A Wayland session runs the tool on XWayland unless the user chose; a native Wayland choice
// without Qt's plugin is refused with a word, not left to Qt's abort.
// Qt's texts are read with the first context menu, not at start: the number box's menu, the first
// one shown, is in Chinese all the same.
TEST(QtTexts, TheFirstContextMenuIsInChineseThoughStartUpReadNoTranslation) {
    app::loadQtChineseWithTheFirstContextMenu();
    QLineEdit box;
    box.resize(88, 16);
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), box.mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(&box, &event);
    QMenu* menu = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* m = qobject_cast<QMenu*>(w); m && m->isVisible()) menu = m;
    ASSERT_NE(menu, nullptr);
    QStringList texts;
    for (const QAction* a : menu->actions())
        if (!a->isSeparator()) texts << a->text().section(QLatin1Char('\t'), 0, 0);
    EXPECT_EQ(texts, (QStringList{QStringLiteral("撤消(&U)"), QStringLiteral("重做(&R)"),
                                  QStringLiteral("剪切(&T)"), QStringLiteral("复制(&C)"),
                                  QStringLiteral("粘贴(&P)"), QStringLiteral("删除"),
                                  QStringLiteral("全选")}));
    menu->close();
}

TEST(PlatformChoice, XWaylandUnlessTheUserChoseAndNoAbortForAMissingPlugin) {
    // clang-format off
    const PlatformCase cases[] = {
        {{"", "", "", ":0"}, false, "", true},                          // X11 session
        {{"", "wayland-0", "", ":0"}, false, "xcb", true},               // Wayland, XWayland there
        {{"", "", "wayland", ":1"}, true, "xcb", true},                  // said by the session type
        {{"", "wayland-0", "wayland", ""}, true, "", true},              // no XWayland: native
        {{"", "wayland-0", "wayland", ""}, false, "", false},            // neither
        {{"wayland", "wayland-0", "", ":0"}, true, "", true},            // native, as asked
        {{"wayland", "wayland-0", "", ":0"}, false, "", false},          // asked, plugin missing
        {{"wayland-egl", "wayland-0", "", ":0"}, false, "", false},
        {{"wayland;xcb", "wayland-0", "", ":0"}, false, "", true},       // Qt falls back itself
        {{"xcb", "wayland-0", "", ":0"}, false, "", true},               // the user's choice
        {{"offscreen", "", "", ""}, false, "", true},
        {{"", "", "", ""}, false, "", false},                            // no display at all
        {{"", "", "x11", ""}, false, "", false},
        {{"", "", "", "", true}, false, "", true},                       // -platform, -display
    };
    // clang-format on
    for (const PlatformCase& c : cases) {
        SCOPED_TRACE(c.env.qpaPlatform.toStdString() + "|" + c.env.waylandDisplay.toStdString() +
                     "|" + c.env.sessionType.toStdString() + "|" + c.env.display.toStdString() +
                     (c.waylandPlugin ? " with plugin" : " without plugin"));
        const app::PlatformChoice choice = app::choosePlatform(c.env, [&](QByteArrayView name) {
            return c.waylandPlugin && name.startsWith("wayland");
        });
        EXPECT_EQ(choice.platform, c.platform);
        EXPECT_EQ(choice.problem.isEmpty(), c.starts);
        if (!c.starts) {
            const bool wayland = !c.env.waylandDisplay.isEmpty() || !c.env.qpaPlatform.isEmpty();
            EXPECT_TRUE(choice.problem.contains(wayland ? QStringLiteral("qt6-wayland")
                                                        : QStringLiteral("no display")))
                << choice.problem.toStdString();
        }
    }
}

}  // namespace
}  // namespace qql

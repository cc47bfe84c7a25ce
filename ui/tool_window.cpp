#include "ui/tool_window.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <QWindow>

#include "ui/accessible_roles.h"
#include "ui/controls.h"
#include "ui/tool_icon.h"
#include "ui/utf8.h"
#include "ui/x11_window.h"

namespace qql::ui {

namespace {

Qt::WindowFlags frameFlags(const WindowDef& def) {
    Qt::WindowFlags f = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                        Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (def.minimizeButton) f |= Qt::WindowMinimizeButtonHint;
    if (def.maximizeButton) f |= Qt::WindowMaximizeButtonHint;
    return f;
}

// A step no window reaches: the window manager keeps the base size in every resize by dragging.
constexpr int kNoResizeStep = 32767;

}  // namespace

ToolWindow::ToolWindow(const WindowDef& def) : QWidget(nullptr, frameFlags(def)), def_(def) {
    installAccessibleRoles();
    setWindowTitle(fromUtf8(def.title));
    setWindowIcon(toolIcon());
    setAttribute(Qt::WA_DeleteOnClose, false);
    // Background in the button face colour.
    QPalette pal = palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::Button));
    setPalette(pal);
    setAutoFillBackground(true);
    // Until the window manager has told its frame, the client takes the whole outer size.
    setClientSize(QSize(def.outerWidth, def.outerHeight));
    placeTimer_.setSingleShot(true);
    connect(&placeTimer_, &QTimer::timeout, this, &ToolWindow::place);
    // Esc closes the window whatever control has the focus; a web view never hands the key back,
    // so it has to be a window-level shortcut rather than a key handler.
    auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    esc->setContext(Qt::WindowShortcut);
    connect(esc, &QShortcut::activated, this, &QWidget::close);
}

QWidget* ToolWindow::control(std::string_view name) const {
    for (const Control& c : controls_)
        if (c.def->name == name) return c.widget;
    return nullptr;
}

QWidget* ToolWindow::control(Role role) const {
    if (role == Role::None) return nullptr;
    for (const Control& c : controls_)
        if (c.def->role == role) return c.widget;
    return nullptr;
}

// Maximised (or full screen), the window takes the size the window manager gives it: the step that
// holds its size against dragging would hold it there too, under the managers that keep to steps
// when they maximise. Restored, the step is back; the manager itself puts back the old geometry.
void ToolWindow::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    if (e->type() != QEvent::WindowStateChange || !fitted_) return;
    if (!def_.maximizeButton) {
        // Where the compositor sizes a maximised window, the window takes that size while it is
        // maximised (the title bar there offers to put it back) and its own once put back.
        if (compositorSizesMaximised()) {
            if (!(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
                resize(clientSizeFor(appliedMargins_));
            return;
        }
        // Some managers maximise a window on request whatever it offers (fluxbox): one that has
        // no maximise asks to be put back.
        if (windowState() & Qt::WindowMaximized) putBackFromMaximised(kAskAgainTries);
        return;
    }
    if (managerSized()) {
        setSizeIncrement(0, 0);
        askAgainAfterStep(kAskAgainTries);
    } else {
        holdSize(clientSizeFor(appliedMargins_));
    }
}

// Qt tells readers nothing when a title changes, and a title an action writes is news to them
// (the query's answer is one), the same one as before included: the window's name change is sent
// each time. A window named for readers apart from its title keeps that name.
void ToolWindow::setTitleAndTellReaders(const QString& title) {
    setWindowTitle(title);
    if (!accessibleName().isEmpty()) return;
    QAccessibleEvent changed(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&changed);
}

// A manager that maximised the window while the step was still there (KWin, IceWM keep to it)
// left the size as it was: once the step is gone it is asked again, a few times at most.
void ToolWindow::askAgainAfterStep(int tries) {
    QTimer::singleShot(kAskAgainDelay, this, [this, tries] {
        if (!managerSized() || size().width() > def_.outerWidth ||
            size().height() > def_.outerHeight)
            return;
        windowHandle()->setWindowStates(Qt::WindowNoState);
        windowHandle()->setWindowStates(Qt::WindowMaximized);
        if (tries > 1) askAgainAfterStep(tries - 1);
    });
}

// Asked again, a few times at most, while the manager still says it has the window maximised: a
// busy manager may carry out its own maximise after the first request.
void ToolWindow::putBackFromMaximised(int tries) {
    askNotMaximised(windowHandle());
    QTimer::singleShot(kAskAgainDelay, this, [this, tries] {
        if (tries > 1 && sizedByManager(windowHandle())) putBackFromMaximised(tries - 1);
    });
}

// A window not yet asked to be shown is no window manager's yet, so it has no state of the
// manager's to ask the server for (two round trips the first map would otherwise wait for).
bool ToolWindow::managerSized() const {
    if (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) return true;
    QWindow* handle = windowHandle();
    return handle != nullptr && handle->isVisible() && sizedByManager(handle);
}

QSize ToolWindow::clientSizeFor(QMargins m) const {
    return QSize(def_.outerWidth - m.left() - m.right(), def_.outerHeight - m.top() - m.bottom())
        .expandedTo(QSize(1, 1));
}

void ToolWindow::closeEvent(QCloseEvent* e) {
    // Nothing may refuse the close.
    e->accept();
    emit closedByUser();
}

void ToolWindow::showCentred() {
    create();
    windowHandle()->installEventFilter(this);
    setFrameHints(windowHandle(), def_.minimizeButton, def_.maximizeButton);
    if (def_.title.empty()) clearTitle(windowHandle());
    framesPublished_ = framesArePublished();
    QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    // On native Wayland the compositor places every window: no client can choose its place.
    const bool placedByCompositor = compositorSizesMaximised();
    if (s != nullptr && !placedByCompositor) {
        const QRect area = s->availableGeometry();
        framePos_ = QPoint(area.x() + (area.width() - def_.outerWidth) / 2,
                           area.y() + (area.height() - def_.outerHeight) / 2);
    }
    fitOuterSize();
    show();
}

void ToolWindow::fitFonts() {
    if (fontsFitted_) return;
    fontsFitted_ = true;
    for (const Control& c : controls_) fitFont(*c.def, c.widget);
}

bool ToolWindow::eventFilter(QObject* watched, QEvent* e) {
    // The captions get their fonts when the window is first exposed, right before its first
    // paint: finding the fonts that fit loads them (the desktop's fallback for Chinese among
    // them), which done before the map would hold the map back, while the first paint needs
    // them loaded in any case.
    if (watched == windowHandle() && e->type() == QEvent::Expose) fitFonts();
    if (watched == windowHandle() && e->type() == QEvent::Expose) exposed_ = true;
    if (watched == windowHandle() &&
        (e->type() == QEvent::Expose || e->type() == QEvent::Move || e->type() == QEvent::Resize))
        fitOuterSize();
    return QWidget::eventFilter(watched, e);
}

void ToolWindow::fitOuterSize() {
    refit();
    if (!placeTimer_.isActive()) place();
}

// The defined size is the outer one: the client gets it less the frame the window manager
// publishes, none when it publishes none. The frame is known only once the window is mapped, so
// this runs again on every expose, move and resize and while the window is being placed, and
// refits whenever the frame has changed. It asks again, a few times at most, while the window is
// not the size asked for: a manager still framing the window may publish the frame after the
// events that come with framing, or answer an older request after the newer one. A maximised
// window is the window manager's to size.
void ToolWindow::refit() {
    if (managerSized()) return;
    const QMargins m = frame();
    const QSize client = clientSizeFor(m);
    if (fitted_ && m == appliedMargins_) {
        if (windowHandle()->size() == client || sizeAsks_ >= kMaxSizeAsks) return;
        ++sizeAsks_;
    } else {
        sizeAsks_ = 0;
    }
    fitted_ = true;
    appliedMargins_ = m;
    setClientSize(client);
}

// No window manager frames a window before it is mapped: until then the frame is not asked for.
QMargins ToolWindow::frame() const {
    return exposed_ ? publishedFrame(windowHandle()) : QMargins();
}

// A window without maximise gets equal minimum and maximum sizes, which every window manager
// takes as "fixed". One with maximise must stay resizable for the window manager to maximise it:
// in its normal state its size is held by a minimum and a resize step from it that no drag
// reaches (every X11 manager keeps to the step while the user drags); the step goes while the
// window is maximised (changeEvent). Wayland knows no steps: there a drag on the frame the
// toolkit draws still resizes the window.
// Where the compositor sizes a maximised window (compositorSizesMaximised), a window without
// maximise is held by its minimum alone: maximised anyway, it takes the compositor's size, and
// put back (changeEvent) its own again.
void ToolWindow::setClientSize(QSize client) {
    if (!def_.maximizeButton && !compositorSizesMaximised()) {
        setFixedSize(client);
        return;
    }
    if (!def_.maximizeButton) {
        setMinimumSize(client);
        resize(client);
        return;
    }
    holdSize(client);
    resize(client);
}

void ToolWindow::holdSize(QSize client) {
    setMinimumSize(client);
    setBaseSize(client);
    setSizeIncrement(kNoResizeStep, kNoResizeStep);
}

// Centred by its outer size. Until the frame is known and the window sits where it should, the
// window manager may still apply a position given before it framed the window, and it may do so
// without a further event, so the place is checked again on a short timer, a bounded number of
// times; after that the user may move the window freely. The client's own position is set (the
// window has static gravity), so nothing depends on how a frame position would be turned into one
// while the frame is still changing.
void ToolWindow::place() {
    if (!framePos_ || managerSized()) return;
    refit();
    const QMargins m = frame();
    const QPoint client = *framePos_ + QPoint(m.left(), m.top());
    // A window manager that publishes frames has not framed the window while its frame is zero.
    if ((!m.isNull() || !framesPublished_) && windowHandle()->position() == client)
        ++placedChecks_;
    else
        placedChecks_ = 0;
    // Two checks in a row at the right place, or out of attempts: done.
    if (placedChecks_ >= 2 || placeAttempts_++ >= kMaxPlaceAttempts) {
        framePos_.reset();
        return;
    }
    if (placedChecks_ == 0) windowHandle()->setPosition(client);
    placeTimer_.start(kPlaceRecheck);
}

WindowPtr buildWindow(const WindowDef& def) {
    WindowPtr w(new ToolWindow(def));
    // Created in definition order, each new one below the ones before: the first lies on top.
    for (const ControlDef& c : def.controls) {
        QWidget* control = createControl(c, w.get(), FontFit::Later);
        if (control == nullptr) return nullptr;
        control->lower();
        w->controls_.push_back({&c, control});
        if (auto* button = qobject_cast<QAbstractButton*>(control)) {
            QObject::connect(button, &QAbstractButton::clicked, w.get(),
                             [win = w.get(), name = c.name] { emit win->clicked(name); });
        }
    }
    for (const ToolWindow::Control& c : w->controls_) c.widget->show();
    QWidget* previous = nullptr;
    for (std::string_view name : def.tabOrder) {
        QWidget* next = w->control(name);
        if (next == nullptr) continue;
        if (previous != nullptr) QWidget::setTabOrder(previous, next);
        previous = next;
    }
    if (!def.tabOrder.empty())
        if (QWidget* first = w->control(def.tabOrder.front()))
            first->setFocus(Qt::OtherFocusReason);
    return w;
}

}  // namespace qql::ui

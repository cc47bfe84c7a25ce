/*
 * Keeps the open windows in a map by id and turns their events into actions, which act back on the
 * same windows through the methods at the end. Loading registers a window, connects its signals
 * and runs its created binding before showing it. Clicks and created events take one path: look up
 * the binding, then run its action. Removals by request, by the user or from outside meet in one
 * method that erases the entry and announces the end once the map is empty. Actions may change the
 * map, so windows are looked up again by id instead of being remembered.
 */
#include "app/shell.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPointer>
#include <algorithm>

#include "app/fatal.h"
#include "app/opener.h"
#include "memory/out_of_memory.h"
#include "ui/busy_pointer.h"
#include "ui/engine_early.h"
#include "ui/gbk_text.h"
#include "ui/message_box.h"
#include "ui/picbox.h"
#include "ui/utf8.h"
#include "ui/web_view.h"
#include "ui/xp_style.h"

namespace qql::app {

Shell::Shell(std::span<const ui::Binding> bindings) : bindings_(bindings) {
    ui::showBusyPointerWhileFetching();
}

Shell::~Shell() {
    // Clearing here, not in the member's own destruction, posts the deferred deletions before the
    // next call flushes them.
    windows_.clear();
    // There is no event loop left to carry out the deferred deletions.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

ui::ToolWindow* Shell::window(WindowId id) const {
    const auto it = windows_.find(id);
    return it == windows_.end() ? nullptr : it->second.window.get();
}

LoadResult Shell::load(const ui::WindowDef& def) {
    // An id already open is not rebuilt, and its created action does not run a second time.
    if (ui::ToolWindow* w = window(def.id)) {
        if (w->isMinimized()) {
            w->showNormal();
        } else {
            w->raise();
            w->activateWindow();
        }
        return LoadResult::Raised;
    }
    ui::WindowPtr built = ui::buildWindow(def);
    if (!built) return LoadResult::Failed;
    ui::ToolWindow* w = built.get();
    // Registered before the created event, so that the created action can already reach this
    // window's controls by id.
    windows_[def.id] = Entry{std::move(built)};
    // The handlers outlive this call, so they capture a copy of the id and not the def reference.
    const WindowId id = def.id;
    connect(w, &ui::ToolWindow::clicked, this,
            [this, id](std::string_view control) { dispatch(id, control, ui::Event::Clicked); });
    connect(w, &ui::ToolWindow::closedByUser, this, [this, id, w] { discard(id, w); });
    if (!def.accessibleName.empty())
        w->setAccessibleName(ui::fromUtf8(def.accessibleName) + (def.accessibleNameEndsInNumber
                                                                     ? qstringOfGbk(numberText())
                                                                     : QString()));
    for (const ui::Binding& b : bindings_)
        if (b.window == id && b.event == ui::Event::Clicked && ui::opensWebWindow(b.action))
            if (QWidget* button = w->control(b.control)) ui::prepareWebEngineOnApproach(button);

    dispatch(id, {}, ui::Event::Created);
    // If the action let events run, w may already be gone; it is only compared here, and used
    // again only when still registered.
    if (window(id) != w) return LoadResult::Gone;
    w->showCentred();
    return LoadResult::Shown;
}

void Shell::destroy(WindowId id) {
    const auto it = windows_.find(id);
    if (it == windows_.end()) return;
    it->second.destroyMarked = true;
    QMetaObject::invokeMethod(
        this,
        [this, id, guard = QPointer<ui::ToolWindow>(it->second.window.get())] {
            // The window may have been closed, or destroyed by an earlier request, meanwhile.
            const auto now = windows_.find(id);
            // A discarded window can outlive its entry until its deferred deletion, so a live
            // guard alone is not enough: the entry must still hold this very window.
            if (guard.isNull() || now == windows_.end() || now->second.window.get() != guard ||
                !now->second.destroyMarked)
                return;
            discard(id, guard.data());
        },
        Qt::QueuedConnection);
}

void Shell::discard(WindowId id, const ui::ToolWindow* w) {
    const auto it = windows_.find(id);
    if (it == windows_.end() || it->second.window.get() != w) return;
    // Hidden first, because the deletion itself is deferred and the window would stay visible
    // until then.
    it->second.window->hide();
    windows_.erase(it);
    if (windows_.empty()) emit finished(0);
}

void Shell::forgetDestroyed(WId native) {
    for (const auto& [id, entry] : windows_) {
        // internalWinId only reads the handle, where winId would create a native window.
        if (entry.window->internalWinId() != native) continue;
        // After the event's delivery: Qt's own handling of it is still to come.
        QMetaObject::invokeMethod(
            this,
            [this, id = id, guard = QPointer<ui::ToolWindow>(entry.window.get())] {
                if (!guard.isNull()) discard(id, guard.data());
            },
            Qt::QueuedConnection);
        return;
    }
}

void Shell::dispatch(WindowId id, std::string_view control, ui::Event event) {
    if (actions::Action a = ui::findBinding(bindings_, id, control, event)) runAction(a);
}

void Shell::runAction(actions::Action action) {
    heap::catchOutOfMemory(
        [&] { action(*this); },
        [](const std::string& message) { fatal(QString::fromStdString(message)); });
}

template <class T>
T* Shell::control(WindowId id, ui::Role role) const {
    ui::ToolWindow* w = window(id);
    return w != nullptr ? w->control<T>(role) : nullptr;
}

Text Shell::numberText() {
    auto* box = control<QLineEdit>(WindowId::Main, ui::Role::NumberBox);
    if (box == nullptr) return Text();
    // A text ends at its first NUL (one can be pasted into the box): the number is what comes
    // before it, and every address goes on after the number, not after the NUL.
    Text number = toGbk(box->text());
    // Without a NUL, find gives npos and min keeps the full size; with "123", NUL, "45" it gives 3
    // and "123" remains.
    number.resize(std::min(number.find('\0'), number.size()));
    return number;
}

void Shell::setMainTitle(std::string_view title) {
    // The main window can close while others stay open, so a late title is dropped.
    if (ui::ToolWindow* main = window(WindowId::Main))
        main->setTitleAndTellReaders(ui::fromUtf8(title));
}

void Shell::setPicture(const Bytes& bytes) {
    if (auto* box = control<ui::PicBox>(WindowId::Main, ui::Role::PictureBox)) box->setBytes(bytes);
}

void Shell::loadWindow(WindowId id) {
    load(ui::windowDef(id));
}
void Shell::destroyWindow(WindowId id) {
    destroy(id);
}

void Shell::setWebUrl(WindowId id, const Text& url) {
    if (auto* view = control<ui::WebView>(id, ui::Role::WebView))
        view->setAddress(ui::webAddress(url));
}

void Shell::openAddress(const Text& address) {
    openInBrowser(qstringOfGbk(address));
}

void Shell::enableXpLook() {
    // The ui:: qualifier matters: unqualified, this would call itself forever.
    ui::enableXpLook();
}

void Shell::showNotice(std::string_view caption, std::string_view text) {
    ui::runMessageBox(QMessageBox::NoIcon, ui::fromUtf8(caption), ui::fromUtf8(text));
}

}  // namespace qql::app

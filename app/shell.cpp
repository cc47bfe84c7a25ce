#include "app/shell.h"

#include <QLineEdit>
#include <QPointer>
#include <QProcess>

#include "app/fatal.h"
#include "lookup/text.h"
#include "ui/html_viewer.h"
#include "ui/message_box.h"
#include "ui/picbox.h"
#include "ui/xp_style.h"

namespace qql::app {

namespace {
constexpr std::string_view kNumberBox = "编辑框1";
constexpr std::string_view kPictureBox = "图片框1";
constexpr std::string_view kWebView = "超文本浏览框1";
}  // namespace

Shell::Shell(std::span<const ui::Binding> bindings) : bindings_(bindings) {}

Shell::~Shell() {
    for (auto& [def, w] : windows_) delete w;
}

ui::ToolWindow* Shell::window(std::string_view id) const {
    for (const auto& [def, w] : windows_)
        if (def->id == id) return w;
    return nullptr;
}

LoadResult Shell::load(const ui::WindowDef& def) {
    if (ui::ToolWindow* w = window(def.id)) {
        if (w->isMinimized()) {
            w->showNormal();
        } else {
            w->raise();
            w->activateWindow();
        }
        return LoadResult::Raised;
    }
    std::unique_ptr<ui::ToolWindow> built = ui::buildWindow(def);
    if (!built) return LoadResult::Failed;
    ui::ToolWindow* w = built.release();
    windows_[&def] = w;
    connect(w, &ui::ToolWindow::clicked, this, [this, &def](const QString& control) {
        dispatch(def, control.toUtf8().toStdString(), ui::Event::Clicked);
    });
    connect(w, &ui::ToolWindow::closedByUser, this, [this, w] { discard(w); });

    const QPointer<ui::ToolWindow> guard(w);
    dispatch(def, {}, ui::Event::Created);
    if (guard.isNull() || window(def.id) != w) return LoadResult::Gone;
    w->showCentred();
    return LoadResult::Shown;
}

void Shell::destroy(const ui::WindowDef& def) {
    ui::ToolWindow* w = window(def.id);
    if (w == nullptr) return;
    w->destroyMarked = true;
    QMetaObject::invokeMethod(
        this,
        [this, guard = QPointer<ui::ToolWindow>(w)] {
            // The window may have been closed, or destroyed by an earlier request, meanwhile.
            if (guard.isNull() || !guard->destroyMarked) return;
            discard(guard.data());
        },
        Qt::QueuedConnection);
}

void Shell::discard(ui::ToolWindow* w) {
    w->destroyMarked = false;
    const auto it = windows_.find(&w->def());
    if (it == windows_.end() || it->second != w) return;
    windows_.erase(it);
    w->hide();
    w->deleteLater();
    if (windows_.empty()) emit finished(0);
}

void Shell::dispatch(const ui::WindowDef& def, std::string_view control, ui::Event event) {
    if (actions::Action a = ui::findBinding(bindings_, def.id, control, event)) runAction(a);
}

void Shell::runAction(actions::Action action) {
    try {
        action(*this);
    } catch (const heap::OutOfMemory& e) {
        fatal(outOfMemoryMessage(e.size()));
    } catch (const std::bad_alloc&) {
        fatal(outOfMemoryMessage(lastFailedAllocation()));
    }
}

Text Shell::numberText() {
    ui::ToolWindow* main = window(WindowId::Main);
    auto* box = main ? main->control<QLineEdit>(kNumberBox) : nullptr;
    return box ? toGbk(box->text()) : Text();
}

void Shell::setMainTitle(const Text& title) {
    if (ui::ToolWindow* main = window(WindowId::Main))
        main->setWindowTitle(fromGbk(view(title)));
}

void Shell::setPicture(const Bytes& bytes) {
    ui::ToolWindow* main = window(WindowId::Main);
    if (auto* box = main ? main->control<ui::PicBox>(kPictureBox) : nullptr) box->setBytes(bytes);
}

void Shell::loadWindow(WindowId id) { load(ui::windowDef(id)); }
void Shell::destroyWindow(WindowId id) { destroy(ui::windowDef(id)); }

void Shell::setWebUrl(WindowId id, const Text& url) {
    ui::ToolWindow* w = window(id);
    if (QWidget* viewer = w ? w->control(kWebView) : nullptr)
        ui::setHtmlViewerUrl(viewer, fromGbk(view(url)));
}

void Shell::openAddress(const Text& address) {
    // The desktop's default handler, never a shell: the address is its one argument, whatever it
    // holds. Its output is not tied to ours and nobody waits for it.
    QProcess opener;
    opener.setProgram(QStringLiteral("xdg-open"));
    opener.setArguments({fromGbk(view(address))});
    opener.setStandardInputFile(QProcess::nullDevice());
    opener.setStandardOutputFile(QProcess::nullDevice());
    opener.setStandardErrorFile(QProcess::nullDevice());
    opener.startDetached();
}

void Shell::enableXpLook() { ui::enableXpLook(); }

void Shell::showNotice(const Text& caption, const Text& text) {
    ui::runMessageBox(QMessageBox::NoIcon, fromGbk(view(caption)), fromGbk(view(text)));
}

}  // namespace qql::app

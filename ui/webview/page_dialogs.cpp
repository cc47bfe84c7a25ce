#include "ui/webview/page_dialogs.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace qql::ui {
namespace {

// The caption of a page's dialogs, and the offer to stop them, as browsers word them.
const char kCaption[] = "来自网页的消息";
const char kStopMore[] = "禁止此页再显示对话框";
// A dialog that comes less than this long after the last one ended is one of a series.
constexpr qint64 kQuickSuccessionMs = 3000;

}  // namespace

PageDialogs::PageDialogs(QWebEnginePage* page) : QObject(page), page_(page) {}

QWidget* PageDialogs::pageWindow() const {
    QWebEngineView* view = QWebEngineView::forPage(page_);
    return view != nullptr ? view->window() : nullptr;
}

bool PageDialogs::ask(Kind kind, const QString& text, QString* value) {
    QWidget* window = pageWindow();
    // A window on its way out shows nothing more; nor does a page the user has stopped.
    if (stopped_ || window == nullptr || !window->isVisible() || open_) return false;
    if (watched_ != window) {
        if (watched_) watched_->removeEventFilter(this);
        window->installEventFilter(this);
        watched_ = window;
    }

    // A window of its own above the web window, but not modal: a modal dialog would hold every
    // window of the tool (application-modal), or keep its own window from being closed
    // (window-modal: the window manager's close request is then dropped).
    QPointer<QDialog> dialog = new QDialog(window);
    dialog->setObjectName(QStringLiteral("pageDialog"));
    dialog->setWindowTitle(QString::fromUtf8(kCaption));
    dialog->setWindowModality(Qt::NonModal);
    auto* layout = new QVBoxLayout(dialog);
    // The page's words as plain text: a page does not get to lay out the tool's dialog.
    auto* label = new QLabel(text, dialog);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setMaximumWidth(480);
    layout->addWidget(label);
    QLineEdit* edit = nullptr;
    if (kind == Kind::Prompt) {
        edit = new QLineEdit(value != nullptr ? *value : QString(), dialog);
        layout->addWidget(edit);
    }
    QCheckBox* stop = nullptr;
    if (sinceLast_.isValid() && sinceLast_.elapsed() < kQuickSuccessionMs) {
        stop = new QCheckBox(QString::fromUtf8(kStopMore), dialog);
        stop->setObjectName(QStringLiteral("stopDialogs"));
        layout->addWidget(stop);
    }
    auto* buttons =
        new QDialogButtonBox(kind == Kind::Alert ? QDialogButtonBox::Ok
                                                 : QDialogButtonBox::Ok | QDialogButtonBox::Cancel,
                             dialog);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);

    // The page's script waits until this returns; every window goes on meanwhile.
    QEventLoop loop;
    connect(dialog, &QDialog::finished, &loop, &QEventLoop::quit);
    connect(dialog, &QObject::destroyed, &loop, &QEventLoop::quit);
    open_ = dialog;
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    const QPointer<PageDialogs> self(this);
    loop.exec();
    if (!self) return false;  // the page went while its dialog was up
    open_ = nullptr;
    sinceLast_.start();
    if (!dialog) return false;
    const bool accepted = dialog->result() == QDialog::Accepted;
    if (accepted && edit != nullptr && value != nullptr) *value = edit->text();
    if (stop != nullptr && stop->isChecked()) stopped_ = true;
    dialog->deleteLater();
    return accepted;
}

// The window hidden by the tool (closed by the user, by Esc or by its exit button) ends the
// dialog, so that the page's script returns and the window can go. A window the window manager
// hides (minimised) keeps it.
bool PageDialogs::eventFilter(QObject* watched, QEvent* event) {
    if (watched == watched_ && open_ &&
        ((event->type() == QEvent::Hide && !event->spontaneous()) ||
         event->type() == QEvent::Close))
        open_->reject();
    return QObject::eventFilter(watched, event);
}

}  // namespace qql::ui

// The dialogs a page opens (alert, confirm, prompt, and the question before a page is left),
// as windows of its web window's own: every other window of the tool goes on taking input while
// one is up, closing the web window ends its dialogs, and from the second one in quick succession
// on the user can stop the page from opening more.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>

class QDialog;
class QWebEnginePage;
class QWidget;

namespace qql::ui {

class PageDialogs : public QObject {
public:
    enum class Kind { Alert, Confirm, Prompt };

    // The dialogs of `page`, which also owns this object.
    explicit PageDialogs(QWebEnginePage* page);

    // Shows the page's dialog and waits for the answer; the page waits with it, as pages do.
    // True when it was answered with OK; a prompt's `value` (its default going in) then holds
    // what was typed. False when it was cancelled, ended with its window, or not shown at all:
    // the page's window is not on show, or the user stopped the page's dialogs.
    bool ask(Kind kind, const QString& text, QString* value = nullptr);

private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    QWidget* pageWindow() const;

    QWebEnginePage* page_;
    QPointer<QWidget> watched_;  // the window whose closing ends the open dialog
    QPointer<QDialog> open_;
    bool stopped_ = false;     // the user asked for no more dialogs from this page
    QElapsedTimer sinceLast_;  // since the last dialog ended; invalid before the first
};

}  // namespace qql::ui

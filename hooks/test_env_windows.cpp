// The test build's hooks of the windows, driven by environment variables:
//   QQLOOKUP_TEST_BOXES=<file>     every message box, once really shown, appends what it shows to
//                                  the file (caption, icon, modality, visible, buttons, text;
//                                  tab-separated, newlines in the text as \n) and is dismissed as
//                                  by OK (unset or empty: boxes wait for the user)
//   QQLOOKUP_TEST_QUIT_WHEN_SHOWN  the tool ends with 0 when its main window is first exposed
#include <QAbstractButton>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <cstdio>
#include <cstdlib>

#include "hooks/hooks_windows.h"

namespace qql::hooks {

namespace {

void appendLine(const QByteArray& path, const QString& line) {
    if (std::FILE* f = std::fopen(path.constData(), "a")) {
        const QByteArray utf8 = line.toUtf8();
        std::fwrite(utf8.constData(), 1, static_cast<std::size_t>(utf8.size()), f);
        std::fclose(f);
    }
}

void reportAndDismiss(QMessageBox& box, const QByteArray& path) {
    QString buttons;
    for (QAbstractButton* b : box.buttons()) buttons += b->text() + QLatin1Char('|');
    QString text = box.text();
    text.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    const QChar tab = QLatin1Char('\t');
    const QString line = box.windowTitle() + tab + QString::number(static_cast<int>(box.icon())) +
                         tab + QString::number(static_cast<int>(box.windowModality())) + tab +
                         QString::number(box.isVisible()) + tab + buttons + tab + text +
                         QLatin1Char('\n');
    appendLine(path, line);
    box.accept();
}

class QuitWhenExposed : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Expose) std::_Exit(0);
        return false;
    }
};

}  // namespace

void messageBoxReady(QMessageBox& box) {
    const QByteArray path = qgetenv("QQLOOKUP_TEST_BOXES");
    if (path.isEmpty()) return;
    // Reported once it is really up, so that what it shows is what a user would see.
    QTimer::singleShot(0, &box, [&box, path] { reportAndDismiss(box, path); });
}

void mainWindowShown(QWindow& window) {
    if (qEnvironmentVariableIsSet("QQLOOKUP_TEST_QUIT_WHEN_SHOWN"))
        window.installEventFilter(new QuitWhenExposed(&window));
}

}  // namespace qql::hooks

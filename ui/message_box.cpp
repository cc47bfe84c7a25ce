#include "ui/message_box.h"

#ifdef QQLOOKUP_TEST_HOOKS
#include <cstdio>

#include <QAbstractButton>
#include <QTimer>
#endif

namespace qql::ui {

#ifdef QQLOOKUP_TEST_HOOKS
namespace {

// Test builds: with QQLOOKUP_TEST_BOXES=<file> every box, once really shown, appends what it
// shows to the file (one line: caption, icon, modality, buttons, text; tab-separated, newlines in
// the text as \n) and is then dismissed as by OK, so that a test can run the real executable.
void reportAndDismiss(QMessageBox& box) {
    const QByteArray path = qgetenv("QQLOOKUP_TEST_BOXES");
    if (path.isEmpty()) return;
    QTimer::singleShot(0, &box, [&box, path] {
        QString buttons;
        for (QAbstractButton* b : box.buttons()) buttons += b->text() + QLatin1Char('|');
        QString text = box.text();
        text.replace(QLatin1Char('\n'), QLatin1String("\\n"));
        const QString line = box.windowTitle() + QLatin1Char('\t') +
                             QString::number(static_cast<int>(box.icon())) + QLatin1Char('\t') +
                             QString::number(static_cast<int>(box.windowModality())) +
                             QLatin1Char('\t') + QString::number(box.isVisible()) +
                             QLatin1Char('\t') + buttons + QLatin1Char('\t') + text + QLatin1Char('\n');
        if (std::FILE* f = std::fopen(path.constData(), "a")) {
            const QByteArray utf8 = line.toUtf8();
            std::fwrite(utf8.constData(), 1, static_cast<std::size_t>(utf8.size()), f);
            std::fclose(f);
        }
        box.accept();
    });
}

}  // namespace
#endif

void runMessageBox(QMessageBox::Icon icon, const QString& caption, const QString& text) {
    QMessageBox box(icon, caption, text, QMessageBox::Ok);
    // The text is shown as it is: a setting or a message that looks like markup stays text.
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    box.setEscapeButton(QMessageBox::Ok);
    box.setDefaultButton(QMessageBox::Ok);
#ifdef QQLOOKUP_TEST_HOOKS
    reportAndDismiss(box);
#endif
    box.exec();
}

}  // namespace qql::ui

#include "ui/message_box.h"

#include "hooks/hooks.h"

namespace qql::ui {

void runMessageBox(QMessageBox::Icon icon, const QString& caption, const QString& text) {
    QMessageBox box(icon, caption, text, QMessageBox::Ok);
    // The text is shown as it is: a setting or a message that looks like markup stays text.
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    box.setEscapeButton(QMessageBox::Ok);
    box.setDefaultButton(QMessageBox::Ok);
    hooks::messageBoxReady(box);
    box.exec();
}

}  // namespace qql::ui

#include "ui/message_box.h"

#include <QLayout>
#include <QPushButton>

#include "hooks/hooks.h"
#include "ui/fonts.h"

namespace qql::ui {

void runMessageBox(QMessageBox::Icon icon, const QString& caption, const QString& text) {
    QMessageBox box(icon, caption, text, QMessageBox::Ok);
    // Written here, not translated: the one text of Qt's that start-up shows.
    box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
    box.setFont(layoutFont());
    // The text is shown as it is: a setting or a message that looks like markup stays text.
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    // A box without owner is a window of its own, with its own taskbar entry: not a dialog, which
    // the toolkit would tie to the application's other windows and taskbars would leave out.
    // (After the modality: setting that makes the box a dialog again.)
    box.setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                       Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    // As large as its text, and no larger: window managers then leave out maximise too.
    if (box.layout() != nullptr) box.layout()->setSizeConstraint(QLayout::SetFixedSize);
    box.setEscapeButton(QMessageBox::Ok);
    box.setDefaultButton(QMessageBox::Ok);
    hooks::messageBoxReady(box);
    box.exec();
}

}  // namespace qql::ui

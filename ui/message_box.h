// The tool's message boxes: modal, without owner, one OK button.
#pragma once

#include <QMessageBox>
#include <QString>

namespace qql::ui {

// Shows the box application-modal and returns when it has been dismissed (OK, Enter, Esc or the
// close box, all alike).
void runMessageBox(QMessageBox::Icon icon, const QString& caption, const QString& text);

}  // namespace qql::ui

// What users get: no hook of the windows does anything.
#include "hooks/hooks_windows.h"

namespace qql::hooks {

void messageBoxReady(QMessageBox&) {}
void mainWindowShown(QWindow&) {}

}  // namespace qql::hooks

// The hooks of the windows (see hooks/hooks.h): shipped_windows.cpp does nothing, the test
// build's test_env_windows.cpp drives them from environment variables.
#pragma once

class QMessageBox;
class QWindow;

namespace qql::hooks {

// A message box of the tool's, built and about to run.
void messageBoxReady(QMessageBox& box);

// The main window has just been shown, before the event loop runs.
void mainWindowShown(QWindow& window);

}  // namespace qql::hooks

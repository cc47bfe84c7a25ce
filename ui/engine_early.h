// Getting the web view module ready when the user may be about to open a web window, so that the
// click does not wait for it: when the pointer moves onto a button that opens a web window, or the
// keyboard focus reaches it, the module is loaded (what a program linked against the engine has
// at its start). The engine itself starts with the first web window: Qt WebEngine cannot be
// stopped in a running process, so an engine started for a click that never comes would hold its
// memory for the rest of the session. Runs where nobody goes near such a button do neither.
#pragma once

class QWidget;

namespace qql::ui {

// Watches the control for the approach above (and tracks the mouse over it to see the pointer
// move); the module is loaded once for the whole tool.
void prepareWebEngineOnApproach(QWidget* control);

}  // namespace qql::ui

// Getting the web engine ready when the user is about to open a web window, so that the click
// does not wait for all of it. Two steps, by how sure it is that a click will come:
//  - the pointer moves onto a button that opens a web window, or the keyboard focus reaches it: the
//    web view module is loaded (what a program linked against the engine has at its start);
//  - the pointer or the focus is still on it a moment later, as it is before a click and not
//    when the pointer only passes over on its way elsewhere: the engine starts (its processes).
// Runs where nobody goes near such a button do neither.
#pragma once

#include <chrono>

class QWidget;

namespace qql::ui {

// How long the pointer or the focus rests on the button before the engine starts.
inline constexpr std::chrono::milliseconds kRestBeforeEngineStart{150};

// Watches the control for the steps above (and tracks the mouse over it to see the pointer
// move); each step is taken once for the whole tool.
void prepareWebEngineOnApproach(QWidget* control);

}  // namespace qql::ui

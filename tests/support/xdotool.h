// xdotool, for tests that drive real windows on the test display under its window manager.
#pragma once

#include <QString>
#include <QStringList>

namespace qql::test {

// Runs xdotool with the arguments, ending it after timeoutMs; true when it exited with 0. What it
// printed goes to *output when asked for.
bool xdotool(const QStringList& args, QString* output = nullptr, int timeoutMs = 15000);

// The first visible window whose title matches (a regular expression, as xdotool takes it),
// waited for up to timeoutMs; empty when none came.
QString waitForWindow(const QString& title, int timeoutMs = 30000);

// Waits until the window is ready for a user's input, as a user would wait: managed by the
// window manager (it has published the window's frame), no longer being placed, and holding
// the input focus (asked for again while it does not). Keys sent without a window go to it
// then. False when that does not come within timeoutMs. On a loaded machine each step may take
// seconds; nothing here waits a fixed time instead.
bool readyForInput(const QString& window, int timeoutMs = 30000);

}  // namespace qql::test

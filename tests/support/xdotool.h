// xdotool, for tests that drive real windows on the test display under its window manager.
#pragma once

#include <QString>
#include <QStringList>

namespace qql::test {

// Runs xdotool with the arguments, ending it after timeoutMs; true when it exited with 0. What it
// printed goes to *output when asked for.
bool xdotool(const QStringList& args, QString* output = nullptr, int timeoutMs = 15000);

}  // namespace qql::test

#pragma once

#include <span>

#include "ui/window_defs.h"

namespace qql::app {

// The tool's entry: prepares the platform, loads the main window, runs the event loop and
// returns the exit code (0 once the last window is gone). The binding table is the tool's own;
// a benchmark build may start the same tool with a table that leaves something out.
int start(int argc, char** argv, std::span<const ui::Binding> bindings = ui::bindings());

}  // namespace qql::app

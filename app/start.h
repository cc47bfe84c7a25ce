#pragma once

namespace qql::app {

// The tool's entry: prepares the platform, loads the main window, runs the event loop and
// returns the exit code (0 once the last window is gone).
int start(int argc, char** argv);

}  // namespace qql::app

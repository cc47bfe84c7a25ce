// The command line for scripts: commands that need no display and open no window and no browser.
#pragma once

#include <optional>
#include <string>

namespace qql::app {

// Runs the command the arguments name and gives its exit status. Gives nothing when they name
// none (no argument, or Qt's own options only): the windows start then, as without arguments.
std::optional<int> runCommand(int argc, char** argv);

// The text --help prints; the manual says the same.
std::string helpText();

}  // namespace qql::app

// The command line for scripts: commands that need no display and open no window and no browser.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "front/presence_commands.h"
#include "memory/heap.h"

namespace qql::front {

// What runs only in the windows library (it needs Qt), given to runCommand there.
struct WindowsSide {
    // The watch with desktop notifications.
    int (*watchNotifying)(WatchRequest request);
    // show's fetch, decode and PNG: a number as the number box holds it, the number as messages
    // print it, and where the PNG goes.
    int (*show)(const Text& number, std::string_view printedNumber, const char* target);
};

// Runs the command the arguments name and gives its exit status. Gives nothing when they name
// none (no argument, or Qt's own options only): the windows start then, as without arguments.
// Without `windows` (the front), a command that needs them is handed over whole to the windows
// library (runWindowsLibrary), which calls this again with its own.
std::optional<int> runCommand(int argc, char** argv, const WindowsSide* windows);

// The text --help prints; the manual says the same.
std::string helpText();

}  // namespace qql::front

#include <optional>

#include "app/cli.h"
#include "app/windows_library.h"

int main(int argc, char** argv) {
    // Commands of our own run here, without Qt and without a display; the windows, and what
    // else needs Qt, run in the windows library.
    if (const std::optional<int> status = qql::app::runCommand(argc, argv, nullptr)) return *status;
    return qql::app::runWindowsLibrary(argc, argv);
}

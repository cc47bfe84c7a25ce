#include <optional>

#include "front/cli.h"
#include "front/process_start.h"
#include "front/windows_library.h"

int main(int argc, char** argv) {
    qql::front::openClosedStandardDescriptors();
    qql::front::raiseDescriptorLimit();
    // Commands of our own run here, without Qt and without a display; the windows, and what
    // else needs Qt, run in the windows library.
    if (const std::optional<int> status = qql::front::runCommand(argc, argv, nullptr))
        return *status;
    return qql::front::runWindowsLibrary(argc, argv);
}

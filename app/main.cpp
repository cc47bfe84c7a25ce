#include <optional>

#include "app/cli.h"
#include "app/start.h"

int main(int argc, char** argv) {
    // Commands of our own run without a display; everything else starts the windows.
    if (const std::optional<int> status = qql::app::runCommand(argc, argv)) return *status;
    return qql::app::start(argc, argv);
}

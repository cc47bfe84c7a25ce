// The windows library: everything of the tool that needs Qt (the windows, show, watch's desktop
// notifications), in a private shared library of its own, so that the qqlookup executable maps no
// Qt library for the commands that do not need one. It is found beside the executable (a build
// tree), else where the package installs it, relative to the executable's folder.
#pragma once

// The library's one entry point, called with the whole command line.
extern "C" {
using QqlookupWindowsMain = int(int argc, char** argv);
}
#define QQLOOKUP_WINDOWS_MAIN "qqlookup_windows_main"

namespace qql::front {

// Opens the windows library and runs its entry with the command line; its exit status, or 1 (with
// a message on standard error) when it cannot be opened. `fileName` names another library with
// the same entry, found the same way (a benchmark's variant of the windows); null for the tool's.
int runWindowsLibrary(int argc, char** argv, const char* fileName = nullptr);

}  // namespace qql::front

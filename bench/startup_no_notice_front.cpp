// qqlookup_no_notice: the tool's front, opening the variant of the windows library that starts
// without the notice (startup_no_notice.cpp), so that both start-ups take the same way.
#include "front/windows_library.h"

int main(int argc, char** argv) {
    return qql::front::runWindowsLibrary(argc, argv, "libqqlookup-no-notice.so");
}

// Start-up as a user sees it, watched from outside on the X display: a program is spawned, every
// top-level window it maps is seen by its MapNotify, a window titled like the start-up notice is
// closed the moment it maps (WM_DELETE_WINDOW, as its close box does), and the time from spawn to
// the MapNotify of its first other window is the figure.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct xcb_connection_t;

namespace qql::bench {

struct Launch {
    std::string program;
    std::vector<std::string> args;
    std::vector<std::string> env;  // "NAME=value" added to (or replacing in) the bench's own
};

struct StartUp {
    double mainMappedMs = -1;    // spawn to the main window's MapNotify
    double noticeMappedMs = -1;  // spawn to the notice's MapNotify; -1 if none came
    pid_t pid = -1;              // still running: the caller ends it (see end())
    unsigned mainWindow = 0;
    std::chrono::steady_clock::time_point spawned;  // the moment of the spawn
};

class XWatch {
public:
    XWatch();  // the display of $DISPLAY; aborts with a message if there is none
    ~XWatch();
    XWatch(const XWatch&) = delete;
    XWatch& operator=(const XWatch&) = delete;

    // Spawns the program and waits (up to 30 s) until a window of it other than the notice is
    // mapped. The notice (title "信息：") is closed as soon as it maps.
    std::optional<StartUp> start(const Launch& launch);
    // Waits for the next top-level window of pid mapped from now on; its id.
    std::optional<unsigned> nextMapped(pid_t pid, std::chrono::milliseconds limit);
    // The X server's process (the peer of this connection), for its CPU time.
    pid_t serverPid() const;
    // Where a point of a window lies on the screen (xdotool's --window is off by the frame).
    std::pair<int, int> onScreen(unsigned window, int x, int y);
    // Moves the pointer to a point of the screen, as a hand would (the windows under it see it
    // enter them).
    void movePointer(int x, int y);
    // Presses and releases the first button where the pointer is, through the XTEST extension,
    // as xdotool does, but without starting a program; false if the server has no XTEST.
    bool click();
    // Asks the window to close, as its close box does (WM_DELETE_WINDOW).
    void closeWindow(unsigned window);
    // The colour (0xRRGGBB) the screen shows at the centre of the screen; -1 if it cannot be read.
    long centrePixel();
    // The colour a mapped window shows at a point of its own; -1 if it cannot be read.
    long windowPixel(unsigned window, int x, int y);
    // Waits (up to `limit`) until the window shows `rgb` at the point; the moment it was seen.
    std::optional<std::chrono::steady_clock::time_point> waitForPixel(
        unsigned window, int x, int y, long rgb, std::chrono::milliseconds limit);
    // Waits (up to `limit`) until the centre of the screen shows `rgb`; the moment it was seen.
    std::optional<std::chrono::steady_clock::time_point> waitForCentre(
        long rgb, std::chrono::milliseconds limit);

private:
    struct Mapped {
        unsigned window;
        pid_t pid;
        std::string title;
        std::chrono::steady_clock::time_point at;
    };
    std::optional<Mapped> nextMap(std::chrono::steady_clock::time_point deadline);
    unsigned atom(const char* name);

    xcb_connection_t* c_ = nullptr;
    unsigned root_ = 0;
    int width_ = 0, height_ = 0;
    unsigned netWmName_ = 0, netWmPid_ = 0, utf8_ = 0, protocols_ = 0, deleteWindow_ = 0;
};

// Runs a program found on PATH to its end; true if it exited with 0.
bool run(const std::vector<std::string>& args);

// Ends a process started by XWatch::start and reaps it.
void end(pid_t pid);

// The process and all its descendants.
std::vector<pid_t> processTree(pid_t pid);

// Resident memory of a process, and of it with all its descendants, in KiB (from /proc).
long rssKiB(pid_t pid);
long treeRssKiB(pid_t pid);
// Proportional memory (Pss) of a process with all its descendants, in KiB: a page the processes
// share among themselves counts once, as the memory the user pays for them.
long treePssKiB(pid_t pid);

// CPU time so far of a process with all its descendants (the ones still running), in ms.
double treeCpuMs(pid_t pid);

double median(std::vector<double> v);

}  // namespace qql::bench

/*
 * Starts programs on an X display and times them by what the display shows. The constructor asks
 * for news of windows on the root, nextMap turns those events into newly mapped windows, and start
 * and nextMapped match the windows to a process by _NET_WM_PID. Pixels are read back by polling,
 * and the free functions add up memory and CPU figures from /proc over a process tree. The methods
 * share one connection and its event queue, so a window that one call has passed over is not kept
 * for a later call.
 */
#include "bench/support/x_watch.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

extern char** environ;

namespace qql::bench {

namespace {

using Clock = std::chrono::steady_clock;

// Ends the whole benchmark, as there is nothing to measure without a working display.
[[noreturn]] void die(const char* what) {
    std::fprintf(stderr, "x_watch: %s\n", what);
    std::exit(1);
}

// XCB hands out replies from malloc and the caller frees them. A null reply, which stands for a
// failed request, is held just as well.
template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

// start compares this with the whole title byte by byte, in UTF-8, so the full-width colon counts
// too.
constexpr char kNoticeTitle[] = "信息：";

}  // namespace

XWatch::XWatch() {
    c_ = xcb_connect(nullptr, nullptr);
    // xcb_connect returns an object even when it fails, so the error has to be asked for.
    if (xcb_connection_has_error(c_)) die("cannot connect to the X display");
    // The first screen of the display, whichever one DISPLAY names.
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
    root_ = screen->root;
    width_ = screen->width_in_pixels;
    height_ = screen->height_in_pixels;
    // New top-level windows are seen by their CreateNotify on the root window; each is then
    // watched for its own MapNotify (it may be reparented into a frame meanwhile).
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c_, root_, XCB_CW_EVENT_MASK, &mask);
    netWmName_ = atom("_NET_WM_NAME");
    netWmPid_ = atom("_NET_WM_PID");
    utf8_ = atom("UTF8_STRING");
    protocols_ = atom("WM_PROTOCOLS");
    deleteWindow_ = atom("WM_DELETE_WINDOW");
    xcb_flush(c_);
}

XWatch::~XWatch() {
    xcb_disconnect(c_);
}

// Costs a round trip, so the constructor does it once for each name. The 0 asks the server to
// create the atom if it does not exist yet.
unsigned XWatch::atom(const char* name) {
    Reply<xcb_intern_atom_reply_t> r(
        xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, std::strlen(name), name), nullptr),
        &std::free);
    if (!r) die("cannot intern an atom");
    return r->atom;
}

// Asks the kernel who is at the other end of the connection, which works for a Unix domain socket.
// Gives -1 if the socket option cannot be read.
pid_t XWatch::serverPid() const {
    ucred peer{};
    socklen_t size = sizeof peer;
    if (getsockopt(xcb_get_file_descriptor(c_), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0)
        return -1;
    return peer.pid;
}

// Turns a point of the window into one of the root window, wherever the window manager has put it.
// If the window is gone there is no reply, and the point comes back unchanged.
std::pair<int, int> XWatch::onScreen(unsigned window, int x, int y) {
    Reply<xcb_translate_coordinates_reply_t> r(
        xcb_translate_coordinates_reply(
            c_,
            xcb_translate_coordinates(c_, window, root_, static_cast<std::int16_t>(x),
                                      static_cast<std::int16_t>(y)),
            nullptr),
        &std::free);
    return r ? std::pair<int, int>{r->dst_x, r->dst_y} : std::pair<int, int>{x, y};
}

// With no source window the move is unconditional, and with the root as destination x and y are
// screen coordinates. The flush sends it now, not with some later request.
void XWatch::movePointer(int x, int y) {
    xcb_warp_pointer(c_, XCB_NONE, root_, 0, 0, 0, 0, static_cast<std::int16_t>(x),
                     static_cast<std::int16_t>(y));
    xcb_flush(c_);
}

// Presses and releases button 1 where the pointer is, so movePointer goes first. False means the
// server has no XTEST; true means that the two requests were sent, not that a program has handled
// them.
bool XWatch::click() {
    // The XTEST FakeInput request, written out: this machine has no libxcb-xtest.
    static xcb_extension_t xtest = {"XTEST", 0};
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c_, &xtest);
    if (ext == nullptr || !ext->present) return false;
    struct FakeInput {
        std::uint8_t major, minor = 2;
        // 9 units of 4 bytes are the 36 bytes asserted below; a changed field has to keep both in
        // step.
        std::uint16_t length = 9;  // in 4-byte units
        std::uint8_t type, detail = 1;
        std::uint16_t pad0 = 0;
        std::uint32_t time = XCB_CURRENT_TIME;
        std::uint32_t root;
        std::uint32_t pad1[2] = {0, 0};
        std::int16_t x = 0, y = 0;
        std::uint32_t pad2[2] = {0, 0};
    };
    static_assert(sizeof(FakeInput) == 36);
    for (const std::uint8_t type : {XCB_BUTTON_PRESS, XCB_BUTTON_RELEASE}) {
        FakeInput request{.major = ext->major_opcode, .type = type, .root = root_};
        // xcb_send_request may use the two entries before the vector it is given, so the request
        // starts at index 2 and the first two are left for the library.
        iovec parts[4];
        parts[2] = {&request, sizeof request};
        parts[3] = {nullptr, 0};
        // Two parts, the extension, its request number 2, and 1 for a request that has no reply.
        xcb_protocol_request_t info{2, &xtest, 2, 1};
        xcb_send_request(c_, 0, parts + 2, &info);
    }
    xcb_flush(c_);
    return true;
}

long XWatch::centrePixel() {
    return windowPixel(root_, width_ / 2, height_ / 2);
}

// Fetches a 1 x 1 image, at the cost of a round trip. Gives -1 if the server refuses, as it does
// for a window that is not viewable or a point outside it.
long XWatch::windowPixel(unsigned window, int x, int y) {
    Reply<xcb_get_image_reply_t> image(
        xcb_get_image_reply(
            c_,
            xcb_get_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, window, static_cast<std::int16_t>(x),
                          static_cast<std::int16_t>(y), 1, 1, ~0u),
            nullptr),
        &std::free);
    // A 24-bit screen gives each pixel as 32 bits, blue first.
    if (!image || xcb_get_image_data_length(image.get()) < 4) return -1;
    const std::uint8_t* p = xcb_get_image_data(image.get());
    // Put together as 0xRRGGBB: the bytes 33 22 11 00 (hex) give 0x112233.
    return (long{p[2]} << 16) | (long{p[1]} << 8) | p[0];
}

std::optional<Clock::time_point> XWatch::waitForCentre(long rgb, std::chrono::milliseconds limit) {
    return waitForPixel(root_, width_ / 2, height_ / 2, rgb, limit);
}

// The time returned is taken after the matching read, so it is never before the paint, but late by
// up to about one pause and one round trip. A limit of zero gives nullopt without reading a pixel.
std::optional<Clock::time_point> XWatch::waitForPixel(unsigned window, int x, int y, long rgb,
                                                      std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    while (Clock::now() < deadline) {
        if (windowPixel(window, x, y) == rgb) return Clock::now();
        // Often enough to see a paint within a millisecond, seldom enough to leave the X server
        // to the programs it serves.
        ::usleep(1000);
    }
    return std::nullopt;
}

// Gives the next window seen to be mapped, of whatever process, or nullopt at the deadline. A
// window is found by its own MapNotify, or by being viewable already when its creation is handled.
std::optional<XWatch::Mapped> XWatch::nextMap(Clock::time_point deadline) {
    for (;;) {
        // The queue is asked before the socket is waited on: XCB may have read events in while it
        // waited for a reply, and poll would then sleep although an event is there.
        xcb_generic_event_t* raw = xcb_poll_for_event(c_);
        if (raw == nullptr) {
            if (xcb_connection_has_error(c_)) die("the X connection broke");
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            // The cast drops fractions, so with 0.9 ms left the wait ends here instead of spinning
            // on a poll of 0 ms.
            if (left.count() <= 0) return std::nullopt;
            pollfd p{xcb_get_file_descriptor(c_), POLLIN, 0};
            ::poll(&p, 1, static_cast<int>(left.count()));
            continue;
        }
        // Taken before any further request, so that round trips do not add to the measured time.
        const auto at = Clock::now();
        Reply<xcb_generic_event_t> event(raw, &std::free);
        // The top bit marks an event sent by another client; without it such events compare like
        // the server's own.
        const std::uint8_t type = event->response_type & 0x7F;
        if (type == XCB_CREATE_NOTIFY) {
            const auto* e = reinterpret_cast<xcb_create_notify_event_t*>(raw);
            const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
            xcb_change_window_attributes(c_, e->window, XCB_CW_EVENT_MASK, &mask);
            // Mapped before the selection took effect: seen now (a little late, never early).
            Reply<xcb_get_window_attributes_reply_t> a(
                xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, e->window),
                                                nullptr),
                &std::free);
            // No reply means that the window is already gone. One that is not viewable yet is left
            // to its MapNotify.
            if (!a || a->map_state != XCB_MAP_STATE_VIEWABLE) continue;
            return Mapped{e->window, -1, {}, Clock::now()};
        }
        if (type != XCB_MAP_NOTIFY) continue;
        const auto* e = reinterpret_cast<xcb_map_notify_event_t*>(raw);
        if (e->event != e->window) continue;  // the same map seen through a parent
        return Mapped{e->window, -1, {}, at};
    }
}

// The deadline is set once, so windows of other processes do not lengthen the wait; they are taken
// from the queue and dropped. The program has to set _NET_WM_PID before it maps the window, since
// the property is read once.
std::optional<unsigned> XWatch::nextMapped(pid_t pid, std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    while (std::optional<Mapped> m = nextMap(deadline)) {
        Reply<xcb_get_property_reply_t> p(
            xcb_get_property_reply(
                c_, xcb_get_property(c_, 0, m->window, netWmPid_, XCB_ATOM_CARDINAL, 0, 1),
                nullptr),
            &std::free);
        // A missing property has length 0, so the length is checked before the value is read.
        if (p && xcb_get_property_value_length(p.get()) == 4 &&
            *static_cast<std::uint32_t*>(xcb_get_property_value(p.get())) ==
                static_cast<std::uint32_t>(pid))
            return m->window;
    }
    return std::nullopt;
}

// Asks the program to close the window itself, as a window manager does for its close button. With
// no event mask, the server delivers the message to the client that created the window.
void XWatch::closeWindow(unsigned window) {
    xcb_client_message_event_t e{};
    e.response_type = XCB_CLIENT_MESSAGE;
    e.format = 32;
    e.window = window;
    e.type = protocols_;
    e.data.data32[0] = deleteWindow_;
    e.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(c_, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&e));
    xcb_flush(c_);
}

// Spawns the program and waits for its first window that is not the notice. The window has to
// carry the pid of the spawned process itself, not of a child. On success the program is still
// running and is the caller's to end; nullopt means that the spawn failed or that no such window
// came in time.
std::optional<StartUp> XWatch::start(const Launch& launch) {
    // The environment: the bench's own, with the launch's variables put in.
    std::map<std::string, std::string> vars;
    // Keyed by name, so that an entry of the launch replaces the inherited one: "LANG=C" is stored
    // whole under "LANG".
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string v = *e;
        vars[v.substr(0, v.find('='))] = v;
    }
    for (const std::string& v : launch.env) vars[v.substr(0, v.find('='))] = v;
    std::vector<std::string> envStore;
    for (const auto& [name, v] : vars) envStore.push_back(v);
    std::vector<char*> envp, argv;
    // Pointers are taken once envStore is full, because a push_back could move the strings they
    // point into.
    for (std::string& v : envStore) envp.push_back(v.data());
    envp.push_back(nullptr);
    std::vector<std::string> args{launch.program};
    args.insert(args.end(), launch.args.begin(), launch.args.end());
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    // Events of earlier runs are gone before the clock starts.
    free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
    while (xcb_generic_event_t* old = xcb_poll_for_event(c_)) std::free(old);

    // Standard error is not redirected, so the program's messages still reach the benchmark's own.
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    StartUp s;
    // Read before the spawn, so that creating the process counts as part of the start.
    const auto t0 = Clock::now();
    s.spawned = t0;
    const int failed =
        posix_spawn(&s.pid, launch.program.c_str(), &files, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&files);
    if (failed != 0) return std::nullopt;
    const auto ms = [t0](Clock::time_point t) {
        return std::chrono::duration<double, std::milli>(t - t0).count();
    };
    // One limit for the notice and the main window together.
    const auto deadline = t0 + std::chrono::seconds(30);
    while (std::optional<Mapped> m = nextMap(deadline)) {
        // Both properties asked for at once: one round trip.
        const auto pidCookie =
            xcb_get_property(c_, 0, m->window, netWmPid_, XCB_ATOM_CARDINAL, 0, 1);
        // The length is in units of 4 bytes, so up to 1024 bytes of the title are read.
        const auto nameCookie = xcb_get_property(c_, 0, m->window, netWmName_, utf8_, 0, 256);
        Reply<xcb_get_property_reply_t> p(xcb_get_property_reply(c_, pidCookie, nullptr),
                                          &std::free);
        Reply<xcb_get_property_reply_t> n(xcb_get_property_reply(c_, nameCookie, nullptr),
                                          &std::free);
        if (!p || xcb_get_property_value_length(p.get()) != 4 ||
            *static_cast<std::uint32_t*>(xcb_get_property_value(p.get())) !=
                static_cast<std::uint32_t>(s.pid))
            continue;  // a frame of the window manager, or someone else's
        const std::string title =
            n ? std::string(static_cast<const char*>(xcb_get_property_value(n.get())),
                            static_cast<std::size_t>(xcb_get_property_value_length(n.get())))
              : std::string();
        // The notice is timed and closed, and the wait goes on under the same deadline. A window
        // without a title has an empty string here and counts as the main one.
        if (title == kNoticeTitle) {
            s.noticeMappedMs = ms(m->at);
            closeWindow(m->window);
            continue;
        }
        s.mainMappedMs = ms(m->at);
        s.mainWindow = m->window;
        return s;
    }
    std::fprintf(stderr, "x_watch: %s showed no window within 30 s\n", launch.program.c_str());
    // Kills and reaps the program, so that a failed start does not leave it running beside the
    // next one.
    end(s.pid);
    return std::nullopt;
}

namespace {

// Maps each process to its parent as /proc shows them while it is read. Processes come and go
// meanwhile, so it is not a picture of a single moment.
std::map<pid_t, pid_t> parents() {
    std::map<pid_t, pid_t> out;
    struct Close {
        void operator()(DIR* d) const { closedir(d); }
    };
    std::unique_ptr<DIR, Close> proc(opendir("/proc"));
    if (!proc) return out;
    while (dirent* d = readdir(proc.get())) {
        // Names that are not numbers, such as "self", give 0 and are skipped.
        const pid_t pid = std::atoi(d->d_name);
        if (pid <= 0) continue;
        std::ifstream stat(std::string("/proc/") + d->d_name + "/stat");
        std::string line;
        std::getline(stat, line);
        // The command name stands in parentheses and may itself hold spaces and parentheses, so
        // the last one ends it: from "12 (a) b) S 1" the rest is "S 1".
        const std::size_t close = line.rfind(')');
        // Also the way out for a process that ended since readdir: its line is empty.
        if (close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 2));
        char state = 0;
        pid_t ppid = 0;
        rest >> state >> ppid;
        out[pid] = ppid;
    }
    return out;
}

}  // namespace

// Climbs from each process towards the root and keeps those that meet pid, pid itself included. If
// 130 is a child of 120 and 120 of 100, the climb 130, 120, 100 puts 130 in the tree of 100. A
// process whose parent has died hangs under another one and is not found.
std::vector<pid_t> processTree(pid_t pid) {
    const std::map<pid_t, pid_t> up = parents();
    std::vector<pid_t> out;
    for (const auto& [p, parent] : up)
        for (pid_t q = p; q > 1; q = up.count(q) ? up.at(q) : 0)
            if (q == pid) {
                out.push_back(p);
                break;
            }
    return out;
}

// Runs a program to its end with this process's descriptors and environment. True means an exit
// status of 0; a failed spawn or death by a signal gives false.
bool run(const std::vector<std::string>& args) {
    std::vector<std::string> copy = args;
    std::vector<char*> argv;
    for (std::string& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    // A signal handled here can interrupt the wait; without another try the child would be left
    // unreaped and status unset.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The tree is listed before the first kill, because the children of a dead process move to another
// parent and could no longer be found. Only pid itself is reaped, so it has to be a child of this
// process.
void end(pid_t pid) {
    // waitpid would take 0 or -1 to mean other children than the one intended.
    if (pid <= 0) return;
    // With every process it started (a web engine's helpers), which would outlive it otherwise.
    for (const pid_t p : processTree(pid)) ::kill(p, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

long rssKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    // From "VmRSS:    1234 kB" atol skips the blanks after the 6 characters of the label and stops
    // at the unit. A process that is gone has no such line and counts as 0.
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

// Pages shared by several processes are counted once for each of them, so this can exceed the
// memory really in use.
long treeRssKiB(pid_t pid) {
    long sum = 0;
    for (const pid_t p : processTree(pid)) sum += rssKiB(p);
    return sum;
}

// Pss divides a shared page among the processes that map it, so the sum over a tree does not count
// it several times.
long treePssKiB(pid_t pid) {
    long sum = 0;
    for (const pid_t p : processTree(pid)) {
        std::ifstream rollup("/proc/" + std::to_string(p) + "/smaps_rollup");
        for (std::string line; std::getline(rollup, line);)
            if (line.rfind("Pss:", 0) == 0) sum += std::atol(line.c_str() + 4);
    }
    return sum;
}

// The first number in schedstat is time on the CPU in nanoseconds: 2500000 adds 2.5 ms. A process
// that has ended by now adds nothing.
double treeCpuMs(pid_t pid) {
    double ns = 0;
    for (const pid_t p : processTree(pid)) {
        std::ifstream stat("/proc/" + std::to_string(p) + "/schedstat");
        double onCpu = 0;
        if (stat >> onCpu) ns += onCpu;
    }
    return ns / 1e6;
}

// Sorts its own copy, so the caller's order stays. An even count gives the mean of the middle two:
// 1, 2, 3, 4 gives 2.5.
double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace qql::bench

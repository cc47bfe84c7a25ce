// What web views cost, and when, on the shipped build:
//  - start-up to the main window mapped (notice closed) with the web view module beside the
//    executable against a copy of the executable alone: the module must not be touched at
//    start, so the ratio should be 1;
//  - what the tool has mapped when its main window shows: no Qt WebEngine, no libcurl, no Qt
//    image plugin;
//  - the first pet window from a click, the pointer arriving and clicking at once or resting on
//    the button first, and the second one, against a hand-written QWebEngineView program's first
//    and second view of the same page (webview_floor.cpp), from click to painted;
//  - the memory held 10 s after the pointer passed over or rested on the pet button without a
//    click;
//  - resident memory, all processes, once the first pet window shows its page, against the
//    hand-written program showing the same page;
//  - in this process, the first web window against later ones (the engine starts once).
// Every page comes from a loopback server that both sides reach as their HTTP proxy.
#include <QApplication>
#include <QFile>
#include <QStyleFactory>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/shell.h"
#include "bench/support/x_watch.h"
#include "lookup/addresses.h"
#include "tests/support/http_server.h"

namespace {

using namespace qql::bench;
using Clock = std::chrono::steady_clock;

double ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// The main window's pet button 按钮2, at (184, 32), 80 x 18 in the client area.
constexpr int kPetButtonX = 224, kPetButtonY = 41;

int mappingsOf(pid_t pid, const char* what) {
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    return maps.open(QIODevice::ReadOnly) ? static_cast<int>(maps.readAll().count(what)) : -1;
}

// The page both sides show: one colour, looked for at the centre of the screen, where both web
// windows lie, to tell the moment it is painted.
constexpr long kPageColour = 0x2080c0;
constexpr char kPage[] =
    "<html><head><title>pet</title></head><body style=\"background:#2080c0\">pet</body></html>";

// How the pointer comes to the button before a click: a hand that arrives and clicks at once
// (within 50 ms), or one that rests on it a moment first.
struct Approach {
    const char* name;
    std::chrono::milliseconds rest;
};
constexpr Approach kFastClick{"a fast click", std::chrono::milliseconds(25)};
constexpr Approach kRestingClick{"a 300 ms rest", std::chrono::milliseconds(300)};

// One program's first web window, from its click to its page on the screen, and what all its
// processes hold before, while it shows and after it was closed.
struct WebWindowRun {
    double clickToPaintMs = -1;
    double secondClickToPaintMs = -1;  // the same again once the first one was closed
    long beforeKiB = -1, whileKiB = -1, afterKiB = -1;
    int processesAfter = -1, renderersAfter = -1;
};

int renderers(pid_t pid) {
    int n = 0;
    for (const pid_t p : processTree(pid)) {
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(p));
        if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains("--type=renderer")) ++n;
    }
    return n;
}

// From away, onto the button, a rest there, a click: the time from the click to the page on the
// screen and the window that shows it.
struct Opened {
    double clickToPaintMs;
    unsigned window;
};
std::optional<Opened> clickOpen(XWatch& x, const StartUp& s, std::chrono::milliseconds rest) {
    x.movePointer(1, 1);
    const auto [bx, by] = x.onScreen(s.mainWindow, kPetButtonX, kPetButtonY);
    x.movePointer(bx, by);
    std::this_thread::sleep_for(rest);
    if (x.centrePixel() == kPageColour) {
        std::fprintf(stderr, "webview: the page's colour is on the screen before the click\n");
        return std::nullopt;
    }
    const auto clicked = Clock::now();
    if (!x.click()) {
        std::fprintf(stderr, "webview: the X server cannot click (no XTEST)\n");
        return std::nullopt;
    }
    const auto painted = x.waitForCentre(kPageColour, std::chrono::seconds(60));
    const std::optional<unsigned> web = x.nextMapped(s.pid, std::chrono::seconds(5));
    if (!painted || !web) return std::nullopt;
    return Opened{ms(*painted - clicked), *web};
}

// Closes the web window and waits until its page is off the screen and the program is done
// with it.
bool closeWeb(XWatch& x, unsigned window) {
    x.closeWindow(window);
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (x.centrePixel() == kPageColour)
        if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    return true;
}

WebWindowRun webWindows(XWatch& x, const Launch& launch, std::chrono::milliseconds rest,
                        bool memory) {
    WebWindowRun r;
    x.movePointer(1, 1);  // away from where the button will be
    const std::optional<StartUp> s = x.start(launch);
    if (!s) return r;
    const auto settle = [](std::chrono::seconds d) { std::this_thread::sleep_for(d); };
    // The window in its place (a window manager may still move it just after the map) and, for
    // the memory, the start-up over.
    std::this_thread::sleep_for(std::chrono::milliseconds(memory ? 1000 : 300));
    if (memory) r.beforeKiB = treeRssKiB(s->pid);
    const std::optional<Opened> first = clickOpen(x, *s, rest);
    if (!first) {
        end(s->pid);
        return r;
    }
    r.clickToPaintMs = first->clickToPaintMs;
    if (memory) {
        settle(std::chrono::seconds(3));
        r.whileKiB = treeRssKiB(s->pid);
        x.closeWindow(first->window);
        settle(std::chrono::seconds(5));
        r.afterKiB = treeRssKiB(s->pid);
        r.processesAfter = static_cast<int>(processTree(s->pid).size());
        r.renderersAfter = renderers(s->pid);
    } else if (closeWeb(x, first->window)) {
        if (const std::optional<Opened> second = clickOpen(x, *s, rest))
            r.secondClickToPaintMs = second->clickToPaintMs;
    }
    end(s->pid);
    return r;
}

void printFigure(const char* what, double ours, double base, const char* unit, double goal) {
    const double ratio = ours / base;
    std::printf("%-58s %7.1f %s vs %7.1f %s  ratio %.2f  ", what, ours, unit, base, unit, ratio);
    if (goal > 0)
        std::printf("goal <= %.2f %s\n", goal, ratio <= goal ? "" : "MISSED");
    else
        std::printf("(no goal)\n");
}

// What getting the engine ready early costs a run where the user never clicks: the memory all
// processes hold (shared pages once) 10 s after the pointer left the pet button, against the same
// run before it came; the pointer passing over it (50 ms, then away) or resting there (1 s).
void heldWithoutAClick(XWatch& x, const Launch& tool) {
    constexpr double kGoalMiB = 30;
    for (const bool rests : {false, true}) {
        std::vector<double> held, before;
        for (int i = 0; i < 3; ++i) {
            x.movePointer(1, 1);
            const std::optional<StartUp> s = x.start(tool);
            if (!s) return;
            std::this_thread::sleep_for(std::chrono::seconds(1));
            const double pss0 = static_cast<double>(treePssKiB(s->pid)) / 1024;
            const auto [bx, by] = x.onScreen(s->mainWindow, kPetButtonX, kPetButtonY);
            x.movePointer(bx, by);
            std::this_thread::sleep_for(std::chrono::milliseconds(rests ? 1000 : 50));
            x.movePointer(1, 1);
            std::this_thread::sleep_for(std::chrono::seconds(10));
            held.push_back(static_cast<double>(treePssKiB(s->pid)) / 1024 - pss0);
            before.push_back(pss0);
            end(s->pid);
        }
        const double h = median(held);
        std::printf("%-58s %7.1f MiB (of %.1f MiB before)  goal <= %.0f MiB %s\n",
                    rests ? "memory: held 10 s after a 1 s rest on the pet button"
                          : "memory: held 10 s after the pointer passed the pet button",
                    h, median(before), kGoalMiB, h <= kGoalMiB ? "" : "MISSED");
    }
}

// The first and the second web window of a fresh process, the tool's pet window against the
// hand-written program's view, the same page from the same server, in alternating order: click
// to painted, after a fast click and after a rest; then all processes' memory before, while and
// 5 s after the first one.
int webWindowFigures(XWatch& x, const Launch& tool, const Launch& floor) {
    for (const Launch* l : {&tool, &floor})  // warm the file cache for both
        webWindows(x, *l, kRestingClick.rest, false);
    constexpr int kRounds = 9;
    const auto row = [](const std::string& what, const std::vector<double>& ours,
                        const std::vector<double>& base, const std::vector<double>& ratios) {
        const double r = median(ratios);
        std::printf("%-58s %7.1f ms vs %7.1f ms  ratio %.2f  goal <= 1.00 %s\n", what.c_str(),
                    median(ours), median(base), r, r <= 1.00 ? "" : "MISSED");
    };
    std::vector<double> a2, b2, ratio2;  // the second windows, after either approach
    for (const Approach& approach : {kFastClick, kRestingClick}) {
        std::vector<double> a, b, ratio;
        for (int i = 0; i < kRounds; ++i) {
            WebWindowRun t, f;
            if (i % 2 == 0) {
                t = webWindows(x, tool, approach.rest, false);
                f = webWindows(x, floor, approach.rest, false);
            } else {
                f = webWindows(x, floor, approach.rest, false);
                t = webWindows(x, tool, approach.rest, false);
            }
            if (t.clickToPaintMs < 0 || f.clickToPaintMs < 0 || t.secondClickToPaintMs < 0 ||
                f.secondClickToPaintMs < 0) {
                std::printf("webview: web windows from %s, click to painted FAILED\n",
                            approach.name);
                return 1;
            }
            a.push_back(t.clickToPaintMs);
            b.push_back(f.clickToPaintMs);
            ratio.push_back(t.clickToPaintMs / f.clickToPaintMs);
            a2.push_back(t.secondClickToPaintMs);
            b2.push_back(f.secondClickToPaintMs);
            ratio2.push_back(t.secondClickToPaintMs / f.secondClickToPaintMs);
        }
        row(std::string("webview: first web window from ") + approach.name + " vs first view", a, b,
            ratio);
    }
    row("webview: second web window vs the program's second view", a2, b2, ratio2);
    heldWithoutAClick(x, tool);
    std::vector<WebWindowRun> tools, floors;
    for (int i = 0; i < 3; ++i) {
        tools.push_back(webWindows(x, tool, kRestingClick.rest, true));
        floors.push_back(webWindows(x, floor, kRestingClick.rest, true));
    }
    const auto med = [](const std::vector<WebWindowRun>& runs, long WebWindowRun::*field) {
        std::vector<double> v;
        for (const WebWindowRun& r : runs) v.push_back(static_cast<double>(r.*field) / 1024);
        return median(v);
    };
    for (const auto& runs : {tools, floors})
        for (const WebWindowRun& r : runs)
            if (r.afterKiB <= 0) {
                std::printf("memory: web window opened and closed FAILED\n");
                return 1;
            }
    printFigure("memory: all processes before the first web window",
                med(tools, &WebWindowRun::beforeKiB), med(floors, &WebWindowRun::beforeKiB), "MiB",
                0);
    printFigure("memory: all processes while it shows its page",
                med(tools, &WebWindowRun::whileKiB), med(floors, &WebWindowRun::whileKiB), "MiB",
                1.10);
    printFigure("memory: all processes 5 s after it was closed",
                med(tools, &WebWindowRun::afterKiB), med(floors, &WebWindowRun::afterKiB), "MiB",
                1.02);
    int renderersLeft = 0;
    for (const WebWindowRun& r : tools) renderersLeft = std::max(renderersLeft, r.renderersAfter);
    std::printf("%-58s %7d (%d processes, the program's: %d)  goal == 0 %s\n",
                "memory: renderers left 5 s after the web window closed", renderersLeft,
                tools.front().processesAfter, floors.front().processesAfter,
                renderersLeft == 0 ? "" : "MISSED");
    return 0;
}

// Builds and shows the pet window in this process, until it is exposed; then destroys it.
double openPetOnce(qql::app::Shell& shell) {
    const auto t0 = Clock::now();
    if (shell.load(qql::ui::windowDef(qql::WindowId::Pet)) != qql::app::LoadResult::Shown)
        return -1;
    qql::ui::ToolWindow* pet = shell.window(qql::WindowId::Pet);
    if (!QTest::qWaitForWindowExposed(pet, 30000)) return -1;
    const double t = ms(Clock::now() - t0);
    shell.destroy(qql::WindowId::Pet);
    if (!QTest::qWaitFor([&] { return shell.window(qql::WindowId::Pet) == nullptr; }, 10000))
        return -1;
    return t;
}

}  // namespace

int main(int argc, char** argv) {
    qql::test::HttpServer server;
    server.fallback([](const qql::test::Request&) {
        return qql::test::reply(200, kPage, {"Content-Type: text/html"});
    });
    // Every address of the pages goes to the loopback server: no page of the tool is reachable
    // from this machine, and both sides must load the same one.
    const std::string proxy = "--proxy-server=http://" + server.host();
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", QByteArray::fromStdString(proxy));
    const std::string path = "PATH=" QQLOOKUP_SOURCE_DIR "/tests/support/fake-bin:" +
                             std::string(std::getenv("PATH") ? std::getenv("PATH") : "");
    const std::vector<std::string> env{
        path, "QQLOOKUP_TEST_OPENED=", "QTWEBENGINE_CHROMIUM_FLAGS=" + proxy};

    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("qql-webview-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string alone = (dir / "qqlookup").string();
    std::filesystem::copy_file(QQLOOKUP_EXE, alone);
    // The windows go with it (the web view module is what this copy is without).
    std::filesystem::copy_file(QQLOOKUP_WINDOWS_LIBRARY,
                               dir / std::filesystem::path(QQLOOKUP_WINDOWS_LIBRARY).filename());
    const Launch beside{QQLOOKUP_EXE, {}, env}, without{alone, {}, env};

    XWatch x;
    int failures = 0;
    {
        constexpr int kRounds = 15;
        std::vector<double> a, b, r;
        for (const Launch* l : {&beside, &without})
            if (auto s = x.start(*l)) end(s->pid);  // warm the file cache for both
        for (int i = 0; i < kRounds; ++i) {
            std::optional<StartUp> s1, s2;
            if (i % 2 == 0) {
                s1 = x.start(beside);
                if (s1) end(s1->pid);
                s2 = x.start(without);
                if (s2) end(s2->pid);
            } else {
                s2 = x.start(without);
                if (s2) end(s2->pid);
                s1 = x.start(beside);
                if (s1) end(s1->pid);
            }
            if (!s1 || !s2) {
                std::printf("webview: the tool did not start FAILED\n");
                return 1;
            }
            a.push_back(s1->mainMappedMs);
            b.push_back(s2->mainMappedMs);
            r.push_back(s1->mainMappedMs / s2->mainMappedMs);
        }
        std::printf("%-58s %7.1f ms vs %7.1f ms  ratio %.2f  goal <= 1.10 %s\n",
                    "webview: start-up with the web view module vs without", median(a), median(b),
                    median(r), median(r) <= 1.10 ? "" : "MISSED");
    }
    if (const std::optional<StartUp> s = x.start(beside)) {
        for (const auto& [what, name] :
             {std::pair{"libQt6WebEngine", "Qt WebEngine"}, std::pair{"/libcurl", "libcurl"},
              std::pair{"/imageformats/", "Qt image plugin"}}) {
            const int n = mappingsOf(s->pid, what);
            std::printf(
                "%-58s %7d  goal == 0 %s\n",
                (std::string("startup: ") + name + " mappings when the main window shows").c_str(),
                n, n == 0 ? "" : "MISSED");
        }
        end(s->pid);
    } else {
        ++failures;
    }
    {
        const qql::Text address = qql::address::petPage("10000");
        failures += webWindowFigures(
            x, beside, {FLOOR_EXE, {"click", std::string(address.begin(), address.end())}, env});
    }
    std::filesystem::remove_all(dir);

    // The first web window pays for the module and the engine, once; later ones do not. The
    // main window here has no created action: no notice, nobody to close it.
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    std::vector<qql::ui::Binding> table;
    for (const qql::ui::Binding& b : qql::ui::bindings())
        if (!(b.window == qql::ui::windowDef(qql::WindowId::Main).id &&
              b.event == qql::ui::Event::Created))
            table.push_back(b);
    qql::app::Shell shell(table);
    if (shell.load(qql::ui::windowDef(qql::WindowId::Main)) != qql::app::LoadResult::Shown)
        return 1;
    const double first = openPetOnce(shell);
    std::vector<double> later;
    for (int i = 0; i < 5; ++i) later.push_back(openPetOnce(shell));
    if (first < 0 || *std::min_element(later.begin(), later.end()) < 0) {
        std::printf("webview: the pet window did not open FAILED\n");
        return 1;
    }
    std::printf("%-58s %7.1f ms vs %7.1f ms  ratio %.2f\n",
                "webview: first pet window shown vs later ones (engine start)", first,
                median(later), first / median(later));
    return failures == 0 ? 0 : 1;
}

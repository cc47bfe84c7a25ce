// What web views cost, and when, on the shipped build:
//  - start-up to the main window mapped (notice closed) with the web view module beside the
//    executable against a copy of the executable alone: the module must not be touched at
//    start, so the ratio should be 1;
//  - what the tool has mapped when its main window shows: no Qt WebEngine, no libcurl, no Qt
//    image plugin;
//  - resident memory, all processes, once the first pet window shows its page, against a
//    hand-written QWebEngineView program showing the same page (webview_floor.cpp);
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

std::size_t pageRequests(const qql::test::HttpServer& server) {
    std::size_t n = 0;
    for (const qql::test::Request& r : server.requests())
        n += r.target.find("qq_pet_info") != std::string::npos;
    return n;
}

bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

int mappingsOf(pid_t pid, const char* what) {
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    return maps.open(QIODevice::ReadOnly) ? static_cast<int>(maps.readAll().count(what)) : -1;
}

// The first pet window of the tool, its page requested and then settled: all its processes.
long toolWithPetKiB(XWatch& x, const Launch& tool, const qql::test::HttpServer& server) {
    const std::optional<StartUp> s = x.start(tool);
    if (!s) return -1;
    const std::size_t before = pageRequests(server);
    run({"xdotool", "mousemove", "--window", std::to_string(s->mainWindow),
         std::to_string(kPetButtonX), std::to_string(kPetButtonY), "click", "1"});
    long kib = -1;
    if (x.nextMapped(s->pid, std::chrono::seconds(60)) &&
        waitFor([&] { return pageRequests(server) > before; }, std::chrono::seconds(60))) {
        std::this_thread::sleep_for(std::chrono::seconds(3));
        kib = treeRssKiB(s->pid);
    }
    end(s->pid);
    return kib;
}

long floorWithPageKiB(XWatch& x, const Launch& floor, const qql::test::HttpServer& server) {
    const std::size_t before = pageRequests(server);
    const std::optional<StartUp> s = x.start(floor);
    if (!s) return -1;
    long kib = -1;
    if (waitFor([&] { return pageRequests(server) > before; }, std::chrono::seconds(60))) {
        std::this_thread::sleep_for(std::chrono::seconds(3));
        kib = treeRssKiB(s->pid);
    }
    end(s->pid);
    return kib;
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

void printRatio(const char* what, double ours, double base, const char* unit, double goal) {
    const double ratio = ours / base;
    std::printf("%-58s %7.1f %s vs %7.1f %s  ratio %.2f  goal <= %.2f %s\n", what, ours, unit, base,
                unit, ratio, goal, ratio <= goal ? "" : "MISSED");
}

}  // namespace

int main(int argc, char** argv) {
    qql::test::HttpServer server;
    server.fallback([](const qql::test::Request&) {
        return qql::test::reply(200, "<html><head><title>pet</title></head><body>pet</body></html>",
                                {"Content-Type: text/html"});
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
        const std::string page(address.begin(), address.end());
        const Launch floor{FLOOR_EXE, {page}, env};
        std::vector<double> tool, base;
        for (int i = 0; i < 3; ++i) {
            tool.push_back(static_cast<double>(toolWithPetKiB(x, beside, server)));
            base.push_back(static_cast<double>(floorWithPageKiB(x, floor, server)));
        }
        if (*std::min_element(tool.begin(), tool.end()) <= 0 ||
            *std::min_element(base.begin(), base.end()) <= 0) {
            std::printf("memory: with the first pet window FAILED\n");
            ++failures;
        } else {
            printRatio("memory: first pet window shown, all processes, vs QWebEngineView",
                       median(tool) / 1024, median(base) / 1024, "MiB", 1.10);
        }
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

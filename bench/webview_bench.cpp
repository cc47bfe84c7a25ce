// What web views cost, and when. Start-up to the main window shown with the web view module
// beside the executable against a copy of the executable alone (the module must not be touched
// at start: the ratio should be 1); the Qt WebEngine mappings of a tool whose main window shows
// (none); and, in this process, the first web window against later ones (the engine starts once,
// when the first one opens).
#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "app/shell.h"

namespace {

using Clock = std::chrono::steady_clock;

double ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

QProcessEnvironment toolEnvironment(const QTemporaryDir& dir) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QQLOOKUP_TEST_BOXES"), dir.filePath(QStringLiteral("boxes")));
    env.insert(QStringLiteral("PATH"),
               QStringLiteral(QQLOOKUP_SOURCE_DIR "/tests/support/fake-bin:") +
                   env.value(QStringLiteral("PATH")));
    return env;
}

// Start to main window exposed (the tool ends itself there in test builds).
double startOnce(const QString& exe, QProcessEnvironment env) {
    env.insert(QStringLiteral("QQLOOKUP_TEST_QUIT_WHEN_SHOWN"), QStringLiteral("1"));
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProgram(exe);
    const auto t0 = Clock::now();
    p.start();
    if (!p.waitForFinished(30000) || p.exitCode() != 0) return -1;
    return ms(Clock::now() - t0);
}

// How many mappings of Qt WebEngine libraries the tool has once its main window is visible.
int webEngineMappingsAtStart(const QProcessEnvironment& env) {
    QProcess tool;
    tool.setProcessEnvironment(env);
    tool.setProgram(QStringLiteral(QQLOOKUP_EXE));
    tool.start();
    if (!tool.waitForStarted(10000)) return -1;
    QProcess search;
    search.start(
        QStringLiteral("xdotool"),
        {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
         QStringLiteral("--pid"), QString::number(tool.processId())});
    int count = -1;
    if (search.waitForFinished(30000) && search.exitCode() == 0) {
        QFile maps(QStringLiteral("/proc/%1/maps").arg(tool.processId()));
        if (maps.open(QIODevice::ReadOnly))
            count = static_cast<int>(maps.readAll().count("libQt6WebEngine"));
    }
    tool.kill();
    tool.waitForFinished(10000);
    return count;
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
    // Nothing of the tool's pages is on this machine: the pet page goes to a closed port.
    qputenv("QQLOOKUP_TEST_SETTING_PORTAL_HOST", "127.0.0.1:1");
    QTemporaryDir dir;
    qputenv("QQLOOKUP_TEST_BOXES", QFile::encodeName(dir.filePath(QStringLiteral("boxes-here"))));
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    const QProcessEnvironment env = toolEnvironment(dir);

    const QString alone = dir.filePath(QStringLiteral("qqlookup"));
    if (!QFile::copy(QStringLiteral(QQLOOKUP_EXE), alone) ||
        !QFile::setPermissions(alone, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
        std::fprintf(stderr, "webview_bench: cannot copy the executable\n");
        return 1;
    }
    constexpr int kRuns = 15;
    std::vector<double> beside, without;
    startOnce(QStringLiteral(QQLOOKUP_EXE), env);  // warm the file cache for both
    startOnce(alone, env);
    for (int i = 0; i < kRuns; ++i) {
        beside.push_back(startOnce(QStringLiteral(QQLOOKUP_EXE), env));
        without.push_back(startOnce(alone, env));
    }
    if (*std::min_element(beside.begin(), beside.end()) < 0 ||
        *std::min_element(without.begin(), without.end()) < 0) {
        std::fprintf(stderr, "webview_bench: the tool did not start cleanly\n");
        return 1;
    }
    const double b = median(beside), w = median(without);
    std::printf("%-58s %7.1f ms vs %7.1f ms  ratio %.2f  goal <= %.2f %s\n",
                "webview: start-up with the web view module vs without", b, w, b / w, 1.10,
                b / w <= 1.10 ? "" : "MISSED");
    const int mappings = webEngineMappingsAtStart(env);
    std::printf("%-58s %7d  goal == 0 %s\n",
                "webview: Qt WebEngine mappings when the main window shows", mappings,
                mappings == 0 ? "" : "MISSED");

    // The first web window pays for the module and the engine, once; later ones do not.
    qql::app::Shell shell;
    if (shell.load(qql::ui::windowDef(qql::WindowId::Main)) != qql::app::LoadResult::Shown)
        return 1;
    const double first = openPetOnce(shell);
    std::vector<double> later;
    for (int i = 0; i < 5; ++i) later.push_back(openPetOnce(shell));
    if (first < 0 || *std::min_element(later.begin(), later.end()) < 0) {
        std::fprintf(stderr, "webview_bench: the pet window did not open\n");
        return 1;
    }
    std::printf("%-58s %7.1f ms vs %7.1f ms  ratio %.2f\n",
                "webview: first pet window shown vs later ones (engine start)", first,
                median(later), first / median(later));
    return 0;
}

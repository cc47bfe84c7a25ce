// Start-up time of qqlookup (to its main window shown, the notice dismissed at once) against a
// bare Qt program showing one empty 310 x 308 window, run alternately on the current display.
#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

double runOnce(const char* exe, const QProcessEnvironment& env) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProgram(QString::fromUtf8(exe));
    const auto t0 = std::chrono::steady_clock::now();
    p.start();
    if (!p.waitForFinished(30000) || p.exitCode() != 0) {
        std::fprintf(stderr, "startup_bench: %s did not end cleanly\n", exe);
        return -1;
    }
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QQLOOKUP_TEST_QUIT_WHEN_SHOWN"), QStringLiteral("1"));
    // The notice is dismissed as soon as it shows; the opener is the recording stand-in if it is
    // first on PATH, else nothing is opened at all.
    env.insert(QStringLiteral("QQLOOKUP_TEST_BOXES"), dir.filePath(QStringLiteral("boxes")));
    env.insert(QStringLiteral("PATH"),
               QStringLiteral(QQLOOKUP_SOURCE_DIR "/tests/support/fake-bin:") +
                   env.value(QStringLiteral("PATH")));
    QProcessEnvironment withControls = env;
    withControls.insert(QStringLiteral("BARE_WITH_CONTROLS"), QStringLiteral("1"));
    constexpr int kRuns = 15;
    std::vector<double> tool, bare, bareControls;
    runOnce(QQLOOKUP_EXE, env);  // warm the file cache for all
    runOnce(BARE_EXE, withControls);
    for (int i = 0; i < kRuns; ++i) {
        tool.push_back(runOnce(QQLOOKUP_EXE, env));
        bare.push_back(runOnce(BARE_EXE, env));
        bareControls.push_back(runOnce(BARE_EXE, withControls));
    }
    for (const auto* v : {&tool, &bare, &bareControls})
        if (*std::min_element(v->begin(), v->end()) < 0) return 1;
    const double t = median(tool);
    const auto report = [t](const char* what, double base, double goal) {
        const double ratio = t / base;
        std::printf("%-58s %7.1f ms vs %7.1f ms  ratio %.2f  goal <= %.2f %s\n", what, t, base,
                    ratio, goal, ratio <= goal ? "" : "MISSED");
    };
    // The notice belongs to every start, so it is in the figure, dismissed as soon as it shows.
    report("startup: main window shown (notice at once) vs empty Qt window", median(bare), 1.5);
    // Not a goal of its own: how much of the above is what any window with these texts costs.
    std::printf("%-58s %7.1f ms vs %7.1f ms  ratio %.2f  (no goal)\n",
                "startup: same vs Qt window with the same widgets by hand", t, median(bareControls),
                t / median(bareControls));
    return 0;
}

/*
 * Drives windows by running xdotool and xprop as child processes and asking again every 50 ms
 * until the answer fits. waitForWindow() gives the window id as text, and readyForInput() takes
 * that id through three steps in order: managed, placed, focused. A query that fails yields empty
 * text, which the polling reads as "not yet".
 */
#include "tests/support/xdotool.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

namespace qql::test {
namespace {

constexpr int kPollMs = 50;

// The exit code is not looked at: what was printed is returned even when the program failed.
QString run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(15000)) {
        p.kill();
        p.waitForFinished(5000);
        return {};
    }
    return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
}

bool managed(const QString& window) {
    // The window manager publishes the frame it drew once it manages the window.
    return run(QStringLiteral("xprop"),
               {QStringLiteral("-id"), window, QStringLiteral("_NET_FRAME_EXTENTS")})
        .contains(QLatin1Char('='));
}

QString geometry(const QString& window) {
    return run(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"), window});
}

// Compares text, so the id must be written as xdotool prints it, which is how waitForWindow()
// returns it.
bool focused(const QString& window) {
    return run(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus")}) == window;
}

}  // namespace

bool xdotool(const QStringList& args, QString* output, int timeoutMs) {
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    const bool ended = p.waitForFinished(timeoutMs);
    if (!ended) {
        p.kill();
        p.waitForFinished(5000);
    }
    // Filled in on failure too, with whatever was printed before the end or the kill.
    if (output != nullptr) *output = QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
    return ended && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

QString waitForWindow(const QString& title, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    // Searches at least once, even with a timeout of 0. The clock is read between searches only,
    // so a slow search can overrun timeoutMs.
    do {
        const QString found = run(QStringLiteral("xdotool"),
                                  {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                   QStringLiteral("--name"), title});
        // The search prints one id per line; the first is taken.
        if (!found.isEmpty()) return found.section(QLatin1Char('\n'), 0, 0);
        QThread::msleep(kPollMs);
    } while (clock.elapsed() < timeoutMs);
    return {};
}

bool readyForInput(const QString& window, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    // The three waits share one clock, so timeoutMs bounds them together. The condition is tested
    // before the time, so one that already holds passes even when the time is up.
    const auto waitUntil = [&](const auto& condition) {
        while (!condition()) {
            if (clock.elapsed() >= timeoutMs) return false;
            QThread::msleep(kPollMs);
        }
        return true;
    };
    if (!waitUntil([&] { return managed(window); })) return false;
    // Placed: the same geometry twice in a row (the tool corrects its place once the frame is
    // known).
    QString last;
    // `last` starts empty and an empty reading never settles, so at least two readings are needed,
    // about 50 ms apart.
    if (!waitUntil([&] {
            const QString now = geometry(window);
            const bool settled = !now.isEmpty() && now == last;
            last = now;
            return settled;
        }))
        return false;
    // Far enough in the past that the first pass asks at once; after that it asks at most once a
    // second, while focus is still checked at every poll.
    qint64 asked = -1000000;
    return waitUntil([&] {
        if (focused(window)) return true;
        if (clock.elapsed() - asked >= 1000) {  // (again) ask the window manager to activate it
            xdotool({QStringLiteral("windowactivate"), window});
            asked = clock.elapsed();
        }
        return false;
    });
}

}  // namespace qql::test

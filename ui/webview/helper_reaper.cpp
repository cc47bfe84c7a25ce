/*
 * Every two seconds a timer walks the children of each thread through /proc and reads each child's
 * stat. It waits only on those whose name and state both match, so the exit status of other
 * children is left for whoever waits for them.
 */
#include "ui/webview/helper_reaper.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <array>
#include <cstdio>

namespace qql::ui {

namespace {

constexpr int kEveryMs = 2000;

// Whether the process has ended and is a helper of the engine: "PID (NAME) Z ..." in its stat.
bool endedHelper(const QByteArray& pid) {
    const std::optional<ProcessStat> stat =
        processStat(AT_FDCWD, QByteArray("/proc/" + pid + "/stat").constData());
    return stat && stat->name == kHelperName && stat->state == 'Z';
}

}  // namespace

HelperReaper::HelperReaper(QObject* parent) : QObject(parent) {
    timer_.setInterval(kEveryMs);
    connect(&timer_, &QTimer::timeout, this, [] { reapEnded(); });
    timer_.start();
}

std::optional<ProcessStat> processStat(int dir, const char* path) {
    const int fd = ::openat(dir, path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::array<char, 512> text{};
    // One byte of the zeroed buffer is never filled, so the text stays NUL-terminated for sscanf;
    // a longer stat is cut at 511 bytes.
    const ssize_t n = ::read(fd, text.data(), text.size() - 1);
    ::close(fd);
    if (n <= 0) return std::nullopt;
    const QByteArrayView line(text.data(), n);
    // With "42 (a) b) Z 7", the last ')' gives the name "a) b", and scanning resumes at " Z 7".
    const qsizetype open = line.indexOf('('), close = line.lastIndexOf(')');
    ProcessStat stat;
    if (open < 0 || close < open ||
        std::sscanf(text.data() + close + 1, " %c %lld", &stat.state, &stat.parent) != 2)
        return std::nullopt;
    stat.name = line.sliced(open + 1, close - open - 1).toByteArray();
    return stat;
}

int HelperReaper::reapEnded() {
    int reaped = 0;
    // A child's parent is the thread that started it: every thread's children.
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile children(tasks.filePath(task) + QStringLiteral("/children"));
        // A thread may end after the listing; its file then fails to open and is skipped.
        if (!children.open(QIODevice::ReadOnly)) continue;
        for (const QByteArray& pid : children.readAll().split(' ')) {
            if (pid.trimmed().isEmpty() || !endedHelper(pid.trimmed())) continue;
            siginfo_t info{};
            // With WNOHANG, waitid also returns 0 when nothing has ended, leaving si_pid zero, so
            // both are tested before counting one.
            reaped += ::waitid(P_PID, static_cast<id_t>(pid.trimmed().toLong()), &info,
                               WEXITED | WNOHANG) == 0 &&
                      info.si_pid != 0;
        }
    }
    return reaped;
}

}  // namespace qql::ui

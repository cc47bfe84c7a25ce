#include "ui/webview/helper_reaper.h"

#include <sys/wait.h>

#include <QDir>
#include <QFile>

namespace qql::ui {

namespace {

constexpr int kEveryMs = 2000;

// Whether the process has ended and is a helper of the engine: "PID (NAME) Z ..." in its stat.
bool endedHelper(const QByteArray& pid) {
    QFile stat(QStringLiteral("/proc/") + QString::fromLatin1(pid) + QStringLiteral("/stat"));
    if (!stat.open(QIODevice::ReadOnly)) return false;
    const QByteArray line = stat.read(512);
    const qsizetype open = line.indexOf('('), close = line.lastIndexOf(')');
    if (open < 0 || close < open || line.size() < close + 3) return false;
    return QByteArrayView(line).sliced(open + 1, close - open - 1) == kHelperName &&
           line[close + 2] == 'Z';
}

}  // namespace

HelperReaper::HelperReaper(QObject* parent) : QObject(parent) {
    timer_.setInterval(kEveryMs);
    connect(&timer_, &QTimer::timeout, this, [] { reapEnded(); });
    timer_.start();
}

int HelperReaper::reapEnded() {
    int reaped = 0;
    // A child's parent is the thread that started it: every thread's children.
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile children(tasks.filePath(task) + QStringLiteral("/children"));
        if (!children.open(QIODevice::ReadOnly)) continue;
        for (const QByteArray& pid : children.readAll().split(' ')) {
            if (pid.trimmed().isEmpty() || !endedHelper(pid.trimmed())) continue;
            siginfo_t info{};
            reaped += ::waitid(P_PID, static_cast<id_t>(pid.trimmed().toLong()), &info,
                               WEXITED | WNOHANG) == 0 &&
                      info.si_pid != 0;
        }
    }
    return reaped;
}

}  // namespace qql::ui

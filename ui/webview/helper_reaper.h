// The engine's helper processes (its zygotes) are children of the tool that the engine waits for
// only when it shuts down: one killed or crashed meanwhile would stay a zombie for as long as
// the tool runs. Those that have ended are reaped, now and then, while the engine runs; no other
// child of the tool is touched (the opener and Qt wait for their own).
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QObject>
#include <QTimer>
#include <optional>

namespace qql::ui {

// The kernel's short name of the engine's helper processes (their first 15 characters).
inline constexpr QByteArrayView kHelperName = "QtWebEngineProc";

// A process's name, state and parent, from "PID (NAME) STATE PPID ..." in its stat; the name
// may hold spaces and parentheses, so it ends at the last ')'.
struct ProcessStat {
    QByteArray name;
    char state = 0;
    long long parent = 0;
};
// Of the stat at `path`, relative to the directory `dir` (AT_FDCWD: to the working directory, or
// an absolute path); none if it cannot be read.
std::optional<ProcessStat> processStat(int dir, const char* path);

class HelperReaper : public QObject {
public:
    explicit HelperReaper(QObject* parent);
    // Reaps the helpers that have ended; how many.
    static int reapEnded();

private:
    QTimer timer_;
};

}  // namespace qql::ui

// Runs the real qqlookup executable for a test, with test hooks switched on by environment.
#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <functional>

namespace qql::test {

struct ToolRun {
    int exitCode = -1;
    bool crashed = false;
    bool timedOut = false;
    QStringList boxes;   // one line per message box shown (see ui/message_box.cpp)
    QStringList opened;  // one line per address handed to the opener
    QString stderrText;
};

// Extra variables are added to the test's own environment. Message boxes are reported and
// dismissed as by OK; the fake opener records what it is handed.
// `whileRunning`, if set, is called once the process has started (e.g. to send keys), with its
// pid; the run then waits up to timeoutMs for the tool to end (and kills it if it does not).
struct ToolOptions {
    QProcessEnvironment env;
    QString program;  // empty: the qqlookup of this build
    int timeoutMs = 20000;
    std::function<void(qint64 pid)> whileRunning;
    std::function<void()> inChild;  // run in the tool's process just before it starts
};

ToolRun runTool(const ToolOptions& options);

}  // namespace qql::test

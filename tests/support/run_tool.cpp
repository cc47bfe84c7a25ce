/*
 * Starts the tool with two variables naming files in a temporary directory, waits for it to end,
 * and gathers its exit state, stderr and the lines of those files into one ToolRun. The files are
 * read before the function returns, since the directory goes with it.
 */
#include "tests/support/run_tool.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <functional>

namespace qql::test {

namespace {
QStringList readLines(const QString& path) {
    QFile f(path);
    // A file that was never made reads as no lines, like an empty one.
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}
}  // namespace

ToolRun runTool(const ToolOptions& options) {
    QTemporaryDir dir;
    const QString boxes = dir.filePath(QStringLiteral("boxes"));
    const QString opened = dir.filePath(QStringLiteral("opened"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QQLOOKUP_TEST_BOXES"), boxes);
    env.insert(QStringLiteral("QQLOOKUP_TEST_OPENED"), opened);
    // Inserted last, so a variable the test sets wins over the inherited one and over the two
    // paths above.
    env.insert(options.env);

    QProcess p;
    p.setProcessEnvironment(env);
    p.setProgram(options.program.isEmpty() ? QStringLiteral(QQLOOKUP_EXE) : options.program);
    if (options.inChild) p.setChildProcessModifier(options.inChild);
    p.start();
    ToolRun run;
    // A tool that did not start keeps the defaults: exit code -1, neither crashed nor timed out.
    if (!p.waitForStarted(10000)) return run;
    if (options.whileRunning) options.whileRunning(p.processId());
    if (!p.waitForFinished(options.timeoutMs)) {
        run.timedOut = true;
        p.kill();
        p.waitForFinished(5000);
    }
    // A killed tool counts as crashed too, so look at timedOut first.
    run.crashed = p.exitStatus() == QProcess::CrashExit;
    run.exitCode = p.exitCode();
    run.stderrText = QString::fromLocal8Bit(p.readAllStandardError());
    run.boxes = readLines(boxes);
    run.opened = readLines(opened);
    return run;
}

}  // namespace qql::test

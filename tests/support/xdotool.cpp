#include "tests/support/xdotool.h"

#include <QProcess>

namespace qql::test {

bool xdotool(const QStringList& args, QString* output, int timeoutMs) {
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    const bool ended = p.waitForFinished(timeoutMs);
    if (!ended) {
        p.kill();
        p.waitForFinished(5000);
    }
    if (output != nullptr) *output = QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
    return ended && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

}  // namespace qql::test

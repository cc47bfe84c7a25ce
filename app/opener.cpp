#include "app/opener.h"

#include <QProcess>

namespace qql::app {

void openInBrowser(const QString& address) {
    // The desktop's default handler, never a shell: the address is its one argument, whatever it
    // holds. Its output is not tied to ours and nobody waits for it.
    QProcess opener;
    opener.setProgram(QStringLiteral("xdg-open"));
    opener.setArguments({address});
    opener.setStandardInputFile(QProcess::nullDevice());
    opener.setStandardOutputFile(QProcess::nullDevice());
    opener.setStandardErrorFile(QProcess::nullDevice());
    opener.startDetached();
}

}  // namespace qql::app

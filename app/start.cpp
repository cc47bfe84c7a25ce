#include "app/start.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QStyleFactory>

#include "app/fatal.h"
#include "app/shell.h"

namespace qql::app {

int start(int argc, char** argv) {
    // The web view module, loaded on first use, needs contexts shared from the start.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    // The tool decides when it ends (its last window gone), not Qt.
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/qqlookup/icon.png")));
    QDir::setCurrent(QCoreApplication::applicationDirPath());
#ifdef QQLOOKUP_TEST_HOOKS
    if (const int n = qEnvironmentVariableIntValue("QQLOOKUP_FAIL_ALLOC"); n > 0)
        heap::failAllocation(static_cast<std::uint64_t>(n));
#endif

    Shell shell;
    QObject::connect(&shell, &Shell::finished, &app, &QCoreApplication::exit);
    switch (shell.load(ui::windowDef(WindowId::Main))) {
        case LoadResult::Failed: fatal(QStringLiteral("载入启动窗口失败"));
        case LoadResult::Gone:
            if (shell.windowCount() == 0) return 0;
            break;
        case LoadResult::Shown:
        case LoadResult::Raised: break;
    }
    return app.exec();
}

}  // namespace qql::app

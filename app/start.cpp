#include "app/start.h"

#include <cstdlib>

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QStyleFactory>
#include <QWindow>

#include "app/fatal.h"
#include "app/shell.h"
#include "ui/html_viewer.h"

namespace qql::app {

#ifdef QQLOOKUP_TEST_HOOKS
namespace {
// Test builds: with QQLOOKUP_TEST_QUIT_WHEN_SHOWN set, the tool ends at once, with 0, when the
// main window is first exposed, so that start-up can be timed from outside.
class QuitWhenShown : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Expose) std::_Exit(0);
        return false;
    }
};
}  // namespace
#endif

int start(int argc, char** argv) {
    // Qt::AA_ShareOpenGLContexts is left off on purpose: it makes every start create an OpenGL
    // context (about 65 ms here, most of the start-up) for the web view that most runs never open.
    // The web engine's flags go into the environment while this is the only thread.
    ui::prepareWebEngine();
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
#ifdef QQLOOKUP_TEST_HOOKS
    if (qEnvironmentVariableIsSet("QQLOOKUP_TEST_QUIT_WHEN_SHOWN"))
        if (QWindow* main = shell.window(WindowId::Main)->windowHandle())
            main->installEventFilter(new QuitWhenShown(main));
#endif
    return app.exec();
}

}  // namespace qql::app

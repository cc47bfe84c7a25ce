#include "app/start.h"

#include <QApplication>
#include <QDir>
#include <QStyleFactory>
#include <QWindow>
#include <cstdlib>

#include "app/fatal.h"
#include "app/platform.h"
#include "app/shell.h"
#include "hooks/hooks_windows.h"
#include "ui/tool_icon.h"
#include "ui/webview/loader.h"

namespace qql::app {

int start(int argc, char** argv, std::span<const ui::Binding> bindings) {
    // Qt::AA_ShareOpenGLContexts is left off on purpose: it makes every start create an OpenGL
    // context (most of a start-up's time) for the web view that most runs never open.
    // The web engine's flags go into the environment while this is the only thread.
    ui::prepareWebEngine();
    if (!preparePlatform(argc, argv)) return 1;
    QApplication app(argc, argv);
    loadQtChineseWithTheFirstContextMenu();
    // The tool decides when it ends (its last window gone), not Qt.
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setWindowIcon(ui::toolIcon());
    QDir::setCurrent(QCoreApplication::applicationDirPath());

    Shell shell(bindings);
    QObject::connect(&shell, &Shell::finished, &app, &QCoreApplication::exit);
    switch (shell.load(ui::windowDef(WindowId::Main))) {
        case LoadResult::Failed:
            fatal(QStringLiteral("载入启动窗口失败"));
        case LoadResult::Gone:
            if (shell.windowCount() == 0) return 0;
            break;
        case LoadResult::Shown:
        case LoadResult::Raised:
            break;
    }
    if (ui::ToolWindow* main = shell.window(WindowId::Main); main && main->windowHandle())
        hooks::mainWindowShown(*main->windowHandle());
    return app.exec();
}

}  // namespace qql::app

#include "ui/webview/loader.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QOpenGLContext>
#include <QPluginLoader>
#include <QSurfaceFormat>

#include "lookup/proxy.h"
#include "ui/webview/web_view_plugin.h"

QT_BEGIN_NAMESPACE
// Exported by Qt Gui; the same pair Qt WebEngine itself uses to reach the shared context.
Q_GUI_EXPORT QOpenGLContext* qt_gl_global_share_context();
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);
QT_END_NAMESPACE

namespace qql::ui {

namespace {

// Qt WebEngine hands its frames to Qt through the application's global shared OpenGL context
// and crashes without one. Start-up does not ask Qt for it (Qt::AA_ShareOpenGLContexts would
// make every start create a context); it is made here instead, once, before the engine loads
// and before any window has an OpenGL context that would have to share with it.
void provideSharedContext() {
    if (qt_gl_global_share_context() != nullptr) return;
    auto* context = new QOpenGLContext(QCoreApplication::instance());
    context->setFormat(QSurfaceFormat::defaultFormat());
    context->create();
    qt_gl_set_global_share_context(context);
    QObject::connect(context, &QObject::destroyed, [] { qt_gl_set_global_share_context(nullptr); });
}

QString& problem() {
    static QString text;
    return text;
}

}  // namespace

// Loaded once, from the executable's folder (a build tree) or from where it is installed, and
// never unloaded: the engine cannot be shut down and started again in one process. A module that
// cannot be loaded means no web view, ever.
WebViewFactory* webViewFactory() {
    static WebViewFactory* const loaded = [] {
        // Start-up has done it already; programs that skip start-up (tests) get it here.
        prepareWebEngine();
        provideSharedContext();
        const QDir bin(QCoreApplication::applicationDirPath());
        QStringList looked;
        for (const QString& dir :
             {bin.path(), bin.filePath(QStringLiteral(QQLOOKUP_WEBVIEW_INSTALLED_DIR))}) {
            const QString path =
                QDir::cleanPath(QDir(dir).filePath(QStringLiteral(QQLOOKUP_WEBVIEW_MODULE)));
            looked << path;
            if (!QFileInfo::exists(path)) continue;
            QPluginLoader loader(path);
            if (auto* f = qobject_cast<WebViewFactory*>(loader.instance())) return f;
            problem() = QStringLiteral("the web view module %1 does not load: %2")
                            .arg(path, loader.errorString());
            return static_cast<WebViewFactory*>(nullptr);
        }
        problem() = QStringLiteral("the web view module is not installed (looked for %1)")
                        .arg(looked.join(QStringLiteral(" and ")));
        return static_cast<WebViewFactory*>(nullptr);
    }();
    return loaded;
}

QString webViewProblem() {
    return problem();
}

void prepareWebEngineEarly(bool start) {
    WebViewFactory* f = webViewFactory();
    if (f != nullptr && start) f->startEngine();
}

QByteArray chromiumFlags(QByteArray flags, bool root) {
    static const QByteArray kNoSandbox = QByteArrayLiteral("--no-sandbox");
    if (!root || flags.split(' ').contains(kNoSandbox)) return flags;
    if (!flags.isEmpty()) flags += ' ';
    return flags + kNoSandbox;
}

void prepareWebEngine() {
    const QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    QByteArray wanted = chromiumFlags(flags, geteuid() == 0);
    // The pages go through the proxy the fetch's requests go through, unless the user has chosen
    // the engine's own.
    if (!wanted.contains("proxy-server")) {
        if (!wanted.isEmpty()) wanted += ' ';
        wanted += QByteArray::fromStdString(proxy::browserSwitches());
    }
    if (wanted != flags) qputenv("QTWEBENGINE_CHROMIUM_FLAGS", wanted);
}

}  // namespace qql::ui

#include "ui/webview/loader.h"

#include <unistd.h>

#include <QByteArrayView>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QPluginLoader>
#include <QSurfaceFormat>
#include <algorithm>

#include "lookup/proxy.h"
#include "ui/webview/drawing.h"
#include "ui/webview/web_view_plugin.h"

QT_BEGIN_NAMESPACE
// Exported by Qt Gui; the same pair Qt WebEngine itself uses to reach the shared context.
Q_GUI_EXPORT QOpenGLContext* qt_gl_global_share_context();
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);
QT_END_NAMESPACE

namespace qql::ui {

namespace {

// Qt WebEngine drawing through OpenGL hands its frames to Qt through the application's global
// shared OpenGL context and crashes without one. Start-up does not ask Qt for it
// (Qt::AA_ShareOpenGLContexts would make every start create a context); it is made here instead,
// once, before the engine loads and before any window has an OpenGL context that would have to
// share with it. False when there is no OpenGL to be had.
bool provideSharedContext() {
    if (qt_gl_global_share_context() == nullptr) {
        auto* context = new QOpenGLContext(QCoreApplication::instance());
        context->setFormat(QSurfaceFormat::defaultFormat());
        context->create();
        qt_gl_set_global_share_context(context);
        QObject::connect(context, &QObject::destroyed,
                         [] { qt_gl_set_global_share_context(nullptr); });
    }
    return qt_gl_global_share_context()->isValid();
}

// Drawing in software, the engine still asks Qt whether OpenGL may be used from other threads,
// and Qt on X11 answers with a trial context: Mesa's software renderer, LLVM and its threads,
// kept for the rest of the session. Without an OpenGL integration there is nothing to try. Qt
// reads which integration to use when it first needs one, so the choice is made now; the
// environment is given back at once, as the processes the tool starts must not inherit it.
void keepOpenGLAway() {
    if (QGuiApplication::platformName() != QLatin1String("xcb") ||
        qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION"))
        return;
    qputenv("QT_XCB_GL_INTEGRATION", "none");
    QOpenGLContext::supportsThreadedOpenGL();
    qunsetenv("QT_XCB_GL_INTEGRATION");
}

// What the engine says on the terminal about the OpenGL it was left without on purpose: that
// it was loaded as a plugin without a shared context, and that it found no OpenGL to draw with.
// Every other message goes on to where it went before.
QtMessageHandler& earlierHandler() {
    static QtMessageHandler handler = nullptr;
    return handler;
}
void withoutOpenGLWarnings(QtMsgType type, const QMessageLogContext& context, const QString& msg) {
    if (type == QtWarningMsg &&
        (msg.startsWith(QLatin1String("Qt WebEngine seems to be initialized from a plugin.")) ||
         msg.startsWith(QLatin1String("No suitable graphics backend found"))))
        return;
    earlierHandler()(type, context, msg);
}

constexpr char kPagesToReaders[] = "QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY";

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
        const bool openGL = webDrawingHere() == WebDrawing::OpenGL && provideSharedContext();
        if (!openGL) {
            keepOpenGLAway();
            earlierHandler() = qInstallMessageHandler(withoutOpenGLWarnings);
        }
        const QDir bin(QCoreApplication::applicationDirPath());
        QStringList looked;
        for (const QString& dir :
             {bin.path(), bin.filePath(QStringLiteral(QQLOOKUP_WEBVIEW_INSTALLED_DIR))}) {
            const QString path =
                QDir::cleanPath(QDir(dir).filePath(QStringLiteral(QQLOOKUP_WEBVIEW_MODULE)));
            looked << path;
            if (!QFileInfo::exists(path)) continue;
            QPluginLoader loader(path);
            if (auto* f = qobject_cast<WebViewFactory*>(loader.instance())) {
                if (!openGL) f->drawInSoftware();
                return f;
            }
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

QString engineLimitProblem(const rlimit& openFiles, const rlimit& addressSpace) {
    if (openFiles.rlim_cur != RLIM_INFINITY && openFiles.rlim_cur < kEngineOpenFiles)
        return QStringLiteral(
                   "网页浏览组件无法启动：本程序可同时打开的文件数上限为 %1，至少需要 %2。")
            .arg(openFiles.rlim_cur)
            .arg(kEngineOpenFiles);
    if (addressSpace.rlim_cur != RLIM_INFINITY && addressSpace.rlim_cur < kEngineAddressSpace)
        return QStringLiteral(
                   "网页浏览组件无法启动：本程序的地址空间上限为 %1 MB，至少需要 %2 MB。")
            .arg(addressSpace.rlim_cur >> 20)
            .arg(kEngineAddressSpace >> 20);
    return {};
}

QString engineLimitProblem() {
    rlimit openFiles{RLIM_INFINITY, RLIM_INFINITY}, addressSpace{RLIM_INFINITY, RLIM_INFINITY};
    ::getrlimit(RLIMIT_NOFILE, &openFiles);
    ::getrlimit(RLIMIT_AS, &addressSpace);
    return engineLimitProblem(openFiles, addressSpace);
}

void loadWebViewModuleEarly() {
    if (!engineLimitProblem().isEmpty()) return;
    webViewFactory();
}

QByteArray chromiumFlags(QByteArray flags, bool root) {
    struct Switch {
        QByteArrayView whole;
        bool forRootOnly;
    };
    // clang-format off
    // switch               for root only
    const Switch kSwitches[] = {
        {"--no-sandbox",     true},
        {kScriptHeapSwitch,  false},
    };
    // clang-format on
    const auto nameOf = [](QByteArrayView s) {
        const qsizetype equals = s.indexOf('=');
        return equals < 0 ? s : s.first(equals);
    };
    const QList<QByteArray> given = flags.split(' ');
    for (const Switch& s : kSwitches) {
        if (s.forRootOnly && !root) continue;
        const bool named = std::any_of(given.begin(), given.end(), [&](const QByteArray& g) {
            return nameOf(g) == nameOf(s.whole);
        });
        if (named) continue;
        if (!flags.isEmpty()) flags += ' ';
        flags += s.whole;
    }
    return flags;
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
    // On Linux this engine keeps its pages from screen readers unless told otherwise. Told, it
    // still builds a page's tree only while Qt's accessibility is active, that is while a reader
    // listens on the accessibility bus, and follows it when one starts or stops later. A value
    // the user set stays.
    if (!qEnvironmentVariableIsSet(kPagesToReaders)) qputenv(kPagesToReaders, "1");
}

}  // namespace qql::ui

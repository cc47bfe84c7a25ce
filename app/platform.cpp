/*
 * Settles which Qt platform plugin the windows run on and loads Qt's Chinese texts.
 * preparePlatform gathers the environment and arguments into a SessionEnv, and choosePlatform
 * answers with a platform to force, a problem to print, or neither, which leaves the choice to Qt.
 * This must happen before the GUI application object is built, as Qt reads QT_QPA_PLATFORM then.
 * The translation functions, by contrast, need that object to exist.
 */
#include "app/platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTranslator>
#include <cstdio>

namespace qql::app {

namespace {

// The prefix also covers variants such as wayland-egl.
bool isWaylandPlugin(QByteArrayView name) {
    return name.startsWith("wayland");
}

// Qt's Wayland platform plugins, from Debian's qt6-wayland, where Qt looks for them.
bool waylandPluginInstalled(QByteArrayView name) {
    // Plain "wayland" has a file name of its own; "wayland-egl" becomes libqwayland-egl.so.
    const QString file = name == "wayland"
                             ? QStringLiteral("libqwayland-generic.so")
                             : QStringLiteral("libq%1.so").arg(QString::fromLatin1(name));
    QStringList roots =
        qEnvironmentVariable("QT_PLUGIN_PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    roots << QLibraryInfo::path(QLibraryInfo::PluginsPath);
    for (const QString& root : roots)
        if (QFileInfo::exists(QDir(root).filePath(QStringLiteral("platforms/") + file)))
            return true;
    return false;
}

}  // namespace

PlatformChoice choosePlatform(const SessionEnv& env,
                              const std::function<bool(QByteArrayView plugin)>& pluginInstalled) {
    if (!env.qpaPlatform.isEmpty()) {
        // Qt tries the listed platforms in order; only a list of nothing but missing Wayland
        // plugins would end in its abort.
        for (const QByteArray& entry : env.qpaPlatform.split(';')) {
            // Cuts off plugin options after a colon. "wayland;xcb" is accepted even without the
            // Wayland plugin, because xcb is no Wayland name.
            const QByteArray name = entry.split(':').first().trimmed();
            if (!name.isEmpty() && (!isWaylandPlugin(name) || pluginInstalled(name))) return {};
        }
        return {{},
                QStringLiteral("qqlookup: QT_QPA_PLATFORM=%1 asks for native Wayland, but Qt's "
                               "Wayland plugin is not installed (Debian package qt6-wayland). "
                               "Unset QT_QPA_PLATFORM to run on XWayland.")
                    .arg(QString::fromLocal8Bit(env.qpaPlatform))};
    }
    // Either sign is enough to count as a Wayland session.
    const bool wayland = !env.waylandDisplay.isEmpty() || env.sessionType == "wayland";
    if (!wayland && env.display.isEmpty() && !env.platformArgument)
        return {{},
                QStringLiteral("qqlookup: no display to open the windows on (DISPLAY and "
                               "WAYLAND_DISPLAY are not set); the commands need none: qqlookup "
                               "status NUMBER, qqlookup watch NUMBER, qqlookup show -o FILE "
                               "NUMBER (qqlookup --help says more)")};
    if (!wayland) return {};
    // DISPLAY in a Wayland session means XWayland, which is preferred even where the Wayland
    // plugin is installed.
    if (!env.display.isEmpty()) return {QByteArrayLiteral("xcb"), {}};
    if (pluginInstalled("wayland")) return {};
    return {
        {},
        QStringLiteral("qqlookup: this Wayland session has no XWayland (DISPLAY is not set) "
                       "and Qt's Wayland plugin is not installed (Debian package qt6-wayland).")};
}

// Whether Qt's own options name a platform or an X display (in either of the forms Qt reads).
bool namesPlatform(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        QByteArrayView a(argv[i]);
        // Drops one of two dashes, so that --platform compares equal to -platform.
        if (a.startsWith("--")) a = a.sliced(1);
        if (a == "-platform" || a == "-display") return true;
    }
    return false;
}

bool preparePlatform(int argc, char** argv) {
    const SessionEnv env{qgetenv("QT_QPA_PLATFORM"), qgetenv("WAYLAND_DISPLAY"),
                         qgetenv("XDG_SESSION_TYPE"), qgetenv("DISPLAY"),
                         namesPlatform(argc, argv)};
    const PlatformChoice choice = choosePlatform(env, waylandPluginInstalled);
    if (!choice.problem.isEmpty()) {
        std::fprintf(stderr, "%s\n", choice.problem.toLocal8Bit().constData());
        return false;
    }
    // Qt still lets a -platform argument override this variable.
    if (!choice.platform.isEmpty()) qputenv("QT_QPA_PLATFORM", choice.platform);
    return true;
}

void loadQtChinese() {
    // Kept by the application; without the file (qt6-translations-l10n) Qt's English stays.
    auto* qt = new QTranslator(QCoreApplication::instance());
    if (qt->load(QStringLiteral("qtbase_zh_CN"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qt);
}

namespace {

// Sees the events of the whole application until the first context menu, then retires.
class FirstContextMenu : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::ContextMenu) {
            // Before the widget builds its menu from Qt's texts.
            loadQtChinese();
            // Removed at once, since deleteLater acts only back in the event loop and another
            // context menu before that would load the texts again.
            QCoreApplication::instance()->removeEventFilter(this);
            deleteLater();
        }
        // The base class returns false, so the widget still gets the event and opens its menu.
        return QObject::eventFilter(watched, e);
    }
};

}  // namespace

void loadQtChineseWithTheFirstContextMenu() {
    // The application owns the filter, which is thus freed even if no context menu ever opens.
    QCoreApplication::instance()->installEventFilter(
        new FirstContextMenu(QCoreApplication::instance()));
}

}  // namespace qql::app

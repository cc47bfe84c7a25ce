// The module's root object: creates web views once it is sure the engine can start.
#include <QCoreApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLoggingCategory>
#include <QObject>
#include <QQuickWindow>
#include <QTranslator>

#include "ui/webview/engine_web_view.h"
#include "ui/webview/helper_reaper.h"
#include "ui/webview/web_view_plugin.h"

namespace qql::ui {

namespace {

// Qt WebEngine ends the process (qFatal) when its helper process is missing. Look where it
// looks, in its order, so that a missing helper only means no web view.
bool helperProcessExists() {
    const QString name = QStringLiteral("QtWebEngineProcess");
    const QString fromEnv = qEnvironmentVariable("QTWEBENGINEPROCESS_PATH");
    if (!fromEnv.isEmpty()) return QFileInfo::exists(fromEnv);
    return QFileInfo::exists(QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath) +
                             QLatin1Char('/') + name) ||
           QFileInfo::exists(QCoreApplication::applicationDirPath() + QLatin1Char('/') + name);
}

}  // namespace

class WebViewModule : public QObject, public WebViewFactory {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QQL_WEB_VIEW_FACTORY_IID)
    Q_INTERFACES(qql::ui::WebViewFactory)
public:
    WebViewModule() {
        // The engine would print its start-up parameters on the user's terminal.
        QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
        // The engine's own texts (its context menu) in Simplified Chinese, whatever the locale,
        // from the same package as Qt's other translations (qt6-translations-l10n).
        auto* texts = new QTranslator(this);
        if (texts->load(QStringLiteral("qtwebengine_zh_CN"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            QCoreApplication::installTranslator(texts);
    }
    QWidget* createWebView(const WebViewSettings& settings, QWidget* parent) override {
        if (!helperProcessExists()) return nullptr;
        reapHelpers();
        return new EngineWebView(settings, parent);
    }
    void drawInSoftware() override {
        // Qt Quick draws the view; with its software scene graph the engine sees no OpenGL and
        // composites in software too.
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    }

private:
    // From the engine's start on.
    void reapHelpers() {
        if (reaper_ == nullptr) reaper_ = new HelperReaper(this);
    }
    HelperReaper* reaper_ = nullptr;
};

}  // namespace qql::ui

#include "module.moc"

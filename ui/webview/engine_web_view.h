// The HtmlViewer control over Qt WebEngine. Lives in the web view module only.
#pragma once

#include <QString>
#include <QWebEngineView>

#include "ui/webview/web_view_plugin.h"

namespace qql::ui {

// A web view with the settings of the tool's HtmlViewer kind, fixed at creation.
class EngineWebView : public QWebEngineView, public WebView {
    Q_OBJECT
    Q_INTERFACES(qql::ui::WebView)
public:
    EngineWebView(const WebViewSettings& settings, QWidget* parent);

    // Loads the address exactly as its bytes say, percent sequences included.
    void setAddress(const QByteArray& address) override;
    QString caption() const override;
    QString statusText() const override { return statusText_; }

private:
    QString statusText_;
};

}  // namespace qql::ui

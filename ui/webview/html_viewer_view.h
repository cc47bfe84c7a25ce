// The HtmlViewer control over Qt WebEngine. Lives in the web view module only.
#pragma once

#include <QString>
#include <QWebEngineView>

#include "ui/webview/web_view_plugin.h"

namespace qql::ui {

// A web view with the settings of the tool's HtmlViewer kind. Beside them it keeps the view's
// own properties (url, title, zoomFactor); `url` is written through setUrl, which starts the load.
class HtmlViewerView : public QWebEngineView {
    Q_OBJECT
    Q_PROPERTY(int FontSize READ fontSize CONSTANT)
    Q_PROPERTY(bool Offline READ offline CONSTANT)
    Q_PROPERTY(bool Silent READ silent CONSTANT)
    Q_PROPERTY(QString StatusText READ statusText)
    Q_PROPERTY(QString Caption READ caption)
    Q_PROPERTY(QByteArray Address READ address WRITE loadAddress)
public:
    HtmlViewerView(const WebViewSettings& settings, QWidget* parent);

    int fontSize() const { return fontSize_; }  // 0..4, out-of-range settings clamped
    bool offline() const { return offline_; }
    bool silent() const { return silent_; }
    // The address of the link under the mouse, empty when there is none.
    QString statusText() const { return statusText_; }
    QString caption() const;
    QByteArray address() const { return address_; }
    // Loads the address exactly as its bytes say, percent sequences included.
    void loadAddress(const QByteArray& address);

private:
    int fontSize_;
    bool offline_;
    bool silent_;
    QString statusText_;
    QByteArray address_;
};

}  // namespace qql::ui

// The seam between the tool and its web view module. The tool includes only this header; the
// module, the one piece linked against Qt WebEngine, implements it.
#pragma once

#include <QByteArray>
#include <QString>
#include <QWidget>
#include <QtPlugin>

namespace qql::ui {

// A web view's settings as the window definition gives them.
struct WebViewSettings {
    int fontSize = 2;  // 0..4, 2 = normal size
    bool offline = false;
    bool silent = false;
    // Loaded at once when not empty: the address's bytes as the engine is to request them, every
    // byte a URL cannot carry already percent-encoded.
    QByteArray address;
};

// The module's root object. The web view it creates carries the properties FontSize, Offline,
// Silent, url, Address (writable: stores the address's bytes, as in WebViewSettings, and starts
// loading it), StatusText and Caption.
class WebViewFactory {
public:
    virtual ~WebViewFactory() = default;
    // nullptr when the engine cannot run here.
    virtual QWidget* createWebView(const WebViewSettings& settings, QWidget* parent) = 0;
};

}  // namespace qql::ui

#define QQL_WEB_VIEW_FACTORY_IID "org.qqlookup.WebViewFactory/1"
Q_DECLARE_INTERFACE(qql::ui::WebViewFactory, QQL_WEB_VIEW_FACTORY_IID)

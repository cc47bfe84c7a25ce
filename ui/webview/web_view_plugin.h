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

// What the tool asks of a web view. The widget the factory makes implements it; the tool reaches
// it from the widget with qobject_cast.
class WebView {
public:
    virtual ~WebView() = default;
    // Stores the address's bytes, as in WebViewSettings, and starts loading them; returns at once.
    virtual void setAddress(const QByteArray& address) = 0;
    // The page's title.
    virtual QString caption() const = 0;
    // The address of the link under the mouse, empty when there is none.
    virtual QString statusText() const = 0;
};

// The module's root object.
class WebViewFactory {
public:
    virtual ~WebViewFactory() = default;
    // A widget that implements WebView; nullptr when the engine cannot run here.
    virtual QWidget* createWebView(const WebViewSettings& settings, QWidget* parent) = 0;
    // Before the first web view: the views draw with Qt Quick's software scene graph, and the
    // engine composites its pages in software, without OpenGL.
    virtual void drawInSoftware() = 0;
};

}  // namespace qql::ui

#define QQL_WEB_VIEW_IID "org.qqlookup.WebView/1"
Q_DECLARE_INTERFACE(qql::ui::WebView, QQL_WEB_VIEW_IID)
#define QQL_WEB_VIEW_FACTORY_IID "org.qqlookup.WebViewFactory/4"
Q_DECLARE_INTERFACE(qql::ui::WebViewFactory, QQL_WEB_VIEW_FACTORY_IID)

// The web view control. It lives in a module of its own that is loaded the first time a web
// window opens, so that start-up does not pay for the browser engine.
#pragma once

#include <QByteArray>
#include <QWidget>
#include <string_view>

#include "ui/webview/web_view_plugin.h"
#include "ui/window_defs.h"

namespace qql::ui {

// Creates the web view with the definition's settings applied, loading its text (and setting)
// as its address; nullptr when the engine cannot be had (the window's load then fails quietly).
// The widget is a WebView.
QWidget* createWebView(const ControlDef& def, QWidget* parent);

// The address as a browser requests it: bytes a URL cannot carry as they are (controls, space,
// quotes, angle brackets, the bytes from 0x7F up) percent-encoded, everything else, percent
// signs and the sequences typed with them included, left as it is.
QByteArray webAddress(std::string_view gbk);

}  // namespace qql::ui

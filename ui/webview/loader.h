// Loading the web view module and setting up the engine's process environment. Compiled into the
// tool (not the module): it is what finds and starts the module.
#pragma once

#include <QByteArray>
#include <QString>

namespace qql::ui {

class WebViewFactory;

// The module's factory, loaded the first time; nullptr when the module or the engine cannot be had.
WebViewFactory* webViewFactory();
// Why webViewFactory() gave nullptr, for the user; empty while it has not.
QString webViewProblem();
// Ahead of the first web view, when the user may be about to open one: loads the module (and,
// where the views draw through OpenGL, makes the shared context). The engine itself starts with
// the first view: memory given to it is never given back, and most approaches end in no click.
void loadWebViewModuleEarly();

// Chromium's sandbox cannot start for root, so root needs --no-sandbox; nobody else gets it. The
// pages are offered to screen readers while one listens. Call before the engine is loaded
// (start-up does it before the QApplication exists).
void prepareWebEngine();
QByteArray chromiumFlags(QByteArray flags, bool root);

}  // namespace qql::ui

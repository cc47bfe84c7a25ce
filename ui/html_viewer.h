// The web view control. It lives in a module of its own that is loaded the first time a web
// window opens, so that start-up does not pay for the browser engine.
#pragma once

#include <QString>
#include <QWidget>

#include "ui/window_defs.h"

namespace qql::ui {

// Creates the web view with the definition's settings applied; nullptr when the engine cannot
// be had (the window's load then fails quietly).
QWidget* createHtmlViewer(const ControlDef& def, QWidget* parent);

// Stores the address and starts loading it; returns at once.
void setHtmlViewerUrl(QWidget* viewer, const QString& url);

// The page title and the address of the link under the mouse.
QString htmlViewerCaption(const QWidget* viewer);
QString htmlViewerStatusText(const QWidget* viewer);

}  // namespace qql::ui

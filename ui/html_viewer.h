// The web view control. It lives in a module of its own that is loaded the first time a web
// window opens, so that start-up does not pay for the browser engine.
#pragma once

#include <QString>
#include <QWidget>
#include <string_view>

#include "ui/window_defs.h"

namespace qql::ui {

// Creates the web view with the definition's settings applied; nullptr when the engine cannot
// be had (the window's load then fails quietly).
QWidget* createHtmlViewer(const ControlDef& def, QWidget* parent);

// Stores the address (GBK bytes, as the lookups make it) and starts loading it; returns at once.
void setHtmlViewerUrl(QWidget* viewer, std::string_view gbk);

// The address as a browser requests it: bytes a URL cannot carry as they are (controls, space,
// quotes, angle brackets, the bytes from 0x7F up) percent-encoded, everything else, percent
// signs and the sequences typed with them included, left as it is.
QByteArray webAddress(std::string_view gbk);

// The page title and the address of the link under the mouse.
QString htmlViewerCaption(const QWidget* viewer);
QString htmlViewerStatusText(const QWidget* viewer);

}  // namespace qql::ui

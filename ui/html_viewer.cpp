#include "ui/html_viewer.h"

namespace qql::ui {

// Placeholder until the web view module lands: no web view can be created yet.
QWidget* createHtmlViewer(const ControlDef&, QWidget*) { return nullptr; }
void setHtmlViewerUrl(QWidget*, const QString&) {}

}  // namespace qql::ui

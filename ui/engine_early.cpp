#include "ui/engine_early.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

#include "ui/webview/loader.h"

namespace qql::ui {
namespace {

bool& loaded() {
    static bool done = false;
    return done;
}

class Approach : public QObject {
public:
    explicit Approach(QWidget* control) : QObject(control) {
        // The pointer moving over the button, not a window appearing under a pointer at rest.
        control->setMouseTracking(true);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if ((e->type() == QEvent::MouseMove || e->type() == QEvent::FocusIn) && !loaded()) {
            loaded() = true;
            // Right after the event, so the button shows its hover or focus look first; then the
            // loading holds the window thread while it runs.
            QTimer::singleShot(0, [] { loadWebViewModuleEarly(); });
        }
        return QObject::eventFilter(watched, e);
    }
};

}  // namespace

void prepareWebEngineOnApproach(QWidget* control) {
    if (loaded()) return;
    control->installEventFilter(new Approach(control));
}

}  // namespace qql::ui

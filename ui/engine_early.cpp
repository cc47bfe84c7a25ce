#include "ui/engine_early.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

#include "ui/webview/loader.h"

namespace qql::ui {
namespace {

struct Done {
    bool loaded = false;
    bool started = false;
};
Done& done() {
    static Done d;
    return d;
}

// Each step runs right after the event that asked for it, so the button shows its hover or
// focus look first; then the step holds the window thread while it runs.
void step(bool start) {
    QTimer::singleShot(0, [start] { prepareWebEngineEarly(start); });
}

class Approach : public QObject {
public:
    explicit Approach(QWidget* control) : QObject(control), control_(control) {
        // The pointer moving over the button, not a window appearing under a pointer at rest.
        control->setMouseTracking(true);
        rest_.setSingleShot(true);
        rest_.setInterval(kRestBeforeEngineStart);
        connect(&rest_, &QTimer::timeout, this, [this] {
            if (done().started || !(control_->underMouse() || control_->hasFocus())) return;
            done().started = true;
            step(true);
        });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        switch (e->type()) {
            case QEvent::MouseMove:
            case QEvent::FocusIn:
                if (!done().loaded) {
                    done().loaded = true;
                    step(false);
                }
                if (!done().started && !rest_.isActive()) rest_.start();
                break;
            case QEvent::Leave:
            case QEvent::FocusOut:
                if (!control_->underMouse() && !control_->hasFocus()) rest_.stop();
                break;
            default:
                break;
        }
        return QObject::eventFilter(watched, e);
    }

private:
    QWidget* control_;
    QTimer rest_;
};

}  // namespace

void prepareWebEngineOnApproach(QWidget* control) {
    if (done().started) return;
    control->installEventFilter(new Approach(control));
}

}  // namespace qql::ui

// Top-level windows that another X client destroyed (xkill's way, a window manager's, any
// program's XDestroyWindow): Qt goes on as if they were there, so the shell is told, to forget
// them as closed ones. The X errors that Qt's own later requests on such a window cause are
// expected, and kept off the terminal.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QWidget>
#include <functional>
#include <set>

namespace qql::app {

class DestroyedElsewhere : public QAbstractNativeEventFilter {
public:
    // Called, from inside the event's delivery, with the destroyed window's id. Watches as long
    // as it lives (needs a QCoreApplication; without one it watches nothing).
    explicit DestroyedElsewhere(std::function<void(WId window)> destroyed);
    ~DestroyedElsewhere() override;
    DestroyedElsewhere(const DestroyedElsewhere&) = delete;
    DestroyedElsewhere& operator=(const DestroyedElsewhere&) = delete;

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr* result) override;

private:
    std::function<void(WId)> destroyed_;
    std::set<WId> gone_;
};

}  // namespace qql::app

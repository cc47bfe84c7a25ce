// A top-level window built from its definition by the one generic builder.
#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "ui/window_defs.h"

namespace qql::ui {

class ToolWindow;

// Windows go through Qt's deferred deletion: one may be discarded from inside its own event
// handler (its close event, a click on one of its buttons).
struct DeferredDelete {
    void operator()(QObject* o) const { o->deleteLater(); }
};
using WindowPtr = std::unique_ptr<ToolWindow, DeferredDelete>;

class ToolWindow : public QWidget {
    Q_OBJECT
public:
    const WindowDef& def() const { return def_; }
    // The control of that name, or the one with that role, if the window has it.
    QWidget* control(std::string_view name) const;
    QWidget* control(Role role) const;
    template <class T, class Key>
    T* control(Key key) const {
        return qobject_cast<T*>(control(key));
    }

    // Shows the window hidden-built so far, centred on its screen, its outer size as defined.
    void showCentred();
    // Writes the title, and tells screen readers the window's new name even when it reads as
    // before.
    void setTitleAndTellReaders(const QString& title);

signals:
    // The control's name, as the window definition spells it.
    void clicked(std::string_view control);
    // The user closed it (close box, Alt+F4, Esc): it is to be destroyed at once.
    void closedByUser();

protected:
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    friend WindowPtr buildWindow(const WindowDef& def);
    explicit ToolWindow(const WindowDef& def);
    void fitFonts();
    void fitOuterSize();
    void refit();
    void place();
    void setClientSize(QSize client);
    void holdSize(QSize client);
    bool managerSized() const;
    QSize clientSizeFor(QMargins frame) const;
    void askAgainAfterStep(int tries);
    void putBackFromMaximised(int tries);
    static constexpr int kAskAgainTries = 3;
    static constexpr std::chrono::milliseconds kAskAgainDelay{150};
    QMargins frame() const;

    struct Control {
        const ControlDef* def;
        QWidget* widget;  // a child of the window, which owns it
    };

    const WindowDef& def_;
    std::vector<Control> controls_;  // definition order
    bool fitted_ = false;
    std::optional<QPoint> framePos_;  // where the frame is to go, until it is there
    int placeAttempts_ = 0;
    int placedChecks_ = 0;
    QTimer placeTimer_;
    static constexpr int kMaxPlaceAttempts = 40;
    static constexpr std::chrono::milliseconds kPlaceRecheck{50};
    QMargins appliedMargins_;
    int sizeAsks_ = 0;  // asked again for the size of the same frame
    static constexpr int kMaxSizeAsks = 5;
    bool framesPublished_ = false;
    bool exposed_ = false;
    bool fontsFitted_ = false;
};

// Builds the window and its controls, all hidden, controls in definition order with the first on
// top, tab order and focus as defined. nullptr when a control cannot be created.
WindowPtr buildWindow(const WindowDef& def);

}  // namespace qql::ui

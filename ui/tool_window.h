// A top-level window built from its definition by the one generic builder.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string_view>

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "ui/window_defs.h"

namespace qql::ui {

class ToolWindow : public QWidget {
    Q_OBJECT
public:
    const WindowDef& def() const { return def_; }
    QWidget* control(std::string_view name) const;
    template <class T>
    T* control(std::string_view name) const {
        return qobject_cast<T*>(control(name));
    }

    // Shows the window hidden-built so far, centred on its screen, its outer size as defined.
    void showCentred();

    // Marked by a destroy request of an action, cleared when the request is carried out.
    bool destroyMarked = false;

signals:
    void clicked(QString control);
    // The user closed it (close box, Alt+F4, Esc): it is to be destroyed at once.
    void closedByUser();

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    friend std::unique_ptr<ToolWindow> buildWindow(const WindowDef& def);
    explicit ToolWindow(const WindowDef& def);
    void fitOuterSize();

    const WindowDef& def_;
    bool fitted_ = false;
    void place();
    std::optional<QPoint> framePos_;  // where the frame is to go, until it is there
    int placeAttempts_ = 0;
    int placedChecks_ = 0;
    QTimer placeTimer_;
    static constexpr int kMaxPlaceAttempts = 40;
    static constexpr std::chrono::milliseconds kPlaceRecheck{50};
    QMargins appliedMargins_;
};

// Builds the window and its controls, all hidden, controls in definition order with the first on
// top, tab order and focus as defined. nullptr when a control cannot be created.
std::unique_ptr<ToolWindow> buildWindow(const WindowDef& def);

}  // namespace qql::ui

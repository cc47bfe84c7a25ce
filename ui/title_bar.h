// The title bar the tool draws itself where the platform's own would be wrong. On native Wayland
// the toolkit's client-side title bar offers minimise and maximise on every window and resizes a
// window from its border; there each window of the tool is frameless and carries this bar
// instead: its title, a close box, minimise and maximise only where the window has them, a drag
// on the title that moves the window and no border that resizes it.
#pragma once

#include <QWidget>
#include <optional>

class QAbstractButton;

namespace qql::ui {

// Whether the tool draws its windows' title bars itself: on native Wayland only.
bool drawsOwnTitleBars();

// The bar's height; the bar is the whole frame, so the outer size is the client's plus this.
int titleBarHeight();

class TitleBar : public QWidget {
    Q_OBJECT
public:
    // A bar across the top of `window` (a top-level widget, made frameless by its owner), which
    // follows the window's width, title, activation and maximised state.
    TitleBar(QWidget* window, bool minimise, bool maximise);

    // The buttons the bar shows, in their order from left to right.
    QList<QAbstractButton*> buttons() const;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    void follow();
    void toggleMaximised();
    void layOutButtons();

    QWidget* window_;
    bool maximisable_;
    QList<QAbstractButton*> buttons_;
    std::optional<QPoint> pressedAt_;  // a press on the title, until it moves or is released
};

}  // namespace qql::ui

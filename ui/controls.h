// The control kinds over Qt widgets. Every control carries its definition name as objectName for
// those who look at the widget tree from outside (tests, accessibility inspectors); the tool finds
// its controls by their definitions.
#pragma once

#include <QWidget>

#include "ui/window_defs.h"

namespace qql::ui {

// When a control's caption font is chosen: at once, or later by fitFont() (a window does it when
// it is first exposed, so that loading the fonts does not hold back its map).
enum class FontFit { Now, Later };

// Creates the control as a hidden child of parent; nullptr when it cannot be created (only a
// web view can fail), in which case nothing is left behind.
QWidget* createControl(const ControlDef& def, QWidget* parent, FontFit fit = FontFit::Now);

// Gives a control with a caption the font its text fits in; nothing for the other kinds.
void fitFont(const ControlDef& def, QWidget* control);

// A transparent child that swallows the mouse over what lies below it; it draws nothing and
// takes no focus, so keys still reach the control underneath. Only the wheel passes through, to
// what lies below: the page may be scrolled and looked at, its links cannot be clicked.
class TransLabel : public QWidget {
    Q_OBJECT
public:
    explicit TransLabel(QWidget* parent);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
};

}  // namespace qql::ui

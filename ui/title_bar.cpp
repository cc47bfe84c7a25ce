/*
 * Draws a window's title bar and turns mouse input on it into minimise, maximise, close and move
 * requests. The bar is a child of the window and filters its events: a resize, state change or
 * show lays it out again, while a title or activation change only repaints it. Title, activation
 * and maximised state are read from the window at each use, so no copy can go stale. The mouse
 * handlers share one remembered press position, which a press sets and a drag, release or double
 * click clears.
 */
#include "ui/title_bar.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyleHints>
#include <QWindow>
#include <array>

#include "hooks/hooks_windows.h"
#include "ui/fonts.h"

namespace qql::ui {

namespace {

// The bar's look: the olive-green caption of the XP look, its buttons framed in white, the close
// box in the look's red-orange.
struct Metrics {
    int height = 22;
    // The glyph coordinates in CaptionButton::paintEvent are partly fixed numbers that suit 18
    // pixels; another size means adjusting them too.
    int buttonSize = 18;
    int buttonGap = 2;
    int rightMargin = 3;
    int textLeft = 6;
    int textGapToButtons = 6;
    int buttonRadius = 3;
    int glyphPen = 2;
};
constexpr Metrics kMetrics;

struct Gradient {
    QColor top, bottom;
};
struct Palette {
    Gradient active, inactive;
    QColor activeText, inactiveText, bottomLine;
    Gradient button, buttonHot, buttonDown, close, closeHot, closeDown;
    QColor buttonFrame, glyph;
};
const Palette& colours() {
    // Entries are matched to Palette's members by position: two swapped entries of one type would
    // still compile and show wrong colours.
    static const Palette p{
        {QColor(196, 208, 156), QColor(140, 161, 96)},   // active caption
        {QColor(226, 226, 213), QColor(203, 202, 184)},  // inactive caption
        QColor(255, 255, 255),                           // active title
        QColor(133, 130, 111),                           // inactive title
        QColor(55, 98, 6),                               // the look's border colour
        {QColor(197, 212, 157), QColor(125, 148, 82)},   // minimise, maximise
        {QColor(220, 232, 186), QColor(151, 175, 104)},  //   under the pointer
        {QColor(118, 140, 76), QColor(160, 182, 118)},   //   pressed
        {QColor(234, 145, 110), QColor(200, 74, 38)},    // close
        {QColor(247, 176, 145), QColor(222, 100, 62)},   //   under the pointer
        {QColor(186, 62, 30), QColor(226, 120, 86)},     //   pressed
        QColor(255, 255, 255),                           // every button's frame
        QColor(255, 255, 255),                           // every button's glyph
    };
    return p;
}

QLinearGradient vertical(const Gradient& g, const QRectF& r) {
    QLinearGradient lg(r.topLeft(), r.bottomLeft());
    lg.setColorAt(0, g.top);
    lg.setColorAt(1, g.bottom);
    return lg;
}

enum class Glyph { Minimise, Maximise, Close };

struct ButtonDef {
    Glyph glyph;
    const char* name;        // the object name tests and screen readers see
    const char* accessible;  // what a screen reader calls it
};
// Left to right.
constexpr std::array<ButtonDef, 3> kButtons = {{
    {Glyph::Minimise, "minimise", "最小化"},
    {Glyph::Maximise, "maximise", "最大化"},
    {Glyph::Close, "close", "关闭"},
}};

class CaptionButton : public QAbstractButton {
public:
    CaptionButton(const ButtonDef& def, QWidget* parent)
        : QAbstractButton(parent), glyph_(def.glyph) {
        setObjectName(QLatin1String(def.name));
        setAccessibleName(QString::fromUtf8(def.accessible));
        // Clicking a caption button must not take the keyboard focus from the window's controls.
        setFocusPolicy(Qt::NoFocus);
        // Makes Qt repaint the button when the pointer enters or leaves; paintEvent's underMouse()
        // colours depend on it.
        setAttribute(Qt::WA_Hover);
        setFixedSize(kMetrics.buttonSize, kMetrics.buttonSize);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const Palette& c = colours();
        const bool close = glyph_ == Glyph::Close;
        // Pressed is tested before hover, since a pressed button normally has the pointer over it
        // as well.
        const Gradient& fill = isDown()       ? (close ? c.closeDown : c.buttonDown)
                               : underMouse() ? (close ? c.closeHot : c.buttonHot)
                                              : (close ? c.close : c.button);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The 1-pixel pen is centred on its path, so half a pixel of inset puts the frame on whole
        // pixels: for 18 pixels the path runs from 0.5 to 17.5.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(c.buttonFrame, 1));
        p.setBrush(vertical(fill, r));
        p.drawRoundedRect(r, kMetrics.buttonRadius, kMetrics.buttonRadius);
        // Only the cross has diagonals to smooth; the other glyphs' straight lines stay crisp
        // without antialiasing.
        p.setRenderHint(QPainter::Antialiasing, glyph_ == Glyph::Close);
        p.setPen(QPen(c.glyph, kMetrics.glyphPen, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        p.setBrush(Qt::NoBrush);
        const int s = kMetrics.buttonSize;
        switch (glyph_) {
            case Glyph::Minimise:
                p.drawLine(QPointF(5, s - 6), QPointF(s / 2.0, s - 6));
                break;
            case Glyph::Maximise:
                if (window()->isMaximized()) {
                    // Restore: two windows, the front one lower left.
                    p.drawRect(QRectF(7, 4, 7, 6));
                    // Covers the part of the rear window that the front one hides, so it has to
                    // come between the two outlines. The gradient spans the whole button, not this
                    // rectangle, so the patch matches the face around it.
                    p.fillRect(QRectF(4, 7, 8, 7), vertical(fill, r));
                    p.drawRect(QRectF(4, 8, 7, 6));
                } else {
                    // At 18 pixels the square runs from 4.5 to 13.5; the second line, one pixel
                    // lower, thickens its top edge.
                    p.drawRect(QRectF(4.5, 4.5, s - 9, s - 9));
                    p.drawLine(QPointF(4.5, 5.5), QPointF(s - 4.5, 5.5));
                }
                break;
            case Glyph::Close:
                p.drawLine(QPointF(5, 5), QPointF(s - 5, s - 5));
                p.drawLine(QPointF(s - 5, 5), QPointF(5, s - 5));
                break;
        }
    }

private:
    Glyph glyph_;
};

}  // namespace

bool drawsOwnTitleBars() {
    // A prefix test, so that variants such as "wayland-egl" count too; under XWayland with the xcb
    // platform the answer is false.
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

int titleBarHeight() {
    return kMetrics.height;
}

TitleBar::TitleBar(QWidget* window, bool minimise, bool maximise)
    : QWidget(window), window_(window), maximisable_(maximise) {
    setObjectName(QStringLiteral("titleBar"));
    QFont f = layoutFont();
    f.setBold(true);
    setFont(f);
    for (const ButtonDef& def : kButtons) {
        // The close button is never skipped, whatever the two flags say.
        if ((def.glyph == Glyph::Minimise && !minimise) ||
            (def.glyph == Glyph::Maximise && !maximise))
            continue;
        auto* b = new CaptionButton(def, this);
        switch (def.glyph) {
            case Glyph::Minimise:
                connect(b, &QAbstractButton::clicked, window_, &QWidget::showMinimized);
                break;
            case Glyph::Maximise:
                connect(b, &QAbstractButton::clicked, this, &TitleBar::toggleMaximised);
                break;
            case Glyph::Close:
                connect(b, &QAbstractButton::clicked, window_, &QWidget::close);
                break;
        }
        buttons_.push_back(b);
    }
    window_->installEventFilter(this);
    // Places the bar at once, without waiting for the window's first event; the buttons must be in
    // the list by now.
    follow();
}

QList<QAbstractButton*> TitleBar::buttons() const {
    return buttons_;
}

void TitleBar::follow() {
    setGeometry(0, 0, window_->width(), kMetrics.height);
    // Keeps the bar above sibling widgets that were created or raised after it.
    raise();
    layOutButtons();
    update();
}

void TitleBar::layOutButtons() {
    const int top = (kMetrics.height - kMetrics.buttonSize) / 2;
    int x = width() - kMetrics.rightMargin;
    // Placed from the right edge inwards, hence the reverse walk. In a bar 200 pixels wide, close
    // lands at x = 179, maximise at 159 and minimise at 139, each 2 pixels from the top.
    for (auto it = buttons_.rbegin(); it != buttons_.rend(); ++it) {
        x -= kMetrics.buttonSize;
        (*it)->move(x, top);
        x -= kMetrics.buttonGap;
    }
}

bool TitleBar::eventFilter(QObject* watched, QEvent* e) {
    if (watched == window_) {
        switch (e->type()) {
            case QEvent::Resize:
            case QEvent::WindowStateChange:
            case QEvent::Show:
                follow();
                // Called after follow(), so the hook sees the bar in its new layout.
                hooks::titleBarChanged(*this);
                break;
            case QEvent::WindowTitleChange:
            case QEvent::ActivationChange:
                update();
                break;
            default:
                break;
        }
    }
    // The base filter returns false, so the window still handles each of these events itself.
    return QWidget::eventFilter(watched, e);
}

void TitleBar::paintEvent(QPaintEvent*) {
    const Palette& c = colours();
    const bool active = window_->isActiveWindow();
    QPainter p(this);
    const QRect r = rect();
    p.fillRect(r, vertical(active ? c.active : c.inactive, r));
    p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), c.bottomLine);
    // The title ends 6 pixels before the leftmost button: with that button at x = 139 it may use 6
    // to 133, 127 pixels, and is elided beyond that.
    const int textRight = buttons_.isEmpty() ? width() - kMetrics.rightMargin
                                             : buttons_.front()->x() - kMetrics.textGapToButtons;
    // A window too narrow for any title gives a width of 0 instead of a negative one; the height
    // leaves out the bottom line.
    const QRect textArea(kMetrics.textLeft, 0, qMax(0, textRight - kMetrics.textLeft),
                         kMetrics.height - 1);
    p.setPen(active ? c.activeText : c.inactiveText);
    p.setFont(font());
    p.drawText(textArea, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               fontMetrics().elidedText(window_->windowTitle(), Qt::ElideRight, textArea.width()));
}

// A press on the title becomes a move only once the pointer has moved with the button down, so
// that a click or a double click stays one: once the compositor moves the window, the pointer is
// its own until the button is let go.
void TitleBar::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) pressedAt_ = e->position().toPoint();
    e->accept();
}

void TitleBar::mouseMoveEvent(QMouseEvent* e) {
    if (!pressedAt_ || !(e->buttons() & Qt::LeftButton)) return;
    // The distance is the sum of both axes: 6 pixels across and 4 down count as 10.
    if ((e->position().toPoint() - *pressedAt_).manhattanLength() <
        QGuiApplication::styleHints()->startDragDistance())
        return;
    // Cleared before the move starts, because the button's release may go to the compositor and
    // not arrive here; a position left behind could begin a second move.
    pressedAt_.reset();
    if (QWindow* w = window_->windowHandle()) w->startSystemMove();
}

void TitleBar::mouseReleaseEvent(QMouseEvent* e) {
    pressedAt_.reset();
    e->accept();
}

void TitleBar::mouseDoubleClickEvent(QMouseEvent* e) {
    // Qt delivers the second press as this event, not as a press, so moving on after a double
    // click does not drag the window.
    pressedAt_.reset();
    if (e->button() == Qt::LeftButton && maximisable_) toggleMaximised();
    e->accept();
}

void TitleBar::toggleMaximised() {
    // Asks the window instead of keeping a flag, so the toggle stays right when something other
    // than this bar changed the state.
    if (window_->isMaximized())
        window_->showNormal();
    else
        window_->showMaximized();
}

}  // namespace qql::ui

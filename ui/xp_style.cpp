#include "ui/xp_style.h"

#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStyleFactory>
#include <QStyleOption>
#include <algorithm>
#include <array>

namespace qql::ui {

namespace {

// The olive-green scheme.
constexpr QRgb kBorder = qRgb(55, 98, 6);
constexpr QRgb kDisabledBand = qRgb(245, 244, 234);
constexpr QRgb kPressed = qRgb(239, 227, 206);
constexpr QRgb kCaption = qRgb(0, 0, 0);
constexpr QRgb kDisabledCaption = qRgb(165, 162, 148);
constexpr QRgb kEditBorder = qRgb(164, 185, 127);

// How much a disabled control darkens the button face for its border and corner pixels.
constexpr int kDisabledBorderDarkening = 32;
constexpr int kDisabledDiagonalDarkening = 21;
constexpr int kDisabledBesideDarkening = 17;

// A vertical gradient from the first row to the last.
struct Gradient {
    QRgb top, bottom;
};
constexpr Gradient kPressedFill{kPressed, kPressed};
constexpr Gradient kHotBand{qRgb(255, 240, 207), qRgb(229, 151, 0)};
constexpr Gradient kFocusBand{qRgb(255, 240, 207), qRgb(229, 151, 0)};
constexpr Gradient kNormalBand{qRgb(255, 255, 255), qRgb(226, 223, 214)};
constexpr Gradient kFace{qRgb(252, 252, 251), qRgb(236, 225, 201)};

QRgb darker(QRgb c, int by) {
    return qRgb(std::max(qRed(c) - by, 0), std::max(qGreen(c) - by, 0), std::max(qBlue(c) - by, 0));
}

// Row `i` of `n`: the first row gets the top colour and the last row the bottom colour exactly,
// the rows between the nearest colour on the straight line.
QRgb gradientRow(Gradient g, int i, int n) {
    if (n <= 1) return g.top;
    const auto mix = [i, n](int a, int b) {
        return (a * (n - 1 - i) + b * i + (n - 1) / 2) / (n - 1);
    };
    return qRgb(mix(qRed(g.top), qRed(g.bottom)), mix(qGreen(g.top), qGreen(g.bottom)),
                mix(qBlue(g.top), qBlue(g.bottom)));
}

// The one-pixel frame of r as four strips: top, bottom, left, right (without the corners twice).
std::array<QRect, 4> ringStrips(const QRect& r) {
    return {QRect(r.left(), r.top(), r.width(), 1), QRect(r.left(), r.bottom(), r.width(), 1),
            QRect(r.left(), r.top() + 1, 1, r.height() - 2),
            QRect(r.right(), r.top() + 1, 1, r.height() - 2)};
}

// The off-screen button image, addressed in the look's pixels; each one covers scale x scale
// device pixels, so the rules hold on a scaled screen too and the caption stays sharp.
class Canvas {
public:
    Canvas(QSize size, int scale)
        : image_(size * scale, QImage::Format_RGB32), size_(size), scale_(scale) {
        image_.setDevicePixelRatio(scale);
    }

    void fill(QRect r, QRgb c) {
        r &= QRect(QPoint(0, 0), size_);
        if (r.isEmpty()) return;
        const int x = r.x() * scale_, w = r.width() * scale_;
        for (int y = r.top() * scale_; y < (r.bottom() + 1) * scale_; ++y)
            std::fill_n(reinterpret_cast<QRgb*>(image_.scanLine(y)) + x, w, c);
    }
    void pixel(int x, int y, QRgb c) { fill(QRect(x, y, 1, 1), c); }
    void ring(const QRect& r, QRgb c) {
        if (r.isEmpty()) return;
        for (const QRect& strip : ringStrips(r)) fill(strip, c);
    }
    void verticalGradient(const QRect& r, Gradient g) {
        for (int i = 0; i < r.height(); ++i)
            fill(QRect(r.x(), r.y() + i, r.width(), 1), gradientRow(g, i, r.height()));
    }
    // A focus rectangle: every other pixel of the frame of r inverted, on a checkerboard laid from
    // the button's corner, so drawing it twice takes it away again.
    void dottedRing(const QRect& r) {
        if (r.isEmpty()) return;
        for (const QRect& strip : ringStrips(r))
            for (int y = strip.top(); y <= strip.bottom(); ++y)
                for (int x = strip.left(); x <= strip.right(); ++x)
                    if ((x + y) % 2 == 0) invert(x, y);
    }

    QImage& image() { return image_; }

private:
    void invert(int x, int y) {
        for (int py = y * scale_; py < (y + 1) * scale_; ++py) {
            QRgb* line = reinterpret_cast<QRgb*>(image_.scanLine(py));
            for (int px = x * scale_; px < (x + 1) * scale_; ++px) line[px] ^= 0x00FFFFFFu;
        }
    }

    QImage image_;
    QSize size_;
    int scale_;
};

// The button face is one system colour whatever the control's state: a disabled control takes it
// from its window's group, not from the disabled one, so its outer ring still meets the window.
QRgb faceOf(const QStyleOption& o) {
    const QPalette::ColorGroup g =
        (o.state & QStyle::State_Active) ? QPalette::Active : QPalette::Inactive;
    return o.palette.color(g, QPalette::Button).rgb();
}

bool isPressed(const QStyleOption& o) {
    return (o.state & (QStyle::State_Sunken | QStyle::State_On)) != 0;
}

// The band's gradient: the first state that holds.
Gradient bandFor(const QStyleOptionButton& o) {
    if (isPressed(o)) return kPressedFill;
    if (o.state & QStyle::State_MouseOver) return kHotBand;
    if ((o.state & QStyle::State_HasFocus) || (o.features & QStyleOptionButton::DefaultButton))
        return kFocusBand;
    return kNormalBand;
}

// The rounded corners, as seen from the top left corner; the other three are its mirrors.
enum class CornerColour { Face, Diagonal, Beside };
struct CornerPixel {
    int dx, dy;
    CornerColour colour;
};
constexpr CornerPixel kCornerPixels[] = {
    {1, 1, CornerColour::Face},
    {2, 2, CornerColour::Diagonal},
    {2, 1, CornerColour::Beside},
    {1, 2, CornerColour::Beside},
};

void drawCorners(Canvas& c, QSize size, QRgb face, bool enabled) {
    const auto colour = [&](CornerColour k) {
        switch (k) {
            case CornerColour::Face:
                return face;
            case CornerColour::Diagonal:
                return enabled ? kBorder : darker(face, kDisabledDiagonalDarkening);
            case CornerColour::Beside:
                return enabled ? kBorder : darker(face, kDisabledBesideDarkening);
        }
        return face;
    };
    const int right = size.width() - 1, bottom = size.height() - 1;
    for (const CornerPixel& p : kCornerPixels)
        for (const bool mirrorX : {false, true})
            for (const bool mirrorY : {false, true})
                c.pixel(mirrorX ? right - p.dx : p.dx, mirrorY ? bottom - p.dy : p.dy,
                        colour(p.colour));
}

void drawEditBox(const QStyleOptionFrame& frame, QPainter* painter, bool withPanel) {
    const bool enabled = (frame.state & QStyle::State_Enabled) != 0;
    const bool readOnly = (frame.state & QStyle::State_ReadOnly) != 0;
    const QRgb face = faceOf(frame);
    const QRect& r = frame.rect;
    if (withPanel) painter->fillRect(r.adjusted(2, 2, -2, -2), frame.palette.base());
    // These two rings take the place of the sunken edge.
    const QColor outer(enabled ? kEditBorder : darker(face, kDisabledBorderDarkening));
    const QColor inner = enabled && !readOnly ? frame.palette.color(QPalette::Base) : QColor(face);
    for (const QRect& strip : ringStrips(r)) painter->fillRect(strip, outer);
    for (const QRect& strip : ringStrips(r.adjusted(1, 1, -1, -1))) painter->fillRect(strip, inner);
}

}  // namespace

QImage renderXpButton(const QStyleOptionButton& o, const QFont& font, int scale) {
    const QSize size = o.rect.size();
    const QRect all(QPoint(0, 0), size);
    const QRect band = all.adjusted(2, 2, -2, -2);
    const QRect faceRect = all.adjusted(4, 4, -4, -4);
    const QRgb face = faceOf(o);
    const bool enabled = (o.state & QStyle::State_Enabled) != 0;
    const bool pressed = isPressed(o);

    Canvas c(size, std::max(scale, 1));
    // The ground that the parent gives its buttons is not painted: the rings and the band below
    // cover every pixel of it.
    c.ring(all, face);
    c.ring(all.adjusted(1, 1, -1, -1), enabled ? kBorder : darker(face, kDisabledBorderDarkening));
    if (enabled) {
        c.verticalGradient(band, bandFor(o));
        c.verticalGradient(faceRect, pressed ? kPressedFill : kFace);
    } else {
        c.fill(band, kDisabledBand);
    }
    drawCorners(c, size, face, enabled);
    if (o.state & QStyle::State_HasFocus) c.dottedRing(all.adjusted(3, 3, -3, -3));

    if (!o.text.isEmpty() && !faceRect.isEmpty()) {
        QPainter p(&c.image());
        p.setFont(font);
        p.setPen(QColor(enabled ? kCaption : kDisabledCaption));
        // Centred on the face; a font taller than the face may reach into the band (or the
        // 18-pixel buttons would lose the tops of their letters), never over the border.
        p.setClipRect(band);
        p.drawText(pressed ? faceRect.translated(1, 1) : faceRect,
                   Qt::AlignCenter | Qt::TextWrapAnywhere | Qt::TextShowMnemonic | Qt::TextDontClip,
                   o.text);
    }
    return std::move(c.image());
}

XpStyle::XpStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

void XpStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                          const QWidget* widget) const {
    if (element == CE_PushButton) {
        if (const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option)) {
            const int scale = qRound(painter->device()->devicePixelRatio());
            painter->drawImage(button->rect.topLeft(),
                               renderXpButton(*button, painter->font(), scale));
            return;
        }
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

void XpStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                            const QWidget* widget) const {
    if (element == PE_PanelLineEdit || element == PE_FrameLineEdit) {
        // Only a box with a border: the frameless edits inside other controls stay Fusion's.
        const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option);
        if (frame != nullptr && frame->lineWidth > 0) {
            drawEditBox(*frame, painter, element == PE_PanelLineEdit);
            return;
        }
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

int XpStyle::pixelMetric(PixelMetric metric, const QStyleOption* option,
                         const QWidget* widget) const {
    // The edit box's border is two rings wide; its text is kept inside them, so the rings look
    // as if drawn after the box.
    if (metric == PM_DefaultFrameWidth && qobject_cast<const QLineEdit*>(widget) != nullptr)
        return 2;
    return QProxyStyle::pixelMetric(metric, option, widget);
}

int XpStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                       QStyleHintReturn* returnData) const {
    // The look draws captions only, so dialog buttons get no icons to make room for.
    if (hint == SH_DialogButtonBox_ButtonsHaveIcons) return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

void XpStyle::polish(QWidget* widget) {
    QProxyStyle::polish(widget);
    // Without hover events a button would not repaint when the mouse enters or leaves it.
    if (qobject_cast<QPushButton*>(widget) != nullptr) widget->setAttribute(Qt::WA_Hover);
}

void enableXpLook() {
    if (qobject_cast<XpStyle*>(QApplication::style()) != nullptr) return;
    QApplication::setStyle(new XpStyle);
}

}  // namespace qql::ui

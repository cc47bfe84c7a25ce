#include "ui/fonts.h"

#include <QFontMetrics>
#include <QGuiApplication>

namespace qql::ui {

namespace {

constexpr int kLayoutPixels = 12;
// In fonts-wqy-zenhei, which the package depends on: its Latin letters are half the width of
// its Chinese ones, as in the GUI font the layout was drawn for.
constexpr char kHalfWidthFamily[] = "WenQuanYi Zen Hei Mono";
constexpr int kSmallestPixels = 9;

QFont sized(QFont font, int pixels) {
    font.setPixelSize(pixels);
    return font;
}

}  // namespace

QRect textArea(Kind kind, QSize size) {
    const QRect all(QPoint(0, 0), size);
    switch (kind) {
        case Kind::Button: {
            const QRect band = all.adjusted(2, 2, -2, -2);
            const QRect face = all.adjusted(4, 4, -4, -4);
            return QRect(face.left(), band.top(), face.width(), band.height());
        }
        case Kind::EditBox:
            return all.adjusted(2 + 2, 2, -2 - 2, -2);
        case Kind::Label:
        case Kind::PicBox:
        case Kind::HtmlViewer:
        case Kind::TransLabel:
            break;
    }
    return all;
}

bool textFits(const QFont& font, const QString& text, QSize area) {
    if (text.isEmpty()) return true;
    const QFontMetrics m(font);
    return m.horizontalAdvance(text) <= area.width() &&
           m.tightBoundingRect(text).height() <= area.height();
}

QFont layoutFont() {
    return sized(QGuiApplication::font(), kLayoutPixels);
}

QFont controlFont(Kind kind, QSize size, const QString& text) {
    const QSize area = textArea(kind, size).size();
    const QFont desktop = layoutFont();
    if (textFits(desktop, text, area)) return desktop;
    QFont halfWidth = desktop;
    halfWidth.setFamilies({QString::fromLatin1(kHalfWidthFamily)});
    for (int pixels = kLayoutPixels; pixels > kSmallestPixels; --pixels)
        if (textFits(sized(halfWidth, pixels), text, area)) return sized(halfWidth, pixels);
    return sized(halfWidth, kSmallestPixels);
}

}  // namespace qql::ui

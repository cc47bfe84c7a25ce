#include "ui/fonts.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>

namespace qql::ui {

namespace {

constexpr int kLayoutPixels = 12;

// In fonts-wqy-zenhei, which the package depends on: its Latin letters are half the width of
// its Chinese ones, as in the GUI font the layout was drawn for.
constexpr char kHalfWidthFamily[] = "WenQuanYi Zen Hei Mono";

// The fonts a text is tried in, first to last. The desktop's family a pixel smaller comes before
// the half-width family: a second Chinese face costs every start the time and memory of loading
// it, and one pixel is all that the narrowest labels lack in the common desktop fonts.
struct Candidate {
    bool halfWidth;
    int pixels;
};
// clang-format off
constexpr Candidate kCandidates[] = {
    // half width  pixels
    {false,        kLayoutPixels},
    {false,        kLayoutPixels - 1},
    {true,         kLayoutPixels},
    {true,         kLayoutPixels - 1},
    {true,         kLayoutPixels - 2},
    {true,         kLayoutPixels - 3},
};
// clang-format on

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
    // The desktop's font itself when it has that size already (9 points at 96 dpi): the font
    // loaded for it serves, where a request by pixels would load it once more.
    const QFont desktop = QGuiApplication::font();
    return QFontInfo(desktop).pixelSize() == kLayoutPixels ? desktop
                                                           : sized(desktop, kLayoutPixels);
}

QFont controlFont(Kind kind, QSize size, const QString& text) {
    const QSize area = textArea(kind, size).size();
    const QFont desktop = layoutFont();
    QFont font;
    for (const Candidate& c : kCandidates) {
        font = desktop;
        if (c.halfWidth) font.setFamilies({QString::fromLatin1(kHalfWidthFamily)});
        font.setPixelSize(c.pixels);
        if (textFits(font, text, area)) break;
    }
    return font;
}

}  // namespace qql::ui

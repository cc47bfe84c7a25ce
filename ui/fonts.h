// The controls' font. The layout was drawn for a 12-pixel GUI font whose Latin letters are half as
// wide as its Chinese ones; the desktop's family is used at that size wherever a text fits its
// control in it, a pixel smaller or a Chinese family with half-width Latin letters where not.
#pragma once

#include <QFont>
#include <QRect>
#include <QString>

#include "ui/window_defs.h"

namespace qql::ui {

// The rectangle inside a control of this kind and size that its text may use without being cut:
// a button's caption lies on its face (4 pixels in, wider captions wrap) and may reach into the
// band above and below it; an edit box's text lies inside its two rings and the edit's margin.
QRect textArea(Kind kind, QSize size);

// Whether the whole text, drawn in the font, lies inside the area: its advance across, its ink
// up and down.
bool textFits(const QFont& font, const QString& text, QSize area);

// The font for a control of this kind and size showing this text: the first that fits of the
// desktop's family at 12 and 11 pixels, then the half-width family from 12 pixels down to 9; the
// last one when none does.
QFont controlFont(Kind kind, QSize size, const QString& text);

// The desktop's family at the layout's size, for what has room to grow (the notice).
QFont layoutFont();

}  // namespace qql::ui

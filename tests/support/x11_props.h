// Window properties as X11 window managers read them, through xprop, for tests that check what
// the tool says to the window manager.
#pragma once

#include <QString>
#include <QWidget>
#include <optional>

namespace qql::test {

// xprop's line for the property of the window ("NAME:  not found." when it is not set).
QString xprop(WId window, const char* property);

// What the window's Motif hints allow, read as the window managers that honour them read them
// (a function set with "all" names the ones taken away).
struct MotifHints {
    bool move = true, resize = true, minimize = true, maximize = true, close = true;
    // The functions said as "all but" those listed, a form openbox and fluxbox read as "all".
    bool functionsAllBut = false;
    bool decorationsGiven = false;
    bool border = true, resizeHandles = true, title = true, menu = true, minimizeButton = true,
         maximizeButton = true;
};
std::optional<MotifHints> motifHints(WId window);

}  // namespace qql::test

// Window properties as X11 window managers read them, through xprop, for tests that check what
// the tool says to the window manager.
#pragma once

#include <QMargins>
#include <QRect>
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

// The window on the screen as the X server and the window manager have it at this moment: the
// client area's place and size (xwininfo) and the frame the manager publishes around it
// (_NET_FRAME_EXTENTS, zero while it publishes none). The toolkit's own frame geometry is
// pieced together from events and a cached frame, and while a window is still being framed and
// placed it can name the right outer rectangle for a moment when it is not where the window is:
// tests that aim the pointer at a frame, or wait for a window to be placed, go by this instead.
struct OnScreen {
    QRect client;
    QMargins frame;
    QRect outer() const { return client.marginsAdded(frame); }
};
std::optional<OnScreen> onScreen(WId window);

}  // namespace qql::test

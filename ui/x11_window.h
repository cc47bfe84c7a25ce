// What the tool says to and reads from an X11 window manager about its windows. On another
// platform they do nothing, and the frame is the one the platform reports.
#pragma once

#include <QMargins>

class QWindow;

namespace qql::ui {

// The frame the window manager has published for the window (_NET_FRAME_EXTENTS); zero when it
// has published none, whether there is no window manager or one that does not say. (Qt's own
// guess from the window tree is not taken: under some window managers it is far off.)
QMargins publishedFrame(QWindow* window);

// Whether the window manager has the window maximised (either way) or full screen, as it says on
// the window now (_NET_WM_STATE): the toolkit's own idea of the state arrives later than the
// frame and geometry changes that come with it.
bool sizedByManager(QWindow* window);

// Asks the window manager to take the window out of the maximised state (a _NET_WM_STATE
// request to the root window, as EWMH has clients ask), whatever the toolkit believes its state
// to be: the toolkit skips a request for the state it thinks the window is in already, and it
// does not always know that the manager maximised the window by itself.
void askNotMaximised(QWindow* window);

// Whether the window manager says it publishes frames at all (_NET_SUPPORTED); a frame of zero
// is then only "not yet".
bool framesArePublished();

// The title-bar functions and buttons the window asks for (_MOTIF_WM_HINTS): it can be moved and
// closed, minimised and maximised as asked, and has no resize handles; one that can be maximised
// keeps the resize function that maximising needs, its size held by the size hints. Call once the
// native window exists and after any change of its window flags.
void setFrameHints(QWindow* window, bool minimize, bool maximize);

// On X11 the toolkit puts the application's name into an empty title; a window of ours without a
// title shows none.
void clearTitle(QWindow* window);

// Whether the compositor holds a maximised window to the size it gives (native Wayland): it drops
// a client that answers with another size (a protocol error that would end the tool), while Qt's
// own title bar there offers maximise on every window, those of a fixed size included. Such a
// window is held by its minimum size there, so that it can take the maximised size until it is
// put back. The compositor also places every window there: no client can choose its place.
bool compositorSizesMaximised();

}  // namespace qql::ui

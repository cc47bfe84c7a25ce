// Puts pixels of a widget straight into its X window, past the toolkit's backing store: one
// PutImage of the changed pixels and nothing else. A repaint through the backing store costs a
// round trip to the server whenever the area overlaps what the last repaint handed over through
// shared memory (the toolkit waits until the server has read it), and a playing animation
// overlaps its last frame every time; with the data in the request itself there is nothing to
// wait for.
#pragma once

#include <QImage>
#include <QRect>
#include <cstdint>
#include <vector>

class QWidget;

namespace qql::ui {

class X11Put {
public:
    explicit X11Put(QWidget* widget);
    ~X11Put();
    X11Put(const X11Put&) = delete;
    X11Put& operator=(const X11Put&) = delete;

    // Puts `area` (widget coordinates) of `picture`, drawn at the widget's top left over white,
    // into the window where the widget can be seen; white where the picture does not reach.
    // False, with nothing sent, when the widget cannot be painted this way now (another
    // platform, a scaled screen, a window of another depth or visual, not exposed): then it is
    // the caller's to repaint. After a put the toolkit's copy of those pixels is out of date.
    bool put(const QImage& picture, const QRect& area);

private:
    // The widget's X window if pixels can go there as 32-bit BGRX words now, else 0.
    std::uint32_t target();

    QWidget* widget_;
    std::uint32_t window_ = 0;  // the window the checks below were made for
    bool fits_ = false;         // that window takes our pixels as they are
    std::uint32_t gc_ = 0;
    std::vector<std::uint32_t> pixels_;
};

}  // namespace qql::ui

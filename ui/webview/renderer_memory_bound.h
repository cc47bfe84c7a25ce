// A page's renderer bounded in memory. The engine bounds a page's script heap, but not what the
// page keeps outside it (array buffers, canvases, decoded images): without a bound of the tool's
// own, one page can take all of the machine's memory in seconds.
#pragma once

#include <QObject>
#include <QTimer>
#include <cstdint>

class QWebEnginePage;

namespace qql::ui {

// Ends the page's renderer (which makes the view say that its page stopped) once the renderer's
// resident memory passes kRendererMemoryBound. The renderer is watched ten times a second from
// the page's first load on, for as long as the view lives (its window is open).
class RendererMemoryBound : public QObject {
public:
    explicit RendererMemoryBound(QWebEnginePage* page);
    ~RendererMemoryBound() override;

private:
    void check();
    void closeProcess();

    QWebEnginePage* page_;
    QTimer timer_;
    qint64 pid_ = 0;    // the renderer last seen
    int process_ = -1;  // its /proc directory: reads and the signal reach only that process
    int statm_ = -1;
};

// Generous for real pages: the large web applications (mail, maps) keep several hundred MB in
// their renderer, the tool's own pages a few tens. Four times the script heap's bound, so that a
// page filling its heap meets that bound first. Small enough that one page cannot take more than
// a part of a desktop's memory, nor push the rest of it out to swap.
inline constexpr std::int64_t kRendererMemoryBound = std::int64_t{2} << 30;

}  // namespace qql::ui

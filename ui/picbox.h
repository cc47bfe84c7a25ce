// The picture box: white background, the picture at (0, 0) at its natural size, clipped, never
// scaled or centred. An animated GIF plays on a worker thread of the box's own, from the first
// repaint after it was set.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QWidget>
#include <memory>
#include <mutex>

#include "memory/heap.h"
#include "picture/animator.h"
#include "picture/clock.h"
#include "picture/picture.h"

namespace qql::ui {

class PicBox : public QWidget {
    Q_OBJECT
public:
    // Shows the built-in initial picture until the first setBytes().
    explicit PicBox(QWidget* parent);
    // Stops the animation and waits for its worker first.
    ~PicBox() override;

    // Discards the current picture, decodes the bytes and repaints. Bytes that are empty or hold
    // no picture it can decode leave the box white and are not kept; the others are kept.
    void setBytes(const Bytes& bytes);
    const QByteArray& bytes() const { return bytes_; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    void present(picture::Picture picture);
    // Tells screen readers whether the box shows a picture now.
    void tellReaders();
    // Plays the animation set last on the box's worker.
    void startAnimation();
    void stopAnimation();
    // Worker thread: a finished frame, handed over to the window thread.
    void deliver(const QImage& frame, const QRect& changed);
    // Window thread: takes over the frame delivered last and repaints what changed.
    void adoptFrame();

    QByteArray bytes_;
    QImage shown_;
    // An animation set but not yet painted: it starts playing with the next repaint.
    std::shared_ptr<const picture::GifAnimation> toStart_;

    std::mutex frameMutex_;
    QImage delivered_;          // guarded by frameMutex_
    QRect dirty_;               // guarded by frameMutex_: what changed since the last adoption
    bool adoptQueued_ = false;  // guarded by frameMutex_

    std::unique_ptr<picture::Animator> animator_;
};

}  // namespace qql::ui

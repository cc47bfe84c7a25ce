// Plays an animation on a worker thread of its own: frames in file order, looping forever, each
// shown for its delay. Finished frames go to a sink, called on the worker thread; a frame that
// changes nothing of what can be seen is not handed on.
#pragma once

#include <QImage>
#include <QRect>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "picture/clock.h"
#include "picture/gif.h"
#include "picture/limits.h"

namespace qql::picture {

// The worker sleeps until the next frame falls due (or the next hand-over may happen) and not a
// moment less: its sleep ends at once on a stop request, so nothing needs it to wake in between,
// and a waking worker costs a wake-up of a core each time (polling every 10 ms cost a third of
// what a 10-fps animation costs in all).
// The shortest time between two frames handed on (25 a second): the frames keep their own
// timing, but one due sooner after the last hand-over waits for it, with the changes of the
// frames it replaced merged into it. Each hand-over costs a repaint and the X server's work on
// it, which frames of 10 ms would otherwise ask for 100 times a second (browsers show such
// frames for 100 ms instead).
inline constexpr std::chrono::milliseconds kMinHandOver{40};

// The composed frames of an animation in playing order. All of them are kept once composed when
// they fit into `budget` bytes (kMaxKeptFrameBytes by default); otherwise each is composed anew
// when it falls due, so what a playing animation holds does not grow.
class FrameSequence {
public:
    explicit FrameSequence(std::shared_ptr<const GifAnimation> animation,
                           std::optional<std::int64_t> budget = std::nullopt);
    // The next frame in playing order, starting with the first.
    QImage next();
    // Where the frame next() gave last differs from the one before it.
    QRect changed() const { return changed_; }
    std::size_t keptFrames() const { return kept_.size(); }

private:
    struct Kept {
        QImage frame;
        QRect changed;
    };
    Compositor compositor_;
    std::size_t count_;
    bool keep_;
    std::size_t position_ = 0;
    QRect changed_;
    std::vector<Kept> kept_;
};

class Animator {
public:
    // The frame, and where it differs from the one before it.
    using Sink = std::function<void(const QImage& frame, const QRect& changed)>;

    // Starts playing now: the first frame counts as shown from this moment, so the sink first gets
    // the second frame once the first one's delay has passed.
    Animator(std::shared_ptr<const GifAnimation> animation, std::shared_ptr<Clock> clock,
             Sink sink);
    // Stops and joins the worker.
    ~Animator();
    Animator(const Animator&) = delete;
    Animator& operator=(const Animator&) = delete;

    // Asks the worker to stop and waits until it has: the sink is not called after this returns.
    void stop();

private:
    std::jthread worker_;
};

}  // namespace qql::picture

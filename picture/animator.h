// Plays an animation on a worker thread of its own: frames in file order, looping forever, each
// shown for its delay. Finished frames go to a sink, called on the worker thread.
#pragma once

#include <QImage>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "picture/clock.h"
#include "picture/gif.h"
#include "picture/limits.h"

namespace qql::picture {

// How often the worker wakes at the longest, to look at the clock and for a stop request.
inline constexpr std::chrono::milliseconds kAnimationTick{10};

// The composed frames of an animation in playing order. All of them are kept once composed when
// they fit into `budget` bytes; otherwise each is composed anew when it falls due.
class FrameSequence {
public:
    explicit FrameSequence(std::shared_ptr<const GifAnimation> animation,
                           std::int64_t budget = kMaxAnimationBytes);
    // The next frame in playing order, starting with the first.
    QImage next();
    std::size_t keptFrames() const { return kept_.size(); }

private:
    Compositor compositor_;
    std::size_t count_;
    bool keep_;
    std::size_t position_ = 0;
    std::vector<QImage> kept_;
};

class Animator {
public:
    using Sink = std::function<void(const QImage& frame)>;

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

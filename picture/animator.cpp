#include "picture/animator.h"

#include <algorithm>

namespace qql::picture {

FrameSequence::FrameSequence(std::shared_ptr<const GifAnimation> animation, std::int64_t budget)
    : compositor_(animation), count_(animation->frames.size()) {
    const std::int64_t frameBytes =
        std::int64_t{4} * animation->screen.width() * animation->screen.height();
    keep_ = frameBytes * static_cast<std::int64_t>(count_) <= budget;
    if (keep_) kept_.reserve(count_);
}

QImage FrameSequence::next() {
    const std::size_t i = position_;
    position_ = (position_ + 1) % count_;
    if (i < kept_.size()) return kept_[i];
    QImage frame = compositor_.next();
    if (keep_) kept_.push_back(frame);
    return frame;
}

namespace {

void play(std::stop_token stop, std::shared_ptr<const GifAnimation> animation,
          std::shared_ptr<Clock> clock, Animator::Sink sink, Clock::TimePoint started) {
    const auto& frames = animation->frames;
    FrameSequence sequence(animation);
    sequence.next();  // the first frame is on show already
    std::size_t shown = 0;
    Clock::TimePoint due = started + frames[0].delay;
    while (!stop.stop_requested()) {
        const Clock::TimePoint now = clock->now();
        if (now >= due) {
            shown = (shown + 1) % frames.size();
            const QImage frame = sequence.next();
            if (stop.stop_requested()) break;
            sink(frame);
            // Keep to the file's rhythm; after a long stall (a suspended machine) start afresh
            // rather than rush through the frames that were missed.
            const Clock::Duration delay = frames[shown].delay;
            due = now - due >= delay ? now + delay : due + delay;
        }
        clock->sleepFor(std::min<Clock::Duration>(kAnimationTick, due - clock->now()), stop);
    }
}

}  // namespace

Animator::Animator(std::shared_ptr<const GifAnimation> animation, std::shared_ptr<Clock> clock,
                   Sink sink) {
    const Clock::TimePoint started = clock->now();
    worker_ = std::jthread(play, std::move(animation), std::move(clock), std::move(sink), started);
}

Animator::~Animator() {
    stop();
}

void Animator::stop() {
    worker_.request_stop();
    if (worker_.joinable()) worker_.join();
}

}  // namespace qql::picture

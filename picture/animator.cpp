#include "picture/animator.h"

#include <algorithm>

namespace qql::picture {

FrameSequence::FrameSequence(std::shared_ptr<const GifAnimation> animation,
                             std::optional<std::int64_t> budget)
    : compositor_(animation), count_(animation->frames.size()) {
    const std::int64_t frameBytes =
        std::int64_t{4} * animation->screen.width() * animation->screen.height();
    keep_ = frameBytes * static_cast<std::int64_t>(count_) <= budget.value_or(kMaxKeptFrameBytes);
    if (keep_) kept_.reserve(count_);
}

QImage FrameSequence::next() {
    const std::size_t i = position_;
    position_ = (position_ + 1) % count_;
    if (i < kept_.size()) {
        // Going round again, the first frame differs from the last one where any frame drew.
        changed_ = i == 0 ? compositor_.drawnArea() : kept_[i].changed;
        return kept_[i].frame;
    }
    QImage frame = compositor_.next();
    changed_ = compositor_.changed();
    if (keep_) kept_.push_back({frame, changed_});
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
    // A frame not handed on yet, because the last hand-over was too recent, and what it changed
    // together with the frames it replaced.
    QImage pending;
    QRect pendingChange;
    Clock::TimePoint handedOver = started;
    while (!stop.stop_requested()) {
        const Clock::TimePoint now = clock->now();
        if (now >= due) {
            shown = (shown + 1) % frames.size();
            const QImage frame = sequence.next();
            if (stop.stop_requested()) break;
            if (!sequence.changed().isEmpty()) {
                pending = frame;
                pendingChange |= sequence.changed();
            }
            // Keep to the file's rhythm; after a long stall (a suspended machine) start afresh
            // rather than rush through the frames that were missed.
            const Clock::Duration delay = frames[shown].delay;
            due = now - due >= delay ? now + delay : due + delay;
        }
        if (!pending.isNull() && now - handedOver >= kMinHandOver) {
            sink(pending, pendingChange);
            pending = QImage();
            pendingChange = QRect();
            handedOver = now;
        }
        Clock::TimePoint wake = due;
        if (!pending.isNull()) wake = std::min(wake, handedOver + kMinHandOver);
        clock->sleepFor(wake - clock->now(), stop);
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

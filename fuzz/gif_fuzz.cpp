// The GIF decoder as the picture box uses it (the screen cut to the box), then the animation
// played by the animator on a manual clock for 300 ticks of 10 ms: every frame handed on has the
// kept screen's size and a change inside it.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "picture/animator.h"
#include "picture/gif.h"
#include "tests/manual_clock.h"

namespace {
constexpr QSize kBox(144, 234);
constexpr int kTicks = 300;
constexpr std::chrono::milliseconds kTick{10};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto gif = qql::picture::decodeGif({data, size}, kBox);
    if (!gif) return 0;
    if (gif->screen.width() > kBox.width() || gif->screen.height() > kBox.height() ||
        gif->bytes > qql::picture::kMaxAnimationBytes)
        __builtin_trap();
    auto animation = std::make_shared<const qql::picture::GifAnimation>(std::move(*gif));
    if (animation->frames.size() < 2) {
        qql::picture::Compositor compositor(animation);
        if (compositor.next().size() != animation->screen) __builtin_trap();
        return 0;
    }
    auto clock = std::make_shared<qql::test::ManualClock>();
    const QRect screen(QPoint(0, 0), animation->screen);
    qql::picture::Animator animator(
        animation, clock, [&](const QImage& frame, const QRect& changed) {
            if (frame.size() != animation->screen || !screen.contains(changed)) __builtin_trap();
        });
    if (!clock->waitUntilAsleep()) __builtin_trap();
    for (int i = 0; i < kTicks; ++i)
        if (!clock->advance(kTick)) __builtin_trap();
    return 0;
}

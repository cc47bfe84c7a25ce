// The animation worker's timing on a manual clock: delays, looping forever, waking only when a
// frame falls due, stopping at once, and no frame delivered after a stop.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "picture/animator.h"
#include "tests/manual_clock.h"
#include "tests/picture_fixtures.h"

namespace qql::picture {
namespace {

using namespace std::chrono_literals;
using test::ManualClock;

using namespace test::colours;
const std::vector<QRgb> kPalette = {kRed, kGreen, kBlue, kWhite, kBlack};

// A 1 x 1 animation whose frame i has colour index i % 5 and the given delay.
std::shared_ptr<const GifAnimation> animation(const std::vector<int>& delays, int loopCount = 0) {
    std::vector<test::GifFrameSpec> specs;
    for (std::size_t i = 0; i < delays.size(); ++i)
        specs.push_back(
            test::solidFrame({0, 0, 1, 1}, static_cast<std::uint8_t>(i % 5), delays[i]));
    auto a = decodeGif(test::gifFile({1, 1}, kPalette, specs, loopCount));
    return a ? std::make_shared<const GifAnimation>(std::move(*a)) : nullptr;
}

struct Shown {
    std::chrono::milliseconds at;
    QRgb colour;
    bool operator==(const Shown&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Shown& s) {
    return os << "{" << s.at.count() << " ms, " << std::hex << s.colour << std::dec << "}";
}

// Plays an animation on a manual clock and records which frame arrived when.
class Player {
public:
    explicit Player(std::shared_ptr<const GifAnimation> a)
        : clock_(std::make_shared<ManualClock>()), start_(clock_->now()) {
        animator_ =
            std::make_unique<Animator>(a, clock_, [this](const QImage& frame, const QRect&) {
                const std::lock_guard lock(mutex_);
                shown_.push_back({elapsed(), frame.pixel(0, 0)});
            });
        EXPECT_TRUE(clock_->waitUntilAsleep());
    }

    // Moves the clock on in steps until `until` after the start.
    void runUntil(std::chrono::milliseconds until, std::chrono::milliseconds step = 10ms) {
        while (elapsed() < until) ASSERT_TRUE(clock_->advance(step));
    }

    std::vector<Shown> shown() {
        const std::lock_guard lock(mutex_);
        return shown_;
    }

    ManualClock& clock() { return *clock_; }
    Animator& animator() { return *animator_; }

private:
    std::chrono::milliseconds elapsed() {
        return std::chrono::duration_cast<std::chrono::milliseconds>(clock_->now() - start_);
    }

    std::shared_ptr<ManualClock> clock_;
    Clock::TimePoint start_;
    std::mutex mutex_;
    std::vector<Shown> shown_;
    std::unique_ptr<Animator> animator_;  // last: stopped before what its sink uses goes
};

TEST(Animator, ShowsEachFrameForItsDelayAndLoopsForeverWhateverTheLoopCount) {
    // Delays 0 (50 ms), 40 ms and 100 ms; the file asks for one loop only.
    Player player(animation({0, 4, 10}, 1));
    player.runUntil(600ms);
    EXPECT_EQ(player.shown(), (std::vector<Shown>{{50ms, kGreen},
                                                  {90ms, kBlue},
                                                  {190ms, kRed},
                                                  {240ms, kGreen},
                                                  {280ms, kBlue},
                                                  {380ms, kRed},
                                                  {430ms, kGreen},
                                                  {470ms, kBlue},
                                                  {570ms, kRed}}));
}

// Frames of 10 ms keep their timing, but at most one is handed on every 40 ms: the one due
// then, the ones in between merged into it.
TEST(Animator, FramesShorterThanTheHandOverIntervalAreMerged) {
    static_assert(kMinHandOver == 40ms);
    Player player(animation({1, 1, 1}));
    player.runUntil(250ms);
    EXPECT_EQ(player.shown(), (std::vector<Shown>{{40ms, kGreen},
                                                  {80ms, kBlue},
                                                  {120ms, kRed},
                                                  {160ms, kGreen},
                                                  {200ms, kBlue},
                                                  {240ms, kRed}}));
}

TEST(Animator, FiveFramesWithoutDelayShowFiftyMillisecondsEach) {
    Player player(animation({0, 0, 0, 0, 0}));
    player.runUntil(600ms, 5ms);
    const std::vector<QRgb> colours = {kGreen, kBlue, kWhite, kBlack, kRed};
    std::vector<Shown> expected;
    for (int i = 1; i <= 12; ++i) expected.push_back({i * 50ms, colours[(i - 1) % 5]});
    EXPECT_EQ(player.shown(), expected);
}

// The clock moves in steps of 10 ms, but the worker sleeps through them: it wakes once per
// frame shown (and once more where a hand-over had to wait for the 40 ms since the last one).
TEST(Animator, WakesOnlyWhenAFrameFallsDue) {
    struct Case {
        std::vector<int> delays;  // in 10 ms
        std::chrono::milliseconds playFor;
        std::size_t shown;
        int wakes;
    } const cases[] = {
        {{250, 250}, 3s, 1, 1},            // 2.5 s each: one frame in 3 s
        {{10, 10, 10}, 1050ms, 10, 10},    // 10 fps
        {{0, 0, 0, 0, 0}, 600ms, 12, 12},  // 50 ms each
        {{1, 1, 1}, 250ms, 6, 25},         // 10 ms frames, each composed when due, handed on
                                           // merged every 40 ms
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.delays.front());
        Player player(animation(c.delays));
        player.runUntil(c.playFor);
        EXPECT_EQ(player.shown().size(), c.shown);
        EXPECT_EQ(player.clock().sleeps() - 1, c.wakes);  // the first sleep follows no wake-up
    }
}

TEST(Animator, AfterALongStallGoesOnFromNowInsteadOfRushing) {
    Player player(animation({5, 5, 5}));
    ASSERT_TRUE(player.clock().advance(10s));  // as if the machine had been suspended
    player.runUntil(10100ms);
    EXPECT_EQ(player.shown(),
              (std::vector<Shown>{{10000ms, kGreen}, {10050ms, kBlue}, {10100ms, kRed}}));
}

TEST(Animator, StopWakesTheWorkerAtOnceAndNothingIsDeliveredAfterIt) {
    Player player(animation({100, 100}));  // the worker is asleep, far from the next frame
    player.runUntil(30ms);
    player.animator().stop();  // would hang here if the stop had to wait for the clock
    EXPECT_EQ(player.clock().sleepers(), 0);
    player.runUntil(3s);
    EXPECT_TRUE(player.shown().empty());
    player.animator().stop();  // a second stop is harmless
}

// On the system clock too, a stop does not wait for the sleep to end: with a frame of ten
// minutes on show, stop() returning at all shows it.
TEST(Animator, StopEndsTheLongestSleepOnTheSystemClock) {
    auto frames = animation({65535, 65535});  // the longest delay a GIF can give
    ASSERT_TRUE(frames);
    Animator animator(frames, steadyClock(), [](const QImage&, const QRect&) {});
    std::this_thread::sleep_for(20ms);  // asleep by now (if not, stop() is tested all the same)
    animator.stop();
}

}  // namespace
}  // namespace qql::picture

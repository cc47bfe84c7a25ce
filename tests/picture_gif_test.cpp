// GIF frames through our own reader and compositor: delays, disposal, transparency, clipping to the
// logical screen, looping, and hostile files that must give no picture in bounded time and memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "picture/animator.h"
#include "picture/gif.h"
#include "picture/picture.h"
#include "tests/picture_fixtures.h"

namespace qql::picture {
namespace {

using namespace std::chrono_literals;
using test::Blob;
using test::gifFile;
using test::GifFrameSpec;
using test::pixels;
using test::solidFrame;

using namespace test::colours;
const std::vector<QRgb> kPalette = {kRed, kGreen, kBlue, kWhite};
enum : std::uint8_t { R, G, B, W };

std::shared_ptr<const GifAnimation> frames(const Blob& file) {
    std::optional<GifAnimation> a = decodeGif(file);
    return a ? std::make_shared<const GifAnimation>(std::move(*a)) : nullptr;
}

// How a caller holds on to the screens it gets, which decides what the compositor may draw on:
// every n-th screen until the next one (1: always the previous one), all of them, or none.
enum Hold : int { kHoldNothing = 0, kHoldPrevious = 1, kHoldEveryThird = 3, kHoldEverything = -1 };

// Every composed screen of two rounds. A screen handed out must never change while it is held.
std::vector<std::vector<QRgb>> composeRounds(const Blob& file, Hold hold = kHoldNothing) {
    auto a = frames(file);
    if (!a) return {};
    Compositor c(a);
    std::vector<std::vector<QRgb>> out;
    struct Held {
        QImage screen;
        std::vector<QRgb> shown;
    };
    std::vector<Held> held;
    for (std::size_t i = 0; i < 2 * a->frames.size(); ++i) {
        const QImage screen = c.next();
        out.push_back(pixels(screen));
        if (hold == kHoldEverything || (hold != kHoldNothing && i % hold == 0)) {
            if (hold != kHoldEverything) held.clear();
            held.push_back({screen, out.back()});
        }
        for (const Held& h : held) EXPECT_EQ(pixels(h.screen), h.shown) << "drawn on while held";
    }
    return out;
}

std::vector<std::vector<QRgb>> twice(std::vector<std::vector<QRgb>> round) {
    const std::size_t n = round.size();
    for (std::size_t i = 0; i < n; ++i) round.push_back(round[i]);
    return round;
}

GifFrameSpec frame(QRect rect, std::vector<std::uint8_t> indices, int disposal = 0,
                   int transparent = -1) {
    GifFrameSpec f;
    f.rect = rect;
    f.indices = std::move(indices);
    f.disposal = disposal;
    f.transparent = transparent;
    return f;
}

TEST(Gif, OneFrameIsAStillPictureAndSeveralAnAnimation) {
    const Picture still = decode(gifFile({3, 1}, kPalette, {frame({0, 0, 3, 1}, {R, G, B})}));
    ASSERT_FALSE(still.isNull());
    EXPECT_FALSE(still.animated());
    EXPECT_EQ(pixels(still.first), (std::vector<QRgb>{kRed, kGreen, kBlue}));

    const Picture moving = decode(gifFile(
        {3, 1}, kPalette, {frame({0, 0, 3, 1}, {R, G, B}), frame({0, 0, 3, 1}, {W, W, W})}));
    ASSERT_FALSE(moving.isNull());
    ASSERT_TRUE(moving.animated());
    EXPECT_EQ(moving.animation->frames.size(), 2u);
    EXPECT_EQ(pixels(moving.first), (std::vector<QRgb>{kRed, kGreen, kBlue}));
}

TEST(Gif, DelaysAreHundredthsOfASecondAndZeroMeansFiftyMilliseconds) {
    GifFrameSpec silent = solidFrame({0, 0, 1, 1}, R);
    silent.control = false;
    auto a =
        frames(gifFile({1, 1}, kPalette,
                       {solidFrame({0, 0, 1, 1}, R, 0), solidFrame({0, 0, 1, 1}, G, 1),
                        solidFrame({0, 0, 1, 1}, B, 7), solidFrame({0, 0, 1, 1}, W, 250), silent}));
    ASSERT_TRUE(a);
    std::vector<std::chrono::milliseconds> delays;
    for (const auto& f : a->frames) delays.push_back(f.delay);
    EXPECT_EQ(delays, (std::vector<std::chrono::milliseconds>{50ms, 10ms, 70ms, 2500ms, 50ms}));
}

TEST(Gif, ComposesFramesWithDisposalTransparencyAndClipping) {
    const auto two = [](GifFrameSpec second) {
        return gifFile(
            {3, 1}, kPalette,
            {frame({0, 0, 3, 1}, {R, R, R}), std::move(second), frame({2, 0, 1, 1}, {B})});
    };
    const struct {
        const char* name;
        Blob file;
        std::vector<std::vector<QRgb>> screens;
    } cases[] = {
        {"disposal 1 keeps the frame",
         two(frame({1, 0, 1, 1}, {G}, 1)),
         {{kRed, kRed, kRed}, {kRed, kGreen, kRed}, {kRed, kGreen, kBlue}}},
        {"disposal 0 keeps the frame",
         two(frame({1, 0, 1, 1}, {G}, 0)),
         {{kRed, kRed, kRed}, {kRed, kGreen, kRed}, {kRed, kGreen, kBlue}}},
        {"disposal 2 restores what was under it",
         two(frame({1, 0, 1, 1}, {G}, 2)),
         {{kRed, kRed, kRed}, {kRed, kGreen, kRed}, {kRed, kRed, kBlue}}},
        {"disposal 3 restores what was under it",
         two(frame({1, 0, 2, 1}, {G, W}, 3)),
         {{kRed, kRed, kRed}, {kRed, kGreen, kWhite}, {kRed, kRed, kBlue}}},
        {"transparent pixels leave what is under them",
         two(frame({0, 0, 3, 1}, {G, W, G}, 1, W)),
         {{kRed, kRed, kRed}, {kGreen, kRed, kGreen}, {kGreen, kRed, kBlue}}},
        {"a frame reaching past the screen is cut at its edge",
         two(frame({2, 0, 3, 1}, {G, W, W})),
         {{kRed, kRed, kRed}, {kRed, kRed, kGreen}, {kRed, kRed, kBlue}}},
        {"a frame outside the screen draws nothing",
         two(frame({5, 3, 2, 1}, {G, G})),
         {{kRed, kRed, kRed}, {kRed, kRed, kRed}, {kRed, kRed, kBlue}}},
        {"each round starts from a clear screen",
         gifFile({3, 1}, kPalette,
                 {frame({0, 0, 1, 1}, {R}), frame({1, 0, 1, 1}, {G}), frame({2, 0, 1, 1}, {B})}),
         {{kRed, kClear, kClear}, {kRed, kGreen, kClear}, {kRed, kGreen, kBlue}}},
        {"a transparent first frame shows the background",
         gifFile({3, 1}, kPalette, {frame({0, 0, 3, 1}, {W, R, W}, 0, W)}),
         {{kClear, kRed, kClear}}},
    };
    // However the screens are held, the compositor shows the same, and never changes one held.
    for (Hold hold : {kHoldNothing, kHoldPrevious, kHoldEveryThird, kHoldEverything})
        for (const auto& c : cases)
            EXPECT_EQ(composeRounds(c.file, hold), twice(c.screens)) << c.name << ", hold " << hold;
}

TEST(Gif, ReadsInterlacedFramesAndLocalPalettes) {
    // Ten rows, so that all four interlace passes have rows.
    std::vector<std::uint8_t> rows;
    std::vector<QRgb> expected;
    for (int y = 0; y < 10; ++y) {
        rows.push_back(static_cast<std::uint8_t>(y % 4));
        expected.push_back(kPalette[y % 4]);
    }
    GifFrameSpec interlaced = frame({0, 0, 1, 10}, rows);
    interlaced.interlaced = true;
    EXPECT_EQ(composeRounds(gifFile({1, 10}, kPalette, {interlaced}))[0], expected);

    GifFrameSpec local = frame({0, 0, 3, 1}, {0, 1, 3});
    local.palette = {kBlue, kWhite, kRed, kGreen};
    EXPECT_EQ(composeRounds(gifFile({3, 1}, kPalette, {local}))[0],
              (std::vector<QRgb>{kBlue, kWhite, kGreen}));
    EXPECT_EQ(composeRounds(gifFile({3, 1}, {}, {local}))[0],
              (std::vector<QRgb>{kBlue, kWhite, kGreen}));
}

TEST(Gif, AFileThatStopsAfterAWholeFrameStillShows) {
    Blob file = gifFile({2, 1}, kPalette, {frame({0, 0, 2, 1}, {G, B})});
    ASSERT_EQ(file.back(), ';');
    file.pop_back();  // no trailer
    const Picture p = decode(file);
    ASSERT_FALSE(p.isNull());
    EXPECT_EQ(pixels(p.first), (std::vector<QRgb>{kGreen, kBlue}));
}

// Fields of a file written by gifFile() with one frame, four colours and no loop extension:
// screen width at 6, height at 8, flags at 10, the colour table at 13 (12 bytes), the control
// extension at 25 (8 bytes), the image descriptor at 33 (its width at +5, height at +7).
constexpr std::size_t kFrameDesc = 33;

TEST(Gif, BrokenLyingOrOversizedFilesGiveNoPicture) {
    using test::cut;
    using test::patched;
    const Blob good = gifFile({4, 4}, kPalette, {solidFrame({0, 0, 4, 4}, G)});
    ASSERT_EQ(good[kFrameDesc], ',');
    ASSERT_FALSE(decode(good).isNull());
    Blob noFrame = cut(good, kFrameDesc);
    noFrame.push_back(';');
    Blob noColours = patched(good, {{10, 1, good[10] & 0x7Fu}});
    noColours.erase(noColours.begin() + 13, noColours.begin() + 25);
    const std::size_t width = kFrameDesc + 5, height = kFrameDesc + 7;
    const struct {
        const char* name;
        Blob file;
    } cases[] = {
        {"header only", cut(good, 13)},
        {"no frame at all", noFrame},
        {"cut inside the frame data", cut(good, -4)},
        {"cut inside the image descriptor", cut(good, kFrameDesc + 5)},
        {"a stray record byte", patched(good, {{kFrameDesc, 1, 0x55}})},
        {"screen width 0", patched(good, {{6, 2, 0}})},
        {"screen 16385 wide", patched(good, {{6, 2, 16385}})},
        {"screen 16384 x 4000", patched(good, {{6, 2, 16384}, {8, 2, 4000}})},
        {"a frame claiming 16385 x 1", patched(good, {{width, 2, 16385}, {height, 2, 1}})},
        {"a frame claiming 64 million pixels with sixteen pixels of data",
         patched(good, {{width, 2, 16000}, {height, 2, 4000}})},
        {"a frame claiming 65535 x 65535", patched(good, {{width, 2, 65535}, {height, 2, 65535}})},
        {"no colour table anywhere", noColours},
    };
    for (const auto& c : cases) EXPECT_TRUE(decode(c.file).isNull()) << c.name;
}

// Pixels whose LZW codes fill the code table a few times over.
std::vector<std::uint8_t> noise(std::size_t n) {
    std::vector<std::uint8_t> v(n);
    std::uint32_t state = 12345;
    for (auto& p : v) p = static_cast<std::uint8_t>((state = state * 1103515245 + 12345) >> 24);
    return v;
}

std::vector<QRgb> greys() {
    std::vector<QRgb> p;
    for (int i = 0; i < 256; ++i) p.push_back(qRgb(i, i, i));
    return p;
}

// A full code table that goes on without a clear code is valid GIF, and other decoders read it.
TEST(Gif, AFullCodeTableWithoutAClearCodeDecodes) {
    const QSize size(200, 150);
    const std::vector<std::uint8_t> indices = noise(200 * 150);
    std::vector<QRgb> expected;
    for (std::uint8_t p : indices) expected.push_back(qRgb(p, p, p));
    for (bool clearWhenFull : {true, false}) {
        SCOPED_TRACE(clearWhenFull ? "clear when full" : "deferred clear");
        const std::vector<int> codes = test::lzwCodes(indices, 8, clearWhenFull);
        const std::size_t clears =
            static_cast<std::size_t>(std::count(codes.begin(), codes.end(), 256));
        ASSERT_GT(codes.size(), 2 * (4096u - 258)) << "the table must fill up";
        ASSERT_EQ(clears > 1, clearWhenFull);
        const Blob file = test::gifWithImageData(size, greys(), 8, test::packLzw(codes, 8));
        const Picture p = decode(file);
        ASSERT_FALSE(p.isNull());
        EXPECT_EQ(pixels(p.first), expected);
    }
}

// Encoders may start with wider codes than the colour table needs, up to 11 bits (12-bit codes
// from the first one); browsers decode such files, and so does the box.
TEST(Gif, MinimumCodeSizesAboveEightDecode) {
    const QSize size(120, 90);
    const std::vector<std::uint8_t> indices = noise(120 * 90);
    std::vector<QRgb> expected;
    for (std::uint8_t p : indices) expected.push_back(qRgb(p, p, p));
    for (int minCodeSize : {9, 10, 11}) {
        SCOPED_TRACE(minCodeSize);
        const Blob data = test::packLzw(test::lzwCodes(indices, minCodeSize, true), minCodeSize);
        const Picture p = decode(test::gifWithImageData(size, greys(), minCodeSize, data));
        ASSERT_FALSE(p.isNull());
        EXPECT_EQ(pixels(p.first), expected);
    }
    // A literal code past the 256 colours keeps its low 8 bits: 256 + 7 shows colour 7.
    const int clear = 1 << 11;
    const Picture wide = decode(test::gifWithImageData(
        {2, 1}, greys(), 11, test::packLzw({clear, 256 + 7, 3, clear + 1}, 11)));
    EXPECT_EQ(pixels(wide.first), (std::vector<QRgb>{qRgb(7, 7, 7), qRgb(3, 3, 3)}));
}

// Image data that is not what it must be: each gives no picture; more codes than pixels are fine.
TEST(Gif, BrokenImageDataGivesNoPicture) {
    const QSize size(4, 1);
    const auto file = [&](std::vector<int> codes, int minCodeSize = 2) {
        return test::gifWithImageData(size, greys(), minCodeSize,
                                      test::packLzw(codes, minCodeSize));
    };
    // Minimum code size 2: clear 4, end 5, first entry 6.
    const std::vector<QRgb> abca = {qRgb(0, 0, 0), qRgb(1, 1, 1), qRgb(2, 2, 2), qRgb(0, 0, 0)};
    EXPECT_EQ(pixels(decode(file({4, 0, 1, 2, 0, 5})).first), abca);
    EXPECT_EQ(pixels(decode(file({4, 0, 1, 2, 0, 3, 3, 5})).first), abca)
        << "codes past the pixels";
    EXPECT_EQ(pixels(decode(file({4, 0, 6, 6, 5})).first),  // an entry used as it is made
              (std::vector<QRgb>{qRgb(0, 0, 0), qRgb(0, 0, 0), qRgb(0, 0, 0), qRgb(0, 0, 0)}));
    const struct {
        const char* name;
        Blob file;
    } cases[] = {
        {"end code before the last pixel", file({4, 0, 1, 5})},
        {"data ends before the last pixel",
         test::gifWithImageData({40, 1}, greys(), 2, test::packLzw({4, 0, 1}, 2))},
        {"a code past the next entry", file({4, 0, 7, 5})},
        {"an entry before any exists", file({4, 6, 5})},
        {"minimum code size 0", file({2, 0, 0, 0, 0, 3}, 0)},
        {"minimum code size 12", test::gifWithImageData(size, greys(), 12, Blob(8, 0))},
    };
    for (const auto& c : cases) EXPECT_TRUE(decode(c.file).isNull()) << c.name;
}

TEST(Gif, FrameDataBeyondTheBudgetGivesNoPicture) {
    // Eight frames of 100 pixels and a colour table. Frames outside the screen keep no pixels
    // and cost only their records.
    const Blob inside =
        gifFile({10, 10}, kPalette, std::vector<GifFrameSpec>(8, solidFrame({0, 0, 10, 10}, R)));
    const Blob outside =
        gifFile({10, 10}, kPalette, std::vector<GifFrameSpec>(8, solidFrame({50, 50, 10, 10}, R)));
    const std::pair<const Blob*, std::int64_t> cases[] = {
        {&inside, 8 * (100 + kGifFrameOverhead) + kPaletteCost},
        {&outside, 8 * kGifFrameOverhead + kPaletteCost},
    };
    for (const auto& [file, enough] : cases) {
        EXPECT_TRUE(decodeGif(*file, kWholePicture, enough).has_value());
        EXPECT_FALSE(decodeGif(*file, kWholePicture, enough - 1).has_value());
    }
}

TEST(FrameSequence, KeepsComposedFramesOnlyWhenAllFitTheBudget) {
    auto a = frames(gifFile(
        {2, 1}, kPalette,
        {frame({0, 0, 2, 1}, {R, R}), frame({1, 0, 1, 1}, {G}, 2), frame({0, 0, 1, 1}, {B})}));
    ASSERT_TRUE(a);
    const std::vector<std::vector<QRgb>> round = {{kRed, kRed}, {kRed, kGreen}, {kBlue, kRed}};
    const struct {
        const char* name;
        std::int64_t budget;
        std::size_t kept;
    } cases[] = {
        {"all three fit", 3 * 2 * 4, 3},
        {"two would fit, so none are kept", 2 * 2 * 4, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FrameSequence sequence(a, c.budget);
        for (int loop = 0; loop < 3; ++loop)
            for (const auto& screen : round) EXPECT_EQ(pixels(sequence.next()), screen);
        EXPECT_EQ(sequence.keptFrames(), c.kept);
    }
}

// Frames the size of the box that the default budget cannot keep are composed as they fall
// due: however many rounds it plays, the sequence holds no more than before its first frame.
TEST(FrameSequence, ManyFramesAreComposedAsTheyPlayNotKept) {
    const QSize box(144, 234);
    const QSize view = box;
    const struct {
        const char* name;
        std::size_t count;
        bool ownTables;
    } cases[] = {
        {"1900 frames of 1 x 1", 1900, false},
        {"900 frames, each with a colour table of its own", 900, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<test::RawGifFrame> frames;
        for (std::size_t i = 0; i < c.count; ++i)
            frames.push_back(test::RawGifFrame{
                .rect = {static_cast<int>(i % 144), static_cast<int>(i / 144), 1, 1},
                .palette = c.ownTables ? std::vector<QRgb>{kRed, kGreen} : std::vector<QRgb>{},
                .minCodeSize = 2,
                .data = test::packLzw({4, static_cast<int>(i % 2), 5}, 2)});
        const std::optional<GifAnimation> decoded =
            decodeGif(test::rawGif(box, {kBlue, kGreen}, frames), view);
        ASSERT_TRUE(decoded);
        ASSERT_EQ(decoded->frames.size(), c.count);
        EXPECT_LE(decoded->bytes, kMaxAnimationBytes);
        FrameSequence sequence(std::make_shared<const GifAnimation>(*decoded));
        for (std::size_t i = 0; i < 2 * c.count; ++i) ASSERT_FALSE(sequence.next().isNull());
        EXPECT_EQ(sequence.keptFrames(), 0u);
    }
}

}  // namespace
}  // namespace qql::picture

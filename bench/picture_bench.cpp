// The picture box's decoders and animation against their baselines, in one run:
//  - a 1-megapixel JPEG through our decoder vs raw libjpeg-turbo decoding into a QImage of the
//    same format, and vs QImage::fromData;
//  - decoding a 100-frame 320 x 240 GIF and composing all its frames vs QMovie stepping through
//    the same file;
//  - a 20-frame GIF playing at 10 frames per second in a shown picture box: process CPU time per
//    second of playing, and the stop latency (request to joined) of the animation worker.
// Prints one line per figure with its goal beside it; a missed goal is marked MISSED.
#include <benchmark/benchmark.h>
#include <jpeglib.h>

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QMovie>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "picture/animator.h"
#include "picture/gif.h"
#include "picture/jpeg.h"
#include "tests/picture_fixtures.h"
#include "ui/picbox.h"

namespace {

using qql::test::Blob;
using namespace std::chrono_literals;

// A photo-like 1000 x 1000 picture: smooth gradients with some grain, 4:2:0 at quality 85.
const Blob& jpeg() {
    static const Blob file = [] {
        qql::test::JpegSpec s{.width = 1000, .height = 1000, .quality = 85, .fullChroma = false};
        std::mt19937 grain(1);
        for (int y = 0; y < s.height; ++y)
            for (int x = 0; x < s.width; ++x) {
                const double fx = x / 1000.0, fy = y / 1000.0;
                const int noise = static_cast<int>(grain() % 24) - 12;
                const auto clamp = [](double v) {
                    return static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0));
                };
                s.samples.push_back(clamp(128 + 100 * std::sin(6 * fx + 2 * fy) + noise));
                s.samples.push_back(clamp(128 + 90 * std::cos(5 * fy - 3 * fx) + noise));
                s.samples.push_back(clamp(60 + 150 * fx * fy + noise));
            }
        return qql::test::jpegFile(s);
    }();
    return file;
}

// 100 frames of 320 x 240: a full first frame, then a 96 x 80 sprite moving over it, every other
// frame restoring what was under it, with a transparent corner.
Blob animatedGif(int frameCount, QSize screen, int delay) {
    std::vector<QRgb> palette;
    for (int i = 0; i < 256; ++i) palette.push_back(qRgb(i, (i * 3) % 256, 255 - i));
    std::vector<qql::test::GifFrameSpec> frames;
    qql::test::GifFrameSpec first;
    first.rect = QRect(QPoint(0, 0), screen);
    for (int y = 0; y < screen.height(); ++y)
        for (int x = 0; x < screen.width(); ++x)
            first.indices.push_back(static_cast<std::uint8_t>((x / 8 + y / 8 * 3) % 256));
    first.delay = delay;
    frames.push_back(first);
    const QSize sprite(std::min(96, screen.width()), std::min(80, screen.height()));
    for (int i = 1; i < frameCount; ++i) {
        qql::test::GifFrameSpec f;
        f.rect = QRect((i * 7) % (screen.width() - sprite.width() + 1),
                       (i * 5) % (screen.height() - sprite.height() + 1), sprite.width(),
                       sprite.height());
        for (int y = 0; y < sprite.height(); ++y)
            for (int x = 0; x < sprite.width(); ++x)
                f.indices.push_back(
                    x + y < 12 ? 0 : static_cast<std::uint8_t>((i * 11 + x / 4 + y / 4) % 255 + 1));
        f.transparent = 0;
        f.disposal = i % 2 == 0 ? 2 : 1;
        f.delay = delay;
        frames.push_back(std::move(f));
    }
    return qql::test::gifFile(screen, palette, frames);
}

const Blob& gif() {
    static const Blob file = animatedGif(100, {320, 240}, 0);
    return file;
}

void BM_JpegOurs(benchmark::State& state) {
    for (auto _ : state) {
        std::optional<QImage> image = qql::picture::decodeJpeg(jpeg());
        if (!image) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(image->constBits());
    }
}

// What a bare program does with libjpeg: default error handler, memory source, BGRA rows
// straight into a QImage of the format ours gives.
void BM_JpegRaw(benchmark::State& state) {
    const Blob& file = jpeg();
    for (auto _ : state) {
        jpeg_decompress_struct info{};
        jpeg_error_mgr error{};
        info.err = jpeg_std_error(&error);
        jpeg_create_decompress(&info);
        jpeg_mem_src(&info, file.data(), file.size());
        jpeg_read_header(&info, TRUE);
        info.out_color_space = JCS_EXT_BGRA;
        jpeg_start_decompress(&info);
        QImage image(static_cast<int>(info.output_width), static_cast<int>(info.output_height),
                     QImage::Format_RGB32);
        while (info.output_scanline < info.output_height) {
            JSAMPROW row = image.scanLine(static_cast<int>(info.output_scanline));
            jpeg_read_scanlines(&info, &row, 1);
        }
        jpeg_finish_decompress(&info);
        jpeg_destroy_decompress(&info);
        benchmark::DoNotOptimize(image.constBits());
    }
}

void BM_JpegQt(benchmark::State& state) {
    const Blob& file = jpeg();
    for (auto _ : state) {
        QImage image = QImage::fromData(file.data(), static_cast<int>(file.size()), "JPEG");
        if (image.isNull()) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(image.constBits());
    }
}

void BM_GifOurs(benchmark::State& state) {
    for (auto _ : state) {
        std::optional<qql::picture::GifAnimation> frames = qql::picture::decodeGif(gif());
        if (!frames || frames->frames.size() != 100) state.SkipWithError("decode failed");
        qql::picture::Compositor compositor(
            std::make_shared<const qql::picture::GifAnimation>(std::move(*frames)));
        QImage shown;
        for (int i = 0; i < 100; ++i) {
            shown = compositor.next();
            benchmark::DoNotOptimize(shown.constBits());
        }
    }
}

void BM_GifQMovie(benchmark::State& state) {
    const QByteArray data(reinterpret_cast<const char*>(gif().data()),
                          static_cast<qsizetype>(gif().size()));
    for (auto _ : state) {
        QBuffer buffer;
        buffer.setData(data);
        QMovie movie(&buffer, "GIF");
        movie.setCacheMode(QMovie::CacheNone);
        QImage shown;
        int frames = 0;
        for (; frames < 100 && movie.jumpToNextFrame(); ++frames) {
            shown = movie.currentImage();
            benchmark::DoNotOptimize(shown.constBits());
        }
        if (frames != 100) state.SkipWithError("QMovie stopped early");
    }
}

// Median time per iteration of every benchmark, in milliseconds.
class Medians : public benchmark::ConsoleReporter {
public:
    Medians() : ConsoleReporter(OO_Tabular) {}  // no colour codes before the figure lines
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                times_[run.run_name.function_name].push_back(run.GetAdjustedRealTime());
        ConsoleReporter::ReportRuns(runs);
    }
    double operator[](const std::string& name) {
        std::vector<double>& t = times_[name];
        if (t.empty()) return 0;
        std::sort(t.begin(), t.end());
        return t[t.size() / 2];
    }

private:
    std::map<std::string, std::vector<double>> times_;
};

void printRatio(const char* what, double ours, double base, double goal) {
    if (ours <= 0 || base <= 0) {
        std::printf("%s: FAILED\n", what);
        return;
    }
    const double ratio = ours / base;
    std::printf("%-64s %8.3f ms vs %8.3f ms  ratio %.2f  goal <= %.2f %s\n", what, ours, base,
                ratio, goal, ratio <= goal ? "" : "MISSED");
}

double processCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

void runEventLoop(std::chrono::milliseconds duration) {
    QEventLoop loop;
    QTimer::singleShot(duration, &loop, &QEventLoop::quit);
    loop.exec();
}

// A shown picture box playing 20 frames at 10 frames per second, the box's own size.
void playingCpu() {
    const Blob file = animatedGif(20, {144, 234}, 10);
    qql::ui::PicBox box(nullptr);
    box.resize(144, 234);
    box.setBytes(qql::Bytes(file.begin(), file.end()));
    box.show();
    runEventLoop(500ms);  // shown and painted: playing
    const QImage before = box.grab().toImage();
    runEventLoop(300ms);
    if (box.grab().toImage() == before) {
        std::printf("animation: FAILED (the box did not start playing)\n");
        return;
    }
    QElapsedTimer wall;
    wall.start();
    const double cpuBefore = processCpuSeconds();
    runEventLoop(5s);
    const double cpu = processCpuSeconds() - cpuBefore;
    const double share = 100 * cpu / (wall.elapsed() / 1000.0);
    constexpr double kGoal = 1.0;
    std::printf("%-64s %8.3f %%  goal < %.2f %% %s\n",
                "animation: 20-frame GIF at 10 fps in a shown box, CPU of a core", share, kGoal,
                share < kGoal ? "" : "MISSED");
}

// Request to joined, at random moments of playing.
void stopLatency() {
    auto frames = qql::picture::decodeGif(animatedGif(20, {144, 234}, 10));
    auto animation = std::make_shared<const qql::picture::GifAnimation>(std::move(*frames));
    std::mt19937 random(7);
    std::vector<double> ms;
    for (int i = 0; i < 60; ++i) {
        qql::picture::Animator animator(animation, qql::picture::steadyClock(),
                                        [](const QImage&) {});
        std::this_thread::sleep_for(std::chrono::milliseconds(random() % 60));
        const auto asked = std::chrono::steady_clock::now();
        animator.stop();
        const auto took = std::chrono::steady_clock::now() - asked;
        ms.push_back(std::chrono::duration<double, std::milli>(took).count());
    }
    std::sort(ms.begin(), ms.end());
    constexpr double kGoal = 15;
    std::printf("%-64s %8.3f ms (median %.3f ms)  goal < %.0f ms %s\n",
                "animation: stop latency, request to joined, worst of 60", ms.back(),
                ms[ms.size() / 2], kGoal, ms.back() < kGoal ? "" : "MISSED");
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    for (auto* b : {benchmark::RegisterBenchmark("jpeg/ours", BM_JpegOurs),
                    benchmark::RegisterBenchmark("jpeg/raw", BM_JpegRaw),
                    benchmark::RegisterBenchmark("jpeg/qt", BM_JpegQt),
                    benchmark::RegisterBenchmark("gif/ours", BM_GifOurs),
                    benchmark::RegisterBenchmark("gif/qmovie", BM_GifQMovie)})
        b->Unit(benchmark::kMillisecond)->Repetitions(9)->MinTime(0.2)->UseRealTime();
    jpeg(), gif();  // made before the clock runs
    std::vector<char*> args(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.push_back(interleave);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    Medians medians;
    benchmark::RunSpecifiedBenchmarks(&medians);

    printRatio("picture: decode a 1-Mpixel JPEG vs raw libjpeg-turbo, same QImage",
               medians["jpeg/ours"], medians["jpeg/raw"], 1.1);
    printRatio("picture: decode a 1-Mpixel JPEG vs QImage::fromData", medians["jpeg/ours"],
               medians["jpeg/qt"], 1.0);
    printRatio("picture: 100-frame 320 x 240 GIF, decode + compose all vs QMovie",
               medians["gif/ours"], medians["gif/qmovie"], 1.0);
    playingCpu();
    stopLatency();
    benchmark::Shutdown();
    return 0;
}

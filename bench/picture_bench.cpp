// The picture box's decoders and animation against their baselines, in one run:
//  - a 1-megapixel JPEG through our decoder vs raw libjpeg-turbo decoding into an image of the
//    same type and format (paired rounds), and vs QImage::fromData;
//  - decoding a 100-frame 320 x 240 GIF and composing all its frames vs QMovie stepping through
//    the same file;
//  - a 20-frame GIF playing at 10 frames per second in a shown picture box vs QMovie in a QLabel:
//    CPU time of the process and the X server per second of playing, and the stop latency
//    (request to joined) of the animation worker.
// Prints one line per figure with its goal beside it; a missed goal is marked MISSED.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/socket.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QMovie>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/support/sample_pictures.h"
#include "picture/animator.h"
#include "picture/gif.h"
#include "picture/jpeg.h"
#include "tests/picture_fixtures.h"
#include "ui/picbox.h"

namespace {

using qql::test::Blob;
using namespace std::chrono_literals;

const Blob& jpeg() {
    static const Blob file = qql::bench::photoJpeg();
    return file;
}

Blob animatedGif(int frameCount, QSize screen, int delay) {
    return qql::bench::spriteGif(frameCount, screen, delay);
}

const Blob& gif() {
    static const Blob file = qql::bench::spriteGif(100, {320, 240}, 0);
    return file;
}

// One decode by each side, into the same image type and format; false if it failed. The raw
// side is what a bare program does with libjpeg: default error handler, memory source, BGRA
// rows straight into the image.
bool jpegOursOnce() {
    const std::optional<QImage> image = qql::picture::decodeJpeg(jpeg());
    if (!image) return false;
    benchmark::DoNotOptimize(image->constBits());
    return true;
}

bool jpegRawOnce() {
    const QImage image = qql::test::bareJpegDecode(jpeg());
    benchmark::DoNotOptimize(image.constBits());
    return !image.isNull();
}

void BM_JpegOurs(benchmark::State& state) {
    for (auto _ : state)
        if (!jpegOursOnce()) state.SkipWithError("decode failed");
}

void BM_JpegQt(benchmark::State& state) {
    const Blob& file = jpeg();
    for (auto _ : state) {
        QImage image = QImage::fromData(file.data(), static_cast<int>(file.size()), "JPEG");
        if (image.isNull()) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(image.constBits());
    }
}

// One decode and compose of all 100 frames; false if it failed.
bool gifOursOnce() {
    std::optional<qql::picture::GifAnimation> frames = qql::picture::decodeGif(gif());
    if (!frames || frames->frames.size() != 100) return false;
    qql::picture::Compositor compositor(
        std::make_shared<const qql::picture::GifAnimation>(std::move(*frames)));
    QImage shown;
    for (int i = 0; i < 100; ++i) {
        shown = compositor.next();
        benchmark::DoNotOptimize(shown.constBits());
    }
    return true;
}

bool gifQMovieOnce() {
    QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(gif().data()),
                                              static_cast<qsizetype>(gif().size()));
    QBuffer buffer(&data);
    QMovie movie(&buffer, "GIF");
    movie.setCacheMode(QMovie::CacheNone);
    QImage shown;
    int frames = 0;
    for (; frames < 100 && movie.jumpToNextFrame(); ++frames) {
        shown = movie.currentImage();
        benchmark::DoNotOptimize(shown.constBits());
    }
    return frames == 100;
}

void BM_GifOurs(benchmark::State& state) {
    for (auto _ : state)
        if (!gifOursOnce()) state.SkipWithError("decode failed");
}

void BM_GifQMovie(benchmark::State& state) {
    for (auto _ : state)
        if (!gifQMovieOnce()) state.SkipWithError("QMovie stopped early");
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

// Both sides timed once per round, in alternating order, for many rounds: the median of the
// per-round ratios, so that load from elsewhere falls on both sides of a ratio alike.
struct Paired {
    double ours = 0, base = 0, ratio = 0;  // medians, in ms
};
template <typename A, typename B>
Paired pairedRounds(int rounds, A ours, B base) {
    using Clock = std::chrono::steady_clock;
    const auto time = [](auto& f) {
        const auto t0 = Clock::now();
        if (!f()) return -1.0;
        return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    };
    std::vector<double> a, b, r;
    for (int i = 0; i < rounds; ++i) {
        double x = 0, y = 0;
        if (i % 2 == 0) {
            x = time(ours);
            y = time(base);
        } else {
            y = time(base);
            x = time(ours);
        }
        if (x < 0 || y < 0) return {};
        a.push_back(x);
        b.push_back(y);
        r.push_back(x / y);
    }
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    return {median(a), median(b), median(r)};
}

void printPaired(const char* what, const Paired& p, double goal) {
    if (p.ratio <= 0) {
        std::printf("%s FAILED\n", what);
        return;
    }
    std::printf("%-64s %8.3f ms vs %8.3f ms  ratio %.2f  goal <= %.2f %s\n", what, p.ours, p.base,
                p.ratio, goal, p.ratio <= goal ? "" : "MISSED");
}

double processCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

// The X server's process: the peer of the application's display connection.
pid_t displayServer() {
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr) return -1;
    ucred peer{};
    socklen_t size = sizeof peer;
    if (getsockopt(xcb_get_file_descriptor(x11->connection()), SOL_SOCKET, SO_PEERCRED, &peer,
                   &size) != 0)
        return -1;
    return peer.pid;
}

// CPU time of another process so far, all its threads, from the scheduler's nanosecond counts
// (/proc/<pid>/stat counts in ticks of 10 ms, too coarse for a few seconds of a light load).
double cpuSecondsOf(pid_t pid) {
    double ns = 0;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        std::ifstream stat(tasks.filePath(task + QStringLiteral("/schedstat")).toStdString());
        double onCpu = 0;
        if (stat >> onCpu) ns += onCpu;
    }
    return ns / 1e9;
}

void runEventLoop(std::chrono::milliseconds duration) {
    QEventLoop loop;
    QTimer::singleShot(duration, &loop, &QEventLoop::quit);
    loop.exec();
}

// CPU of this process and of the X server (where a repaint is drawn too), in % of a core, over
// `window` of the event loop running.
struct CpuShare {
    double ours = 0, server = 0;
    double total() const { return ours + server; }
};
CpuShare cpuWhile(pid_t server, std::chrono::milliseconds window) {
    QElapsedTimer wall;
    wall.start();
    const double cpuBefore = processCpuSeconds();
    const double serverBefore = server > 0 ? cpuSecondsOf(server) : 0;
    runEventLoop(window);
    const double seconds = wall.elapsed() / 1000.0;
    return {100 * (processCpuSeconds() - cpuBefore) / seconds,
            server > 0 ? 100 * (cpuSecondsOf(server) - serverBefore) / seconds : 0};
}

// One window of playing the 2-second animation: the subject is built and shown, plays its first
// round (where the box composes its frames once, and keeps them), is measured over the next one,
// and is gone before the next window. A GIF on show plays for far longer than one round.
// Both sides at the same place on the screen, so that neither is cut by its edge.
template <typename Widget>
CpuShare playingWindow(Widget& w, pid_t server) {
    w.setGeometry(40, 40, 144, 234);
    w.show();
    runEventLoop(2100ms);
    const CpuShare share = cpuWhile(server, 2s);
    w.hide();
    return share;
}

// A 20-frame GIF at 10 frames per second, the box's own size, shown by the picture box and by
// QMovie in a QLabel, the way a Qt program usually plays a GIF. Windows of one round each in
// alternating order, the median of the paired ratios: a burst of
// load elsewhere falls on both sides of a ratio alike.
void playingCpu() {
    const Blob file = animatedGif(20, {144, 234}, 10);
    {
        qql::ui::PicBox box(nullptr);
        box.resize(144, 234);
        box.setBytes(qql::Bytes(file.begin(), file.end()));
        box.show();
        // Whether frames reach the window, as the X server has it (a grab of the widget would
        // paint the frame the box holds, whether or not it was ever painted on the screen).
        const auto onScreen = [&box] {
            return box.screen()->grabWindow(box.winId(), 0, 0, box.width(), box.height()).toImage();
        };
        runEventLoop(500ms);
        const QImage before = onScreen();
        runEventLoop(300ms);
        if (onScreen() == before) {
            std::printf("animation: FAILED (the box did not start playing)\n");
            return;
        }
    }
    const pid_t server = displayServer();
    const auto ours = [&] {
        qql::ui::PicBox box(nullptr);
        box.setBytes(qql::Bytes(file.begin(), file.end()));
        return playingWindow(box, server);
    };
    const QByteArray bytes(reinterpret_cast<const char*>(file.data()),
                           static_cast<qsizetype>(file.size()));
    const auto qmovie = [&] {
        QBuffer buffer;
        buffer.setData(bytes);
        QMovie movie(&buffer, "GIF");
        QLabel label;
        label.setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label.setMovie(&movie);
        movie.start();
        return playingWindow(label, server);
    };
    constexpr int kRounds = 8;
    std::vector<double> a, b, ratio, aOurs, aServer, bOurs, bServer;
    for (int i = 0; i < kRounds; ++i) {
        CpuShare x, y;
        if (i % 2 == 0) {
            x = ours();
            y = qmovie();
        } else {
            y = qmovie();
            x = ours();
        }
        a.push_back(x.total());
        b.push_back(y.total());
        ratio.push_back(x.total() / y.total());
        aOurs.push_back(x.ours);
        aServer.push_back(x.server);
        bOurs.push_back(y.ours);
        bServer.push_back(y.server);
    }
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
    };
    // Both sides paint through the toolkit; ours composes off the window thread and repaints only
    // what a frame changed, so it is to cost no more than QMovie.
    constexpr double kGoal = 1.00;
    const double r = median(ratio);
    std::printf("%-64s %7.3f %% vs %7.3f %%  ratio %.2f  goal <= %.2f %s\n",
                server > 0 ? "animation: 10-fps 20-frame GIF, CPU + X server's, vs QMovie"
                           : "animation: 10-fps 20-frame GIF, CPU (no X server), vs QMovie",
                median(a), median(b), r, kGoal, r <= kGoal ? "" : "MISSED");
    std::printf("%-64s %7.3f %% + %.3f %% vs %.3f %% + %.3f %%  (no goal)\n",
                "animation: of it, the process + the X server", median(aOurs), median(aServer),
                median(bOurs), median(bServer));
}

// Request to joined, at random moments of playing.
void stopLatency() {
    auto frames = qql::picture::decodeGif(animatedGif(20, {144, 234}, 10));
    auto animation = std::make_shared<const qql::picture::GifAnimation>(std::move(*frames));
    std::mt19937 random(7);
    std::vector<double> ms;
    for (int i = 0; i < 60; ++i) {
        qql::picture::Animator animator(animation, qql::picture::steadyClock(),
                                        [](const QImage&, const QRect&) {});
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
    // Large blocks (every 320 x 240 frame is one) always from the heap, which is never trimmed
    // meanwhile: left to glibc's sliding thresholds, whether QMovie's per-frame images came from
    // fresh mappings or from the heap depended on what ran before in the process, and its time
    // (and the ratio) swung by a factor of two from one run of the benchmark to the next.
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    if (qEnvironmentVariableIsEmpty("DISPLAY")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    for (auto* b : {benchmark::RegisterBenchmark("jpeg/ours", BM_JpegOurs),
                    benchmark::RegisterBenchmark("jpeg/qt", BM_JpegQt),
                    benchmark::RegisterBenchmark("gif/ours", BM_GifOurs),
                    benchmark::RegisterBenchmark("gif/qmovie", BM_GifQMovie)})
        b->Unit(benchmark::kMillisecond)->Repetitions(9)->MinTime(0.2)->UseRealTime();
    jpeg(), gif();  // made before the clock runs
    // Each GIF side a few times before any is timed: warm caches and a grown heap for both.
    for (int i = 0; i < 3; ++i) gifOursOnce(), gifQMovieOnce();
    std::vector<char*> args(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.push_back(interleave);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    Medians medians;
    benchmark::RunSpecifiedBenchmarks(&medians);

    // Both figures from paired rounds: Google Benchmark's separate repetitions of each side left
    // them at the mercy of the machine's load between them (the raw JPEG side had a 10 % spread).
    for (int i = 0; i < 5; ++i) jpegOursOnce(), jpegRawOnce();
    printPaired("picture: decode a 1-Mpixel JPEG vs raw libjpeg-turbo, same image",
                pairedRounds(201, jpegOursOnce, jpegRawOnce), 1.1);
    printRatio("picture: decode a 1-Mpixel JPEG vs QImage::fromData", medians["jpeg/ours"],
               medians["jpeg/qt"], 1.0);
    printPaired("picture: 100-frame 320 x 240 GIF, decode + compose all vs QMovie",
                pairedRounds(101, gifOursOnce, gifQMovieOnce), 1.0);
    playingCpu();
    stopLatency();
    benchmark::Shutdown();
    return 0;
}

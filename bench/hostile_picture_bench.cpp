// Pictures made to cost much while staying inside every cap (each file within the 64 MiB body
// limit, every picture within 64 Mpixel):
//  - the worst time any of them takes to decode or be refused, as the picture box decodes them
//    (cut to the box), beside the time raw libjpeg-turbo takes to decode an honest baseline
//    8000 x 8000 JPEG in full, the floor for a picture that big; the inputs are timed
//    interleaved, three rounds, median per input;
//  - an 8000 x 8000-screen GIF with two 1 x 1 frames at delay 1 playing in a shown picture box:
//    CPU of a core, this process and the X server together, over 5 s; resident memory while it
//    plays and after the next picture (a small BMP) replaced it, against the box at rest.
//  - small files that used to take hundreds of MiB (many tiny GIF frames, a colour table per
//    frame, a truncated progressive JPEG, an icon with a huge PNG entry, 64 MiB that are no
//    picture): the peak resident memory while each is decoded and plays, and its growth from the
//    first to the fifth second, over the box at rest.
// Left out: the fetch (bench/hostile_service_bench.cpp) and the window around the box; the
// peak leaves out the bytes the fetch handed over, which the caller holds while the box decodes.
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "picture/picture.h"
#include "tests/picture_fixtures.h"
#include "ui/picbox.h"

namespace {

using qql::test::Blob;
using namespace std::chrono_literals;
constexpr QSize kBox(144, 234);
constexpr std::size_t kBodyLimit = std::size_t{64} << 20;

// LZW codes for `count` pixels of one value, as an encoder that never clears writes them: runs
// of 1, 2, 3 ... pixels until the code table is full, then its longest string over and over.
std::vector<int> uniformCodes(std::uint64_t count, int minCodeSize) {
    const int clear = 1 << minCodeSize;
    const std::uint64_t longest = 4095 - clear;  // the string of code 4095
    std::vector<int> codes{clear, 0};
    std::uint64_t left = count - 1, length = 2;
    while (left > 0) {
        const std::uint64_t take = std::min(left, length);
        codes.push_back(take == 1 ? 0 : clear + static_cast<int>(take));
        left -= take;
        length = std::min(length + 1, longest);
    }
    codes.push_back(clear + 1);
    return codes;
}

Blob onePixel() {
    return qql::test::packLzw({4, 0, 5}, 2);
}

// A 1 x 1 frame with a colour table of its own, without a graphics control extension.
void appendTinyFrame(Blob& out, int x, int y) {
    const std::uint8_t frame[] = {',',  static_cast<std::uint8_t>(x),
                                  0,    static_cast<std::uint8_t>(y),
                                  0,    1,
                                  0,    1,
                                  0,    0x80,
                                  0,    0,
                                  0,    255,
                                  255,  255,
                                  2,    2,
                                  0x44, 0x01,
                                  0};
    out.insert(out.end(), std::begin(frame), std::end(frame));
}

struct Hostile {
    std::string name;
    Blob file;
};

Blob patchedJpeg(int scans, std::uint32_t side) {
    qql::test::JpegSpec s{.width = 8, .height = 8, .components = 1, .scans = scans};
    if (scans == 0) s.progressive = false;
    s.samples.assign(64, 90);
    Blob file = qql::test::jpegFile(s);
    for (std::size_t i = 2; i + 9 < file.size(); ++i)
        if (file[i] == 0xFF && (file[i + 1] == 0xC0 || file[i + 1] == 0xC2)) {
            return qql::test::patched(file, {{i + 5, 2, side, true}, {i + 7, 2, side, true}});
        }
    return file;
}

std::vector<Hostile> corpus() {
    using qql::test::RawGifFrame;
    std::vector<Hostile> c;
    const QSize huge(8000, 8000);
    c.push_back(
        {"GIF, 8000 x 8000 screen, two 1 x 1 frames",
         qql::test::rawGif(
             huge, {0xFFFF0000, 0xFF00FF00},
             {RawGifFrame{.rect = {0, 0, 1, 1}, .minCodeSize = 2, .data = onePixel()},
              RawGifFrame{
                  .rect = {1, 1, 1, 1}, .delay = 1, .minCodeSize = 2, .data = onePixel()}})});
    const Blob full = qql::test::packLzw(uniformCodes(std::uint64_t{8000} * 8000, 8), 8);
    c.push_back(
        {"GIF, four 8000 x 8000 frames, disposal 2",
         qql::test::rawGif(
             huge, std::vector<QRgb>(256, 0xFF102030),
             std::vector<RawGifFrame>(
                 4, RawGifFrame{
                        .rect = {0, 0, 8000, 8000}, .disposal = 2, .delay = 10, .data = full}))});
    {
        Blob gif = qql::test::rawGif({200, 200}, {}, {});
        gif.pop_back();  // the trailer
        while (gif.size() + 32 < kBodyLimit)
            appendTinyFrame(gif, static_cast<int>(gif.size() % 199), 7);
        gif.push_back(';');
        c.push_back({"GIF, ~3 million 1 x 1 frames, each its own colour table", std::move(gif)});
    }
    {
        qql::test::DibSpec s{.width = 1, .height = 1, .bpp = 8, .compression = 1};
        s.palette = {0xFF00FF00};
        s.pixels.reserve(kBodyLimit - 2048);
        while (s.pixels.size() + 2 < kBodyLimit - 2048) s.pixels.insert(s.pixels.end(), {255, 0});
        s.pixels.insert(s.pixels.end(), {0, 1});
        c.push_back({"BMP, 1 x 1 RLE8, 64 MiB of runs past the row", qql::test::bmpFile(s)});
    }
    {
        qql::test::DibSpec s{.width = 8000, .height = 8000, .bpp = 8};
        s.palette = {0xFF00FF00};
        s.pixels.assign(std::size_t{8000} * 8000, 0);
        c.push_back({"BMP, 8000 x 8000 at 8 bits, uncompressed", qql::test::bmpFile(s)});
    }
    c.push_back({"JPEG, 8000 x 8000 progressive claim, 500 scans", patchedJpeg(500, 8000)});
    c.push_back({"JPEG, 8000 x 8000 progressive claim, 12 scans", patchedJpeg(12, 8000)});
    c.push_back({"JPEG, 8000 x 8000 baseline claim, 200 bytes of data", patchedJpeg(0, 8000)});
    {
        std::vector<std::uint8_t> indices(std::size_t{8000} * 7900, 3);
        Blob pcx = qql::test::pcxFile(8000, 7900, indices, std::vector<QRgb>(256, 0xFF336699));
        c.push_back({"PCX, 8000 x 7900 in runs of 63", std::move(pcx)});
    }
    return c;
}

Blob baselineJpeg() {
    qql::test::JpegSpec s{.width = 8000, .height = 8000, .quality = 85, .fullChroma = false};
    s.samples.resize(std::size_t{8000} * 8000 * 3);
    for (int y = 0; y < 8000; ++y)
        for (int x = 0; x < 8000; ++x) {
            std::uint8_t* p = &s.samples[(std::size_t{8000} * y + x) * 3];
            p[0] = static_cast<std::uint8_t>(x / 32), p[1] = static_cast<std::uint8_t>(y / 32);
            p[2] = static_cast<std::uint8_t>((x + y) / 64 + (x * 7 + y * 13) % 9);
        }
    return qql::test::jpegFile(s);
}

double millisecondsOf(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void worstDecode() {
    const std::vector<Hostile> inputs = corpus();
    const Blob baseline = baselineJpeg();
    constexpr int kRounds = 3;
    std::vector<std::vector<double>> times(inputs.size());
    std::vector<double> floor;
    for (int round = 0; round < kRounds; ++round) {
        floor.push_back(millisecondsOf([&] { (void)qql::test::bareJpegDecode(baseline); }));
        for (std::size_t i = 0; i < inputs.size(); ++i)
            times[i].push_back(millisecondsOf([&] {
                const qql::picture::Picture p =
                    qql::picture::decode(inputs[i].file, {kBox.width(), kBox.height()});
                (void)p;
            }));
    }
    double worst = 0;
    std::string worstName;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const double t = median(times[i]);
        const qql::picture::Picture p =
            qql::picture::decode(inputs[i].file, {kBox.width(), kBox.height()});
        std::printf("  %-62s %9zu bytes %8.1f ms  %s\n", inputs[i].name.c_str(),
                    inputs[i].file.size(), t, p.isNull() ? "refused" : "shown");
        if (inputs[i].file.size() > kBodyLimit) std::printf("  (past the body limit!)\n");
        if (t > worst) worst = t, worstName = inputs[i].name;
    }
    const double base = median(floor);
    constexpr double kGoal = 1000;
    std::printf("%-64s %8.1f ms vs %8.1f ms  ratio %.2f  goal <= %.0f ms %s\n",
                "hostile pictures: worst decode or refusal vs libjpeg 8000 x 8000", worst, base,
                worst / base, kGoal, worst <= kGoal ? "" : "MISSED");
    std::printf("  (worst: %s)\n", worstName.c_str());
}

// Clock ticks of user and system time of a process, from /proc.
double cpuSeconds(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos) return 0;
    std::vector<std::string> fields;
    std::string field;
    for (char ch : line.substr(close + 2)) {
        if (ch == ' ') {
            fields.push_back(field);
            field.clear();
        } else {
            field += ch;
        }
    }
    if (fields.size() < 13) return 0;
    return (std::stod(fields[11]) + std::stod(fields[12])) /
           static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The X server this program draws on: the Xvfb that its parent (scripts/lib/with-display)
// started beside it.
pid_t xServer() {
    const pid_t parent = getppid();
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.empty() || !std::isdigit(static_cast<unsigned char>(name[0]))) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        const std::size_t open = line.find('('), close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos) continue;
        if (line.substr(open + 1, close - open - 1) != "Xvfb") continue;
        if (std::stoi(line.substr(close + 4)) == parent) return std::stoi(name);  // ppid field
    }
    return 0;
}

// A memory figure of this process's status ("VmRSS:", "VmHWM:"), in MiB.
double statusMiB(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0) return std::stod(line.substr(field.size())) / 1024;
    return 0;
}

double residentMiB() {
    return statusMiB("VmRSS:");
}

void runEventLoop(std::chrono::milliseconds duration) {
    QEventLoop loop;
    QTimer::singleShot(duration, &loop, &QEventLoop::quit);
    loop.exec();
}

qql::Bytes bytesOf(const Blob& b) {
    return qql::Bytes(b.begin(), b.end());
}

void playingHugeScreen() {
    const pid_t x = xServer();
    qql::test::DibSpec small{.width = 100, .height = 100, .bpp = 24};
    small.pixels.assign(100 * 100 * 3, 200);
    const Blob rest = qql::test::bmpFile(small);
    const Blob gif = qql::test::rawGif(
        {8000, 8000}, {0xFFFF0000, 0xFF00FF00},
        {qql::test::RawGifFrame{
             .rect = {0, 0, 1, 1}, .delay = 1, .minCodeSize = 2, .data = onePixel()},
         qql::test::RawGifFrame{
             .rect = {1, 1, 1, 1}, .delay = 1, .minCodeSize = 2, .data = onePixel()}});

    qql::ui::PicBox box(nullptr);
    box.resize(kBox);
    box.setBytes(bytesOf(rest));
    box.show();
    runEventLoop(1s);
    const double atRest = residentMiB();
    box.setBytes(bytesOf(gif));
    runEventLoop(500ms);
    QElapsedTimer wall;
    wall.start();
    const double ownBefore = cpuSeconds(getpid()), xBefore = x ? cpuSeconds(x) : 0;
    runEventLoop(5s);
    const double own = cpuSeconds(getpid()) - ownBefore, server = (x ? cpuSeconds(x) : 0) - xBefore;
    const double cpu = own + server;
    std::printf("  (this process %.2f %%, the X server %.2f %%)\n",
                100 * own / (wall.elapsed() / 1000.0), 100 * server / (wall.elapsed() / 1000.0));
    const double share = 100 * cpu / (wall.elapsed() / 1000.0);
    const double playing = residentMiB();
    // Whether it played, from what the X server shows, not from the toolkit's copy of the box:
    // the second frame's pixel comes and goes with each round.
    // Looked at only after the measured window, so the looking costs nothing measured.
    std::set<QRgb> seen;
    for (int i = 0; i < 40 && seen.size() < 2; ++i) {
        seen.insert(box.screen()->grabWindow(box.winId(), 1, 1, 1, 1).toImage().pixel(0, 0));
        runEventLoop(25ms);
    }
    std::printf("  (%zu colours seen at 1, 1)\n", seen.size());
    if (seen.size() < 2) {
        std::printf("animation: FAILED (the box did not play)\n");
        return;
    }
    box.setBytes(bytesOf(rest));
    runEventLoop(500ms);
    const double after = residentMiB();
    constexpr double kCpuGoal = 2, kMemoryGoal = 16;
    std::printf("%-64s %8.2f %%  goal <= %.0f %% %s\n",
                x ? "animation: 8000 x 8000 screen, 1 x 1 frames at delay 1, CPU with X"
                  : "animation: 8000 x 8000 screen, 1 x 1 frames at delay 1, CPU (no X found)",
                share, kCpuGoal, share <= kCpuGoal ? "" : "MISSED");
    std::printf("%-64s %8.1f MiB vs %6.1f MiB at rest  goal <= +%.0f MiB %s\n",
                "animation: resident memory while it plays", playing, atRest, kMemoryGoal,
                playing - atRest <= kMemoryGoal ? "" : "MISSED");
    std::printf("%-64s %8.1f MiB vs %6.1f MiB at rest  goal <= +%.0f MiB %s\n",
                "animation: resident memory after the next picture", after, atRest, kMemoryGoal,
                after - atRest <= kMemoryGoal ? "" : "MISSED");
}

// The highest resident memory since the last reset (the kernel's VmHWM, reset through
// clear_refs).
void resetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

double peakMiB() {
    return statusMiB("VmHWM:");
}

// Small files that used to cost hundreds of MiB, each set into a shown box: the peak while it
// decodes and plays for 5 s, and the growth between the first and the fifth second of playing,
// both over the box at rest (a small BMP shown).
void smallInputLargeMemory() {
    using qql::test::RawGifFrame;
    std::vector<Hostile> inputs;
    {
        std::vector<RawGifFrame> frames;
        for (int i = 0; i < 1900; ++i)
            frames.push_back(RawGifFrame{
                .rect = {i % 144, (i / 144) % 234, 1, 1}, .minCodeSize = 2, .data = onePixel()});
        inputs.push_back({"GIF, 1900 frames of 1 x 1 at delay 0",
                          qql::test::rawGif(kBox, {0xFFFF0000, 0xFF00FF00}, frames)});
    }
    {
        std::vector<QRgb> table(256);
        for (int i = 0; i < 256; ++i) table[i] = qRgb(i, 255 - i, 90);
        const Blob data = qql::test::packLzw(uniformCodes(100 * 100, 8), 8);
        std::vector<RawGifFrame> frames;
        for (int i = 0; i < 900; ++i)
            frames.push_back(
                RawGifFrame{.rect = {i % 44, i % 134, 100, 100}, .palette = table, .data = data});
        inputs.push_back(
            {"GIF, 900 frames, each its own colour table", qql::test::rawGif(kBox, {}, frames)});
    }
    inputs.push_back({"JPEG, 8000 x 8000 progressive, cut after 568 bytes",
                      qql::test::cut(patchedJpeg(12, 8000), 568)});
    {
        QImage big(5600, 5600, QImage::Format_RGB32);
        big.fill(0xFF3366AA);
        inputs.push_back({"icon, one 5600 x 5600 PNG entry",
                          qql::test::iconFile(1, {{0, 0, 0, qql::test::pngBytes(big)}})});
    }
    inputs.push_back({"64 MiB that are no picture", Blob(kBodyLimit, 'x')});

    qql::test::DibSpec small{.width = 100, .height = 100, .bpp = 24};
    small.pixels.assign(100 * 100 * 3, 200);
    const Blob rest = qql::test::bmpFile(small);
    qql::ui::PicBox box(nullptr);
    box.resize(kBox);
    box.show();
    constexpr double kPeakGoal = 64, kGrowthGoal = 2;
    double worstPeak = 0, worstGrowth = 0;
    for (const Hostile& h : inputs) {
        box.setBytes(bytesOf(rest));
        runEventLoop(500ms);
        const double atRest = residentMiB();
        qql::Bytes bytes = bytesOf(h.file);
        const double withBytes = residentMiB();  // the fetch's result, which the box is given
        resetPeak();
        box.setBytes(bytes);
        bytes = qql::Bytes();
        runEventLoop(1s);
        const double second = residentMiB();
        runEventLoop(4s);
        const double fifth = residentMiB(), peak = peakMiB() - (withBytes - atRest);
        std::printf("  %-52s peak +%6.1f MiB, 1 s +%6.1f, 5 s +%6.1f MiB\n", h.name.c_str(),
                    peak - atRest, second - atRest, fifth - atRest);
        worstPeak = std::max(worstPeak, peak - atRest);
        worstGrowth = std::max(worstGrowth, fifth - second);
    }
    std::printf("%-64s %8.1f MiB vs %6.1f MiB goal  ratio %.2f %s\n",
                "small inputs: worst peak over the box at rest", worstPeak, kPeakGoal,
                worstPeak / kPeakGoal, worstPeak <= kPeakGoal ? "" : "MISSED");
    std::printf("%-64s %8.1f MiB vs %6.1f MiB goal %s\n",
                "small inputs: worst growth while playing, 1 s to 5 s", worstGrowth, kGrowthGoal,
                worstGrowth <= kGrowthGoal ? "" : "MISSED");
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    playingHugeScreen();
    smallInputLargeMemory();
    worstDecode();
    return 0;
}

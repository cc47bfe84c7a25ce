// `qqlookup show` against what a script would do instead, side by side on the same fast loopback
// server, each a process of its own timed from spawn to exit, in interleaved rounds (medians of
// the times, and of each round's ratio):
//  - a 1-Mpixel photo-like JPEG: `show -o f.png N` vs `curl -s URL | convert - f.png`;
//  - a 100-frame 320 x 240 GIF: `show -o f.png N` (fetched) vs `convert 'f.gif[0]' f.png` (the
//    file already on disk);
// the executable's front reads the arguments and hands the command to the windows library;
// and the size of the PNG written at the tool's zlib effort against the same picture at the
// default effort. convert is ImageMagick's (/usr/bin/convert, Debian's imagemagick).
#include <unistd.h>

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/support/fast_server.h"
#include "bench/support/sample_pictures.h"
#include "bench/support/scratch.h"
#include "bench/support/spawn.h"

namespace {

namespace fs = std::filesystem;
constexpr int kRounds = 31;
constexpr const char* kConvert = "/usr/bin/convert";

std::string text(const qql::test::Blob& b) {
    return std::string(b.begin(), b.end());
}

struct Side {
    std::string name;
    qql::bench::Contender c;
};

}  // namespace

int main() {
    for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"})
        ::unsetenv(name);
    const qql::test::Blob jpeg = qql::bench::photoJpeg();
    const qql::test::Blob gif = qql::bench::spriteGif(100, {320, 240}, 0);
    const qql::bench::FastServer server(
        {{"/42/10/00", qql::bench::FastServer::answer(text(jpeg), "image/jpeg")},
         {"/43/10/00", qql::bench::FastServer::answer(text(gif), "image/gif")}},
        qql::bench::FastServer::answer("not found"));
    const qql::bench::Scratch tmp("show-bench");
    const std::vector<std::string> settings = tmp.settings("show-host = " + server.host() + "\n");
    std::ofstream(tmp / "f.gif", std::ios::binary) << text(gif);
    const fs::path bin = qql::bench::binDir();
    const std::string exe = (bin / "qqlookup").string();
    const std::string ours = (tmp / "ours.png").string(), theirs = (tmp / "theirs.png").string();
    const std::string url = "http://" + server.host() + "/42/10/00";
    std::vector<Side> sides = {
        {"show of a 1-Mpixel JPEG vs curl | convert - f.png", {{exe, "show", "-o", ours, "42"}}},
        {"", {{"sh", "-c", "curl -s '" + url + "' | " + kConvert + " - '" + theirs + "'"}}},
        {"show of a 100-frame GIF vs convert 'f.gif[0]' f.png", {{exe, "show", "-o", ours, "43"}}},
        {"", {{kConvert, (tmp / "f.gif").string() + "[0]", theirs}}},
    };
    for (Side& s : sides) {
        const qql::bench::Ran r = qql::bench::runTimed(s.c.argv, {}, {}, settings);
        if (r.status != 0) {
            std::printf("show benchmark: %s FAILED (exit status %d)\n", s.c.argv[0].c_str(),
                        r.status);
            return 1;
        }
    }
    std::vector<qql::bench::Contender*> contenders;
    for (Side& s : sides) contenders.push_back(&s.c);
    qql::bench::interleave(contenders, kRounds, settings, 11);
    for (std::size_t i = 0; i < sides.size(); i += 2) {
        // The ratio is the median of each round's own ratio: the two sides of a round ran
        // moments apart, under the same load.
        std::vector<double> ratios;
        for (std::size_t r = 0; r < sides[i].c.seconds.size(); ++r)
            ratios.push_back(sides[i].c.seconds[r] / sides[i + 1].c.seconds[r]);
        const double ratio = qql::bench::median(ratios);
        const double a = qql::bench::median(sides[i].c.seconds);
        const double b = qql::bench::median(sides[i + 1].c.seconds);
        const double goal = i % 4 == 0 ? 0.5 : 1.0;
        std::printf("%-58s %6.1f ms vs %6.1f ms  ratio %.2f  goal <= %.2f %s\n",
                    sides[i].name.c_str(), a * 1000, b * 1000, ratio, goal,
                    ratio <= goal ? "" : "MISSED");
    }

    // The JPEG's PNG as the tool wrote it, against the same picture at zlib's default effort.
    qql::bench::runTimed(sides[0].c.argv, {}, {}, settings);
    const auto written = static_cast<double>(fs::file_size(ours));
    QByteArray standard;
    QBuffer buffer(&standard);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "png").write(QImage(QString::fromStdString(ours)));
    const double ratio = written / static_cast<double>(standard.size());
    std::printf("%-58s %6.0f KiB vs %6.0f KiB  ratio %.3f  goal <= 1.05 %s\n",
                "show's PNG of the 1-Mpixel JPEG vs the default zlib effort", written / 1024,
                static_cast<double>(standard.size()) / 1024, ratio, ratio <= 1.05 ? "" : "MISSED");
    return 0;
}

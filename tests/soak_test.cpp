// Refresh and query clicks on the real main window, one after another, against a server that
// picks its answer at random: good pictures, animated GIFs, broken images, resets in the middle
// of the body, silence, huge bodies, error pages. Every click must return, the title must always
// be one of the two captions and say the truth of the last presence answer, and resident memory
// must stay flat once the tool has warmed up.
#include <gtest/gtest.h>
#include <malloc.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <random>

#include "app/shell.h"
#include "lookup/fetch.h"
#include "tests/picture_fixtures.h"
#include "tests/support/http_server.h"

namespace qql {
namespace {

// Resident memory in a comparable state: the box just got a tiny answer (it keeps the last bytes
// it was given, which may be a huge body), and the allocator has handed back what it caches.
std::int64_t residentBytes() {
    malloc_trim(0);
    long pages = 0, resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return static_cast<std::int64_t>(resident) * sysconf(_SC_PAGESIZE);
}

std::string str(const test::Blob& b) {
    return std::string(b.begin(), b.end());
}

// The answers a picture request may get.
std::vector<test::Answer> pictureAnswers() {
    QImage figure(144, 234, QImage::Format_RGB32);
    for (int y = 0; y < figure.height(); ++y)
        for (int x = 0; x < figure.width(); ++x) figure.setPixel(x, y, qRgb(x, y, (x * y) & 0xFF));
    const std::string jpeg = str(test::jpegFile(test::jpegOf(figure)));
    test::DibSpec dib{.width = 64, .height = 64, .bpp = 24};
    dib.pixels = test::packRows(std::vector<std::uint32_t>(64 * 64, 0x336699), 64, 24);
    const std::string bmp = str(test::bmpFile(dib));
    std::vector<test::GifFrameSpec> frames;
    for (int i = 0; i < 6; ++i)
        frames.push_back(test::solidFrame(QRect(i * 8, i * 4, 40, 30),
                                          static_cast<std::uint8_t>(i % 4), i % 3, i % 4));
    const std::string gif = str(test::gifFile(
        QSize(100, 60), {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(255, 255, 255)},
        frames, 1));
    std::string garbageBmp = "BM" + std::string(5000, '\xff');
    std::string huge(8 << 20, 'x');
    huge.replace(0, 6, "GIF89a");
    const std::string ok = test::head(
        200, {"Content-Type: image/jpeg", "Content-Length: " + std::to_string(jpeg.size())});
    return {
        test::reply(200, jpeg),
        test::reply(200, bmp),
        test::reply(200, gif),
        test::reply(200, gif),
        test::reply(200, jpeg.substr(0, jpeg.size() / 2)),  // broken: cut short
        test::reply(200, garbageBmp),
        test::reply(200, gif.substr(0, gif.size() - 20)),
        test::Answer{ok + jpeg.substr(0, jpeg.size() / 3), test::Answer::End::Reset},
        test::Answer{"", test::Answer::End::Hang},
        test::replyWithoutLength(200, huge),
        test::reply(404, "<html><body>not found</body></html>"),
        test::reply(500, std::string(300 << 10, '\0')),
    };
}

enum class Presence { Online, Offline, Broken };

TEST(Soak, ClicksAgainstAServerThatAnswersAtRandom) {
    // Large blocks always come from and go back to the system, so that resident memory tells
    // live memory and not where the allocator's moving threshold happened to be.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    test::HttpServer server;
    qputenv("QQLOOKUP_TEST_SETTING_SHOW_HOST", QByteArray::fromStdString(server.host()));
    qputenv("QQLOOKUP_TEST_SETTING_PRESENCE_HOST", QByteArray::fromStdString(server.host()));
    qputenv("QQLOOKUP_TEST_FETCH_TIMEOUT_MS", "300,300,3000");
    QTemporaryDir dir;
    qputenv("QQLOOKUP_TEST_BOXES", dir.filePath(QStringLiteral("boxes")).toUtf8());
    qputenv("QQLOOKUP_TEST_OPENED", dir.filePath(QStringLiteral("opened")).toUtf8());

    const std::vector<test::Answer> pictures = pictureAnswers();
    const unsigned seed = std::random_device{}();
    std::printf("soak seed %u\n", seed);
    std::mutex rngMutex;
    std::mt19937 rng(seed);
    std::atomic<Presence> lastPresence{Presence::Broken};
    server.route("/measure/10/00", test::reply(404, "x"));
    server.fallback([&](const test::Request& r) {
        std::lock_guard lock(rngMutex);
        if (r.target.rfind("/getonline", 0) == 0) {
            switch (rng() % 5) {
                case 0:
                    lastPresence = Presence::Online;
                    return test::reply(200, "online[0]=1;");
                case 1:
                    lastPresence = Presence::Online;
                    return test::reply(200, std::string("online[0]=1;\0tail", 17));
                case 2:
                    lastPresence = Presence::Offline;
                    return test::reply(200, "online[0]=0;");
                case 3:
                    lastPresence = Presence::Broken;
                    return test::Answer{"", test::Answer::End::Hang};
                default:
                    lastPresence = Presence::Broken;
                    return test::reply(404, "<html>gone</html>");
            }
        }
        return pictures[rng() % pictures.size()];
    });

    app::Shell shell;
    ASSERT_EQ(shell.load(ui::windowDef(WindowId::Main)), app::LoadResult::Shown);
    ui::ToolWindow* w = shell.window(WindowId::Main);
    auto* number = w->control<QLineEdit>("编辑框1");
    auto* refresh = w->control<QPushButton>("按钮1");
    auto* query = w->control<QPushButton>("按钮7");
    const QString numbers[] = {QStringLiteral("123"), QString(), QStringLiteral("a b"),
                               QStringLiteral("号码"), QStringLiteral("10000")};

    const int clicks = qEnvironmentVariableIsSet("QQLOOKUP_SOAK_CLICKS")
                           ? qEnvironmentVariableIntValue("QQLOOKUP_SOAK_CLICKS")
                           : 400;
    // Warmed up: every kind of answer has been seen, caches are filled.
    const int warm = std::min(100, clicks / 4);
    std::int64_t warmResident = 0, finalResident = 0;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < clicks; ++i) {
        const QString n = numbers[i % std::size(numbers)];
        number->setText(n);
        if (i % 2 == 0) {
            refresh->click();
        } else {
            query->click();
            const QString online = QStringLiteral("QQ:") + n + QStringLiteral(" [在线]");
            const QString offline = QStringLiteral("QQ:") + n + QStringLiteral(" [不在线或隐身]");
            ASSERT_EQ(w->windowTitle(), lastPresence == Presence::Online ? online : offline)
                << "click " << i;
        }
        // Let animation frames and deferred deletions through, as the event loop would.
        QCoreApplication::processEvents();
        const bool trace = qEnvironmentVariableIsSet("QQLOOKUP_SOAK_TRACE") && (i + 1) % 50 == 0;
        if (i + 1 == warm || i + 1 == clicks || trace) {
            number->setText(QStringLiteral("measure"));
            refresh->click();
            QCoreApplication::processEvents();
            const std::int64_t resident = residentBytes();
            if (i + 1 == warm) warmResident = resident;
            if (i + 1 == clicks) finalResident = resident;
            if (trace)
                std::printf("soak: click %d resident %.2f MiB\n", i + 1, resident / 1048576.0);
        }
    }
    const std::int64_t growth = finalResident - warmResident;
    std::printf(
        "soak: %d clicks in %.1f s, %zu requests, resident growth after click %d: %.2f MiB\n",
        clicks, clock.elapsed() / 1000.0, server.requests().size(), warm, growth / 1048576.0);
#if defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer holds freed blocks back on purpose; its leak check speaks for memory here.
    (void)growth;
#else
    EXPECT_LT(growth, 5 << 20);
#endif
    qunsetenv("QQLOOKUP_TEST_FETCH_TIMEOUT_MS");
}

}  // namespace
}  // namespace qql

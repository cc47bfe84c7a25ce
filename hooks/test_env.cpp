// The test build's hooks, driven by environment variables:
//   QQLOOKUP_TEST_SETTING_<NAME>   replaces the built-in setting QQLOOKUP_<NAME> (read once)
//   QQLOOKUP_TEST_FETCH_TIMEOUT_MS "connect,idle,whole" in milliseconds (read by every fetch; the
//                                  idle limit is checked about once a second)
//   QQLOOKUP_FAIL_ALLOC=<n>        the n-th heap allocation fails (read at the first allocation)
//   QQLOOKUP_FAIL_CONTROL=<name>   the control of that name fails to be created
//   QQLOOKUP_TEST_BOXES=<file>     every message box, once really shown, appends what it shows to
//                                  the file (caption, icon, modality, visible, buttons, text;
//                                  tab-separated, newlines in the text as \n) and is dismissed as
//                                  by OK (unset or empty: boxes wait for the user)
//   QQLOOKUP_TEST_TITLE_BARS=<file> every title bar the tool draws itself appends, when it is
//                                  shown and whenever its window is resized or changes state,
//                                  what it shows (the window's title, its visible buttons by
//                                  name, the window's size, the bar's height, whether the window
//                                  is maximised; tab-separated)
//   QQLOOKUP_TEST_QUIT_WHEN_SHOWN  the tool ends with 0 when its main window is first exposed
#include <QAbstractButton>
#include <QMessageBox>
#include <QTimer>
#include <QWindow>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>

#include "hooks/test_hooks.h"

namespace qql::hooks {

namespace {

std::atomic<std::uint64_t> allocationCountdown{0};

std::mutex clockMutex;
std::shared_ptr<picture::Clock> testClock;  // guarded by clockMutex

std::mutex pictureMutex;
std::vector<std::uint8_t> pictureBytes;  // guarded by pictureMutex

void appendLine(const QByteArray& path, const QString& line) {
    if (std::FILE* f = std::fopen(path.constData(), "a")) {
        const QByteArray utf8 = line.toUtf8();
        std::fwrite(utf8.constData(), 1, static_cast<std::size_t>(utf8.size()), f);
        std::fclose(f);
    }
}

void reportAndDismiss(QMessageBox& box, const QByteArray& path) {
    QString buttons;
    for (QAbstractButton* b : box.buttons()) buttons += b->text() + QLatin1Char('|');
    QString text = box.text();
    text.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    const QChar tab = QLatin1Char('\t');
    const QString line = box.windowTitle() + tab + QString::number(static_cast<int>(box.icon())) +
                         tab + QString::number(static_cast<int>(box.windowModality())) + tab +
                         QString::number(box.isVisible()) + tab + buttons + tab + text +
                         QLatin1Char('\n');
    appendLine(path, line);
    box.accept();
}

class QuitWhenExposed : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Expose) std::_Exit(0);
        return false;
    }
};

}  // namespace

std::optional<std::string_view> setting(std::string_view name) {
    static std::mutex mutex;
    static std::map<std::string, std::optional<std::string>, std::less<>> values;
    const std::lock_guard lock(mutex);
    auto it = values.find(name);
    if (it == values.end()) {
        const std::string variable = "QQLOOKUP_TEST_SETTING_" + std::string(name);
        const char* value = std::getenv(variable.c_str());
        it = values
                 .emplace(std::string(name),
                          value ? std::optional<std::string>(value) : std::nullopt)
                 .first;
    }
    if (!it->second) return std::nullopt;
    return std::string_view(*it->second);
}

std::optional<FetchTimeouts> fetchTimeouts() {
    const char* value = std::getenv("QQLOOKUP_TEST_FETCH_TIMEOUT_MS");
    long connect = 0, idle = 0, whole = 0;
    if (value == nullptr || std::sscanf(value, "%ld,%ld,%ld", &connect, &idle, &whole) != 3)
        return std::nullopt;
    using std::chrono::milliseconds;
    return FetchTimeouts{milliseconds(connect), milliseconds(idle), milliseconds(whole)};
}

bool failAllocationNow() noexcept {
    static const bool fromEnvironment = [] {
        if (const char* n = std::getenv("QQLOOKUP_FAIL_ALLOC"); n != nullptr && std::atoll(n) > 0)
            allocationCountdown.store(static_cast<std::uint64_t>(std::atoll(n)));
        return true;
    }();
    (void)fromEnvironment;
    std::uint64_t n = allocationCountdown.load(std::memory_order_relaxed);
    while (n != 0) {
        if (allocationCountdown.compare_exchange_weak(n, n - 1, std::memory_order_relaxed))
            return n == 1;
    }
    return false;
}

bool failControl(std::string_view control) {
    const QByteArray wanted = qgetenv("QQLOOKUP_FAIL_CONTROL");
    return !wanted.isEmpty() &&
           std::string_view(wanted.constData(), static_cast<std::size_t>(wanted.size())) == control;
}

void messageBoxReady(QMessageBox& box) {
    const QByteArray path = qgetenv("QQLOOKUP_TEST_BOXES");
    if (path.isEmpty()) return;
    // Reported once it is really up, so that what it shows is what a user would see.
    QTimer::singleShot(0, &box, [&box, path] { reportAndDismiss(box, path); });
}

void mainWindowShown(QWindow& window) {
    if (qEnvironmentVariableIsSet("QQLOOKUP_TEST_QUIT_WHEN_SHOWN"))
        window.installEventFilter(new QuitWhenExposed(&window));
}

void titleBarChanged(QWidget& bar) {
    const QByteArray path = qgetenv("QQLOOKUP_TEST_TITLE_BARS");
    if (path.isEmpty()) return;
    QStringList shown;
    for (const QAbstractButton* b : bar.findChildren<QAbstractButton*>())
        if (b->isVisibleTo(&bar)) shown.push_back(b->objectName());
    const QWidget* window = bar.window();
    const QChar tab = QLatin1Char('\t');
    const QString line = window->windowTitle() + tab + shown.join(QLatin1Char(',')) + tab +
                         QString::number(window->width()) + QLatin1Char('x') +
                         QString::number(window->height()) + tab + QString::number(bar.height()) +
                         tab + QString::number(window->isMaximized()) + QLatin1Char('\n');
    appendLine(path, line);
}

void pictureBytesGiven(std::span<const std::uint8_t> bytes) {
    const std::lock_guard lock(pictureMutex);
    pictureBytes.assign(bytes.begin(), bytes.end());
}

std::vector<std::uint8_t> test::lastPictureBytes() {
    const std::lock_guard lock(pictureMutex);
    return pictureBytes;
}

std::shared_ptr<picture::Clock> animationClock() {
    const std::lock_guard lock(clockMutex);
    return testClock;
}

namespace test {

void failAllocation(std::uint64_t n) noexcept {
    allocationCountdown.store(n, std::memory_order_relaxed);
}

void setAnimationClock(std::shared_ptr<picture::Clock> clock) {
    const std::lock_guard lock(clockMutex);
    testClock = std::move(clock);
}

}  // namespace test

}  // namespace qql::hooks

#include "ui/webview/renderer_memory_bound.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QByteArray>
#include <QByteArrayView>
#include <QWebEnginePage>
#include <array>
#include <cstdio>
#include <optional>

#include "ui/webview/helper_reaper.h"

namespace qql::ui {

namespace {

// Often enough that a page allocating as fast as it can (some 3 GB a second on a current desktop)
// passes the bound by a few hundred MB at most; each look is one read of a small file.
constexpr int kEveryMs = 100;
// Renderers are the zygote's children, or its helper's where the sandbox is on.
constexpr int kMaxGenerations = 4;

// Whether the process of that /proc directory is a helper of the engine started by this process.
// The engine's pid could name a process in another process namespace, or one that came after
// the renderer; the directory, once open, stands for the process it was opened for only.
bool isOurHelper(int process) {
    const std::optional<ProcessStat> self = processStat(process, "stat");
    if (!self || self->name != kHelperName) return false;
    long long parent = self->parent;
    for (int i = 0; i < kMaxGenerations && parent > 1; ++i) {
        if (parent == ::getpid()) return true;
        const std::optional<ProcessStat> up = processStat(
            AT_FDCWD, QByteArray("/proc/" + QByteArray::number(parent) + "/stat").constData());
        if (!up) return false;
        parent = up->parent;
    }
    return false;
}

// The resident memory in bytes, from the second field of statm (in pages); -1 once it has ended.
std::int64_t residentBytes(int statm) {
    std::array<char, 128> text{};
    if (::pread(statm, text.data(), text.size() - 1, 0) <= 0) return -1;
    long long pages = 0;
    if (std::sscanf(text.data(), "%*d %lld", &pages) != 1) return -1;
    return pages * ::sysconf(_SC_PAGESIZE);
}

}  // namespace

RendererMemoryBound::RendererMemoryBound(QWebEnginePage* page) : QObject(page), page_(page) {
    timer_.setInterval(kEveryMs);
    connect(&timer_, &QTimer::timeout, this, &RendererMemoryBound::check);
    // The engine does not say when a page gets its renderer (renderProcessPidChanged stays
    // silent), and a page may change renderers as it navigates: each look asks which it is. A
    // view has none before its first load.
    // Started once: a page that loads again and again must not put the next look off.
    connect(page, &QWebEnginePage::loadStarted, this, [this] {
        if (!timer_.isActive()) timer_.start();
    });
    connect(page, &QWebEnginePage::renderProcessTerminated, this,
            &RendererMemoryBound::closeProcess);
}

RendererMemoryBound::~RendererMemoryBound() {
    closeProcess();
}

void RendererMemoryBound::closeProcess() {
    for (int* fd : {&statm_, &process_}) {
        if (*fd >= 0) ::close(*fd);
        *fd = -1;
    }
    pid_ = 0;
}

void RendererMemoryBound::check() {
    const qint64 pid = page_->renderProcessPid();
    if (pid != pid_) {
        closeProcess();
        pid_ = pid;
        if (pid <= 0) return;
        process_ = ::open(QByteArray("/proc/" + QByteArray::number(pid)).constData(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (process_ >= 0 && isOurHelper(process_))
            statm_ = ::openat(process_, "statm", O_RDONLY | O_CLOEXEC);
    }
    // A pid that is not our renderer's is left alone until the page has another.
    if (statm_ < 0) return;
    const std::int64_t resident = residentBytes(statm_);
    if (resident <= kRendererMemoryBound) return;
    // The engine sees the renderer die as any crash: the view puts its stopped page in place.
    // Through the directory, not the pid, which may be another's by now. (This glibc's header of
    // the call lacks C linkage, so the call is made by number.)
    ::syscall(SYS_pidfd_send_signal, process_, SIGKILL, nullptr, 0);
    closeProcess();
}

}  // namespace qql::ui

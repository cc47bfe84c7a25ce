#include "show/output.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string_view>

namespace qql::show {

namespace {

using Bytes = std::span<const std::uint8_t>;

// As many symbolic links as the system follows in one name.
constexpr int kMaxLinks = 40;

std::optional<std::string> writeAll(int fd, Bytes bytes) {
    const std::uint8_t* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::strerror(errno);
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return std::nullopt;
}

// The process's own open files under the names the system gives them: opened anew, they are the
// file that is open, which must not be replaced by another.
bool namesAnOpenFile(std::string_view path) {
    return path == "/dev/stdout" || path == "/dev/stderr" || path.starts_with("/dev/fd/") ||
           path.starts_with("/proc/self/fd/") || path.starts_with("/proc/thread-self/fd/");
}

// Into a file that is there already, as it is. A regular file reached this way is cut to what
// was written, as a shell's ">" would leave it.
std::optional<std::string> writeInto(const char* target, Bytes bytes) {
    const int fd = ::open(target, O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return std::strerror(errno);
    std::optional<std::string> failed = writeAll(fd, bytes);
    struct stat st {};
    if (!failed && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
        ::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0)
        failed = std::strerror(errno);
    if (::close(fd) != 0 && !failed && errno != EINTR) failed = std::strerror(errno);
    return failed;
}

// The place a regular file's bytes go: the file a chain of symbolic links ends at, so that the
// links stay and their file is replaced. A name that is no link is its own place. A chain that
// does not end within the system's own limit of links is no place (ELOOP).
std::optional<std::string> placeOf(const char* target) {
    std::string place = target;
    for (int hops = 0; hops <= kMaxLinks; ++hops) {
        char link[PATH_MAX];
        const ssize_t n = ::readlink(place.c_str(), link, sizeof link - 1);
        if (n < 0) return place;
        const std::string_view to(link, static_cast<std::size_t>(n));
        if (to.starts_with('/')) {
            place = to;
        } else {
            const std::size_t slash = place.rfind('/');
            place = (slash == std::string::npos ? std::string() : place.substr(0, slash + 1)) +
                    std::string(to);
        }
    }
    errno = ELOOP;
    return std::nullopt;
}

// The mode a new file gets: what the umask leaves of rw-rw-rw-, as for any file a program makes.
mode_t newFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// A temporary name beside the place, as short as a hidden one can be, so that every name the file
// system takes for the place leaves room for it.
constexpr char kTemporaryPattern[] = ".qqlXXXXXX";

std::string randomTemporaryName(const std::string& folder) {
    constexpr std::string_view kLetters =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string name = folder + kTemporaryPattern;
    for (char& c : std::span(name).last(6))
        c = kLetters[::arc4random_uniform(static_cast<std::uint32_t>(kLetters.size()))];
    return name;
}

// While a named temporary file exists, the signals that end a command remove it first and then
// end the process as they would have.
char pendingName[PATH_MAX];
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

extern "C" void removeAndEnd(int signal) {
    ::unlink(pendingName);
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

class RemovedOnSignal {
public:
    explicit RemovedOnSignal(const std::string& name) {
        if (name.size() >= sizeof pendingName) return;
        name.copy(pendingName, name.size());
        pendingName[name.size()] = '\0';
        struct sigaction a {};
        a.sa_handler = removeAndEnd;
        sigfillset(&a.sa_mask);
        for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
            ::sigaction(kEndingSignals[i], &a, &old_[i]);
            // One the caller ignores (nohup) stays ignored.
            if (old_[i].sa_handler == SIG_IGN) ::sigaction(kEndingSignals[i], &old_[i], nullptr);
        }
    }
    ~RemovedOnSignal() {
        for (std::size_t i = 0; i < std::size(kEndingSignals); ++i)
            ::sigaction(kEndingSignals[i], &old_[i], nullptr);
    }
    RemovedOnSignal(const RemovedOnSignal&) = delete;
    RemovedOnSignal& operator=(const RemovedOnSignal&) = delete;

private:
    struct sigaction old_[std::size(kEndingSignals)]{};
};

// The signals that end a command held back for a few calls that must not be parted.
class SignalsHeld {
public:
    SignalsHeld() {
        sigset_t held;
        sigemptyset(&held);
        for (const int s : kEndingSignals) sigaddset(&held, s);
        ::pthread_sigmask(SIG_BLOCK, &held, &old_);
    }
    ~SignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &old_, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t old_{};
};

// The bytes into a file without a name, then given the place's name in one step; a signal or a
// failure before that leaves nothing anywhere. Gives nothing (and errno EOPNOTSUPP) where the
// file system cannot make such a file.
std::optional<std::optional<std::string>> replaceThroughUnnamed(const std::string& folder,
                                                                const std::string& place,
                                                                mode_t mode, Bytes bytes) {
    const int fd =
        ::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (errno == EOPNOTSUPP || errno == EISDIR) return std::nullopt;
        return std::strerror(errno);
    }
    std::optional<std::string> failed = writeAll(fd, bytes);
    if (!failed && ::fchmod(fd, mode) != 0) failed = std::strerror(errno);
    if (!failed && ::fsync(fd) != 0) failed = std::strerror(errno);
    if (!failed) {
        const std::string self = "/proc/self/fd/" + std::to_string(fd);
        const auto link = [&](const std::string& name) {
            return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) ==
                       0 ||
                   (errno == ENOENT &&
                    ::linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0);
        };
        const SignalsHeld held;
        if (!link(place)) {
            if (errno == ENOENT || errno == EPERM) {
                // Without /proc, and without the right to link by descriptor, such a file cannot
                // be given a name: the bytes go the other way.
                ::close(fd);
                return std::nullopt;
            }
            if (errno != EEXIST) {
                failed = std::strerror(errno);
            } else {
                // Over a file that is there, through a temporary name that lives for one rename.
                std::string temporary;
                bool linked = false;
                for (int attempt = 0; attempt < 100 && !linked && errno == EEXIST; ++attempt)
                    linked = link(temporary = randomTemporaryName(folder));
                if (!linked) {
                    failed = std::strerror(errno);
                } else if (::rename(temporary.c_str(), place.c_str()) != 0) {
                    failed = std::strerror(errno);
                    ::unlink(temporary.c_str());
                }
            }
        }
    }
    if (::close(fd) != 0 && !failed && errno != EINTR) failed = std::strerror(errno);
    return failed;
}

// Written beside the place under a temporary name, removed again if a signal ends the command.
std::optional<std::string> replaceThroughNamed(const std::string& folder, const std::string& place,
                                               mode_t mode, Bytes bytes) {
    std::string temporary = folder + kTemporaryPattern;
    int fd = -1;
    std::optional<RemovedOnSignal> removed;
    {
        const SignalsHeld held;  // until a signal removes the file first
        fd = ::mkostemp(temporary.data(), O_CLOEXEC);
        if (fd < 0) return std::strerror(errno);
        removed.emplace(temporary);
    }
    std::optional<std::string> failed = writeAll(fd, bytes);
    if (!failed && ::fchmod(fd, mode) != 0) failed = std::strerror(errno);
    if (!failed && ::fsync(fd) != 0) failed = std::strerror(errno);
    if (::close(fd) != 0 && !failed && errno != EINTR) failed = std::strerror(errno);
    if (!failed && ::rename(temporary.c_str(), place.c_str()) != 0) failed = std::strerror(errno);
    if (failed) ::unlink(temporary.c_str());
    return failed;
}

// The place holds the old file or the whole new one, never a part, flushed to the disk. An
// existing file's permissions are kept; one that may not be written is refused, as by cp.
std::optional<std::string> replaceWhole(const char* target, Bytes bytes) {
    const std::optional<std::string> found = placeOf(target);
    if (!found) return std::strerror(errno);
    const std::string& place = *found;
    struct stat st {};
    const bool exists = ::stat(place.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) return std::strerror(EISDIR);
    if (exists && ::faccessat(AT_FDCWD, place.c_str(), W_OK, AT_EACCESS) != 0)
        return std::strerror(errno);
    const std::size_t slash = place.rfind('/');
    const std::string folder =
        slash == std::string::npos ? std::string() : place.substr(0, slash + 1);
    const mode_t mode = exists ? (st.st_mode & 07777) : newFileMode();
    if (auto done = replaceThroughUnnamed(folder, place, mode, bytes)) return *done;
    return replaceThroughNamed(folder, place, mode, bytes);
}

// A file-size limit is a failure to write like a full disk (EFBIG), not the end of the process.
class FileSizeSignalIgnored {
public:
    FileSizeSignalIgnored() { old_ = ::signal(SIGXFSZ, SIG_IGN); }
    ~FileSizeSignalIgnored() { ::signal(SIGXFSZ, old_); }
    FileSizeSignalIgnored(const FileSizeSignalIgnored&) = delete;
    FileSizeSignalIgnored& operator=(const FileSizeSignalIgnored&) = delete;

private:
    sighandler_t old_;
};

}  // namespace

std::optional<std::string> writeOutput(const char* target, Bytes bytes) {
    const FileSizeSignalIgnored fileSizeSignalIgnored;
    const std::string_view t = target;
    if (t == "-" || t == "/dev/stdout") {
        std::fflush(stdout);
        return writeAll(STDOUT_FILENO, bytes);
    }
    struct stat st {};
    if (namesAnOpenFile(t) ||
        (::stat(target, &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)))
        return writeInto(target, bytes);
    return replaceWhole(target, bytes);
}

}  // namespace qql::show

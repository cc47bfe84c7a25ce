#include "show/output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace qql::show {

namespace {

using Bytes = std::span<const std::uint8_t>;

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
// links stay and their file is replaced. A name that is no link is its own place.
std::string placeOf(const char* target) {
    std::string place = target;
    for (int hops = 0; hops < 40; ++hops) {
        char link[PATH_MAX];
        const ssize_t n = ::readlink(place.c_str(), link, sizeof link - 1);
        if (n < 0) break;
        const std::string_view to(link, static_cast<std::size_t>(n));
        if (to.starts_with('/')) {
            place = to;
        } else {
            const std::size_t slash = place.rfind('/');
            place = (slash == std::string::npos ? std::string() : place.substr(0, slash + 1)) +
                    std::string(to);
        }
    }
    return place;
}

// The mode a new file gets: what the umask leaves of rw-rw-rw-, as for any file a program makes.
mode_t newFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// Written beside its place under a hidden temporary name, flushed to the disk and renamed over
// it, so the place holds the old file or the whole new one, never a part. An existing file's
// permissions are kept.
std::optional<std::string> replaceWhole(const char* target, Bytes bytes) {
    const std::string place = placeOf(target);
    struct stat st {};
    if (::stat(place.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return std::strerror(EISDIR);
    const std::size_t slash = place.rfind('/');
    const std::string folder =
        slash == std::string::npos ? std::string() : place.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? place : place.substr(slash + 1);
    std::string temporary = folder + "." + name + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return std::strerror(errno);
    const mode_t mode = ::stat(place.c_str(), &st) == 0 ? (st.st_mode & 07777) : newFileMode();
    std::optional<std::string> failed = writeAll(fd, bytes);
    if (!failed && ::fchmod(fd, mode) != 0) failed = std::strerror(errno);
    if (!failed && ::fsync(fd) != 0) failed = std::strerror(errno);
    if (::close(fd) != 0 && !failed && errno != EINTR) failed = std::strerror(errno);
    if (!failed && ::rename(temporary.c_str(), place.c_str()) != 0) failed = std::strerror(errno);
    if (failed) ::unlink(temporary.c_str());
    return failed;
}

}  // namespace

std::optional<std::string> writeOutput(const char* target, Bytes bytes) {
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

#include "app/show_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QSaveFile>
#include <cerrno>
#include <cstring>
#include <string_view>

namespace qql::app {

namespace {

std::optional<std::string> writeAll(int fd, const QByteArray& bytes) {
    const char* p = bytes.constData();
    std::size_t left = static_cast<std::size_t>(bytes.size());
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
std::optional<std::string> writeInto(const char* target, const QByteArray& bytes) {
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

std::optional<std::string> replaceWhole(const char* target, const QByteArray& bytes) {
    QSaveFile out(QFile::decodeName(target));
    const auto failed = [&]() -> std::optional<std::string> {
        const std::string why = out.errorString().toLocal8Bit().toStdString();
        out.cancelWriting();
        return why;
    };
    if (!out.open(QIODevice::WriteOnly)) return failed();
    if (out.write(bytes) != bytes.size()) return failed();
    if (!out.commit()) return failed();
    return std::nullopt;
}

}  // namespace

std::optional<std::string> writeOutput(const char* target, const QByteArray& bytes) {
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

}  // namespace qql::app

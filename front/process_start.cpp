#include "front/process_start.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace qql::front {

void openClosedStandardDescriptors() {
    // descriptor     opened for
    constexpr int kModes[] = {
        O_WRONLY,  // 0: reading it fails
        O_RDONLY,  // 1: writing it fails
        O_RDONLY,  // 2: writing it fails
    };
    for (int fd = 0; fd < 3; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free number is this one, as every lower one is open by now.
        const int opened = ::open("/dev/null", kModes[fd] | O_NOCTTY);
        if (opened >= 0 && opened != fd) ::close(opened);
    }
}

void raiseDescriptorLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max) return;
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
}

void reserveDescriptors(int count) {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
    const rlim_t highest = std::min<rlim_t>(static_cast<rlim_t>(count), limit.rlim_cur) - 1;
    // The table starts with room for 64.
    if (highest < 64) return;
    // A copy of standard input (open by now) at that number makes the table as large in one
    // step; the copy is closed, the room stays.
    const int copy = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, static_cast<int>(highest));
    if (copy >= 0) ::close(copy);
}

}  // namespace qql::front

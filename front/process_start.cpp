#include "front/process_start.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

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

}  // namespace qql::front

#include "app/opener.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <cerrno>
#include <system_error>
#include <thread>

extern char** environ;

namespace qql::app {

namespace {

// posix_spawn attributes and file actions, released on every path.
struct SpawnSetup {
    posix_spawnattr_t attr;
    posix_spawn_file_actions_t files;
    SpawnSetup() {
        posix_spawnattr_init(&attr);
        posix_spawn_file_actions_init(&files);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&files);
        posix_spawnattr_destroy(&attr);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
};

}  // namespace

void openInBrowser(const QString& address) {
    // posix_spawn does not copy the process (glibc starts the child in the parent's memory and
    // waits only until it has exec'd), so the tool's size does not matter here, unlike fork().
    const QByteArray argument = QFile::encodeName(address);
    char program[] = "xdg-open";
    char* argv[] = {program, const_cast<char*>(argument.constData()), nullptr};

    SpawnSetup s;
    // Its own session, so that a terminal's Ctrl+C or hang-up for the tool does not reach the
    // browser; default signal dispositions and an empty mask, whatever the tool had set.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&s.attr, &none);
    posix_spawnattr_setsigdefault(&s.attr, &all);
    posix_spawnattr_setflags(&s.attr,
                             POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    // Its output is not tied to ours, and it gets none of the tool's descriptors: the standard
    // three go to /dev/null and every other one is closed, whether or not it was opened with
    // close-on-exec.
    posix_spawn_file_actions_addopen(&s.files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&s.files, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&s.files, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&s.files, STDERR_FILENO + 1);

    pid_t pid = -1;
    if (posix_spawnp(&pid, program, &s.files, &s.attr, argv, environ) != 0) return;
    // Nobody waits for the handler, but it must not stay a zombie: one short-lived thread waits
    // for exactly this child. No SIGCHLD handler is installed, and waiting for this pid alone
    // leaves the children of others in the process (Qt's own) to them.
    try {
        std::thread([pid] {
            int status = 0;
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error&) {
        // No thread to be had: the child stays a zombie until the tool ends, nothing worse.
    }
}

}  // namespace qql::app

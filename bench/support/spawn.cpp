/*
 * Starts programs with posix_spawnp and measures the wall time until waitpid returns. runTimed
 * points the standard descriptors at files and calls spawn; interleave calls runTimed for the
 * contenders in shuffled rounds and gathers the seconds, which median can reduce to one number.
 */
#include "bench/support/spawn.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <random>

extern char** environ;

namespace qql::bench {

pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
            const posix_spawn_file_actions_t& files) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // The caller's entries go first: a child that takes the first match, as glibc's getenv does,
    // sees them before an inherited entry of the same name.
    std::vector<std::string> environment(env);
    for (char** e = environ; *e != nullptr; ++e) environment.emplace_back(*e);
    std::vector<char*> envp;
    for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, args[0], &files, nullptr, args.data(), envp.data()) != 0) return -1;
    return pid;
}

Ran runTimed(const std::vector<std::string>& argv, const std::string& input,
             const std::string& output, const std::vector<std::string>& env) {
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 0, input.empty() ? "/dev/null" : input.c_str(),
                                     O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, 1, output.empty() ? "/dev/null" : output.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
    Ran ran;
    const auto start = std::chrono::steady_clock::now();
    // If the spawn fails, the result keeps its defaults: 0 seconds and status -1.
    if (const pid_t pid = spawn(argv, env, files); pid > 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        ran.seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&files);
    return ran;
}

void interleave(const std::vector<Contender*>& contenders, int rounds,
                const std::vector<std::string>& env, unsigned seed) {
    std::mt19937 order(seed);
    // A copy of the pointers: shuffling leaves the caller's order alone, while the times still
    // land in the caller's contenders.
    std::vector<Contender*> round(contenders);
    for (int i = 0; i < rounds; ++i) {
        std::shuffle(round.begin(), round.end(), order);
        for (Contender* c : round)
            c->seconds.push_back(runTimed(c->argv, c->input, {}, env).seconds);
    }
}

double median(std::vector<double>& values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    // For an even count this is the upper of the middle two: 1, 2, 3, 4 gives 3.
    return values[values.size() / 2];
}

}  // namespace qql::bench

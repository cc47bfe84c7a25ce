// Runs a program for a benchmark and times it from spawn to exit: the same for the tool and for
// its peers, so that each pays for its own start.
#pragma once

#include <spawn.h>

#include <string>
#include <vector>

namespace qql::bench {

struct Ran {
    double seconds = 0;
    int status = -1;  // the exit status; -1 if it did not exit normally
};

// Starts `argv` with `env` ("NAME=value") added to this process's environment and the
// descriptors as `files` sets them; argv[0] is looked up on PATH. The child's pid, or -1.
pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
            const posix_spawn_file_actions_t& files);

// `argv[0]` is looked up on PATH. Standard input comes from `input` (a file name; empty:
// /dev/null), standard output goes to `output` (empty: /dev/null), standard error to /dev/null.
// `env` entries ("NAME=value") are added to this process's environment.
Ran runTimed(const std::vector<std::string>& argv, const std::string& input = {},
             const std::string& output = {}, const std::vector<std::string>& env = {});

// A program a benchmark runs again and again, and the times it took.
struct Contender {
    std::vector<std::string> argv;
    std::string input = {};  // standard input's file; empty: /dev/null
    std::vector<double> seconds = {};
};

// Runs every contender `rounds` times, all of them in a new order each round, so that load from
// elsewhere falls on each alike.
void interleave(const std::vector<Contender*>& contenders, int rounds,
                const std::vector<std::string>& env, unsigned seed);

// The median of the values (sorted in place).
double median(std::vector<double>& values);

}  // namespace qql::bench

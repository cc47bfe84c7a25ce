/*
 * Gives a benchmark a folder named with its process id, so that two runs at once do not share
 * files, and writes the tool's settings there.
 */
#include "bench/support/scratch.h"

#include <unistd.h>

#include <fstream>
#include <system_error>

namespace qql::bench {

namespace fs = std::filesystem;

Scratch::Scratch(const std::string& name)
    : path_(fs::temp_directory_path() / ("qqlookup-" + name + "-" + std::to_string(::getpid()))) {
    fs::create_directories(path_);
}

Scratch::~Scratch() {
    // With an error_code, remove_all reports a failed removal here instead of throwing it out of
    // the destructor.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

std::vector<std::string> Scratch::settings(const std::string& lines,
                                           const std::string& under) const {
    const fs::path config = path_ / under;
    fs::create_directories(config / "qqlookup");
    std::ofstream(config / "qqlookup/settings.conf") << lines;
    return {"XDG_CONFIG_HOME=" + config.string(), "XDG_CONFIG_DIRS=" + config.string()};
}

fs::path binDir() {
    return fs::read_symlink("/proc/self/exe").parent_path();
}

}  // namespace qql::bench

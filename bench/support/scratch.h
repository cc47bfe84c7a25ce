// A folder of a benchmark's own under the temporary folder, removed however the benchmark ends,
// and the settings a run of the tool is given from it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace qql::bench {

class Scratch {
public:
    // "qqlookup-NAME-PID" under the temporary folder, made now.
    explicit Scratch(const std::string& name);
    ~Scratch();
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

    // A settings folder `under` this one whose settings file holds `lines`; the environment
    // entries ("NAME=value") that make the tool read that file and no other.
    std::vector<std::string> settings(const std::string& lines,
                                      const std::string& under = "config") const;

private:
    std::filesystem::path path_;
};

// The folder of the running benchmark, where the build puts the tool and the peers too.
std::filesystem::path binDir();

}  // namespace qql::bench

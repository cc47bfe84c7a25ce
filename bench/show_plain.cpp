// `show` without the toolkit: what the command-line front runs, as a program of its own, so the
// show benchmark can time the command without Qt's libraries loaded and say what it maps.
// `show_plain show -o FILE NUMBER` is `qqlookup show -o FILE NUMBER`. With QQLOOKUP_SHOW_MAPS set,
// it appends the paths of the libraries it has mapped at its end to that file.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>

#include "show/show.h"

int main(int argc, char** argv) {
    const int status = qql::show::runShow(argc - 1, argv + 1);
    if (const char* to = std::getenv("QQLOOKUP_SHOW_MAPS")) {
        std::ifstream maps("/proc/self/maps");
        std::set<std::string> libraries;
        for (std::string line; std::getline(maps, line);)
            if (const std::size_t slash = line.find('/');
                slash != std::string::npos && line.find(".so", slash) != std::string::npos)
                libraries.insert(line.substr(slash));
        std::ofstream out(to, std::ios::app);
        for (const std::string& l : libraries) out << l << "\n";
    }
    return status;
}

#include "front/windows_library.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace qql::front {

namespace {

// The folder of the running executable, with a slash at its end; empty if it cannot be told.
std::string executableFolder() {
    std::string path(4096, '\0');
    const ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= path.size()) return {};
    path.resize(static_cast<std::size_t>(n));
    return path.substr(0, path.rfind('/') + 1);
}

bool exists(const std::string& path) {
    struct stat s {};
    return stat(path.c_str(), &s) == 0;
}

}  // namespace

int runWindowsLibrary(int argc, char** argv, const char* fileName) {
    const std::string name = fileName != nullptr ? fileName : QQLOOKUP_WINDOWS_LIBRARY;
    const std::string folder = executableFolder();
    const std::string candidates[] = {
        folder + name,
        folder + QQLOOKUP_WINDOWS_INSTALLED_DIR "/" + name,
    };
    std::string looked;
    for (const std::string& path : candidates) {
        looked += (looked.empty() ? "" : " and ") + path;
        if (!exists(path)) continue;
        // Bound lazily, as the loader binds an executable linked against the same libraries; never
        // closed, as the libraries it maps are not made to be unloaded.
        void* library = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
        auto* entry =
            library != nullptr
                ? reinterpret_cast<QqlookupWindowsMain*>(dlsym(library, QQLOOKUP_WINDOWS_MAIN))
                : nullptr;
        if (entry == nullptr) {
            std::fprintf(stderr, "qqlookup: the windows library %s does not load: %s\n",
                         path.c_str(), dlerror());
            return 1;
        }
        return entry(argc, argv);
    }
    std::fprintf(stderr,
                 "qqlookup: the windows cannot start: %s is not installed (looked for %s)\n",
                 QQLOOKUP_WINDOWS_LIBRARY, looked.c_str());
    return 1;
}

}  // namespace qql::front

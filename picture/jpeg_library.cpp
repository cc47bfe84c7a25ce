#include "picture/jpeg_library.h"

#include <dlfcn.h>

#include <optional>

namespace qql::picture::jpeg {

namespace {

constexpr char kLibrary[] = "libjpeg.so.62";

template <typename F>
bool resolve(void* library, const char* name, F& slot) {
    // dlsym gives an object pointer; POSIX guarantees it converts to the function's pointer type.
    slot = reinterpret_cast<F>(dlsym(library, name));
    return slot != nullptr;
}

std::optional<Library> open() {
    // Bound lazily, as the loader binds a program linked against it.
    void* library = dlopen(kLibrary, RTLD_LAZY | RTLD_LOCAL);
    if (library == nullptr) {
        std::fprintf(stderr, "qqlookup: cannot load %s (%s): no JPEG can be shown\n", kLibrary,
                     dlerror());
        return std::nullopt;
    }
    // Kept open until the program ends.
    Library l{};
    if (resolve(library, "jpeg_std_error", l.stdError) &&
        resolve(library, "jpeg_CreateDecompress", l.createDecompress) &&
        resolve(library, "jpeg_destroy_decompress", l.destroyDecompress) &&
        resolve(library, "jpeg_mem_src", l.memSrc) &&
        resolve(library, "jpeg_read_header", l.readHeader) &&
        resolve(library, "jpeg_start_decompress", l.startDecompress) &&
        resolve(library, "jpeg_crop_scanline", l.cropScanline) &&
        resolve(library, "jpeg_read_scanlines", l.readScanlines) &&
        resolve(library, "jpeg_skip_scanlines", l.skipScanlines) &&
        resolve(library, "jpeg_finish_decompress", l.finishDecompress))
        return l;
    std::fprintf(stderr, "qqlookup: %s lacks an entry point (%s): no JPEG can be shown\n", kLibrary,
                 dlerror());
    return std::nullopt;
}

}  // namespace

const Library* library() {
    static const std::optional<Library> the = open();  // thread-safe, once
    return the ? &*the : nullptr;
}

}  // namespace qql::picture::jpeg

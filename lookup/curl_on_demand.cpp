// The libcurl entry points the fetch calls, defined here and forwarded to libcurl.so.4, which is
// opened the first time one of them is called. Linked at start, libcurl and the many libraries it
// pulls in (TLS, compression, name lookup, ...) would be loaded and relocated before main() on
// every start, although most starts fetch nothing before the user clicks. Without the library the
// fetch gets no handle: every lookup then has its quiet outcome (nothing fetched), and one line on
// standard error says why.
#include <curl/curl.h>
#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>

namespace {

constexpr char kLibrary[] = "libcurl.so.4";

struct Api {
    CURLcode (*globalInit)(long) = nullptr;
    void (*globalCleanup)() = nullptr;
    CURL* (*easyInit)() = nullptr;
    void (*easyCleanup)(CURL*) = nullptr;
    void (*easyReset)(CURL*) = nullptr;
    CURLcode (*easyPerform)(CURL*) = nullptr;
    CURLcode (*easySetopt)(CURL*, CURLoption, ...) = nullptr;
    CURLcode (*easyGetinfo)(CURL*, CURLINFO, ...) = nullptr;
    bool loaded = false;
};

template <typename F>
bool resolve(void* library, const char* name, F& slot) {
    slot = reinterpret_cast<F>(dlsym(library, name));
    return slot != nullptr;
}

Api load() {
    Api a;
    void* library = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        std::fprintf(stderr, "qqlookup: cannot load %s (%s): nothing can be fetched\n", kLibrary,
                     dlerror());
        return a;
    }
    // The library stays loaded until the program ends, with the one client handle.
    a.loaded = resolve(library, "curl_global_init", a.globalInit) &&
               resolve(library, "curl_global_cleanup", a.globalCleanup) &&
               resolve(library, "curl_easy_init", a.easyInit) &&
               resolve(library, "curl_easy_cleanup", a.easyCleanup) &&
               resolve(library, "curl_easy_reset", a.easyReset) &&
               resolve(library, "curl_easy_perform", a.easyPerform) &&
               resolve(library, "curl_easy_setopt", a.easySetopt) &&
               resolve(library, "curl_easy_getinfo", a.easyGetinfo);
    if (!a.loaded)
        std::fprintf(stderr,
                     "qqlookup: %s lacks a function it needs (%s): nothing can be fetched\n",
                     kLibrary, dlerror());
    return a;
}

const Api& api() {
    static const Api a = load();
    return a;
}

}  // namespace

extern "C" {

CURLcode curl_global_init(long flags) {
    return api().loaded ? api().globalInit(flags) : CURLE_FAILED_INIT;
}

void curl_global_cleanup() {
    if (api().loaded) api().globalCleanup();
}

CURL* curl_easy_init() {
    return api().loaded ? api().easyInit() : nullptr;
}

// A handle exists only if the library was loaded, so the calls taking one need not ask again.
void curl_easy_cleanup(CURL* h) {
    if (h != nullptr) api().easyCleanup(h);
}

void curl_easy_reset(CURL* h) {
    if (h != nullptr) api().easyReset(h);
}

CURLcode curl_easy_perform(CURL* h) {
    return h != nullptr ? api().easyPerform(h) : CURLE_BAD_FUNCTION_ARGUMENT;
}

// The value's type follows from the option's number range, as libcurl's own reading of it does.
CURLcode curl_easy_setopt(CURL* h, CURLoption option, ...) {
    if (h == nullptr) return CURLE_BAD_FUNCTION_ARGUMENT;
    std::va_list args;
    va_start(args, option);
    CURLcode result;
    if (option < CURLOPTTYPE_OBJECTPOINT) {
        result = api().easySetopt(h, option, va_arg(args, long));
    } else if (option < CURLOPTTYPE_FUNCTIONPOINT) {
        result = api().easySetopt(h, option, va_arg(args, void*));
    } else if (option < CURLOPTTYPE_OFF_T) {
        using Function = void (*)();
        result = api().easySetopt(h, option, va_arg(args, Function));
    } else if (option < CURLOPTTYPE_BLOB) {
        result = api().easySetopt(h, option, va_arg(args, curl_off_t));
    } else {
        result = api().easySetopt(h, option, va_arg(args, void*));
    }
    va_end(args);
    return result;
}

// Every kind of information is written through a pointer.
CURLcode curl_easy_getinfo(CURL* h, CURLINFO info, ...) {
    if (h == nullptr) return CURLE_BAD_FUNCTION_ARGUMENT;
    std::va_list args;
    va_start(args, info);
    const CURLcode result = api().easyGetinfo(h, info, va_arg(args, void*));
    va_end(args);
    return result;
}

}  // extern "C"

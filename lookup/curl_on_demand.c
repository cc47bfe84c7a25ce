// The libcurl entry points the fetch calls (the easy interface, the multi interface for many
// requests at once, and the share interface for the cookies they share), defined here and forwarded
// to libcurl.so.4, which is opened the first time one of them is called. Linked at start, libcurl
// and the many libraries it pulls in (TLS, compression, name lookup, ...) would be loaded and
// relocated before main() on every start, although most starts fetch nothing before the user
// clicks. Without the library the fetch gets no handle: every lookup then has its quiet outcome
// (nothing fetched), and one line on standard error says why.
//
// Written in C because the two variadic entry points take an enum before their "...": C++ makes
// va_start on such a parameter undefined (an enum is promoted), C does not (it is compatible with
// its integer type), which is how libcurl itself defines them.
// curl.h turns the variadic calls into type-checking macros for GNU C, which would also rename
// the definitions below.
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>
#include <dlfcn.h>
#include <pthread.h>
#include <stdarg.h>
#include <stdbool.h>
#include <stdio.h>

static const char kLibrary[] = "libcurl.so.4";

struct Api {
    CURLcode (*globalInit)(long);
    void (*globalCleanup)(void);
    CURL* (*easyInit)(void);
    void (*easyCleanup)(CURL*);
    void (*easyReset)(CURL*);
    CURLcode (*easyPerform)(CURL*);
    CURLcode (*easySetopt)(CURL*, CURLoption, ...);
    CURLcode (*easyGetinfo)(CURL*, CURLINFO, ...);
    CURLHcode (*easyHeader)(CURL*, const char*, size_t, unsigned, int, struct curl_header**);
    void (*slistFreeAll)(struct curl_slist*);
    CURLSH* (*shareInit)(void);
    CURLSHcode (*shareSetopt)(CURLSH*, CURLSHoption, ...);
    CURLSHcode (*shareCleanup)(CURLSH*);
    CURLM* (*multiInit)(void);
    CURLMcode (*multiCleanup)(CURLM*);
    CURLMcode (*multiAddHandle)(CURLM*, CURL*);
    CURLMcode (*multiRemoveHandle)(CURLM*, CURL*);
    CURLMcode (*multiPerform)(CURLM*, int*);
    CURLMcode (*multiPoll)(CURLM*, struct curl_waitfd[], unsigned, int, int*);
    CURLMsg* (*multiInfoRead)(CURLM*, int*);
    bool loaded;
};

static struct Api the_api;
static pthread_once_t the_api_once = PTHREAD_ONCE_INIT;

static bool resolve(void* library, const char* name, void** slot) {
    *slot = dlsym(library, name);
    return *slot != NULL;
}

// dlsym gives an object pointer; POSIX guarantees it converts to the function's pointer type.
#define RESOLVE(library, name, slot) resolve(library, name, (void**)&(slot))

static void load(void) {
    struct Api* a = &the_api;
    // Bound lazily, as the loader binds a program linked against libcurl: binding all of its
    // libraries' symbols now costs the first request about a millisecond for nothing.
    void* library = dlopen(kLibrary, RTLD_LAZY | RTLD_LOCAL);
    if (library == NULL) {
        fprintf(stderr, "qqlookup: cannot load %s (%s): nothing can be fetched\n", kLibrary,
                dlerror());
        return;
    }
    // The library stays loaded until the program ends, with the one client handle.
    a->loaded = RESOLVE(library, "curl_global_init", a->globalInit) &&
                RESOLVE(library, "curl_global_cleanup", a->globalCleanup) &&
                RESOLVE(library, "curl_easy_init", a->easyInit) &&
                RESOLVE(library, "curl_easy_cleanup", a->easyCleanup) &&
                RESOLVE(library, "curl_easy_reset", a->easyReset) &&
                RESOLVE(library, "curl_easy_perform", a->easyPerform) &&
                RESOLVE(library, "curl_easy_setopt", a->easySetopt) &&
                RESOLVE(library, "curl_easy_getinfo", a->easyGetinfo) &&
                RESOLVE(library, "curl_easy_header", a->easyHeader) &&
                RESOLVE(library, "curl_slist_free_all", a->slistFreeAll) &&
                RESOLVE(library, "curl_share_init", a->shareInit) &&
                RESOLVE(library, "curl_share_setopt", a->shareSetopt) &&
                RESOLVE(library, "curl_share_cleanup", a->shareCleanup) &&
                RESOLVE(library, "curl_multi_init", a->multiInit) &&
                RESOLVE(library, "curl_multi_cleanup", a->multiCleanup) &&
                RESOLVE(library, "curl_multi_add_handle", a->multiAddHandle) &&
                RESOLVE(library, "curl_multi_remove_handle", a->multiRemoveHandle) &&
                RESOLVE(library, "curl_multi_perform", a->multiPerform) &&
                RESOLVE(library, "curl_multi_poll", a->multiPoll) &&
                RESOLVE(library, "curl_multi_info_read", a->multiInfoRead);
    if (!a->loaded)
        fprintf(stderr, "qqlookup: %s lacks a function it needs (%s): nothing can be fetched\n",
                kLibrary, dlerror());
}

static const struct Api* api(void) {
    pthread_once(&the_api_once, load);
    return &the_api;
}

CURLcode curl_global_init(long flags) {
    return api()->loaded ? api()->globalInit(flags) : CURLE_FAILED_INIT;
}

void curl_global_cleanup(void) {
    if (api()->loaded) api()->globalCleanup();
}

CURL* curl_easy_init(void) {
    return api()->loaded ? api()->easyInit() : NULL;
}

// A handle exists only if the library was loaded, so the calls taking one need not ask again.
void curl_easy_cleanup(CURL* h) {
    if (h != NULL) api()->easyCleanup(h);
}

void curl_easy_reset(CURL* h) {
    if (h != NULL) api()->easyReset(h);
}

CURLcode curl_easy_perform(CURL* h) {
    return h != NULL ? api()->easyPerform(h) : CURLE_BAD_FUNCTION_ARGUMENT;
}

// The value's type follows from the option's number range, as libcurl's own reading of it does.
CURLcode curl_easy_setopt(CURL* h, CURLoption option, ...) {
    if (h == NULL) return CURLE_BAD_FUNCTION_ARGUMENT;
    va_list args;
    va_start(args, option);
    CURLcode result;
    if (option < CURLOPTTYPE_OBJECTPOINT) {
        result = api()->easySetopt(h, option, va_arg(args, long));
    } else if (option < CURLOPTTYPE_FUNCTIONPOINT) {
        result = api()->easySetopt(h, option, va_arg(args, void*));
    } else if (option < CURLOPTTYPE_OFF_T) {
        typedef void (*Function)(void);
        result = api()->easySetopt(h, option, va_arg(args, Function));
    } else if (option < CURLOPTTYPE_BLOB) {
        result = api()->easySetopt(h, option, va_arg(args, curl_off_t));
    } else {
        result = api()->easySetopt(h, option, va_arg(args, void*));
    }
    va_end(args);
    return result;
}

// Every kind of information is written through a pointer.
CURLcode curl_easy_getinfo(CURL* h, CURLINFO info, ...) {
    if (h == NULL) return CURLE_BAD_FUNCTION_ARGUMENT;
    va_list args;
    va_start(args, info);
    CURLcode result = api()->easyGetinfo(h, info, va_arg(args, void*));
    va_end(args);
    return result;
}

CURLHcode curl_easy_header(CURL* h, const char* name, size_t index, unsigned origin, int request,
                           struct curl_header** header) {
    return h != NULL ? api()->easyHeader(h, name, index, origin, request, header)
                     : CURLHE_BAD_ARGUMENT;
}

// A list comes only from a loaded library.
void curl_slist_free_all(struct curl_slist* list) {
    if (list != NULL) api()->slistFreeAll(list);
}

CURLSH* curl_share_init(void) {
    return api()->loaded ? api()->shareInit() : NULL;
}

// The value's type follows from the option, as in libcurl's own reading of it.
CURLSHcode curl_share_setopt(CURLSH* s, CURLSHoption option, ...) {
    if (s == NULL) return CURLSHE_INVALID;
    va_list args;
    va_start(args, option);
    CURLSHcode result;
    switch (option) {
        case CURLSHOPT_SHARE:
        case CURLSHOPT_UNSHARE:
            result = api()->shareSetopt(s, option, va_arg(args, int));
            break;
        case CURLSHOPT_LOCKFUNC: {
            curl_lock_function f = va_arg(args, curl_lock_function);
            result = api()->shareSetopt(s, option, f);
            break;
        }
        case CURLSHOPT_UNLOCKFUNC: {
            curl_unlock_function f = va_arg(args, curl_unlock_function);
            result = api()->shareSetopt(s, option, f);
            break;
        }
        default:
            result = api()->shareSetopt(s, option, va_arg(args, void*));
            break;
    }
    va_end(args);
    return result;
}

CURLSHcode curl_share_cleanup(CURLSH* s) {
    return s != NULL ? api()->shareCleanup(s) : CURLSHE_INVALID;
}

CURLM* curl_multi_init(void) {
    return api()->loaded ? api()->multiInit() : NULL;
}

// Like an easy handle, a multi handle exists only if the library was loaded.
CURLMcode curl_multi_cleanup(CURLM* m) {
    return m != NULL ? api()->multiCleanup(m) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_add_handle(CURLM* m, CURL* h) {
    return m != NULL ? api()->multiAddHandle(m, h) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_remove_handle(CURLM* m, CURL* h) {
    return m != NULL ? api()->multiRemoveHandle(m, h) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_perform(CURLM* m, int* running) {
    return m != NULL ? api()->multiPerform(m, running) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_poll(CURLM* m, struct curl_waitfd extra[], unsigned count, int timeoutMs,
                          int* ready) {
    return m != NULL ? api()->multiPoll(m, extra, count, timeoutMs, ready) : CURLM_BAD_HANDLE;
}

CURLMsg* curl_multi_info_read(CURLM* m, int* left) {
    return m != NULL ? api()->multiInfoRead(m, left) : NULL;
}

// The libcurl entry points for many transfers at once (the multi interface), defined here and
// forwarded to libcurl.so.4 like the easy ones beside them (curl_on_demand.c): the library is
// opened the first time one of them is called, never at start. When it cannot be opened they
// fail quietly; the easy entry points, which every transfer also needs, say why once.
#include <curl/curl.h>
#include <dlfcn.h>
#include <pthread.h>
#include <stdbool.h>
#include <stddef.h>

static const char kLibrary[] = "libcurl.so.4";

struct MultiApi {
    CURLM* (*multiInit)(void);
    CURLMcode (*multiCleanup)(CURLM*);
    CURLMcode (*multiAddHandle)(CURLM*, CURL*);
    CURLMcode (*multiRemoveHandle)(CURLM*, CURL*);
    CURLMcode (*multiPerform)(CURLM*, int*);
    CURLMcode (*multiPoll)(CURLM*, struct curl_waitfd[], unsigned, int, int*);
    CURLMsg* (*multiInfoRead)(CURLM*, int*);
    bool loaded;
};

static struct MultiApi the_api;
static pthread_once_t the_api_once = PTHREAD_ONCE_INIT;

static bool resolve(void* library, const char* name, void** slot) {
    *slot = dlsym(library, name);
    return *slot != NULL;
}

// dlsym gives an object pointer; POSIX guarantees it converts to the function's pointer type.
#define RESOLVE(library, name, slot) resolve(library, name, (void**)&(slot))

static void load(void) {
    // The library stays loaded until the program ends, as the easy entry points keep it.
    void* library = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
    if (library == NULL) return;
    struct MultiApi* a = &the_api;
    a->loaded = RESOLVE(library, "curl_multi_init", a->multiInit) &&
                RESOLVE(library, "curl_multi_cleanup", a->multiCleanup) &&
                RESOLVE(library, "curl_multi_add_handle", a->multiAddHandle) &&
                RESOLVE(library, "curl_multi_remove_handle", a->multiRemoveHandle) &&
                RESOLVE(library, "curl_multi_perform", a->multiPerform) &&
                RESOLVE(library, "curl_multi_poll", a->multiPoll) &&
                RESOLVE(library, "curl_multi_info_read", a->multiInfoRead);
}

static const struct MultiApi* api(void) {
    pthread_once(&the_api_once, load);
    return &the_api;
}

CURLM* curl_multi_init(void) {
    return api()->loaded ? api()->multiInit() : NULL;
}

// A multi handle exists only if the library was loaded, so the calls taking one need
// not ask again.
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

// Sanitizer builds only: libraries that are unloaded before the process ends leave their leak
// reports without names, so they could not be told from ours. Unloading is made a no-op; the
// process keeps every module it ever loaded, which costs nothing in a test run.
extern "C" int dlclose(void*) {
    return 0;
}

#include <cstdlib>
#include <new>
#include <optional>

#include "app/cli.h"
#include "app/fatal.h"
#include "app/start.h"

// Replacing the global allocation functions lets the fatal error box name the size that could
// not be had, wherever in an action the allocation failed. AddressSanitizer builds keep its own,
// which check much more.
#if !defined(__SANITIZE_ADDRESS__)
void* operator new(std::size_t size) {
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    qql::app::noteFailedAllocation(size);
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return ::operator new(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
#endif

int main(int argc, char** argv) {
    // Commands of our own run without a display; everything else starts the windows.
    if (const std::optional<int> status = qql::app::runCommand(argc, argv)) return *status;
    return qql::app::start(argc, argv);
}

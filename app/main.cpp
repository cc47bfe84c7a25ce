#include <cstdlib>
#include <new>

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
    return qql::app::start(argc, argv);
}

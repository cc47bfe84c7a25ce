// Replacing the global allocation functions lets the fatal error box name the size that could
// not be had, wherever in an action the allocation failed. Linked into the executable only (a
// library must not replace its host's allocator); AddressSanitizer builds keep their own, which
// check much more.
#include <cstdlib>
#include <new>

#include "memory/heap.h"
#include "memory/out_of_memory.h"

#if !defined(__SANITIZE_ADDRESS__)
void* operator new(std::size_t size) {
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    qql::heap::noteFailedAllocation(size);
    // The size goes with the exception too: the windows library has its own copy of the note
    // above, which this executable's allocator never writes.
    throw qql::heap::OutOfMemory(size);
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

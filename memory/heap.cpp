#include "memory/heap.h"

#include <cstdlib>

#include "hooks/hooks.h"

namespace qql::heap {

void* allocate(std::size_t size) {
    if (hooks::failAllocationNow()) throw OutOfMemory(size);
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr) throw OutOfMemory(size);
    return block;
}

void release(void* block) noexcept {
    std::free(block);
}

}  // namespace qql::heap

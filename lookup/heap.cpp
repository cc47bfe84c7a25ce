#include "lookup/heap.h"

#include <atomic>
#include <cstdlib>

namespace qql::heap {

#ifdef QQLOOKUP_TEST_HOOKS
namespace {
std::atomic<std::uint64_t> failCountdown{0};

bool injectedFault() noexcept {
    std::uint64_t n = failCountdown.load(std::memory_order_relaxed);
    while (n != 0) {
        if (failCountdown.compare_exchange_weak(n, n - 1, std::memory_order_relaxed))
            return n == 1;
    }
    return false;
}
}  // namespace

void failAllocation(std::uint64_t n) noexcept { failCountdown.store(n, std::memory_order_relaxed); }
#endif

void* allocate(std::size_t size) {
#ifdef QQLOOKUP_TEST_HOOKS
    if (injectedFault()) throw OutOfMemory(size);
#endif
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr) throw OutOfMemory(size);
    return block;
}

void release(void* block) noexcept { std::free(block); }

}  // namespace qql::heap

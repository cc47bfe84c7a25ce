#include "memory/out_of_memory.h"

#include <atomic>

#include "memory/heap.h"

namespace qql::heap {

namespace {
std::atomic<std::size_t> failedSize{0};
}

std::size_t lastFailedAllocation() noexcept {
    return failedSize.load(std::memory_order_relaxed);
}
void noteFailedAllocation(std::size_t size) noexcept {
    failedSize.store(size, std::memory_order_relaxed);
}

std::string outOfMemoryMessage(const std::bad_alloc& e) {
    const auto* ours = dynamic_cast<const OutOfMemory*>(&e);
    const std::size_t size = ours != nullptr ? ours->size() : lastFailedAllocation();
    return "分配 " + std::to_string(size) + " 字节内存失败!";
}

}  // namespace qql::heap

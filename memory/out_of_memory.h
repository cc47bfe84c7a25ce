// Running out of memory is the tool's one fatal error, and what the user is told names the size
// that could not be had, wherever the allocation failed: in the heap of the lookups (OutOfMemory
// carries the size) or in the global operator new (which notes it, see global_new.cpp).
#pragma once

#include <cstddef>
#include <new>
#include <string>

namespace qql::heap {

// Size of the last allocation that the global operator new could not serve (0 if unknown).
std::size_t lastFailedAllocation() noexcept;
void noteFailedAllocation(std::size_t size) noexcept;

// "分配 N 字节内存失败!" (UTF-8) for the allocation that threw `e`.
std::string outOfMemoryMessage(const std::bad_alloc& e);

// Runs `body` and returns what it returns; when it runs out of memory, returns what `failed`
// returns for the message instead.
template <class Body, class Failed>
decltype(auto) catchOutOfMemory(Body&& body, Failed&& failed) {
    try {
        return body();
    } catch (const std::bad_alloc& e) {
        return failed(outOfMemoryMessage(e));
    }
}

}  // namespace qql::heap

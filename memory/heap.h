// The heap that every text and byte block of the lookups comes from. Running out of it is the
// tool's one fatal error, so an allocation that cannot be served throws OutOfMemory carrying the
// size that was asked for; the shell turns that into the error box.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

namespace qql::heap {

class OutOfMemory : public std::bad_alloc {
public:
    explicit OutOfMemory(std::size_t size) noexcept : size_(size) {}
    std::size_t size() const noexcept { return size_; }
    const char* what() const noexcept override { return "qqlookup heap exhausted"; }

private:
    std::size_t size_;
};

// Throws OutOfMemory when the block cannot be had. Never returns null.
void* allocate(std::size_t size);
void release(void* block) noexcept;

template <class T>
struct Allocator {
    using value_type = T;
    Allocator() noexcept = default;
    template <class U>
    Allocator(const Allocator<U>&) noexcept {}
    T* allocate(std::size_t n) {
        if (n > static_cast<std::size_t>(-1) / sizeof(T))
            throw OutOfMemory(static_cast<std::size_t>(-1));
        return static_cast<T*>(heap::allocate(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t) noexcept { heap::release(p); }
    template <class U>
    bool operator==(const Allocator<U>&) const noexcept {
        return true;
    }
};

}  // namespace qql::heap

namespace qql {

// A text: GBK bytes, empty == absent, compared bytewise as unsigned bytes (char_traits<char>
// compares as unsigned char).
using Text = std::basic_string<char, std::char_traits<char>, heap::Allocator<char>>;
// A counted block of raw bytes; empty means nothing was fetched.
using Bytes = std::vector<std::uint8_t, heap::Allocator<std::uint8_t>>;

}  // namespace qql

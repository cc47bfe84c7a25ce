// The LZW decoder on its own. The first byte gives the minimum code size, the next two the pixel
// count; every pixel handed out lies within the count and below the clear code.
#include <cstddef>
#include <cstdint>

#include "picture/lzw.h"

namespace {
class Check final : public qql::picture::LzwSink {
public:
    Check(std::uint64_t pixels, int minCodeSize) : pixels_(pixels), clear_(1 << minCodeSize) {}
    bool wants(std::uint64_t position, std::size_t count) const override {
        return (position + count) % 3 != 0;  // some runs are skipped, as outside a box
    }
    void put(std::uint64_t position, const std::uint8_t* pixels, std::size_t count) override {
        if (count == 0 || position + count > pixels_) __builtin_trap();
        for (std::size_t i = 0; i < count; ++i)
            if (pixels[i] >= clear_) __builtin_trap();
    }

private:
    std::uint64_t pixels_;
    int clear_;
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    const int minCodeSize = data[0] % 13;  // 0 and 12 are refused
    const std::uint64_t pixels = data[1] | (data[2] << 8);
    Check sink(pixels, minCodeSize);
    qql::picture::decodeLzw({data + 3, size - 3}, minCodeSize, pixels, sink);
    return 0;
}

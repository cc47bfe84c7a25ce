// The LZW decoder of GIF image data: variable code sizes up to 12 bits, clear codes, and a full
// code table that goes on without a clear code (a "deferred clear", which GIF allows).
//
// It does work in proportion to the codes it reads, not to the pixels they stand for: the sink
// is first asked whether it wants a code's pixels at all, and only then are they spelled out.
#pragma once

#include <cstddef>
#include <cstdint>

#include "picture/read_le.h"

namespace qql::picture {

class LzwSink {
public:
    virtual ~LzwSink() = default;
    // Whether any of the pixels [position, position + count) are wanted.
    virtual bool wants(std::uint64_t position, std::size_t count) const = 0;
    // The pixels from `position` on; called only when they are wanted.
    virtual void put(std::uint64_t position, const std::uint8_t* pixels, std::size_t count) = 0;
};

// Decodes `data` (the image data with its sub-block lengths taken out) until `pixels` pixels are
// out; what comes after them is ignored. False when the data ends or stops early, or is not
// valid LZW; `minCodeSize` must be 1 to kMaxMinCodeSize.
inline constexpr int kMaxMinCodeSize = 11;  // the largest that leaves room for a first entry
bool decodeLzw(ByteSpan data, int minCodeSize, std::uint64_t pixels, LzwSink& sink);

}  // namespace qql::picture

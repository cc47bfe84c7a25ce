#include "picture/lzw.h"

#include <algorithm>
#include <array>
#include <memory>

namespace qql::picture {
namespace {

constexpr int kMaxCodes = 4096;  // 12-bit codes
constexpr int kMaxCodeSize = 12;

// Code table: entry i is the string of entry prefix[i] followed by suffix[i].
struct Table {
    std::array<std::uint16_t, kMaxCodes> prefix;
    std::array<std::uint8_t, kMaxCodes> suffix;
    std::array<std::uint8_t, kMaxCodes> first;
    std::array<std::uint16_t, kMaxCodes> length;
};

}  // namespace

bool decodeLzw(ByteSpan data, int minCodeSize, std::uint64_t pixels, LzwSink& sink) {
    if (minCodeSize < 1 || minCodeSize > kMaxMinCodeSize) return false;
    const int clear = 1 << minCodeSize, end = clear + 1;
    auto table = std::make_unique<Table>();
    for (int i = 0; i < clear; ++i) {
        // Above a minimum code size of 8 the literal codes outnumber the 256 colours a table can
        // have; a pixel keeps the low 8 bits of its code, as browsers read such files.
        table->suffix[i] = table->first[i] = static_cast<std::uint8_t>(i);
        table->length[i] = 1;
    }
    int size = minCodeSize + 1, next = clear + 2, previous = -1;
    std::uint32_t bits = 0;
    int held = 0;
    std::size_t pos = 0;
    std::uint64_t out = 0;
    std::array<std::uint8_t, kMaxCodes> spelled;
    while (out < pixels) {
        while (held < size) {
            if (pos >= data.size()) return false;
            bits |= static_cast<std::uint32_t>(data[pos++]) << held;
            held += 8;
        }
        const int code = static_cast<int>(bits & ((1u << size) - 1));
        bits >>= size;
        held -= size;
        if (code == clear) {
            size = minCodeSize + 1;
            next = clear + 2;
            previous = -1;
            continue;
        }
        if (code == end) return false;  // before every pixel was there
        if (previous < 0) {
            if (code > clear) return false;  // no entries yet
        } else if (code > next || code == kMaxCodes) {
            return false;
        } else if (next < kMaxCodes) {
            // The entry before this code plus the first pixel of this one (of itself, when the
            // code is the entry being made).
            table->prefix[next] = static_cast<std::uint16_t>(previous);
            table->suffix[next] = code < next ? table->first[code] : table->first[previous];
            table->first[next] = table->first[previous];
            table->length[next] = static_cast<std::uint16_t>(table->length[previous] + 1);
            ++next;
            if (next == (1 << size) && size < kMaxCodeSize) ++size;
        }
        if (code >= next) return false;  // code == next with a full table
        const std::size_t length = table->length[code];
        const std::size_t count =
            static_cast<std::size_t>(std::min<std::uint64_t>(length, pixels - out));
        if (sink.wants(out, count)) {
            int c = code;
            for (std::size_t k = length; k-- > 0;) {
                spelled[k] = table->suffix[c];
                c = table->prefix[c];
            }
            sink.put(out, spelled.data(), count);
        }
        out += count;
        previous = code;
    }
    return true;
}

}  // namespace qql::picture

#include "lookup/gbk.h"

#include <iconv.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <iterator>
#include <optional>
#include <utility>

namespace qql {

namespace {

// One of glibc's iconv conversions. A descriptor is not to be used by two threads at once, so
// each thread opens its own, the first time it converts, and closes it when it ends.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter() {
        if (usable()) iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // False where the gconv module could not be had; nothing is then converted.
    bool usable() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Converts from the start of `in` into `out`, taking both on; false, with errno set, where
    // it stops before the end of `in`.
    bool convert(std::string_view& in, char*& out, std::size_t& room) {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char* from = const_cast<char*>(in.data());  // iconv only reads it
        std::size_t left = in.size();
        const std::size_t done = iconv(cd_, &from, &left, &out, &room);
        in.remove_prefix(in.size() - left);
        return done != static_cast<std::size_t>(-1);
    }

private:
    iconv_t cd_;
};

Converter& utf8ToGbk() {
    thread_local Converter converter("GBK", "UTF-8");
    return converter;
}
Converter& gbkToUtf8() {
    thread_local Converter converter("UTF-8", "GBK");
    return converter;
}
Converter& utf8ToUtf32() {
    thread_local Converter converter(
        std::endian::native == std::endian::little ? "UTF-32LE" : "UTF-32BE", "UTF-8");
    return converter;
}

bool isAscii(std::string_view s) {
    for (const char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// All of `in` through `converter`. Where the converter stops at bytes it cannot convert,
// `stuck(in, out)` appends what stands for them and says how many bytes of `in` that was.
template <class Stuck>
Text convertAll(Converter& converter, std::string_view in, Stuck stuck) {
    Text out;
    while (!in.empty()) {
        const std::size_t used = out.size();
        out.resize(used + in.size() * 3 + 4);  // GBK to UTF-8 grows a byte to three at most
        char* at = out.data() + used;
        std::size_t room = out.size() - used;
        bool whole = false;
        if (converter.usable()) {
            whole = converter.convert(in, at, room);
        } else {  // ASCII is the same on both sides; the rest is stuck
            while (!in.empty() && static_cast<unsigned char>(in.front()) < 0x80) {
                *at++ = in.front(), --room;
                in.remove_prefix(1);
            }
        }
        out.resize(out.size() - room);
        if (whole || in.empty()) break;
        if (converter.usable() && errno == E2BIG) continue;
        in.remove_prefix(stuck(in, out));
    }
    return out;
}

// The code points Unicode derives as Default_Ignorable_Code_Point: ICU's converters write
// nothing for them where the target has no such character, and the tool has always sent them so.
// clang-format off
constexpr char32_t kIgnorable[][2] = {
    {0x00AD, 0x00AD}, {0x034F, 0x034F}, {0x061C, 0x061C}, {0x115F, 0x1160}, {0x17B4, 0x17B5},
    {0x180B, 0x180F}, {0x200B, 0x200F}, {0x202A, 0x202E}, {0x2060, 0x206F}, {0x3164, 0x3164},
    {0xFE00, 0xFE0F}, {0xFEFF, 0xFEFF}, {0xFFA0, 0xFFA0}, {0xFFF0, 0xFFF8}, {0x1BCA0, 0x1BCA3},
    {0x1D173, 0x1D17A}, {0xE0000, 0xE0FFF},
};
// clang-format on

bool isIgnorable(char32_t c) {
    for (const auto& range : kIgnorable)
        if (c >= range[0] && c <= range[1]) return true;
    return false;
}

bool isTrail(unsigned char b) {
    return b >= 0x40 && b <= 0xFE && b != 0x7F;
}

// Whether glibc's GBK has no character for the pair.
bool isFree(unsigned char lead, unsigned char trail) {
    const char pair[] = {static_cast<char>(lead), static_cast<char>(trail)};
    std::string_view in(pair, 2);
    char out[8];
    char* at = out;
    std::size_t room = sizeof out;
    return !gbkToUtf8().convert(in, at, room);
}

// glibc's GBK leaves out the private-use characters U+E000..U+E864 that code page 936 (and Qt's
// converter, which the tool used before) gives the pairs GBK leaves free, and U+F8F5 at the single
// byte 0xFF. They are numbered in this order: the three user-defined areas whole, then each free
// pair of the other areas, byte order within an area. A pair counts in the first area it lies in.
struct Area {
    unsigned char firstLead, lastLead, firstTrail, lastTrail;
    bool freeOnly;
    bool holds(unsigned char lead, unsigned char trail) const {
        return lead >= firstLead && lead <= lastLead && trail >= firstTrail && trail <= lastTrail;
    }
};
// clang-format off
constexpr Area kPrivateUseAreas[] = {
    // leads       trails        only free pairs
    {0xAA, 0xAF,   0xA1, 0xFE,   false},  // from U+E000
    {0xF8, 0xFE,   0xA1, 0xFE,   false},  // from U+E234
    {0xA1, 0xA7,   0x40, 0xA0,   false},  // from U+E4C6
    {0xA1, 0xA9,   0x40, 0xFE,   true},   // from U+E766
    {0xD7, 0xD7,   0xFA, 0xFE,   true},
    {0xFE, 0xFE,   0x50, 0xA0,   true},
};
// clang-format on
constexpr char32_t kFirstPrivateUse = 0xE000, kLastPrivateUse = 0xE864;
constexpr char32_t kPrivateUseOfFF = 0xF8F5;

// Calls `found(lead, trail, character)` for each private-use pair in order until it says true.
template <class Found>
void walkPrivateUse(Found found) {
    char32_t c = kFirstPrivateUse;
    for (auto area = std::begin(kPrivateUseAreas); area != std::end(kPrivateUseAreas); ++area)
        for (unsigned lead = area->firstLead; lead <= area->lastLead; ++lead)
            for (unsigned trail = area->firstTrail; trail <= area->lastTrail; ++trail) {
                const auto l = static_cast<unsigned char>(lead);
                const auto t = static_cast<unsigned char>(trail);
                if (!isTrail(t)) continue;
                if (std::any_of(std::begin(kPrivateUseAreas), area,
                                [&](const Area& a) { return a.holds(l, t); }))
                    continue;
                if (area->freeOnly && !isFree(l, t)) continue;
                if (found(l, t, c++)) return;
            }
}

std::optional<std::pair<unsigned char, unsigned char>> pairOfPrivateUse(char32_t c) {
    std::optional<std::pair<unsigned char, unsigned char>> pair;
    if (c >= kFirstPrivateUse && c <= kLastPrivateUse)
        walkPrivateUse([&](unsigned char lead, unsigned char trail, char32_t at) {
            if (at == c) pair.emplace(lead, trail);
            return at == c;
        });
    return pair;
}

std::optional<char32_t> privateUseOfPair(unsigned char lead, unsigned char trail) {
    std::optional<char32_t> found;
    walkPrivateUse([&](unsigned char l, unsigned char t, char32_t c) {
        if (l == lead && t == trail) found = c;
        return found.has_value();
    });
    return found;
}

// The character the UTF-8 at the start of `in` spells, and its length; nothing where the first
// byte starts no whole, shortest, non-surrogate sequence up to U+10FFFF.
std::optional<std::pair<char32_t, std::size_t>> firstCharacter(std::string_view in) {
    Converter& converter = utf8ToUtf32();
    if (!converter.usable()) return std::nullopt;
    char32_t c = 0;
    char* at = reinterpret_cast<char*>(&c);
    std::size_t room = sizeof c;
    std::string_view rest = in.substr(0, 4);
    converter.convert(rest, at, room);
    if (room != 0 || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) return std::nullopt;
    return std::pair(c, std::min<std::size_t>(in.size(), 4) - rest.size());
}

void appendUtf8(Text& out, char32_t c) {
    if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
    } else {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    }
    out += static_cast<char>(0x80 | (c & 0x3F));
}

// What goes out for the character or bytes at the start of `utf8` that GBK has not.
std::size_t gbkOfStuck(std::string_view utf8, Text& out) {
    const auto character = firstCharacter(utf8);
    if (!character) {
        out += '?';  // one for each byte that is no UTF-8
        return 1;
    }
    const auto [c, length] = *character;
    if (const auto pair = pairOfPrivateUse(c)) {
        out += static_cast<char>(pair->first);
        out += static_cast<char>(pair->second);
    } else if (c == kPrivateUseOfFF) {
        out += '\xFF';
    } else if (!isIgnorable(c)) {
        out += '?';
    }
    return length;
}

// What is read for the bytes at the start of `gbk` that glibc's GBK reads as nothing.
std::size_t utf8OfStuck(std::string_view gbk, Text& out) {
    const auto lead = static_cast<unsigned char>(gbk[0]);
    if (lead == 0xFF) {
        appendUtf8(out, kPrivateUseOfFF);
        return 1;
    }
    if (gbk.size() == 1) return 1;  // a lead byte at the end, its pair never came
    const auto trail = static_cast<unsigned char>(gbk[1]);
    if (!isTrail(trail)) {
        appendUtf8(out, 0xFFFD);
        return 1;
    }
    appendUtf8(out, privateUseOfPair(lead, trail).value_or(0xFFFD));
    return 2;
}

}  // namespace

Text join(std::initializer_list<std::string_view> pieces) {
    std::size_t size = 0;
    for (std::string_view p : pieces) size += p.size();
    Text out;
    out.reserve(size);
    for (std::string_view p : pieces) out.append(p);
    return out;
}

void appendPercentEncoded(Text& out, std::string_view bytes, bool (*encode)(unsigned char)) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (encode(b)) {
            out += '%';
            out += kHex[b >> 4];
            out += kHex[b & 0xF];
        } else {
            out += c;
        }
    }
}

// ASCII is itself on both sides: no converter is opened for it.
Text toGbk(std::string_view utf8) {
    if (isAscii(utf8)) return Text(utf8);
    return convertAll(utf8ToGbk(), utf8, gbkOfStuck);
}

Text fromGbk(std::string_view gbk) {
    if (isAscii(gbk)) return Text(gbk);
    return convertAll(gbkToUtf8(), gbk, utf8OfStuck);
}

}  // namespace qql

#include "lookup/gbk.h"

#include <iconv.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <optional>
#include <utility>
#include <vector>

namespace qql {

namespace {

// One of glibc's iconv conversions. A descriptor keeps state and is not to be shared between
// threads, so each conversion opens its own: once the first has loaded the gconv module, opening
// one costs about a tenth of a microsecond.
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

constexpr const char* kUtf32 = std::endian::native == std::endian::little ? "UTF-32LE" : "UTF-32BE";

bool isAscii(std::string_view s) {
    for (const char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// What stands in the output for bytes the converter stopped at: a character of three UTF-8
// bytes at most.
struct Piece {
    char bytes[3];
    std::size_t size = 0;
    void add(char b) { bytes[size++] = b; }
};

// All of `in` through `converter`. Where the converter stops at bytes it cannot convert,
// `stuck(in, piece)` says what stands for them and how many bytes of `in` that was.
constexpr std::size_t kPart = 64;

template <class Stuck>
Text convertAll(Converter& converter, std::string_view in, Stuck stuck) {
    Text out(in.size() * 3, '\0');  // the most either way: a byte of GBK as three of UTF-8
    std::size_t used = 0;
    while (!in.empty()) {
        char* at = out.data() + used;
        std::size_t room = out.size() - used;
        bool whole = false;
        if (converter.usable()) {
            // A little at a time: where a character fails in a conversion of two steps, glibc
            // goes back over all that the call was given to find it, so many such characters
            // would cost their count times the length of the text.
            std::string_view part = in.substr(0, kPart);
            const std::size_t given = part.size();
            whole = converter.convert(part, at, room);
            const bool cut = !whole && errno == EINVAL && given < in.size() && part.size() < given;
            in.remove_prefix(given - part.size());
            if (cut || (whole && !in.empty())) {  // a character across the end of the part
                used = out.size() - room;
                continue;
            }
        } else {  // ASCII is the same on both sides; the rest is stuck
            for (; !in.empty() && static_cast<unsigned char>(in.front()) < 0x80 && room > 0;
                 in.remove_prefix(1), --room)
                *at++ = in.front();
        }
        used = out.size() - room;
        if (whole || in.empty()) break;
        Piece piece;
        if (room < sizeof piece.bytes || (converter.usable() && errno == E2BIG)) {
            out.resize(out.size() * 2 + sizeof piece.bytes);
            continue;
        }
        in.remove_prefix(stuck(in, piece));
        std::copy_n(piece.bytes, piece.size, out.data() + used);  // room was made above
        used += piece.size;
    }
    out.resize(used);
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
bool isFree(Converter& gbkToUtf8, unsigned char lead, unsigned char trail) {
    const char pair[] = {static_cast<char>(lead), static_cast<char>(trail)};
    std::string_view in(pair, 2);
    char out[8];
    char* at = out;
    std::size_t room = sizeof out;
    return !gbkToUtf8.convert(in, at, room);
}

// glibc's GBK lacks the private-use characters U+E000..U+E864 that code page 936 gives the
// pairs GBK leaves free, and U+F8F5 at the single byte 0xFF; addresses have always carried
// those bytes for them. They are numbered in this order: the pairs of the three user-defined
// areas, then each pair that glibc's GBK has no character for in three more areas; byte order
// within an area.
struct Area {
    unsigned char firstLead, lastLead, firstTrail, lastTrail;
    bool holds(unsigned char lead, unsigned char trail) const {
        return lead >= firstLead && lead <= lastLead && trail >= firstTrail && trail <= lastTrail;
    }
    // A row's trail bytes (0x7F never is one) before `trail`, or all of them.
    unsigned trailsBefore(unsigned trail) const {
        return trail - firstTrail - (firstTrail <= 0x7F && trail > 0x7F ? 1 : 0);
    }
    unsigned size() const { return (lastLead - firstLead + 1u) * trailsBefore(lastTrail + 1u); }
};
// clang-format off
constexpr Area kUserDefinedAreas[] = {
    // leads      trails
    {0xAA, 0xAF,  0xA1, 0xFE},  // from U+E000
    {0xF8, 0xFE,  0xA1, 0xFE},  // from U+E234
    {0xA1, 0xA7,  0x40, 0xA0},  // from U+E4C6
};
constexpr Area kAreasWithFreePairs[] = {
    // leads      trails
    {0xA1, 0xA9,  0x40, 0xFE},  // from U+E766; the third user-defined area lies within
    {0xD7, 0xD7,  0xFA, 0xFE},
    {0xFE, 0xFE,  0x50, 0xA0},
};
// clang-format on
constexpr char32_t kFirstPrivateUse = 0xE000, kLastPrivateUse = 0xE864;
constexpr char32_t kPrivateUseOfFF = 0xF8F5;

using Pair = std::pair<unsigned char, unsigned char>;

// The free pairs in order, found once: a character takes the place of its pair in the list.
const std::vector<Pair>& freePairs() {
    static const std::vector<Pair> pairs = [] {
        Converter gbkToUtf8("UTF-8", "GBK");
        std::vector<Pair> out;
        for (const Area& area : kAreasWithFreePairs)
            for (unsigned lead = area.firstLead; lead <= area.lastLead; ++lead)
                for (unsigned trail = area.firstTrail; trail <= area.lastTrail; ++trail) {
                    const Pair pair(static_cast<unsigned char>(lead),
                                    static_cast<unsigned char>(trail));
                    if (isTrail(pair.second) &&
                        !kUserDefinedAreas[2].holds(pair.first, pair.second) &&
                        isFree(gbkToUtf8, pair.first, pair.second))
                        out.push_back(pair);
                }
        return out;
    }();
    return pairs;
}

std::optional<Pair> pairOfPrivateUse(char32_t c) {
    if (c < kFirstPrivateUse || c > kLastPrivateUse) return std::nullopt;
    unsigned index = c - kFirstPrivateUse;
    for (const Area& area : kUserDefinedAreas) {
        if (index < area.size()) {
            const unsigned perRow = area.trailsBefore(area.lastTrail + 1u);
            unsigned trail = area.firstTrail + index % perRow;
            if (trail >= 0x7F && area.firstTrail <= 0x7F) ++trail;
            return Pair(static_cast<unsigned char>(area.firstLead + index / perRow),
                        static_cast<unsigned char>(trail));
        }
        index -= area.size();
    }
    const std::vector<Pair>& free = freePairs();
    if (index < free.size()) return free[index];
    return std::nullopt;
}

std::optional<char32_t> privateUseOfPair(Pair pair) {
    char32_t first = kFirstPrivateUse;
    for (const Area& area : kUserDefinedAreas) {
        if (area.holds(pair.first, pair.second) && isTrail(pair.second))
            return first + (pair.first - area.firstLead) * area.trailsBefore(area.lastTrail + 1u) +
                   area.trailsBefore(pair.second);
        first += area.size();
    }
    const std::vector<Pair>& free = freePairs();
    const auto at = std::find(free.begin(), free.end(), pair);
    if (at == free.end() || first + (at - free.begin()) > kLastPrivateUse) return std::nullopt;
    return first + static_cast<char32_t>(at - free.begin());
}

// The character the UTF-8 at the start of `in` spells, and its length; nothing where the first
// byte starts no whole, shortest, non-surrogate sequence up to U+10FFFF.
std::optional<std::pair<char32_t, std::size_t>> firstCharacter(Converter& utf8ToUtf32,
                                                               std::string_view in) {
    if (!utf8ToUtf32.usable()) return std::nullopt;
    char32_t c = 0;
    char* at = reinterpret_cast<char*>(&c);
    std::size_t room = sizeof c;
    std::string_view rest = in.substr(0, 4);
    utf8ToUtf32.convert(rest, at, room);
    if (room != 0 || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) return std::nullopt;
    return std::pair(c, std::min<std::size_t>(in.size(), 4) - rest.size());
}

void addUtf8(Piece& piece, char32_t c) {  // a character of the basic plane
    if (c < 0x800) {
        piece.add(static_cast<char>(0xC0 | c >> 6));
    } else {
        piece.add(static_cast<char>(0xE0 | c >> 12));
        piece.add(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
    }
    piece.add(static_cast<char>(0x80 | (c & 0x3F)));
}

// What goes out for the character or bytes at the start of `utf8` that GBK has not.
std::size_t gbkOfStuck(Converter& utf8ToUtf32, std::string_view utf8, Piece& piece) {
    const auto character = firstCharacter(utf8ToUtf32, utf8);
    if (!character) {
        piece.add('?');  // one for each byte that is no UTF-8
        return 1;
    }
    const auto [c, length] = *character;
    if (const auto pair = pairOfPrivateUse(c)) {
        piece.add(static_cast<char>(pair->first));
        piece.add(static_cast<char>(pair->second));
    } else if (c == kPrivateUseOfFF) {
        piece.add('\xFF');
    } else if (!isIgnorable(c)) {
        piece.add('?');
    }
    return length;
}

// What is read for the bytes at the start of `gbk` that glibc's GBK reads as nothing.
std::size_t utf8OfStuck(std::string_view gbk, Piece& piece) {
    const auto lead = static_cast<unsigned char>(gbk[0]);
    if (lead == 0xFF) {
        addUtf8(piece, kPrivateUseOfFF);
        return 1;
    }
    if (gbk.size() == 1) return 1;  // a lead byte at the end, its pair never came
    const auto trail = static_cast<unsigned char>(gbk[1]);
    if (!isTrail(trail)) {
        addUtf8(piece, 0xFFFD);
        return 1;
    }
    addUtf8(piece, privateUseOfPair(Pair(lead, trail)).value_or(0xFFFD));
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
    Converter toGbk("GBK", "UTF-8");
    std::optional<Converter> toUtf32;  // opened at the first character GBK lacks
    return convertAll(toGbk, utf8, [&](std::string_view in, Piece& piece) {
        if (!toUtf32) toUtf32.emplace(kUtf32, "UTF-8");
        return gbkOfStuck(*toUtf32, in, piece);
    });
}

Text fromGbk(std::string_view gbk) {
    if (isAscii(gbk)) return Text(gbk);
    Converter toUtf8("UTF-8", "GBK");
    return convertAll(toUtf8, gbk, utf8OfStuck);
}

}  // namespace qql

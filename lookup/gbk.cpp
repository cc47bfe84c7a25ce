#include "lookup/gbk.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace qql {

namespace {

struct BuiltinGbk {
    char16_t unit;
    unsigned char lead, trail;
};
// GBK as Qt's converter gives it, made at build time (lookup/generate/gbk_table.cpp). The
// built-in texts' characters have a short table of their own, looked at first: the windows'
// texts then page in none of the large tables' 170 KiB. Those lie in a read-only section that the
// linker puts in a mapping of its own at the end (where x86-64 puts large data), so that the
// kernel, which maps the cached pages around each page a program touches, never maps them along
// with the constants beside them either.
#if defined(__x86_64__) && defined(__ELF__)
#define kGbkLarge __attribute__((section(".lrodata.qql_gbk")))
#else
#define kGbkLarge
#endif
#include "qqlookup/gbk_table.inc"
#undef kGbkLarge

bool isHigh(char16_t u) {
    return u >= 0xD800 && u < 0xDC00;
}
bool isLow(char16_t u) {
    return u >= 0xDC00 && u < 0xE000;
}

constexpr std::uint16_t kNothing = 0xFFFF;  // no GBK lead byte is 0xFF

void appendUnit(Text& out, char16_t u) {
    if (u < 0x80) {  // ASCII is itself in GBK
        out += static_cast<char>(u);
        return;
    }
    const auto* builtin = std::find_if(std::begin(kBuiltinGbk), std::end(kBuiltinGbk),
                                       [u](const BuiltinGbk& b) { return b.unit == u; });
    if (builtin != std::end(kBuiltinGbk)) {
        out += static_cast<char>(builtin->lead);
        out += static_cast<char>(builtin->trail);
        return;
    }
    const std::uint16_t bytes = kGbkOfUnit[u];
    if (bytes == kNothing) return;
    if (bytes >= 0x100) out += static_cast<char>(bytes >> 8);
    out += static_cast<char>(bytes & 0xFF);
}

// A character beyond the basic plane: GBK has none, so "?", unless it is one the converter
// drops as ignorable.
void appendBeyondPlane(Text& out, char32_t c) {
    for (const auto& range : kGbkIgnoredBeyondPlane)
        if (c >= range[0] && c <= range[1]) return;
    out.append(kGbkBeyondPlane, sizeof kGbkBeyondPlane);
}

// The next character of UTF-8 at `at`, moving past it; a byte that starts no whole, shortest,
// non-surrogate sequence up to U+10FFFF is one U+FFFD, and only that byte is passed.
char32_t nextUtf8(std::string_view s, std::size_t& at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char b = byte(at);
    std::size_t length = 0;
    char32_t c = 0, least = 0;
    if (b < 0x80) {
        ++at;
        return b;
    } else if (b >= 0xC2 && b < 0xE0) {
        length = 2, c = b & 0x1F, least = 0x80;
    } else if (b >= 0xE0 && b < 0xF0) {
        length = 3, c = b & 0x0F, least = 0x800;
    } else if (b >= 0xF0 && b < 0xF5) {
        length = 4, c = b & 0x07, least = 0x10000;
    }
    if (length == 0 || at + length > s.size()) {
        ++at;
        return 0xFFFD;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) {
            ++at;
            return 0xFFFD;
        }
        c = c << 6 | (byte(at + i) & 0x3F);
    }
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) {
        ++at;
        return 0xFFFD;
    }
    at += length;
    return c;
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

Text toGbk(std::u16string_view text) {
    Text out;
    out.reserve(text.size() * 2);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t u = text[i];
        if (!isHigh(u)) {
            appendUnit(out, u);
        } else if (i + 1 == text.size()) {
            // The converter holds a high surrogate at the very end back for a pair that never
            // comes, and writes nothing for it.
        } else if (isLow(text[i + 1])) {
            appendBeyondPlane(out,
                              0x10000 + ((char32_t{u} - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        } else {
            appendUnit(out, u);
        }
    }
    return out;
}

Text toGbk(std::string_view utf8) {
    Text out;
    out.reserve(utf8.size());
    std::size_t at = utf8.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    while (at < utf8.size()) {
        const char32_t c = nextUtf8(utf8, at);
        if (c < 0x10000)
            appendUnit(out, static_cast<char16_t>(c));
        else
            appendBeyondPlane(out, c);
    }
    return out;
}

std::optional<std::u16string> knownFromGbk(std::string_view gbk) {
    std::u16string out;
    out.reserve(gbk.size());
    for (std::size_t i = 0; i < gbk.size(); ++i) {
        const auto lead = static_cast<unsigned char>(gbk[i]);
        if (lead < 0x80) {
            out += static_cast<char16_t>(lead);
            continue;
        }
        if (lead < kGbkFirstLead || lead > kGbkLastLead || i + 1 == gbk.size()) return std::nullopt;
        const auto trail = static_cast<unsigned char>(gbk[++i]);
        const auto* builtin =
            std::find_if(std::begin(kBuiltinGbk), std::end(kBuiltinGbk),
                         [&](const BuiltinGbk& b) { return b.lead == lead && b.trail == trail; });
        if (builtin != std::end(kBuiltinGbk)) {
            out += builtin->unit;
            continue;
        }
        if (trail < kGbkFirstTrail || trail - kGbkFirstTrail >= kGbkTrails) return std::nullopt;
        const char16_t u =
            kUnitOfGbk[(lead - kGbkFirstLead) * kGbkTrails + (trail - kGbkFirstTrail)];
        if (u == 0) return std::nullopt;
        out += u;
    }
    return out;
}

}  // namespace qql

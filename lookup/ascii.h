// ASCII-only character classes and case folding for the protocol parts of addresses (schemes,
// host names) and of the settings file: GBK bytes of 0x80 and above are never letters here.
#pragma once

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>

namespace qql::ascii {

constexpr char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr bool equalsNoCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return lower(x) == lower(y); });
}

constexpr bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

constexpr bool isAlpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// White space of header lines: spaces, tabs and the line's own CR LF.
inline constexpr std::string_view kHeaderSpace = " \t\r\n";
// Blanks within a line whose CR is a fault to report, not space to drop (the settings file).
inline constexpr std::string_view kBlanks = " \t";

// `s` without the bytes of `space` at either end.
constexpr std::string_view trim(std::string_view s, std::string_view space = kHeaderSpace) {
    while (!s.empty() && space.find(s.front()) != std::string_view::npos) s.remove_prefix(1);
    while (!s.empty() && space.find(s.back()) != std::string_view::npos) s.remove_suffix(1);
    return s;
}

constexpr bool endsWithNoCase(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && equalsNoCase(s.substr(s.size() - suffix.size()), suffix);
}

// The bytes on one line as a message shows them: control bytes (and, with `highBytesToo`, every
// byte of 0x80 and above) as \xNN, the rest as they are.
inline std::string escaped(std::string_view bytes, bool highBytesToo) {
    std::string out;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F || (highBytesToo && b >= 0x80)) {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", b);
            out += hex;
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace qql::ascii

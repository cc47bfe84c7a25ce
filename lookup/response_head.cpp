#include "lookup/response_head.h"

#include <algorithm>
#include <limits>

#include "lookup/ascii.h"

namespace qql::http {
namespace {

using ascii::isDigit;
using ascii::trim;

// "HTTP/" version, one space, three digits, then a space or the end.
int statusOf(std::string_view line) {
    if (!line.starts_with("HTTP/")) return 0;
    const std::size_t space = line.find(' ');
    if (space == std::string_view::npos || line.size() < space + 4) return 0;
    const std::string_view code = line.substr(space + 1, 3);
    if (!std::all_of(code.begin(), code.end(), isDigit) || code[0] == '0') return 0;
    if (line.size() > space + 4 && line[space + 4] != ' ') return 0;
    return (code[0] - '0') * 100 + (code[1] - '0') * 10 + (code[2] - '0');
}

std::optional<std::size_t> decimal(std::string_view s) {
    if (s.empty() || !std::all_of(s.begin(), s.end(), isDigit)) return std::nullopt;
    std::size_t v = 0;
    for (const char c : s) {
        const auto digit = static_cast<std::size_t>(c - '0');
        if (v > (std::numeric_limits<std::size_t>::max() - digit) / 10) return std::nullopt;
        v = v * 10 + digit;
    }
    return v;
}

}  // namespace

void ResponseHead::line(std::string_view text) {
    if (text.starts_with("HTTP/")) {
        *this = ResponseHead();
        status_ = statusOf(trim(text));
        return;
    }
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) return;  // the blank line, or no header at all
    const std::string_view name = text.substr(0, colon), value = trim(text.substr(colon + 1));
    if (ascii::equalsNoCase(name, "Content-Length")) {
        const std::optional<std::size_t> n = decimal(value);
        if (!n || (lengthSeen_ && *n != length_)) lengthBad_ = true;
        if (n) length_ = *n;
        lengthSeen_ = true;
    } else if (ascii::equalsNoCase(name, "Location") && !locationSeen_) {
        locationSeen_ = true;
        location_.assign(value.begin(), value.end());
    }
}

std::optional<std::size_t> ResponseHead::contentLength() const {
    if (!lengthSeen_ || lengthBad_) return std::nullopt;
    return length_;
}

std::optional<std::string_view> setCookieValue(std::string_view line) {
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos ||
        !ascii::equalsNoCase(line.substr(0, colon), "Set-Cookie"))
        return std::nullopt;
    return trim(line.substr(colon + 1));
}

std::size_t reserveFor(std::optional<std::size_t> length, std::size_t limit) {
    return length ? std::min(*length, limit) : 0;
}

}  // namespace qql::http

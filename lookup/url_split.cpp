#include "lookup/url_split.h"

#include <algorithm>

#include "lookup/ascii.h"

namespace qql::url {

namespace {

using ascii::isAlpha;
using ascii::isDigit;

// The fields the parts are taken into, each holding its text and the terminating NUL, so a part
// may be one byte shorter than its field.
constexpr std::size_t kHostField = 256;
constexpr std::size_t kTargetField = 2048;  // path with query
constexpr std::size_t kUserField = 128;
constexpr std::size_t kPasswordField = 128;

bool isControl(char c) {
    const auto b = static_cast<unsigned char>(c);
    return b < 0x20 || b == 0x7F;
}

// The length of the scheme and its ':' at the start of s, or 0 when s does not begin with one.
std::size_t schemeLength(std::string_view s) {
    if (s.empty() || !isAlpha(s[0])) return 0;
    for (std::size_t i = 1; i < s.size(); ++i) {
        const char c = s[i];
        if (c == ':') return i + 1;
        if (!isAlpha(c) && !isDigit(c) && c != '+' && c != '-' && c != '.') return 0;
    }
    return 0;
}

std::optional<std::uint16_t> parsePort(std::string_view s, std::uint16_t fallback) {
    if (s.empty()) return fallback;
    if (s.size() > 5) return std::nullopt;
    unsigned value = 0;
    for (char c : s) {
        if (!isDigit(c)) return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value == 0 || value > 65535) return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

// "." and ".." segments resolved (RFC 3986, 5.2.4) in one pass over a path that begins with "/".
Text removeDotSegments(std::string_view path) {
    Text out;
    out.reserve(path.size());
    std::size_t i = 0;
    while (i < path.size()) {
        std::size_t next = path.find('/', i + 1);
        if (next == std::string_view::npos) next = path.size();
        const std::string_view segment = path.substr(i + 1, next - i - 1);
        const bool last = next == path.size();
        if (segment == "." || segment == "..") {
            if (segment == "..") out.erase(std::min(out.size(), out.rfind('/')));
            if (last) out += '/';
        } else {
            out.append(path.substr(i, next - i));
        }
        i = next;
    }
    return out;
}

}  // namespace

Text Parts::target() const {
    Text t = path;
    t += query;
    return t;
}

std::optional<Parts> split(std::string_view address) {
    if (std::any_of(address.begin(), address.end(), isControl)) return std::nullopt;

    const std::size_t schemeEnd = schemeLength(address);
    if (schemeEnd == 0) return std::nullopt;
    Parts parts;
    const std::string_view scheme = address.substr(0, schemeEnd - 1);
    std::uint16_t defaultPort = 0;
    if (ascii::equalsNoCase(scheme, "http")) {
        parts.scheme = Scheme::Http;
        defaultPort = 80;
    } else if (ascii::equalsNoCase(scheme, "https")) {
        parts.scheme = Scheme::Https;
        defaultPort = 443;
    } else {
        return std::nullopt;
    }
    std::string_view rest = address.substr(schemeEnd);
    if (!rest.starts_with("//")) return std::nullopt;
    rest.remove_prefix(2);

    const std::size_t authorityEnd = std::min(rest.find_first_of("/?#"), rest.size());
    const std::string_view authority = rest.substr(0, authorityEnd);
    std::string_view tail = rest.substr(authorityEnd);
    parts.origin = Text(address.substr(0, schemeEnd + 2 + authorityEnd));

    // The user information ends at the last "@": a password may hold an "@" of its own.
    std::string_view hostPort = authority;
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
        const std::string_view userInfo = authority.substr(0, at);
        hostPort = authority.substr(at + 1);
        const std::size_t colon = std::min(userInfo.find(':'), userInfo.size());
        parts.hasCredentials = true;
        parts.user = Text(userInfo.substr(0, colon));
        if (colon < userInfo.size()) parts.password = Text(userInfo.substr(colon + 1));
    }

    std::string_view host;
    std::string_view portText;
    if (hostPort.starts_with('[')) {
        const std::size_t close = hostPort.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        host = hostPort.substr(0, close + 1);
        const std::string_view after = hostPort.substr(close + 1);
        if (!after.empty() && after[0] != ':') return std::nullopt;
        if (!after.empty()) portText = after.substr(1);
    } else {
        const std::size_t colon = std::min(hostPort.find(':'), hostPort.size());
        host = hostPort.substr(0, colon);
        if (colon < hostPort.size()) portText = hostPort.substr(colon + 1);
        if (host.find_first_of("[]") != std::string_view::npos) return std::nullopt;
    }
    if (host.empty()) return std::nullopt;
    const std::optional<std::uint16_t> port = parsePort(portText, defaultPort);
    if (!port) return std::nullopt;
    parts.host = Text(host);
    parts.port = *port;

    tail = tail.substr(0, std::min(tail.find('#'), tail.size()));
    const std::size_t queryStart = std::min(tail.find('?'), tail.size());
    const std::string_view path = tail.substr(0, queryStart);
    parts.path = path.empty() ? Text("/") : removeDotSegments(path);
    parts.query = Text(tail.substr(queryStart));

    if (parts.host.size() >= kHostField || parts.path.size() + parts.query.size() >= kTargetField ||
        parts.user.size() >= kUserField || parts.password.size() >= kPasswordField)
        return std::nullopt;
    return parts;
}

Text resolve(const Parts& base, std::string_view location) {
    if (schemeLength(location) != 0) return Text(location);
    if (location.starts_with("//")) {
        const std::size_t colon = base.origin.find(':');
        return Text(std::string_view(base.origin).substr(0, colon + 1)) + Text(location);
    }
    Text out = base.origin;
    if (location.starts_with('/')) {
        out.append(location);
    } else if (location.empty() || location.starts_with('#')) {
        out += base.path;
        out += base.query;
    } else if (location.starts_with('?')) {
        out += base.path;
        out.append(location);
    } else {
        out.append(std::string_view(base.path).substr(0, base.path.rfind('/') + 1));
        out.append(location);
    }
    return out;
}

}  // namespace qql::url

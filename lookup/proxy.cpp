#include "lookup/proxy.h"

#include <arpa/inet.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "lookup/ascii.h"

namespace qql::proxy {

namespace {

// As libcurl reads a variable, an empty one counts as not set: the next name is read then.
const char* firstSet(std::initializer_list<const char*> names) {
    for (const char* name : names)
        if (const char* value = std::getenv(name); value != nullptr && value[0] != '\0')
            return value;
    return nullptr;
}

struct Address {
    int family = 0;
    std::array<unsigned char, 16> bytes{};
    unsigned bits = 0;  // the whole address: 32 or 128
};

std::optional<Address> parseAddress(std::string_view text) {
    if (text.empty() || text.size() >= 64) return std::nullopt;
    char buffer[64];
    text.copy(buffer, text.size());
    buffer[text.size()] = '\0';
    Address a;
    if (inet_pton(AF_INET, buffer, a.bytes.data()) == 1) {
        a.family = AF_INET;
        a.bits = 32;
    } else if (inet_pton(AF_INET6, buffer, a.bytes.data()) == 1) {
        a.family = AF_INET6;
        a.bits = 128;
    } else {
        return std::nullopt;
    }
    return a;
}

// An entry "address" or "address/bits" matches the host's address in its first bits.
bool addressMatches(const Address& host, std::string_view entry) {
    const std::size_t slash = entry.find('/');
    const std::optional<Address> net = parseAddress(entry.substr(0, slash));
    if (!net || net->family != host.family) return false;
    unsigned bits = net->bits;
    if (slash != std::string_view::npos) {
        const std::string_view digits = entry.substr(slash + 1);
        if (digits.empty() || digits.size() > 3) return false;
        bits = 0;
        for (char c : digits) {
            if (!ascii::isDigit(c)) return false;
            bits = bits * 10 + static_cast<unsigned>(c - '0');
        }
        if (bits > net->bits) return false;
    }
    const unsigned whole = bits / 8;
    if (std::memcmp(host.bytes.data(), net->bytes.data(), whole) != 0) return false;
    const unsigned rest = bits % 8;
    if (rest == 0) return true;
    const auto mask = static_cast<unsigned char>(0xFF << (8 - rest));
    return (host.bytes[whole] & mask) == (net->bytes[whole] & mask);
}

// A name entry matches the host itself and every name below it; a leading dot changes nothing.
bool nameMatches(std::string_view host, std::string_view entry) {
    if (entry.starts_with('.')) entry.remove_prefix(1);
    if (entry.ends_with('.')) entry.remove_suffix(1);
    if (entry.empty()) return false;
    if (ascii::equalsNoCase(host, entry)) return true;
    return host.size() > entry.size() && ascii::endsWithNoCase(host, entry) &&
           host[host.size() - entry.size() - 1] == '.';
}

bool bypassed(std::string_view host, std::string_view list) {
    if (host.ends_with('.')) host.remove_suffix(1);
    const std::optional<Address> hostAddress = parseAddress(host);
    std::size_t i = 0;
    while (i < list.size()) {
        const std::size_t end = std::min(list.find_first_of(", \t", i), list.size());
        const std::string_view entry = list.substr(i, end - i);
        i = end + 1;
        if (entry.empty()) continue;
        if (entry == "*") return true;
        if (hostAddress ? addressMatches(*hostAddress, entry) : nameMatches(host, entry))
            return true;
    }
    return false;
}

}  // namespace

Text forRequest(url::Scheme scheme, std::string_view host) {
    if (host.starts_with('[') && host.ends_with(']')) host = host.substr(1, host.size() - 2);
    if (const char* list = firstSet({"no_proxy", "NO_PROXY"}); list && bypassed(host, list))
        return {};
    const char* proxy = scheme == url::Scheme::Https ? firstSet({"https_proxy", "HTTPS_PROXY"})
                                                     : firstSet({"http_proxy"});
    if (proxy == nullptr) proxy = firstSet({"all_proxy", "ALL_PROXY"});
    return proxy != nullptr ? Text(proxy) : Text();
}

namespace {

// A proxy address as Chromium's switch takes it: its scheme one that Chromium knows (its socks5
// always resolves at the proxy, like socks5h), no credentials, libcurl's default port.
std::string forChromium(std::string_view proxy) {
    std::string scheme = "http";
    if (const std::size_t end = proxy.find("://"); end != std::string_view::npos) {
        scheme.assign(proxy.substr(0, end));
        for (char& c : scheme) c = ascii::lower(c);
        proxy.remove_prefix(end + 3);
    }
    if (scheme == "socks5h") scheme = "socks5";
    if (scheme == "socks4a") scheme = "socks4";
    if (const std::size_t at = proxy.rfind('@'); at != std::string_view::npos)
        proxy.remove_prefix(at + 1);
    proxy = proxy.substr(0, proxy.find('/'));
    const std::size_t bracket = proxy.rfind(']');
    const std::size_t colon = proxy.rfind(':');
    const bool hasPort =
        colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket);
    std::string out = scheme + "://" + std::string(proxy);
    if (!hasPort) out += scheme == "https" ? ":443" : ":1080";
    return out;
}

}  // namespace

std::string browserSwitches() {
    const char* list = firstSet({"no_proxy", "NO_PROXY"});
    const std::string_view entries = list != nullptr ? list : "";
    const char* all = firstSet({"all_proxy", "ALL_PROXY"});
    const char* http = firstSet({"http_proxy"});
    const char* https = firstSet({"https_proxy", "HTTPS_PROXY"});
    if (http == nullptr) http = all;
    if (https == nullptr) https = all;
    std::string bypass = "<-loopback>";  // libcurl asks loopback hosts through the proxy too
    for (std::size_t i = 0; i < entries.size();) {
        const std::size_t end = std::min(entries.find_first_of(", \t", i), entries.size());
        std::string_view entry = entries.substr(i, end - i);
        i = end + 1;
        if (entry == "*") {
            http = https = nullptr;
            break;
        }
        if (entry.starts_with('.')) entry.remove_prefix(1);
        if (entry.ends_with('.')) entry.remove_suffix(1);
        if (entry.empty()) continue;
        bypass.append(";").append(entry);
        // A name stands for the names below it too.
        if (!parseAddress(entry.substr(0, entry.find('/')))) bypass.append(";*.").append(entry);
    }
    if (http == nullptr && https == nullptr) return "--no-proxy-server";
    std::string servers;
    if (http != nullptr) servers = "http=" + forChromium(http);
    if (https != nullptr)
        servers.append(servers.empty() ? "https=" : ";https=").append(forChromium(https));
    // The flags are split at spaces: nothing of a variable may become a switch of its own.
    for (std::string* part : {&servers, &bypass})
        std::erase_if(*part, [](char c) { return static_cast<unsigned char>(c) <= 0x20; });
    return "--proxy-server=" + servers + " --proxy-bypass-list=" + bypass;
}

bool takesAbsoluteTargets(std::string_view proxy) {
    const std::size_t end = proxy.find("://");
    if (end == std::string_view::npos) return true;  // a bare host:port is an HTTP proxy
    const std::string_view scheme = proxy.substr(0, end);
    return !(ascii::equalsNoCase(scheme, "socks4") || ascii::equalsNoCase(scheme, "socks4a") ||
             ascii::equalsNoCase(scheme, "socks5") || ascii::equalsNoCase(scheme, "socks5h"));
}

}  // namespace qql::proxy

// The proxy a fetch goes through, chosen from the usual environment variables by the rules
// libcurl applies to them. The fetch has to know the choice itself: it hands libcurl its own
// request target, and libcurl sends that target unchanged to an HTTP proxy too, which needs the
// whole address there instead.
#pragma once

#include <string>
#include <string_view>

#include "lookup/url_split.h"
#include "memory/heap.h"

namespace qql::proxy {

// The proxy for a request to host (an IPv6 literal with or without its brackets), or empty for a
// direct connection: <scheme>_proxy (for https also HTTPS_PROXY; never HTTP_PROXY, which a CGI
// environment lets a client set), else all_proxy / ALL_PROXY; none when no_proxy / NO_PROXY
// names the host, a domain above it, its address range ("10.0.0.0/8") or "*".
Text forRequest(url::Scheme scheme, std::string_view host);

// Whether the proxy takes plain http requests with the whole address as their target, as every
// HTTP proxy does; a SOCKS proxy only relays the connection.
bool takesAbsoluteTargets(std::string_view proxy);

// The same rule as Chromium's switches, for the web views: "--proxy-server=..." (per scheme)
// with "--proxy-bypass-list=...", or "--no-proxy-server". Left alone, Chromium would read other
// variables (HTTP_PROXY among them) and the desktop's settings, and bypass loopback hosts.
std::string browserSwitches();

}  // namespace qql::proxy

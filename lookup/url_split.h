// Splits a fetch address into the pieces its request is made of. Nothing is percent-encoded or
// decoded: spaces and bytes of 0x80 and above stay as they are, because the services are reached
// with the raw GBK bytes of the number in the path.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "memory/heap.h"

namespace qql::url {

enum class Scheme { Http, Https };

struct Parts {
    Scheme scheme = Scheme::Http;
    Text origin;                  // "scheme://authority" as written, the base of relative redirects
    bool hasCredentials = false;  // the address carries "user@" or "user:password@"
    Text user;
    Text password;
    Text host;               // as written; an IPv6 literal keeps its brackets
    std::uint16_t port = 0;  // the one given, else the scheme's default
    Text path;               // from "/", "." and ".." segments resolved
    Text query;              // from "?", or empty

    Text target() const;  // path with query: the request target as it goes on the wire
};

// The parts of an http or https address, or nothing when the address cannot be fetched: no
// scheme or another one, no "//" authority, an empty host, a bad port, a part longer than its
// field, or a control byte (0x00-0x1F, 0x7F) anywhere, since the target goes onto the wire as it
// stands and a CR or LF in it would start a header line of its own. Everything from "#" on is
// dropped.
std::optional<Parts> split(std::string_view address);

// The address that a redirect's Location names, read against the address that was answered
// (RFC 3986 reference resolution, without any encoding). The result still has to be split.
Text resolve(const Parts& base, std::string_view location);

}  // namespace qql::url

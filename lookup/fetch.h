// One synchronous HTTP GET of an http or https address; the body as bytes, empty when nothing
// could be read, the bytes read so far when the transfer failed part-way. Never throws but
// heap::OutOfMemory (and std::bad_alloc).
//
// The address is split as it stands (no encoding: spaces and GBK bytes go onto the wire as
// they are) and sent as an HTTP/1.0 GET with Host, the fixed User-Agent and Accept: */*, plus
// Cookie when an earlier answer set one and Authorization when the address carries credentials
// and the server asks for them. The status is not looked at; redirects (3xx with a Location, to
// http or https) are followed up to 10 times. A fetch gives up after 15 s of connecting, 15 s
// without a byte or 60 s in all, and a body is cut at 64 MiB.
#pragma once

#include <string_view>

#include "lookup/heap.h"

namespace qql {

Bytes fetch(std::string_view address);

#ifdef QQLOOKUP_TEST_HOOKS
// Test builds: the environment variable QQLOOKUP_TEST_FETCH_TIMEOUT_MS="connect,idle,whole"
// (milliseconds) replaces the time-outs, read anew by every fetch, so that time-out tests stay
// fast. The idle limit is checked about once a second while nothing arrives.
inline constexpr const char* kTestTimeoutsVariable = "QQLOOKUP_TEST_FETCH_TIMEOUT_MS";
#endif

}  // namespace qql

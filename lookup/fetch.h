// One synchronous HTTP GET of an http or https address; the body as bytes, empty when nothing
// could be read, the bytes read so far when the transfer failed part-way. Never throws but
// heap::OutOfMemory (and std::bad_alloc).
//
// The address is split as it stands (no encoding: spaces and GBK bytes go onto the wire as
// they are) and sent as an HTTP/1.0 GET with Host, the fixed User-Agent and Accept: */*, plus
// Cookie when an earlier answer set one and Authorization when the address carries credentials
// and the server asks for them. The status is not looked at; redirects (3xx with a Location, to
// http or https) are followed up to 10 times; an answer without a status line (HTTP/0.9) is all
// body. A fetch gives up after 4 s of resolving the name and connecting, 3 s without a byte or
// 9 s in all; a body is cut at 64 MiB, and header and trailer lines together at 256 KiB.
#pragma once

#include <string>
#include <string_view>

#include "memory/heap.h"

namespace qql {

Bytes fetch(std::string_view address);

// The same fetch, and why no whole answer came (in a few words) when none did: the transfer
// failed or was cut short, or the last answer's status is no success. `failure` is empty when
// `bytes` is a whole answer.
struct Fetched {
    Bytes bytes;
    std::string failure;
};
Fetched fetchReporting(std::string_view address);

// Told `true` when a fetch starts to wait on the network and `false` when it is done, on the
// thread that fetches, so the windows can show that they are busy. None by default.
using FetchObserver = void (*)(bool waiting);
void setFetchObserver(FetchObserver observer);

}  // namespace qql

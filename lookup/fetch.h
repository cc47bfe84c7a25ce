// One synchronous HTTP GET of an http or https address; the body as bytes, empty when nothing
// could be read, the bytes read so far when the transfer failed part-way. Never throws but
// heap::OutOfMemory (and std::bad_alloc).
//
// The address is split as it stands (no encoding: spaces and GBK bytes go onto the wire as
// they are) and sent as an HTTP/1.0 GET with Host, the fixed User-Agent and Accept: */*, plus
// Cookie when an earlier answer set one and Authorization when the address carries credentials
// and the server asks for them. The status is not looked at; redirects (3xx with a Location, to
// http or https) are followed up to 10 times; an answer without a status line (HTTP/0.9) is all
// body. A fetch gives up after 4 s of connecting, 3 s without a byte or 9 s in all, and a body is
// cut at 64 MiB.
#pragma once

#include <string_view>

#include "memory/heap.h"

namespace qql {

Bytes fetch(std::string_view address);

// Told `true` when a fetch starts to wait on the network and `false` when it is done, on the
// thread that fetches, so the windows can show that they are busy. None by default.
using FetchObserver = void (*)(bool waiting);
void setFetchObserver(FetchObserver observer);

}  // namespace qql

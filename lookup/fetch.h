// One synchronous HTTP GET; the body as bytes, empty or partial on failure. Never throws but
// heap::OutOfMemory.
#pragma once

#include <string_view>

#include "lookup/heap.h"

namespace qql {

Bytes fetch(std::string_view address);

}  // namespace qql

// Standard output for the commands' results: written whole or not at all, and when it cannot be
// written, why (the first error's errno), for the one message that says so.
#pragma once

#include <string>
#include <string_view>

namespace qql::front {

// Writes the text to standard output (buffered); false once a write has failed.
bool writeOut(std::string_view text);
// Hands what is buffered to the system; false once a write has failed.
bool flushOut();
// "cannot write to standard output: No space left on device" once a write has failed, else empty.
std::string outputFailure();
// The same message for a write that failed with `error` (an errno).
std::string outputFailure(int error);

}  // namespace qql::front

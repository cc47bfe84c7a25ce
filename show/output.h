// Where `show -o` writes its picture. "-" is standard output. A target that exists and is no
// regular file (a device such as /dev/null, a FIFO, a socket, a terminal), and the names of the
// process's own open files (/dev/stdout, /dev/fd/N, /proc/self/fd/N), are written into as they
// are, never replaced. Anything else is a regular file, written beside its place (as a file without
// a name where the file system makes one) and put in its place once complete, so that a failure,
// a file-size limit or a signal leaves no half file and no temporary one; a symbolic link to one
// keeps pointing at it and it is replaced whole. A file that may not be written (a read-only one,
// to anyone but root) and a loop of links are refused.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace qql::show {

// Why the bytes could not be written; nothing when they were, whole.
std::optional<std::string> writeOutput(const char* target, std::span<const std::uint8_t> bytes);

}  // namespace qql::show

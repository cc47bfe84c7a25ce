// What the fetch reads from an answer's head, line by line as the client hands the lines over:
// the status, the Content-Length (only to size the body's block ahead) and the Location of a
// redirect. A new status line starts a new head, so the interim answers that may come before the
// last one (100 Continue, the 401 of an authentication round) leave nothing behind.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "memory/heap.h"

namespace qql::http {

class ResponseHead {
public:
    // One line of the head, with or without its CR LF; the blank line that ends a head included.
    void line(std::string_view text);

    // 100 to 999 from a status line "HTTP/x.y NNN ...", else 0 (no head, or an unreadable one).
    int status() const { return status_; }
    // The declared body length when it is one plain decimal number (several equal ones count as
    // one); anything else declares nothing.
    std::optional<std::size_t> contentLength() const;
    // The first Location's value, its white space trimmed; empty when there is none.
    const Text& location() const { return location_; }

private:
    int status_ = 0;
    bool lengthSeen_ = false;
    bool lengthBad_ = false;
    std::size_t length_ = 0;
    bool locationSeen_ = false;
    Text location_;
};

// The value of a Set-Cookie header line, its white space trimmed; nothing for another line.
std::optional<std::string_view> setCookieValue(std::string_view line);

// How much to reserve ahead for a body that declares `length` bytes, when the body may not pass
// `limit`: never more than the limit, and nothing for a length that is not declared.
std::size_t reserveFor(std::optional<std::size_t> length, std::size_t limit);

}  // namespace qql::http

// The cookies of every transfer the tool makes: libcurl's cookie engine, kept in memory for as
// long as the program runs, one store shared by all the handles of the process (a share handle).
// libcurl parses them, scopes them by host and path, expires them, and refuses those set for a
// public suffix (through libpsl); it caps what one answer may set and what one request carries,
// but not the store. That bound is kept here, so that a service that sets new cookies with every
// answer cannot grow the store without end: past its count or its bytes, the oldest go first.
#pragma once

#include <curl/curl.h>

#include <cstddef>
#include <string_view>

namespace qql::cookies {

inline constexpr std::size_t kMaxCount = 3000;
inline constexpr std::size_t kMaxBytes = std::size_t{1} << 20;  // names and values of all

// Sets a new handle to keep its cookies in the process's store.
void attach(CURL* h);

// Resets an attached handle to libcurl's defaults (curl_easy_reset), the store kept.
void reset(CURL* h);

// Whether a line of an answer's head sets a cookie (so that the store may have grown).
bool setsCookie(std::string_view headerLine);

// After an answer that set cookies: the store back within its bound.
void bound();

struct Totals {
    std::size_t count = 0;
    std::size_t bytes = 0;  // names and values
};
// What the store holds now.
Totals totals();

}  // namespace qql::cookies

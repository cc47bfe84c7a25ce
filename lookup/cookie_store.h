// The program's one cookie store, in memory. Every handle that fetches uses it, so the cookies an
// answer sets go with the later requests of any handle: the window's one fetch handle and the
// handles that ask about many numbers at once alike.
#pragma once

#include <curl/curl.h>

namespace qql::cookies {

// Makes a new handle read and write the store, for good: curl_easy_reset keeps it. All handles
// that use it run on one thread at a time.
void attach(CURL* h);

}  // namespace qql::cookies

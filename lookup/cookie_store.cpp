#include "lookup/cookie_store.h"

namespace qql::cookies {

namespace {

// Made at first use and never cleaned up: handles that outlive it (the window's fetch handle is
// cleaned up when the program ends) would be left pointing at a freed store.
CURLSH* store() {
    static CURLSH* const share = [] {
        CURLSH* s = curl_share_init();
        if (s != nullptr) curl_share_setopt(s, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
        return s;
    }();
    return share;
}

}  // namespace

void attach(CURL* h) {
    CURLSH* s = store();
    if (s == nullptr) return;
    // A shared store alone records nothing: the handle's cookie engine is switched on first, by
    // giving the handle a cookie of its own, one that has expired already; the share then takes
    // the place of the handle's own store. CURLOPT_COOKIEFILE "" would switch it on too, but
    // libcurl 7.88 loses (leaks) the file list that option keeps on every reset, and the handles
    // are reset for each request.
    curl_easy_setopt(h, CURLOPT_COOKIELIST, "Set-Cookie: qqlookup=; Max-Age=0");
    curl_easy_setopt(h, CURLOPT_SHARE, s);
}

}  // namespace qql::cookies

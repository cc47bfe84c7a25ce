/*
 * Keeps the cookies that answers set and builds the cookie text for later requests. store() parses
 * one cookie, checks its domain against the answering host, then replaces, deletes or appends, and
 * trims the jar to its limits; header() picks the cookies that match host, path and secure flag.
 * Both take the time from the caller, in seconds since 1970. Two rules hold between calls: bytes_
 * is the sum of the sizes held, so removals go through erase(), and the vector stays in the order
 * of first setting, on which eviction and sending rely.
 */
#include "lookup/cookie_jar.h"

#include <algorithm>
#include <chrono>

#include "lookup/ascii.h"

namespace qql::http {
namespace {

using ascii::isDigit;
using ascii::trim;

using Seconds = CookieJar::Seconds;

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// The next piece of `s` up to `separator` (not included); `s` keeps what follows it.
std::string_view takeUntil(std::string_view& s, char separator) {
    // Without a separator `at` is npos: the piece is all of `s`, and `s` becomes empty, which ends
    // the attribute loop in store().
    const std::size_t at = s.find(separator);
    const std::string_view piece = s.substr(0, at);
    s.remove_prefix(at == std::string_view::npos ? s.size() : at + 1);
    return piece;
}

// An address, not a name: a cookie of a parent domain never applies to it.
bool isAddress(std::string_view host) {
    // A colon or an opening bracket marks IPv6; below, digits and dots alone mark IPv4.
    if (host.find(':') != std::string_view::npos || host.starts_with('[')) return true;
    return !host.empty() &&
           std::all_of(host.begin(), host.end(), [](char c) { return isDigit(c) || c == '.'; });
}

bool domainMatches(std::string_view host, std::string_view domain) {
    if (host == domain) return true;
    return host.size() > domain.size() && host.ends_with(domain) &&
           host[host.size() - domain.size() - 1] == '.' && !isAddress(host);
}

std::string_view pathOf(std::string_view target) {
    return target.substr(0, target.find('?'));
}

// The path a cookie without a Path of its own gets: the request's, up to its last slash.
std::string defaultPath(std::string_view target) {
    // The query is cut off first, so that a slash in it is not taken for the last one: /a/b?c=/d
    // gives /a, and /a gives /.
    const std::string_view path = pathOf(target);
    const std::size_t slash = path.rfind('/');
    if (!path.starts_with('/') || slash == 0) return "/";
    return std::string(path.substr(0, slash));
}

bool pathMatches(std::string_view requestPath, std::string_view cookiePath) {
    if (!requestPath.starts_with(cookiePath)) return false;
    // The prefix must end at a segment boundary: /a covers /a and /a/b but not /ab.
    return requestPath.size() == cookiePath.size() || cookiePath.ends_with('/') ||
           requestPath[cookiePath.size()] == '/';
}

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
std::int64_t daysFromCivil(std::int64_t y, int m, int d) {
    // January and February count with the year before, so the leap day falls at the end of the
    // year and needs no case of its own.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    // The fraction is the days before the month, with March as month 0: April gives (153 * 1 + 2)
    // / 5 = 31.
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era is 400 years of 146097 days. For 1970-01-01 the sum is 4 * 146097 + 135080 = 719468,
    // so taking that off makes this date day 0.
    return era * 146097 + doe - 719468;
}

bool isDateDelimiter(char c) {
    const auto u = static_cast<unsigned char>(c);
    // The colon, 0x3A, is left out of the ranges so that hh:mm:ss stays one token, while 06-Nov-94
    // falls into three.
    return u == 0x09 || (u >= 0x20 && u <= 0x2F) || (u >= 0x3B && u <= 0x40) ||
           (u >= 0x5B && u <= 0x60) || (u >= 0x7B && u <= 0x7E);
}

// Leading digits of `token`, between `min` and `max` of them, as a number; -1 otherwise.
int leadingNumber(std::string_view token, std::size_t min, std::size_t max, std::size_t* used) {
    std::size_t n = 0;
    int value = 0;
    while (n < token.size() && isDigit(token[n]) && n < max)
        value = value * 10 + (token[n++] - '0');
    // A digit beyond `max` refuses the token instead of cutting it, so 1994 is not taken as day
    // 19.
    if (n < min || (n < token.size() && isDigit(token[n]))) return -1;
    if (used != nullptr) *used = n;
    return value;
}

}  // namespace

Seconds parseCookieDate(std::string_view text) {
    // Each -1 is a part not found yet, and a token goes to the first open part it fits, so the
    // order of the tests matters: in 06-Nov-94 the 06 fills the day before 94 can become the year.
    // Sun, 06 Nov 1994 08:49:37 GMT gives 784111777; Sun and GMT fit nothing and are skipped.
    int hour = -1, minute = -1, second = -1, day = -1, month = -1, year = -1;
    constexpr std::string_view kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                            "jul", "aug", "sep", "oct", "nov", "dec"};
    while (!text.empty()) {
        while (!text.empty() && isDateDelimiter(text.front())) text.remove_prefix(1);
        std::size_t end = 0;
        while (end < text.size() && !isDateDelimiter(text[end])) ++end;
        const std::string_view token = text.substr(0, end);
        text.remove_prefix(end);
        if (token.empty()) continue;
        std::size_t used = 0;
        if (hour < 0) {
            // hh:mm:ss, one or two digits each, anything after the seconds.
            std::string_view t = token;
            const int h = leadingNumber(t, 1, 2, &used);
            if (h >= 0 && used < t.size() && t[used] == ':') {
                t.remove_prefix(used + 1);
                const int m = leadingNumber(t, 1, 2, &used);
                if (m >= 0 && used < t.size() && t[used] == ':') {
                    t.remove_prefix(used + 1);
                    const int s = leadingNumber(t, 1, 2, nullptr);
                    if (s >= 0) {
                        hour = h, minute = m, second = s;
                        continue;
                    }
                }
            }
        }
        if (day < 0) {
            const int d = leadingNumber(token, 1, 2, nullptr);
            if (d >= 0) {
                day = d;
                continue;
            }
        }
        if (month < 0 && token.size() >= 3) {
            const std::string first = lower(token.substr(0, 3));
            const auto* it = std::find(std::begin(kMonths), std::end(kMonths), first);
            if (it != std::end(kMonths)) {
                month = static_cast<int>(it - std::begin(kMonths)) + 1;
                continue;
            }
        }
        if (year < 0) {
            const int y = leadingNumber(token, 2, 4, nullptr);
            if (y >= 0) {
                year = y;
                continue;
            }
        }
    }
    if (year >= 70 && year <= 99) year += 1900;
    if (year >= 0 && year <= 69) year += 2000;
    // Minute and second are set only together with the hour, so testing the hour covers their
    // absence too.
    if (hour < 0 || day < 1 || day > 31 || month < 0 || year < 1601 || hour > 23 || minute > 59 ||
        second > 59)
        return -1;
    return daysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
}

CookieJar& programCookieJar() {
    static CookieJar jar;
    return jar;
}

Seconds CookieJar::clockNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

void CookieJar::store(std::string_view setCookie, const CookieOrigin& origin, Seconds now) {
    std::string_view rest = setCookie;
    std::string_view pair = takeUntil(rest, ';');
    // The first equals sign splits the pair, so the value may hold more of them; a pair without
    // one is ignored.
    const std::size_t equals = pair.find('=');
    if (equals == std::string_view::npos) return;
    Cookie c;
    c.name = trim(pair.substr(0, equals));
    c.value = trim(pair.substr(equals + 1));
    if (c.name.empty() || c.size() > limits_.cookieBytes) return;

    const std::string host = lower(origin.host);
    std::string domain;
    // Max-Age outranks Expires in either order: maxAgeSeen shuts out a later Expires, and a valid
    // Max-Age overrides what an earlier Expires set.
    bool expired = false, maxAgeSeen = false;
    while (!rest.empty()) {
        std::string_view attribute = takeUntil(rest, ';');
        const std::string key = lower(trim(takeUntil(attribute, '=')));
        const std::string_view value = trim(attribute);
        if (key == "max-age") {
            std::size_t digits = value.starts_with('-') ? 1 : 0;
            if (digits == value.size() ||
                !std::all_of(value.begin() + digits, value.end(), isDigit))
                continue;
            maxAgeSeen = true;
            if (value.starts_with('-') || value.find_first_not_of('0') == std::string_view::npos) {
                expired = true;
                continue;
            }
            // Past a century the exact figure no longer matters.
            const Seconds age =
                value.size() > 10 ? Seconds{100} * 365 * 86400 : std::stoll(std::string(value));
            c.expires = now + age;
            expired = false;
        } else if (key == "expires" && !maxAgeSeen) {
            const Seconds at = parseCookieDate(value);
            if (at < 0) continue;
            // Zero stands for no expiry in dropExpired, so a date of exactly 1970-01-01 00:00:00
            // is kept as 1.
            c.expires = std::max<Seconds>(at, 1);
            expired = at <= now;
        } else if (key == "domain") {
            std::string_view d = value;
            if (d.starts_with('.')) d.remove_prefix(1);
            if (!d.empty()) domain = lower(d);
        } else if (key == "path") {
            if (value.starts_with('/')) c.path = value;
        } else if (key == "secure") {
            c.secure = true;
        }
    }
    // Settled only after the loop, since the last Domain that is not empty wins.
    if (domain.empty()) {
        c.domain = host;
    } else {
        // A cookie for a domain the answer's host does not belong to is not taken.
        if (!domainMatches(host, domain)) return;
        c.domain = domain;
        // Lets header() send the cookie to hosts below the domain as well.
        c.hostOnly = false;
    }
    if (c.path.empty()) c.path = defaultPath(origin.path);

    const auto same = std::find_if(cookies_.begin(), cookies_.end(), [&](const Cookie& o) {
        return o.name == c.name && o.domain == c.domain && o.path == c.path;
    });
    if (same != cookies_.end()) {
        // An expired cookie works as a deletion: a stored match is removed, and without a match
        // nothing is stored.
        if (expired) {
            erase(static_cast<std::size_t>(same - cookies_.begin()));
            return;
        }
        // A cookie set again keeps its age (RFC 6265), so it goes when it would have gone.
        c.created = same->created;
        // Both sizes are read before the move, which overwrites the old cookie and may empty the
        // new one.
        bytes_ = bytes_ - same->size() + c.size();
        *same = std::move(c);
    } else {
        if (expired) return;
        c.created = ++made_;
        bytes_ += c.size();
        // A copy, because `c` is moved from on the next line and evictions shift the vector while
        // the name is still needed.
        const std::string cookieDomain = c.domain;
        cookies_.push_back(std::move(c));
        while (std::count_if(cookies_.begin(), cookies_.end(), [&](const Cookie& o) {
                   return o.domain == cookieDomain;
               }) > static_cast<std::ptrdiff_t>(limits_.perDomain))
            evictOldest(&cookieDomain);
    }
    // Expired cookies go first, so that they do not push live ones out over the total limits. This
    // runs after a replacement too, as a new value can be longer than the old.
    dropExpired(now);
    while (!cookies_.empty() && (cookies_.size() > limits_.count || bytes_ > limits_.bytes))
        evictOldest(nullptr);
}

std::string CookieJar::header(const CookieOrigin& origin, Seconds now) {
    dropExpired(now);
    const std::string host = lower(origin.host);
    const std::string_view path = pathOf(origin.path);
    // These point into cookies_, so nothing may add or erase cookies from here to the end;
    // dropExpired has to run before.
    std::vector<const Cookie*> sent;
    for (const Cookie& c : cookies_) {
        if (c.hostOnly ? host != c.domain : !domainMatches(host, c.domain)) continue;
        if (!pathMatches(path, c.path) || (c.secure && !origin.secure)) continue;
        sent.push_back(&c);
    }
    // Longer paths first, then the older cookies, as browsers order them.
    std::stable_sort(sent.begin(), sent.end(), [](const Cookie* a, const Cookie* b) {
        // Only the length is compared: the stable sort leaves equal ones in the vector's order,
        // which is that of first setting.
        return a->path.size() > b->path.size();
    });
    std::string out;
    for (const Cookie* c : sent) {
        if (!out.empty()) out += "; ";
        out += c->name;
        out += '=';
        out += c->value;
    }
    return out;
}

void CookieJar::dropExpired(Seconds now) {
    // Runs backwards, so that the entries erase() shifts down are ones already looked at.
    for (std::size_t i = cookies_.size(); i-- > 0;)
        if (cookies_[i].expires != 0 && cookies_[i].expires <= now) erase(i);
}

void CookieJar::erase(std::size_t i) {
    // The size comes off before the element goes, since afterwards the index means its successor.
    bytes_ -= cookies_[i].size();
    cookies_.erase(cookies_.begin() + static_cast<std::ptrdiff_t>(i));
}

// The vector is in the order cookies were first set, and a cookie set again keeps its place:
// the oldest is the first one (of the domain).
void CookieJar::evictOldest(const std::string* domain) {
    // Removes one cookie at most, so callers loop until their limit holds. A null domain takes the
    // first cookie of the whole jar.
    for (std::size_t i = 0; i < cookies_.size(); ++i)
        if (domain == nullptr || cookies_[i].domain == *domain) {
            erase(i);
            return;
        }
}

}  // namespace qql::http

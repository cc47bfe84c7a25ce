#include "lookup/cookies.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "lookup/ascii.h"

namespace qql::cookies {

namespace {

// The process's one store. Every transfer runs on the thread that asked for it, and none runs
// while another does (the window's fetch holds its thread until it is done; the command line's
// many requests at once are all driven by one loop on one thread), so the share is never used
// from two threads at once and needs no lock functions.
class Share {
public:
    static CURLSH* get() {
        static Share share;
        return share.share_.get();
    }

private:
    struct Cleanup {
        void operator()(CURLSH* s) const { curl_share_cleanup(s); }
    };
    // libcurl stays initialised while the share lives (its initialisation is counted), so that
    // the share goes before libcurl's own clean-up at the end, whoever made a handle first.
    Share() {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        share_.reset(curl_share_init());
        if (share_) curl_share_setopt(share_.get(), CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
    }
    ~Share() {
        share_.reset();
        curl_global_cleanup();
    }
    std::unique_ptr<CURLSH, Cleanup> share_;
};

struct EasyCleanup {
    void operator()(CURL* h) const { curl_easy_cleanup(h); }
};

// The handle the store is read and rewritten through. Not one of a transfer: libcurl takes no
// more than 50 cookies on a handle until its next request, and a handle that has just taken an
// answer's 50 would refuse the kept ones given back.
class Keeper {
public:
    static CURL* get() {
        static Keeper keeper;
        return keeper.handle_.get();
    }

private:
    Keeper() : handle_(curl_easy_init()) { attach(handle_.get()); }  // made after the share
    std::unique_ptr<CURL, EasyCleanup> handle_;
};

struct ListFree {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
using List = std::unique_ptr<curl_slist, ListFree>;

// What the bound needs of one line of libcurl's cookie list, which has the fields of a
// cookies.txt file: domain, sub-domains too, path, secure, expiry, name, value.
struct Line {
    std::string_view domain, path, name, value;
};

std::optional<Line> fieldsOf(std::string_view line) {
    std::string_view fields[7];
    for (int i = 0; i < 6; ++i) {
        const std::size_t tab = line.find('\t');
        if (tab == std::string_view::npos) return std::nullopt;
        fields[i] = line.substr(0, tab);
        line.remove_prefix(tab + 1);
    }
    fields[6] = line;
    std::string_view domain = fields[0];
    if (constexpr std::string_view http = "#HttpOnly_"; domain.starts_with(http))
        domain.remove_prefix(http.size());
    return Line{domain, fields[2], fields[5], fields[6]};
}

// libcurl's list says nothing of when a cookie came, so the age of each cookie in the store is
// kept here, by its identity (domain, path and name, hashed): a number that grows with every
// cookie first seen. A cookie set again keeps its age, as libcurl keeps its creation time.
struct Ages {
    std::unordered_map<std::uint64_t, std::uint64_t> byKey;
    std::uint64_t next = 0;
};

Ages& ages() {
    static Ages a;
    return a;
}

std::uint64_t keyOf(const Line& l) {
    const std::hash<std::string_view> hash;
    std::uint64_t key = hash(l.domain);
    for (const std::string_view part : {l.path, l.name})
        key = (key ^ hash(part)) * 0x100000001B3u + 0x9E3779B97F4A7C15u;
    return key;
}

List listOf(CURL* h) {
    curl_slist* list = nullptr;
    if (curl_easy_getinfo(h, CURLINFO_COOKIELIST, &list) != CURLE_OK) return nullptr;
    return List(list);
}

}  // namespace

void attach(CURL* h) {
    CURLSH* share = Share::get();
    if (h == nullptr || share == nullptr) return;
    curl_easy_setopt(h, CURLOPT_SHARE, share);
    curl_easy_setopt(h, CURLOPT_COOKIEFILE, "");  // the engine on, reading no file
}

void reset(CURL* h) {
    // curl_easy_reset forgets the list of cookie files without freeing it: it goes first.
    curl_easy_setopt(h, CURLOPT_COOKIEFILE, nullptr);
    curl_easy_reset(h);
    attach(h);
}

bool setsCookie(std::string_view line) {
    constexpr std::string_view name = "Set-Cookie:";
    return line.size() >= name.size() && ascii::equalsNoCase(line.substr(0, name.size()), name);
}

void bound() {
    CURL* h = Keeper::get();
    if (h == nullptr) return;
    const List list = listOf(h);
    struct Entry {
        const char* line;
        std::uint64_t key, age;
        std::size_t bytes;
    };
    std::vector<Entry> entries;
    Ages& a = ages();
    std::unordered_map<std::uint64_t, std::uint64_t> present;
    std::size_t bytes = 0;
    // The list runs in libcurl's order, each domain's cookies as they came, so the new ones of
    // one answer are numbered in the order they were set.
    for (const curl_slist* l = list.get(); l != nullptr; l = l->next) {
        const std::optional<Line> line = fieldsOf(l->data);
        if (!line) continue;
        const std::uint64_t key = keyOf(*line);
        const auto known = a.byKey.find(key);
        const std::uint64_t age = known != a.byKey.end() ? known->second : a.next++;
        present.emplace(key, age);
        entries.push_back({l->data, key, age, line->name.size() + line->value.size()});
        bytes += entries.back().bytes;
    }
    a.byKey = std::move(present);  // nothing kept of cookies that have gone
    if (entries.size() <= kMaxCount && bytes <= kMaxBytes) return;

    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& x, const Entry& y) { return x.age < y.age; });
    std::size_t drop = 0;
    for (std::size_t count = entries.size(); count > kMaxCount || bytes > kMaxBytes; --count)
        bytes -= entries[drop++].bytes;
    // libcurl has no call that removes one cookie: the store is emptied and the kept lines given
    // back in its own list format, oldest first, so that its order of creation (which decides
    // what a request carries first) stays theirs.
    curl_easy_setopt(h, CURLOPT_COOKIELIST, "ALL");
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i < drop)
            a.byKey.erase(entries[i].key);
        else
            curl_easy_setopt(h, CURLOPT_COOKIELIST, entries[i].line);
    }
}

Totals totals() {
    CURL* h = Keeper::get();
    if (h == nullptr) return {};
    const List list = listOf(h);
    Totals t;
    for (const curl_slist* l = list.get(); l != nullptr; l = l->next) {
        if (const std::optional<Line> line = fieldsOf(l->data)) {
            ++t.count;
            t.bytes += line->name.size() + line->value.size();
        }
    }
    return t;
}

}  // namespace qql::cookies

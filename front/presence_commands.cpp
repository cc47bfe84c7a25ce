#include "front/presence_commands.h"

#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>
#include <thread>

#include "front/line_writer.h"
#include "front/numbers.h"
#include "lookup/messages.h"
#include "lookup/presence_many.h"

namespace qql::front {

namespace {

using presence::Answer;
using presence::Item;
using presence::Outcome;

// The word inside the brackets of one of the query button's captions (" [在线]" gives "在线").
constexpr std::string_view bracketed(std::string_view caption) {
    return caption.substr(2, caption.size() - 3);
}
static_assert(bracketed(messages::kOnline) == "在线");

// The words a line says, after the number: the two of the query button's caption, and one for
// a number the service could not be asked about, followed by why.
std::string_view word(Outcome o) {
    switch (o) {
        case Outcome::Online:
            return bracketed(messages::kOnline);
        case Outcome::Offline:
            return bracketed(messages::kNotOnline);
        case Outcome::NotAsked:
            return "未能查询";
    }
    return {};
}

// The state a program reads, in ASCII.
std::string_view stateKey(Outcome o) {
    switch (o) {
        case Outcome::Online:
            return "online";
        case Outcome::Offline:
            return "offline";
        case Outcome::NotAsked:
            return "error";
    }
    return {};
}

// A JSON string of these bytes: quotes, backslashes and control characters escaped, and a byte
// that is no part of UTF-8 given as U+FFFD, so that a reader's parser always takes the line.
std::string jsonString(std::string_view bytes) {
    std::string out = "\"";
    for (std::size_t i = 0; i < bytes.size();) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b == '"' || b == '\\') {
            out.append(1, '\\').append(1, static_cast<char>(b));
            ++i;
        } else if (b < 0x20 || b == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04X", b);
            out += escaped;
            ++i;
        } else if (b < 0x80) {
            out += static_cast<char>(b);
            ++i;
        } else {
            // The length the lead byte announces, and whether the sequence is whole and shortest.
            const std::size_t n = b >= 0xF5 ? 0 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 ? 2 : 0;
            bool whole = n != 0 && n <= bytes.size() - i;
            for (std::size_t k = 1; whole && k < n; ++k)
                whole = (static_cast<unsigned char>(bytes[i + k]) & 0xC0) == 0x80;
            if (whole && n == 3) {
                const auto c1 = static_cast<unsigned char>(bytes[i + 1]);
                whole = !(b == 0xE0 && c1 < 0xA0) && !(b == 0xED && c1 >= 0xA0);
            } else if (whole && n == 4) {
                const auto c1 = static_cast<unsigned char>(bytes[i + 1]);
                whole = !(b == 0xF0 && c1 < 0x90) && !(b == 0xF4 && c1 >= 0x90);
            }
            if (whole) {
                out.append(bytes.substr(i, n));
                i += n;
            } else {
                out += "\\uFFFD";
                ++i;
            }
        }
    }
    return out + "\"";
}

// One line for one answer, in the format asked for; `time` is watch's time stamp (empty for
// status).
std::string lineFor(std::string_view label, const Answer& a, Format format,
                    std::string_view time = {}) {
    const bool notAsked = a.outcome == Outcome::NotAsked;
    std::string line;
    if (format == Format::Json) {
        line = "{";
        if (!time.empty()) line.append("\"time\":").append(jsonString(time)).append(",");
        line.append("\"number\":").append(jsonString(label));
        line.append(",\"state\":\"").append(stateKey(a.outcome)).append("\"");
        if (notAsked) line.append(",\"reason\":").append(jsonString(a.reason));
        return line + "}\n";
    }
    if (!time.empty()) line.append(time).append("\t");
    line.append(label).append("\t");
    line.append(format == Format::Tsv ? stateKey(a.outcome) : word(a.outcome));
    if (notAsked) line.append("\t").append(a.reason);
    return line + "\n";
}

}  // namespace

int runStatus(const StatusRequest& r) {
    NumberSource numbers(r.numbers, STDIN_FILENO);
    presence::Asker asker(r.jobs);
    bool someNotAsked = false;
    {
        // Each line goes out as soon as it is known; a reader who pauses holds back new requests
        // only, never the answers under way.
        LineWriter out(STDOUT_FILENO);
        asker.ask([&] { return numbers.next(); },
                  [&](const Item& item, const Answer& a) {
                      someNotAsked |= a.outcome == Outcome::NotAsked;
                      out.add(lineFor(item.label, a, r.format));
                  },
                  nullptr, [&] { return !out.behind(); });
        if (!out.close()) {
            std::fprintf(stderr, "qqlookup: %s\n", out.failure().c_str());
            return 1;
        }
    }
    if (numbers.readFailed()) {
        std::fprintf(stderr, "qqlookup: status: standard input could not be read to its end\n");
        return 1;
    }
    return someNotAsked ? 3 : 0;
}

namespace {

std::atomic<bool> stopRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void requestStop(int) {
    stopRequested = true;
}

sigset_t watchSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

// SIGINT and SIGTERM ask the watch to stop, for as long as it runs; one held back before it ran
// comes now.
class StopOnSignals {
public:
    StopOnSignals() {
        stopRequested = false;
        struct sigaction a {};
        a.sa_handler = requestStop;
        sigemptyset(&a.sa_mask);
        a.sa_flags = SA_RESTART;  // a line being written is written whole
        sigaction(SIGINT, &a, &oldInt_);
        sigaction(SIGTERM, &a, &oldTerm_);
        const sigset_t set = watchSignals();
        pthread_sigmask(SIG_UNBLOCK, &set, &oldMask_);
    }
    ~StopOnSignals() {
        pthread_sigmask(SIG_SETMASK, &oldMask_, nullptr);
        sigaction(SIGINT, &oldInt_, nullptr);
        sigaction(SIGTERM, &oldTerm_, nullptr);
    }
    StopOnSignals(const StopOnSignals&) = delete;
    StopOnSignals& operator=(const StopOnSignals&) = delete;

private:
    struct sigaction oldInt_ {
    }, oldTerm_{};
    sigset_t oldMask_{};
};

// The local time in RFC 3339's form, 2027-01-02T09:37:40+08:00 (strftime's %z has no colon).
std::string timeStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char time[32], zone[16];
    std::strftime(time, sizeof time, "%Y-%m-%dT%H:%M:%S", &local);
    std::strftime(zone, sizeof zone, "%z", &local);  // +0800
    const std::string_view z = zone;
    return std::string(time) + std::string(z.substr(0, 3)) + ":" + std::string(z.substr(3));
}

// The local time of day as a person reads it, 09:37:40.
std::string clockTime() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char time[16];
    std::strftime(time, sizeof time, "%H:%M:%S", &local);
    return time;
}

// A round's changes as the desktop shows them: one notification each for a few, and for more a
// single one that says how many and names the first of them, as mail clients do.
constexpr std::size_t kSingleNotificationsUpTo = 3;
constexpr std::size_t kNamedInGroup = 3;

std::string changeSummary(std::string_view label, Outcome o) {
    return "QQ:" + std::string(label) +
           std::string(o == Outcome::Online ? messages::kOnline : messages::kNotOnline);
}

struct Change {
    std::string_view label;
    Outcome outcome;
};

std::vector<Notification> notificationsOf(const std::vector<Change>& changes) {
    const std::string time = clockTime();
    std::vector<Notification> out;
    if (changes.size() <= kSingleNotificationsUpTo) {
        for (const Change& c : changes)
            out.push_back({std::string(c.label), changeSummary(c.label, c.outcome), time});
        return out;
    }
    std::string body;
    for (std::size_t i = 0; i < kNamedInGroup; ++i)
        body += changeSummary(changes[i].label, changes[i].outcome) + "\n";
    body += "……\n" + time;
    out.push_back({{}, std::to_string(changes.size()) + " 个号码的状态变了", std::move(body)});
    return out;
}

// What the watch knows of one number.
struct Watched {
    presence::Item item;
    std::optional<Outcome> known;  // the last answer of the service
    bool failing = false;          // the last lookup could not ask
};

// Sleeps until `until` or a stop request, whichever comes first.
void sleepUntil(std::chrono::steady_clock::time_point until) {
    using namespace std::chrono_literals;
    while (!stopRequested && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
            100ms, until - std::chrono::steady_clock::now()));
}

}  // namespace

int runWatch(const WatchRequest& r) {
    const StopOnSignals stopOnSignals;
    // The numbers of "-" are read to the end of standard input before the first round, as every
    // round asks about them all again.
    std::vector<Watched> watched;
    NumberSource numbers(r.numbers, STDIN_FILENO);
    for (;;) {
        presence::Next n = numbers.next();
        if (n.item) {
            watched.push_back({std::move(*n.item), std::nullopt, false});
        } else if (n.waitFd >= 0) {
            pollfd input{n.waitFd, POLLIN, 0};
            ::poll(&input, 1, -1);
        } else {
            break;
        }
    }
    if (numbers.readFailed()) {
        std::fprintf(stderr, "qqlookup: watch: standard input could not be read to its end\n");
        return 1;
    }
    if (watched.empty()) {
        std::fprintf(stderr, "qqlookup: watch: no NUMBER on standard input\n");
        return 1;
    }

    presence::Asker asker(r.jobs);
    LineWriter out(STDOUT_FILENO);
    bool written = true;
    for (bool first = true; !stopRequested && written; first = false) {
        const auto roundStart = std::chrono::steady_clock::now();
        std::size_t asked = 0, answered = 0;
        std::vector<Change> changes;
        const bool whole = asker.ask(
            [&]() -> std::optional<Item> {
                if (asked == watched.size()) return std::nullopt;
                return watched[asked++].item;
            },
            [&](const Item&, const Answer& a) {
                Watched& w = watched[answered++];
                bool say = false;
                bool changed = false;
                if (a.outcome == Outcome::NotAsked) {
                    say = !w.failing;  // once, until it can be asked again
                    w.failing = true;
                } else {
                    changed = w.known && *w.known != a.outcome;
                    say = first || changed || w.failing;
                    w.failing = false;
                    w.known = a.outcome;
                }
                if (say && written) out.add(lineFor(w.item.label, a, r.format, timeStamp()));
                written = !out.failed();
                if (changed && r.notify) changes.push_back({w.item.label, a.outcome});
            },
            &stopRequested, [&] { return !out.behind(); });
        if (!whole) break;
        if (!changes.empty() && r.notify) r.notify(notificationsOf(changes));
        sleepUntil(roundStart + r.every);
    }
    if (!out.close() || !written) {
        std::fprintf(stderr, "qqlookup: watch: %s\n", out.failure().c_str());
        return 1;
    }
    return 0;
}

void holdWatchSignals() {
    const sigset_t set = watchSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

}  // namespace qql::front

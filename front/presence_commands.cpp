#include "front/presence_commands.h"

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

std::string lineFor(std::string_view label, const Answer& a) {
    std::string line(label);
    line.append("\t").append(word(a.outcome));
    if (a.outcome == Outcome::NotAsked) line.append("\t").append(a.reason);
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
                      out.add(lineFor(item.label, a));
                  },
                  nullptr, [&] { return !out.behind(); });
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

// SIGINT and SIGTERM ask the watch to stop, for as long as it runs.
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
    }
    ~StopOnSignals() {
        sigaction(SIGINT, &oldInt_, nullptr);
        sigaction(SIGTERM, &oldTerm_, nullptr);
    }
    StopOnSignals(const StopOnSignals&) = delete;
    StopOnSignals& operator=(const StopOnSignals&) = delete;

private:
    struct sigaction oldInt_ {
    }, oldTerm_{};
};

std::string timeStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[40];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S%z", &local);
    return text;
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
    std::vector<Watched> watched;
    for (const char* n : r.numbers) watched.push_back({presenceItem(n), std::nullopt, false});

    presence::Asker asker(r.jobs);
    LineWriter out(STDOUT_FILENO);
    bool written = true;
    for (bool first = true; !stopRequested && written; first = false) {
        const auto roundStart = std::chrono::steady_clock::now();
        std::size_t asked = 0, answered = 0;
        const bool whole = asker.ask(
            [&]() -> std::optional<Item> {
                if (asked == watched.size()) return std::nullopt;
                return watched[asked++].item;
            },
            [&](const Item&, const Answer& a) {
                Watched& w = watched[answered++];
                std::string says;
                bool changed = false;
                if (a.outcome == Outcome::NotAsked) {
                    if (!w.failing) says = lineFor(w.item.label, a);  // once, until it can again
                    w.failing = true;
                } else {
                    changed = w.known && *w.known != a.outcome;
                    if (first || changed || w.failing) says = lineFor(w.item.label, a);
                    w.failing = false;
                    w.known = a.outcome;
                }
                if (!says.empty() && written) out.add(timeStamp() + "\t" + says);
                written = !out.failed();
                if (changed && r.notify)
                    r.notify("QQ:" + std::string(w.item.label) +
                                 std::string(a.outcome == Outcome::Online ? messages::kOnline
                                                                          : messages::kNotOnline),
                             timeStamp());
            },
            &stopRequested, [&] { return !out.behind(); });
        if (!whole) break;
        sleepUntil(roundStart + r.every);
    }
    if (!written || out.failed()) {
        std::fprintf(stderr, "qqlookup: watch: cannot write to standard output\n");
        return 1;
    }
    return 0;
}

}  // namespace qql::front

// The online status of many numbers, asked as the query button asks for one (the same address,
// request bytes and test of the reply), up to a number of requests at a time over libcurl's multi
// interface, the answers given back in the order of the numbers. Unlike the button it tells a
// number that the service says is offline from one that could not be asked.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "memory/heap.h"

namespace qql::presence {

enum class Outcome {
    Online,    // the service answered with the online reply
    Offline,   // the service answered, and the answer is not the online reply
    NotAsked,  // no answer: no connection, a time-out, an HTTP status that is no success, ...
};

struct Answer {
    Outcome outcome = Outcome::NotAsked;
    std::string reason;  // why it was not asked, in a few words; empty otherwise
};

// One number to ask about: the label it is given back with, and its presence address; or, when
// `refused` is not empty, a number that is not sent for that reason.
struct Item {
    std::string label;
    Text address;
    std::string refused;
};

// What a source gives next: a number to ask about; or none, and then either the end (waitFd < 0)
// or nothing for now, more perhaps once waitFd is readable.
struct Next {
    std::optional<Item> item;
    int waitFd = -1;
    Next(std::optional<Item> i = std::nullopt) : item(std::move(i)) {}  // NOLINT: implicit
    static Next later(int fd) {
        Next n;
        n.waitFd = fd;
        return n;
    }
};

inline constexpr std::size_t kDefaultInFlight = 16;
// What answers that wait for an earlier one may hold in all: more than every answer that can come
// within the whole limit while one number is late, at the rates a loopback service reaches.
inline constexpr std::size_t kMaxHeldBytes = std::size_t{8} << 20;
inline constexpr std::size_t kMaxInFlight = 256;

class Asker {
public:
    // At most `inFlight` requests at a time (1 to kMaxInFlight).
    explicit Asker(std::size_t inFlight);
    ~Asker();
    Asker(const Asker&) = delete;
    Asker& operator=(const Asker&) = delete;

    using Source = std::function<Next()>;
    using Sink = std::function<void(const Item& item, const Answer& answer)>;

    // Asks about every item the source gives and hands each answer to the sink, in the source's
    // order, as soon as it and all before it are known. The source is asked again as soon as a
    // request may start, and when it has nothing for now its descriptor is watched with the
    // sockets. Answers may run ahead of the oldest one awaited as long as what they hold stays
    // within kMaxHeldBytes, so the source may be endless. Ends early, abandoning the requests
    // under way, when *stop becomes true (checked at least every 100 ms); gives false then.
    // Throws only heap::OutOfMemory (and std::bad_alloc). While `mayStart`, if set, says false
    // (the sink's reader is behind), no new request starts; those under way go on.
    bool ask(const Source& source, const Sink& sink, const std::atomic<bool>* stop = nullptr,
             const std::function<bool()>& mayStart = {});

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace qql::presence

// The commands that ask the presence service: status (each number once) and watch (again and
// again, telling changes).
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace qql::front {

// How a line says an answer: the Chinese words of the query button (text), or for programs the
// state in ASCII (online, offline, error and why) as tab-separated fields (tsv) or as one JSON
// object a line (json).
enum class Format { Text, Tsv, Json };

struct StatusRequest {
    std::vector<const char*> numbers;  // "-": the lines of standard input
    std::size_t jobs;
    Format format = Format::Text;
};
// 0 when every number was asked, 3 when some could not be.
int runStatus(const StatusRequest& r);

// One desktop notification; `key` names what it replaces: the number it tells of, or empty for the
// one that tells of a whole round's changes.
struct Notification {
    std::string key;
    std::string summary;
    std::string body;
};

struct WatchRequest {
    std::vector<const char*> numbers;  // "-": the lines of standard input, read at the start
    std::size_t jobs;
    std::chrono::milliseconds every;
    Format format = Format::Text;
    // Given the desktop notifications of each round that changed something, once the round is
    // done (UTF-8); empty for none. It must not wait for the desktop.
    std::function<void(std::vector<Notification>)> notify;
};
// Runs until SIGINT or SIGTERM, then gives 0; 1 when its output cannot be written or its input
// read.
int runWatch(const WatchRequest& r);

// Holds SIGINT and SIGTERM back until runWatch takes them, so that one that comes while the watch
// is still being set up (the windows library opened, the desktop bus connected) ends it as one
// that comes later does.
void holdWatchSignals();

}  // namespace qql::front

// The commands that ask the presence service: status (each number once) and watch (again and
// again, telling changes).
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace qql::front {

struct StatusRequest {
    std::vector<const char*> numbers;  // "-": the lines of standard input
    std::size_t jobs;
};
// 0 when every number was asked, 3 when some could not be.
int runStatus(const StatusRequest& r);

struct WatchRequest {
    std::vector<const char*> numbers;
    std::size_t jobs;
    std::chrono::milliseconds every;
    // Shows a desktop notification of a change (UTF-8); empty for none.
    std::function<void(const std::string& summary, const std::string& body)> notify;
};
// Runs until SIGINT or SIGTERM, then gives 0; 1 when its output cannot be written.
int runWatch(const WatchRequest& r);

// Holds SIGINT and SIGTERM back until runWatch takes them, so that one that comes while the watch
// is still being set up (the windows library opened, the desktop bus connected) ends it as one
// that comes later does.
void holdWatchSignals();

}  // namespace qql::front

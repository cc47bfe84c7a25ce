// The lines a command prints, written by a thread of its own, so that a reader who pauses (a
// pager, Ctrl+S) never stops the requests under way: their answers come in meanwhile and their
// lines wait here, in order. Whoever adds lines asks `behind()` before starting more work.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace qql::front {

class LineWriter {
public:
    explicit LineWriter(int fd);
    // Writes whatever still waits, then ends.
    ~LineWriter();
    LineWriter(const LineWriter&) = delete;
    LineWriter& operator=(const LineWriter&) = delete;

    // Whole lines only, so that a reader never sees half of one.
    void add(std::string_view lines);
    // Whether so much waits that no more should be added for now.
    bool behind() const;
    // Whether a write failed; nothing more is written then.
    bool failed() const;
    // Writes whatever still waits and ends the writer; false when a write failed.
    bool close();
    // "cannot write to standard output: No space left on device" once a write has failed.
    std::string failure() const;

    // What may wait before the writer counts as behind.
    static constexpr std::size_t kBehind = std::size_t{256} << 10;

private:
    void run(std::stop_token stop);

    const int fd_;
    mutable std::mutex mutex_;
    std::condition_variable_any ready_;
    std::string waiting_;
    bool failed_ = false;
    int error_ = 0;        // errno of the write that failed
    std::jthread thread_;  // last: it starts once the rest is there
};

}  // namespace qql::front

#include "front/line_writer.h"

#include <unistd.h>

#include <cerrno>

#include "front/output.h"

namespace qql::front {

LineWriter::LineWriter(int fd) : fd_(fd), thread_([this](std::stop_token stop) { run(stop); }) {}

LineWriter::~LineWriter() {
    close();
}

bool LineWriter::close() {
    thread_.request_stop();
    if (thread_.joinable()) thread_.join();
    return !failed();
}

std::string LineWriter::failure() const {
    const std::lock_guard lock(mutex_);
    return failed_ ? outputFailure(error_) : std::string();
}

void LineWriter::add(std::string_view lines) {
    {
        const std::lock_guard lock(mutex_);
        if (failed_) return;
        waiting_.append(lines);
    }
    ready_.notify_one();
}

bool LineWriter::behind() const {
    const std::lock_guard lock(mutex_);
    return waiting_.size() > kBehind;
}

bool LineWriter::failed() const {
    const std::lock_guard lock(mutex_);
    return failed_;
}

void LineWriter::run(std::stop_token stop) {
    std::string writing;
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            ready_.wait(lock, stop, [&] { return !waiting_.empty(); });
            if (waiting_.empty()) return;  // asked to stop, and everything is written
            writing.swap(waiting_);
        }
        std::size_t done = 0;
        while (done < writing.size()) {
            const ssize_t n = ::write(fd_, writing.data() + done, writing.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                const int error = n < 0 ? errno : EIO;
                const std::lock_guard lock(mutex_);
                failed_ = true;
                error_ = error;
                waiting_.clear();
                return;
            }
            done += static_cast<std::size_t>(n);
        }
        writing.clear();
    }
}

}  // namespace qql::front

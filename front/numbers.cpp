#include "front/numbers.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "lookup/addresses.h"
#include "lookup/ascii.h"
#include "lookup/gbk.h"

namespace qql::front {

Text numberText(std::string_view argument) {
    return toGbk(argument);
}

std::string printable(std::string_view argument) {
    return ascii::escaped(argument, false);
}

presence::Item presenceItem(std::string_view number) {
    // The query button's presence lookup, byte for byte: the same address.
    return {printable(number), address::presence(numberText(number)), {}};
}

NumberSource::NumberSource(std::vector<const char*> operands, int fd)
    : operands_(std::move(operands)), fd_(fd) {}

presence::Next NumberSource::next() {
    for (;;) {
        if (reading_) {
            presence::Next n = fromInput();
            if (n.item || n.waitFd >= 0) return n;
            reading_ = false;
            continue;
        }
        if (at_ == operands_.size()) return {};
        const std::string_view operand = operands_[at_++];
        if (operand == "-") {
            reading_ = !ended_;
            continue;
        }
        return std::optional(presenceItem(operand));
    }
}

// The next number of the input; nothing for now; or nothing at its end.
presence::Next NumberSource::fromInput() {
    for (;;) {
        if (std::optional<presence::Item> item = fromLine()) return item;
        if (ended_) return {};
        pollfd p{fd_, POLLIN, 0};
        const int ready = ::poll(&p, 1, 0);
        if (ready < 0 && errno == EINTR) continue;
        if (ready == 0) return presence::Next::later(fd_);
        char chunk[16384];
        const ssize_t n = ready > 0 ? ::read(fd_, chunk, sizeof chunk) : -1;
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) {
            if (n < 0) readFailed_ = true;
            ended_ = true;
            continue;  // a last line without its line break still counts
        }
        buffer_.append(chunk, static_cast<std::size_t>(n));
    }
}

// A whole line of what was read (the last one at the input's end), as its item; nothing when no
// whole line is there. A line too long to ask about is kept no further than its first bytes.
std::optional<presence::Item> NumberSource::fromLine() {
    for (;;) {
        const std::size_t end = buffer_.find('\n', scanned_);
        if (end == std::string::npos && !ended_) {
            if (buffer_.size() > kMaxNumberLine + 1) {  // the rest of this line is not kept
                skipping_ = true;
                buffer_.resize(kMaxNumberLine + 2);
            }
            scanned_ = buffer_.size();
            return std::nullopt;
        }
        if (end == std::string::npos && buffer_.empty()) return std::nullopt;
        std::string line = buffer_.substr(0, end);
        buffer_.erase(0, end == std::string::npos ? buffer_.size() : end + 1);
        scanned_ = 0;
        const bool tooLong =
            skipping_ || line.size() > kMaxNumberLine + (line.ends_with('\r') ? 1 : 0);
        skipping_ = false;
        if (tooLong)
            return presence::Item{
                printable(line.substr(0, 32)) + "...",
                {},
                "a line longer than " + std::to_string(kMaxNumberLine) + " bytes"};
        if (line.ends_with('\r')) line.pop_back();
        if (!line.empty()) return presenceItem(line);
    }
}

}  // namespace qql::front

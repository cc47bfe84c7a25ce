// The numbers the command line is given, as the number box would hold them, and as they are
// printed back.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lookup/presence_many.h"
#include "memory/heap.h"

namespace qql::front {

// The number as the number box would hold it: arguments are in the locale's encoding (UTF-8),
// the lookups speak GBK.
Text numberText(std::string_view argument);

// The number as the user gave it, on one line whatever it holds: control bytes as \xNN.
std::string printable(std::string_view argument);

// The longest line read as one number from standard input; a longer one is not asked.
inline constexpr std::size_t kMaxNumberLine = 4096;

// The numbers of the operands in order, where an operand "-" stands for the lines of the input
// `fd` (one number a line; a CR before the line break is dropped, an empty line skipped), read as
// a stream: each line given as soon as it has come whole, however long the input, and never a
// read that waits: with no whole line yet, next() says to wait for `fd`. Each comes as the
// presence lookup's item.
class NumberSource {
public:
    NumberSource(std::vector<const char*> operands, int fd);
    presence::Next next();
    // Whether reading the input failed (not its end).
    bool readFailed() const { return readFailed_; }

private:
    presence::Next fromInput();
    std::optional<presence::Item> fromLine();
    std::vector<const char*> operands_;
    std::size_t at_ = 0;
    int fd_;
    bool reading_ = false;
    bool ended_ = false;
    bool readFailed_ = false;
    std::string buffer_;       // read and not yet looked at
    std::size_t scanned_ = 0;  // of buffer_, the bytes known to hold no line break
    bool skipping_ = false;    // in the rest of a line too long to ask about
};

presence::Item presenceItem(std::string_view number);

}  // namespace qql::front

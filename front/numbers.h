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

// The numbers of the operands in order, where an operand "-" stands for the lines of `in` (one
// number a line; a CR before the line break is dropped, an empty line skipped), read as a stream:
// a line at a time, however long the input. Each comes as the presence lookup's item.
class NumberSource {
public:
    NumberSource(std::vector<const char*> operands, std::FILE* in);
    std::optional<presence::Item> next();
    // Whether reading `in` failed (not its end).
    bool readFailed() const { return readFailed_; }

private:
    std::optional<presence::Item> fromLine();
    std::vector<const char*> operands_;
    std::size_t at_ = 0;
    std::FILE* in_;
    bool reading_ = false;
    bool readFailed_ = false;
};

presence::Item presenceItem(std::string_view number);

}  // namespace qql::front

// Reading a command's arguments: its options (from a table) and its operands, as GNU tools read
// theirs. Options may come before, between or after the operands (with POSIXLY_CORRECT set, the
// first operand ends them); "--" ends them, so that an operand may begin with "-"; a lone "-" is
// an operand. An option takes its value as the next argument or joined ("-j8", "--jobs=8").
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qql::front {

using Args = std::span<char* const>;

struct OptionDef {
    char letter;             // -x; 0 for none
    std::string_view name;   // --name; empty for none
    std::string_view value;  // the value's name in the help ("N"); empty: the option is a flag
    std::string_view what;   // what it does, for the help
};

struct ReadArgs {
    std::vector<std::pair<const OptionDef*, std::string>> options;  // in the order given
    std::vector<const char*> operands;
    bool help = false;  // -h or --help among the options, wherever they are

    // The value of the last use of the option, if it was given.
    std::optional<std::string> value(const OptionDef& def) const;
    bool has(const OptionDef& def) const { return value(def).has_value(); }
};

// The arguments read by the table, or why they cannot be (a usage error's message).
struct ReadResult {
    std::optional<ReadArgs> args;
    std::string error;
};
ReadResult readArgs(Args args, std::span<const OptionDef> options);

// "-j N, --jobs=N" for the help.
std::string optionHead(const OptionDef& def);

// A command as the help lists it: its head, what it does and its options, indented.
void appendCommandHelp(std::string& out, std::string_view head, std::string_view what,
                       std::span<const OptionDef> options);

}  // namespace qql::front

#include "front/numbers.h"

#include "lookup/addresses.h"
#include "lookup/gbk.h"

namespace qql::front {

Text numberText(std::string_view argument) {
    return toGbk(argument);
}

std::string printable(std::string_view argument) {
    std::string out;
    for (const char c : argument) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F) {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", b);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out;
}

presence::Item presenceItem(std::string_view number) {
    // The query button's presence lookup, byte for byte: the same address.
    return {printable(number), address::presence(numberText(number)), {}};
}

NumberSource::NumberSource(std::vector<const char*> operands, std::FILE* in)
    : operands_(std::move(operands)), in_(in) {}

std::optional<presence::Item> NumberSource::next() {
    for (;;) {
        if (reading_) {
            if (std::optional<presence::Item> item = fromLine()) return item;
            reading_ = false;
            continue;
        }
        if (at_ == operands_.size()) return std::nullopt;
        const std::string_view operand = operands_[at_++];
        if (operand == "-") {
            reading_ = true;
            continue;
        }
        return presenceItem(operand);
    }
}

// The next number of the input, or nothing at its end.
std::optional<presence::Item> NumberSource::fromLine() {
    for (;;) {
        std::string line;
        bool tooLong = false;
        bool end = false;
        for (;;) {
            const int c = getc_unlocked(in_);
            if (c == EOF) {
                if (std::ferror(in_)) readFailed_ = true;
                end = true;
                break;
            }
            if (c == '\n') break;
            if (line.size() < kMaxNumberLine + 1)
                line += static_cast<char>(c);
            else
                tooLong = true;  // the rest of the line is skipped, not kept
        }
        if (line.size() > kMaxNumberLine + (line.ends_with('\r') ? 1 : 0)) tooLong = true;
        if (tooLong)
            return presence::Item{
                printable(line.substr(0, 32)) + "...",
                {},
                "a line longer than " + std::to_string(kMaxNumberLine) + " bytes"};
        if (line.ends_with('\r')) line.pop_back();
        if (!line.empty()) return presenceItem(line);
        if (end) return std::nullopt;
    }
}

}  // namespace qql::front

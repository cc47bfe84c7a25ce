#include "front/command_line.h"

namespace qql::front {

namespace {

const OptionDef* byLetter(std::span<const OptionDef> options, char letter) {
    for (const OptionDef& o : options)
        if (o.letter != 0 && o.letter == letter) return &o;
    return nullptr;
}

const OptionDef* byName(std::span<const OptionDef> options, std::string_view name) {
    for (const OptionDef& o : options)
        if (!o.name.empty() && o.name == name) return &o;
    return nullptr;
}

bool looksLikeOption(std::string_view a) {
    return a.size() > 1 && a.front() == '-';
}

}  // namespace

std::optional<std::string> ReadArgs::value(const OptionDef& def) const {
    std::optional<std::string> last;
    // Tables hold copies of the definitions: the same option is the same letter and name.
    for (const auto& [o, v] : options)
        if (o->letter == def.letter && o->name == def.name) last = v;
    return last;
}

ReadResult readArgs(Args args, std::span<const OptionDef> options) {
    ReadArgs out;
    bool afterDashes = false;  // "--" was given: everything after it is an operand
    std::size_t i = 0;
    for (; i < args.size(); ++i) {
        const std::string_view a = args[i];
        if (a == "--") {
            afterDashes = true;
            ++i;
            break;
        }
        if (!looksLikeOption(a)) break;  // the first operand
        if (a == "-h" || a == "--help") {
            out.help = true;
            continue;
        }
        const OptionDef* def = nullptr;
        std::optional<std::string> joined;
        if (a.starts_with("--")) {
            const std::size_t equals = a.find('=');
            def = byName(options, a.substr(2, equals == a.npos ? a.npos : equals - 2));
            if (equals != a.npos) joined = std::string(a.substr(equals + 1));
        } else {
            def = byLetter(options, a[1]);
            if (a.size() > 2) joined = std::string(a.substr(2));
        }
        if (def == nullptr) return {std::nullopt, "unknown option " + std::string(a)};
        if (def->value.empty()) {
            if (joined) return {std::nullopt, "option " + optionHead(*def) + " takes no value"};
            out.options.emplace_back(def, "");
        } else if (joined) {
            out.options.emplace_back(def, *joined);
        } else if (i + 1 < args.size()) {
            out.options.emplace_back(def, args[++i]);
        } else {
            return {std::nullopt,
                    "option " + std::string(a) + " needs a " + std::string(def->value)};
        }
    }
    for (; i < args.size(); ++i) {
        const std::string_view a = args[i];
        if (!afterDashes && a == "--") {
            afterDashes = true;
            continue;
        }
        // An option among the operands is a mistake, never an operand: "status 1 -j 4".
        if (!afterDashes && looksLikeOption(a))
            return {std::nullopt, "option " + std::string(a) +
                                      " after an operand: options come first, and an operand "
                                      "that begins with '-' goes after --"};
        out.operands.push_back(args[i]);
    }
    return {std::move(out), {}};
}

std::string optionHead(const OptionDef& def) {
    std::string head;
    if (def.letter != 0) {
        head += '-';
        head += def.letter;
        if (!def.value.empty()) head.append(" ").append(def.value);
    }
    if (!def.name.empty()) {
        if (!head.empty()) head += ", ";
        head.append("--").append(def.name);
        if (!def.value.empty()) head.append("=").append(def.value);
    }
    return head;
}

namespace {

// The lines of `text`, each with `indent` before it.
void appendIndented(std::string& out, std::string_view text, std::string_view indent) {
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        out.append(indent).append(text.substr(0, end)).append("\n");
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
}

}  // namespace

void appendCommandHelp(std::string& out, std::string_view head, std::string_view what,
                       std::span<const OptionDef> options) {
    out.append("  ").append(head).append("\n");
    appendIndented(out, what, "      ");
    for (const OptionDef& o : options) {
        out.append("      ").append(optionHead(o)).append("\n");
        appendIndented(out, o.what, "          ");
    }
}

}  // namespace qql::front

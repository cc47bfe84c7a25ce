#include "front/command_line.h"

#include <getopt.h>

namespace qql::front {

namespace {

const OptionDef* byLetter(std::span<const OptionDef> options, char letter) {
    for (const OptionDef& o : options)
        if (o.letter != 0 && o.letter == letter) return &o;
    return nullptr;
}

// getopt_long's number for the option at `index` of the table: above every letter.
constexpr int kLongBase = 256;
constexpr int kHelp = kLongBase - 1;

}  // namespace

std::optional<std::string> ReadArgs::value(const OptionDef& def) const {
    std::optional<std::string> last;
    // Tables hold copies of the definitions: the same option is the same letter and name.
    for (const auto& [o, v] : options)
        if (o->letter == def.letter && o->name == def.name) last = v;
    return last;
}

ReadResult readArgs(Args args, std::span<const OptionDef> options) {
    // glibc's getopt_long reads them as every GNU tool does: options anywhere among the operands
    // (the arguments are permuted), unless POSIXLY_CORRECT is set, where the first operand ends
    // them; "--" ends them either way; a long option may be cut short where that is unambiguous.
    // It reads (and permutes) a copy, so the command line stays as it was given.
    std::vector<std::string> names;  // NUL-terminated, for getopt_long
    names.reserve(options.size());
    std::vector<option> longOptions;
    std::string letters = ":";  // ':' first: a missing value is told apart from an unknown option
    for (std::size_t i = 0; i < options.size(); ++i) {
        const OptionDef& o = options[i];
        const int hasArg = o.value.empty() ? no_argument : required_argument;
        names.emplace_back(o.name);
        if (!o.name.empty())
            longOptions.push_back(
                {names.back().c_str(), hasArg, nullptr, kLongBase + static_cast<int>(i)});
        if (o.letter != 0) letters.append(1, o.letter).append(o.value.empty() ? "" : ":");
    }
    letters += 'h';
    longOptions.push_back({"help", no_argument, nullptr, kHelp});
    longOptions.push_back({nullptr, 0, nullptr, 0});

    std::vector<char*> argv{const_cast<char*>("qqlookup")};
    argv.insert(argv.end(), args.begin(), args.end());
    argv.push_back(nullptr);
    const int argc = static_cast<int>(argv.size() - 1);

    const auto defOf = [&](int code) -> const OptionDef* {
        if (code >= kLongBase && code < kLongBase + static_cast<int>(options.size()))
            return &options[static_cast<std::size_t>(code - kLongBase)];
        return code > 0 && code < kHelp ? byLetter(options, static_cast<char>(code)) : nullptr;
    };
    ReadArgs out;
    optind = 0;  // glibc: start afresh (and read POSIXLY_CORRECT again)
    opterr = 0;  // the messages are ours
    for (;;) {
        const int code =
            getopt_long(argc, argv.data(), letters.c_str(), longOptions.data(), nullptr);
        if (code == -1) break;
        // The option as it was given: a letter by itself, a long one without its value.
        const std::string given =
            optopt > 0 && optopt < kHelp
                ? std::string("-") + static_cast<char>(optopt)
                : std::string(argv[static_cast<std::size_t>(optind - 1)])
                      .substr(
                          0,
                          std::string_view(argv[static_cast<std::size_t>(optind - 1)]).find('='));
        if (code == kHelp || code == 'h') {
            out.help = true;
        } else if (code == ':') {
            const OptionDef* def = defOf(optopt);
            return {std::nullopt, "option " + given + " needs a " +
                                      std::string(def != nullptr ? def->value : "value")};
        } else if (code == '?') {
            const OptionDef* def = defOf(optopt);
            if (def != nullptr)
                return {std::nullopt, "option " + optionHead(*def) + " takes no value"};
            if (optopt == kHelp) return {std::nullopt, "option --help takes no value"};
            if (given.starts_with("--")) {  // a long option cut too short says which it may be
                std::string may;
                for (const option& o : longOptions)
                    if (o.name != nullptr && std::string_view(o.name).starts_with(given.substr(2)))
                        may += (may.empty() ? "--" : ", --") + std::string(o.name);
                if (may.find(',') != std::string::npos)
                    return {std::nullopt, "ambiguous option " + given + " (" + may + ")"};
            }
            return {std::nullopt, "unknown option " + given};
        } else if (const OptionDef* def = defOf(code)) {
            out.options.emplace_back(def, optarg != nullptr ? optarg : "");
        }
    }
    for (int i = optind; i < argc; ++i) out.operands.push_back(argv[static_cast<std::size_t>(i)]);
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

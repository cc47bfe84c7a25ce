/*
 * Runs the tool's own commands and tells the caller when the main window should start instead.
 * runCommand looks the first argument up in kCommands and calls that entry's function with the
 * remaining arguments; the exit status it returns passes through finish, which can still turn
 * success into failure if stdout could not be written. When the first argument is no command, the
 * arguments must all be options found in kQtOptions, or the run ends as a usage error. The usage
 * lines and the help text are built from the same command table, so an entry added there appears
 * in them too.
 */
#include "app/cli.h"

#include <QFile>
#include <QImageWriter>
#include <QSaveFile>
#include <QString>
#include <cstdio>
#include <new>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

#include "lookup/actions.h"
#include "lookup/addresses.h"
#include "lookup/fetch.h"
#include "lookup/gbk.h"
#include "memory/out_of_memory.h"
#include "picture/picture.h"

namespace qql::app {

namespace {

using Args = std::span<char* const>;

// helpText spells these numbers out for users, so the two must change together. runCommand has one
// more status, 255, for its out-of-memory handler.
enum Status { kDone = 0, kNotWritten = 1, kUsageError = 2 };

// Declared ahead because kCommands holds their addresses, while usageError and help in turn read
// that table.
int status(Args numbers);
int show(Args args);
int help(Args args);
int version(Args args);

struct Command {
    std::string_view name;
    // Empty when there is none; findCommand then skips it, so an empty argument matches no
    // command.
    std::string_view alias;
    int (*run)(Args operands);
    std::string_view synopsis;  // what follows the program's name
    std::string_view what;      // the help text, one line per line
};

// clang-format off
// name         alias  run       synopsis                what it does
constexpr Command kCommands[] = {
    {"status",    "",   status,   "status NUMBER...",
     "asks whether each NUMBER is online, as the query button does, and prints one line\n"
     "NUMBER<TAB>在线 (online) or NUMBER<TAB>不在线或隐身 (offline or hidden) for each,\n"
     "in the order given; control characters in NUMBER are printed as \\xNN"},
    {"show",      "",   show,     "show NUMBER -o FILE",
     "fetches the QQ Show picture of NUMBER, as the refresh button does, and writes what the\n"
     "picture box would show first (of an animated picture its first frame) to FILE as PNG"},
    {"--help",    "-h", help,     "--help",
     "prints this help"},
    {"--version", "",   version,  "--version",
     "prints the version"},
};

// Qt's own options, handed to Qt as they are when no command is given, in the forms Qt reads
// (with one dash or two): a value is the next argument, or for some the part after "=".
enum class Value { None, Next, Equals, NextOrEquals };
// Names are stored without dashes, since qtOptionLength strips one or two before it compares.
struct QtOption {
    std::string_view name;
    Value value;
};
// option               its value
constexpr QtOption kQtOptions[] = {
    {"platform",            Value::Next},
    {"platformpluginpath",  Value::Next},
    {"platformtheme",       Value::Next},
    {"plugin",              Value::Next},
    {"display",             Value::Next},
    {"geometry",            Value::Next},
    {"qwindowgeometry",     Value::Next},
    {"qwindowicon",         Value::Next},
    {"qwindowtitle",        Value::Next},
    {"name",                Value::Next},
    {"title",               Value::Next},
    {"session",             Value::Next},
    {"visual",              Value::Next},
    {"style",               Value::NextOrEquals},
    {"stylesheet",          Value::NextOrEquals},
    {"qmljsdebugger",       Value::Equals},
    {"reverse",             Value::None},
    {"widgetcount",         Value::None},
    {"sync",                Value::None},
    {"nograb",              Value::None},
    {"dograb",              Value::None},
};
// clang-format on

constexpr std::string_view kProgram = "qqlookup";

std::string usageText() {
    // "Usage: " is seven characters wide, so the seven spaces before each command line up its
    // synopsis below this one.
    std::string text = "Usage: qqlookup [QT-OPTION...]\n";
    for (const Command& c : kCommands)
        text.append("       qqlookup ").append(c.synopsis).append("\n");
    return text;
}

int usageError(std::string_view message) {
    // A string_view need not end in a null byte, so the message is printed by length; kProgram
    // views a whole literal and can go to a plain %s.
    std::fprintf(stderr, "%s: %.*s\n%sTry 'qqlookup --help' for more.\n", kProgram.data(),
                 static_cast<int>(message.size()), message.data(), usageText().c_str());
    return kUsageError;
}

// Output that could not be written is a failure, not a success.
int finish(int statusCode) {
    // stdout is buffered, so a full disk may show only at this flush. ferror also catches an
    // earlier write or flush whose result was not looked at, as in status.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "%s: cannot write to standard output\n", kProgram.data());
        // Only success is replaced: 0 becomes 1, while a usage error stays 2.
        return statusCode == kDone ? kNotWritten : statusCode;
    }
    return statusCode;
}

// The number as the number box would hold it: arguments are in the locale's encoding (UTF-8),
// the lookups speak GBK.
Text numberText(const char* argument) {
    return toGbk(QString::fromLocal8Bit(argument));
}

// The number as the user gave it, on one line whatever it holds.
std::string printable(std::string_view argument) {
    std::string out;
    for (const char c : argument) {
        // Where char is signed, a UTF-8 byte such as 0xE5 is negative; without the cast it would
        // count as below 0x20 and be escaped.
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F) {
            // Room for a backslash, x, two hex digits and the null: a tab becomes \x09.
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", b);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out;
}

int status(Args numbers) {
    if (numbers.empty()) return usageError("status: no NUMBER given");
    for (const char* number : numbers) {
        // The query button's presence lookup, byte for byte: same address, same fetch, same test.
        const bool online = actions::isOnlineReply(fetch(address::presence(numberText(number))));
        std::printf("%s\t%s\n", printable(number).c_str(), online ? "在线" : "不在线或隐身");
        // Into a pipe stdout is fully buffered, so without this flush a script would see no answer
        // before the later lookups are through.
        std::fflush(stdout);
    }
    // The exit status does not tell online from offline; only the printed lines do.
    return kDone;
}

// What `show` is asked for, once its arguments have been read.
struct ShowRequest {
    // Both pointers refer to argv's own strings. Null means not given yet, which is how parseShow
    // notices a missing or repeated argument.
    const char* number = nullptr;
    const char* file = nullptr;
};

// The request, or the usage error's exit status.
std::variant<ShowRequest, int> parseShow(Args args) {
    ShowRequest r;
    // NUMBER and -o FILE may come in either order: "123 -o a.png" and "-o a.png 123" give the same
    // request.
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view a = args[i];
        if (a == "-o") {
            // Checked before the index moves on, so that args[++i] below stays in range.
            if (i + 1 == args.size()) return usageError("show: -o needs a FILE");
            if (r.file != nullptr) return usageError("show: more than one -o FILE");
            // Taken whatever it looks like, so FILE may begin with a dash.
            r.file = args[++i];
        } else if (a.size() > 1 && a.front() == '-' && a != "--") {
            return usageError("show: unknown option " + std::string(a));
        } else {
            if (a == "--") {
                // "--" shields just the one argument after it: in "-- -5 -o a.png", -5 is the
                // NUMBER and -o is still read as an option. At the very end it adds nothing, and
                // the checks after the loop decide.
                if (++i == args.size()) break;
            }
            if (r.number != nullptr) return usageError("show: more than one NUMBER");
            r.number = args[i];
        }
    }
    if (r.number == nullptr) return usageError("show: no NUMBER given");
    if (r.file == nullptr) return usageError("show: no -o FILE given");
    return r;
}

int writeShow(const ShowRequest& r) {
    const picture::Picture picture =
        picture::decode(fetch(address::showImage(numberText(r.number))));
    // Tested before FILE is opened, so an existing file stays as it was.
    if (picture.isNull()) {
        std::fprintf(
            stderr, "%s: show: the answer for %s is no picture that can be shown; %s not written\n",
            kProgram.data(), printable(r.number).c_str(), r.file);
        return kNotWritten;
    }
    // Written beside the target and renamed over it at the end: a failure leaves no half file.
    QSaveFile out(QFile::decodeName(r.file));
    // The format is named here, so FILE becomes a PNG whatever its extension.
    QImageWriter writer(&out, "png");
    const auto failed = [&](const QString& why) {
        // Drops the temporary file, leaving the target untouched.
        out.cancelWriting();
        std::fprintf(stderr, "%s: show: cannot write %s: %s\n", kProgram.data(), r.file,
                     why.toLocal8Bit().constData());
        return kNotWritten;
    };
    if (!out.open(QIODevice::WriteOnly)) return failed(out.errorString());
    if (!writer.write(picture.first)) return failed(writer.errorString());
    // The rename happens here, so success is known only once commit has returned true.
    if (!out.commit()) return failed(out.errorString());
    return kDone;
}

int show(Args args) {
    const std::variant<ShowRequest, int> parsed = parseShow(args);
    // An int means that parseShow has already printed the error; only the status is left to pass
    // on.
    if (const int* usage = std::get_if<int>(&parsed)) return *usage;
    return writeShow(std::get<ShowRequest>(parsed));
}

int help(Args args) {
    if (!args.empty()) return usageError("--help takes no operand");
    std::fputs(helpText().c_str(), stdout);
    return kDone;
}

int version(Args args) {
    if (!args.empty()) return usageError("--version takes no operand");
    std::printf("qqlookup %s\n", QQLOOKUP_VERSION);
    return kDone;
}

// The pointer refers to the constant table and stays valid for the whole run; null means that no
// name or alias matches.
const Command* findCommand(std::string_view name) {
    for (const Command& c : kCommands)
        if (name == c.name || (!c.alias.empty() && name == c.alias)) return &c;
    return nullptr;
}

// How many arguments the Qt option at args[0] takes up (itself and its value); 0 if it is none.
std::size_t qtOptionLength(Args args) {
    // args must not be empty; runCommand calls this only while arguments are left.
    std::string_view a = args[0];
    if (a.size() < 2 || a[0] != '-') return 0;
    a.remove_prefix(a.starts_with("--") ? 2 : 1);
    // "--style=fusion" gives the name style and length 1, "-style fusion" gives 2, and "-style" as
    // the last argument gives 0. "-platform=xcb" gives 0 as well, because platform takes its value
    // only from the next argument.
    const std::size_t equals = a.find('=');
    const std::string_view name = a.substr(0, equals);
    const bool hasEquals = equals != std::string_view::npos;
    for (const QtOption& o : kQtOptions) {
        if (name != o.name) continue;
        switch (o.value) {
            case Value::None:
                return hasEquals ? 0 : 1;
            case Value::Equals:
                return hasEquals ? 1 : 0;
            case Value::NextOrEquals:
                if (hasEquals) return 1;
                [[fallthrough]];
            case Value::Next:
                return !hasEquals && args.size() > 1 ? 2 : 0;
        }
    }
    return 0;
}

}  // namespace

std::string helpText() {
    std::string text = usageText();
    text +=
        "\n"
        "Without arguments, or with Qt's own options only (such as -platform NAME or\n"
        "-display DISPLAY), opens the main window. The commands below open no window,\n"
        "no browser, and need no display.\n\n";
    for (const Command& c : kCommands) {
        std::string head(c.synopsis);
        if (!c.alias.empty()) head.append(", ").append(c.alias);
        text.append("  ").append(head).append("\n");
        std::string_view what = c.what;
        // Each round cuts one line off the front. The last line has no newline: find gives npos,
        // substr takes the rest, and removing all of it ends the loop.
        while (!what.empty()) {
            const std::size_t end = what.find('\n');
            text.append("      ").append(what.substr(0, end)).append("\n");
            what.remove_prefix(end == std::string_view::npos ? what.size() : end + 1);
        }
    }
    text +=
        "\n"
        "Exit status: 0 when done; 1 when show wrote no FILE (no picture, or FILE could not\n"
        "be written) or the output could not be written; 2 for wrong arguments.\n";
    return text;
}

std::optional<int> runCommand(int argc, char** argv) {
    // Leaves out the program's name. argc may be 0, and argc - 1 would then wrap to a huge length.
    const Args args(argv + 1, argc > 0 ? static_cast<std::size_t>(argc - 1) : 0);
    if (args.empty()) return std::nullopt;
    // Only the first argument can name a command: in "-reverse status 1" the word status is
    // reported as an unknown command.
    if (const Command* c = findCommand(args[0])) {
        return heap::catchOutOfMemory([&] { return finish(c->run(args.subspan(1))); },
                                      [](const std::string& message) {
                                          std::fprintf(stderr, "%s: %s\n", kProgram.data(),
                                                       message.c_str());
                                          return 255;
                                      });
    }
    // Each round drops one option together with its value, so a value is never itself checked as
    // an option.
    for (Args rest = args; !rest.empty();) {
        const std::size_t taken = qtOptionLength(rest);
        // This also covers a known option in the wrong form, such as -platform without a value.
        if (taken == 0) {
            const std::string_view a = rest[0];
            return usageError((a.starts_with("-") ? "unknown option " : "unknown command ") +
                              std::string(a));
        }
        rest = rest.subspan(taken);
    }
    return std::nullopt;
}

}  // namespace qql::app

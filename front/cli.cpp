#include "front/cli.h"

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "front/command_line.h"
#include "front/numbers.h"
#include "front/output.h"
#include "front/presence_commands.h"
#include "front/process_start.h"
#include "front/windows_library.h"
#include "lookup/presence_many.h"
#include "lookup/settings.h"
#include "lookup/transfer.h"
#include "memory/out_of_memory.h"

namespace qql::front {

namespace {

enum Status { kDone = 0, kFailed = 1, kUsageError = 2 };

constexpr std::string_view kProgram = "qqlookup";

int status(const ReadArgs& args);
int watch(const ReadArgs& args);
int show(const ReadArgs& args);
int help(const ReadArgs& args);
int version(const ReadArgs& args);

// clang-format off
// letter  name      value      what it does
constexpr OptionDef kJobs =
    {'j',  "jobs",   "N",       "asks up to N numbers at a time, 1 to 256 (16 without it)"};
constexpr OptionDef kEvery =
    {0,    "every",  "SECONDS", "asks again every SECONDS, 0.1 to 86400 (60 without it)"};
constexpr OptionDef kNotify =
    {0,    "notify", "",        "also tells the desktop of each round's changes, through the\n"
                                "freedesktop notification service (D-Bus): one notification a\n"
                                "number for up to three, each replacing that number's last one,\n"
                                "and one saying how many (naming the first three) for more; the\n"
                                "watch never waits for the desktop, and one that is slow drops\n"
                                "the oldest waiting notifications; where there is none, it says\n"
                                "so once and goes on without"};
constexpr OptionDef kOutput =
    {'o',  "",       "FILE",    "where the PNG goes (needed). - is standard output. A FILE that\n"
                                "exists and is no regular file (a device such as /dev/null, a\n"
                                "FIFO, a socket, /dev/stdout) is written into as it is, never\n"
                                "replaced; a regular file, also one that a symbolic link points\n"
                                "to, is replaced whole once the picture is complete"};
constexpr OptionDef kConnectTimeout =
    {0,    "connect-timeout", "SECONDS", "gives a request up after SECONDS of connecting, 0.1 to\n"
                                         "86400 (4 without it)"};
constexpr OptionDef kMaxTime =
    {0,    "max-time", "SECONDS", "gives a request up after SECONDS in all, redirects included,\n"
                                  "0.1 to 86400 (9 without it)"};
constexpr OptionDef kConfig =
    {0,    "config", "FILE",     "reads the settings from FILE alone, not from the settings\n"
                                 "files looked for (see Settings)"};
constexpr OptionDef kNoConfig =
    {0,    "no-config", "",      "reads no settings file: the built-in settings only"};
constexpr OptionDef kFormat =
    {0,    "format", "FORMAT",   "text (the words above, without it), tsv (NUMBER<TAB>STATE,\n"
                                 "then <TAB>REASON for error) or json (one object a line:\n"
                                 "{\"number\":...,\"state\":...}, \"reason\" for error); STATE\n"
                                 "is online, offline or error"};
constexpr OptionDef kJson =
    {0,    "json", "",           "the same as --format=json"};
constexpr OptionDef kStatusOptions[] = {kJobs, kFormat, kJson, kConnectTimeout, kMaxTime,
                                        kConfig, kNoConfig};
constexpr OptionDef kWatchOptions[] = {kEvery, kNotify, kJobs, kFormat, kJson, kConnectTimeout,
                                       kMaxTime, kConfig, kNoConfig};
constexpr OptionDef kShowOptions[] = {kOutput, kConnectTimeout, kMaxTime, kConfig, kNoConfig};

// Every command's arguments are read here, in the executable, which maps no Qt. A command that
// needs Qt (show, watch --notify) hands the whole command line over to the windows library once
// its arguments are known to be right (see windows_library.h), where the same reading runs again.
struct Command {
    std::string_view name;
    std::string_view alias;
    int (*run)(const ReadArgs& args);
    std::string_view synopsis;  // what follows the program's name
    std::string_view what;      // the help text, one line per line
    std::span<const OptionDef> options;
};

// name         alias  run       synopsis
constexpr Command kCommands[] = {
    {"status",    "",   status,   "status [OPTION...] [--] NUMBER...",
     "asks whether each NUMBER is online, as the query button does (the same\n"
     "request), and prints one line for each, in the order given:\n"
     "NUMBER<TAB>在线 (online), NUMBER<TAB>不在线或隐身 (the service says offline\n"
     "or hidden), or NUMBER<TAB>未能查询<TAB>REASON when the service could not be\n"
     "asked (no connection, a time-out, an HTTP status that is no success, an\n"
     "answer cut short). A NUMBER - reads numbers from standard input, one a\n"
     "line, as they come. Control characters in NUMBER are printed as \\xNN",
     kStatusOptions},
    // With --notify it goes on in the windows library, for the desktop bus (watch below).
    {"watch",     "",   watch,    "watch [OPTION...] [--] NUMBER...",
     "asks about each NUMBER as status does, again and again, and prints a line\n"
     "TIME<TAB>NUMBER<TAB>(the words of status) for each at the start and\n"
     "whenever its answer changes. A number that cannot be asked is said so\n"
     "once, and once more when it can be again; that never counts as a change.\n"
     "A NUMBER - reads numbers from standard input, one a line, to its end before\n"
     "the first round. TIME is RFC 3339's local time (2027-01-02T09:37:40+08:00),\n"
     "in --format=tsv the first field too, in json the \"time\" of each object.\n"
     "SIGINT (Ctrl+C) or SIGTERM end it with status 0",
     kWatchOptions},
    // It goes on in the windows library, for Qt's image type (show below).
    {"show",      "",   show,     "show -o FILE [OPTION...] [--] NUMBER",
     "fetches the QQ Show picture of NUMBER, as the refresh button does, and\n"
     "writes what the picture box would show first (of an animated picture its\n"
     "first frame) as PNG",
     kShowOptions},
    {"--help",    "-h", help,     "--help",
     "prints this help; COMMAND --help prints the help of the command",
     {}},
    {"--version", "",   version,  "--version",
     "prints the version",
     {}},
};

// Qt's own options, handed to Qt as they are when no command is given, in the forms Qt reads
// (with one dash or two): a value is the next argument, or for some the part after "=".
enum class Value { None, Next, Equals, NextOrEquals };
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

// What the help and the manual say after the commands.
constexpr std::string_view kClosing =
    "Settings: the hosts of the services, the maker's site and number and the fortune\n"
    "page's address are built in. A file qqlookup/settings.conf under $XDG_CONFIG_HOME\n"
    "(else ~/.config), then under each folder of $XDG_CONFIG_DIRS (else /etc/xdg), may\n"
    "replace them, one NAME = VALUE a line (CRLF line ends too), # for comments, on a\n"
    "line of their own or after a blank: presence-host, show-host,\n"
    "portal-host, chat-host, space-domain and maker-site (HOST or HOST:PORT),\n"
    "maker-number (digits), fortune-url (an http:// or https:// address). The first\n"
    "file that sets a name wins. A line that cannot be used is reported on standard\n"
    "error with its file and line number (control characters as \\xNN), and ignored.\n"
    "The windows read it too.\n"
    "\n"
    "Time-outs: a request gives up after 4 s of finding the host and connecting, 3 s\n"
    "without a byte, or 9 s in all (redirects included); --connect-timeout and\n"
    "--max-time change the first and the last.\n"
    "\n"
    "Exit status: 0 when done; 1 when show wrote no FILE (no picture, or FILE could not\n"
    "be written), or the output could not be written or the input read; 2 for wrong\n"
    "arguments; 3 when status could not ask about some NUMBER, or show could not fetch\n"
    "the picture whole; 255 when memory ran out.\n";
// clang-format on

std::string usageText() {
    std::string text = "Usage: qqlookup [QT-OPTION...]\n";
    for (const Command& c : kCommands)
        text.append("       qqlookup ").append(c.synopsis).append("\n");
    text.append("       qqlookup COMMAND --help\n");
    return text;
}

// A command's head with its text and options, as the help lists it.
void appendCommand(std::string& out, const Command& c) {
    std::string head(c.synopsis);
    if (!c.alias.empty()) head.append(", ").append(c.alias);
    appendCommandHelp(out, head, c.what, c.options);
}

int usageError(std::string_view message, const Command* c = nullptr) {
    const std::string usage = c != nullptr && !c->options.empty()
                                  ? "Usage: qqlookup " + std::string(c->synopsis) + "\n"
                                  : usageText();
    const std::string more = c != nullptr && !c->options.empty()
                                 ? "qqlookup " + std::string(c->name) + " --help"
                                 : std::string("qqlookup --help");
    std::fprintf(stderr, "%s: %.*s\n%sTry '%s' for more.\n", kProgram.data(),
                 static_cast<int>(message.size()), message.data(), usage.c_str(), more.c_str());
    return kUsageError;
}

const Command& command(std::string_view name) {
    for (const Command& c : kCommands)
        if (c.name == name) return c;
    return kCommands[0];
}

// A command's message, with the command's name before it.
int usageOf(std::string_view name, const std::string& message) {
    return usageError(std::string(name) + ": " + message, &command(name));
}

// Output that could not be written is a failure, not a success.
int finish(int statusCode) {
    if (!flushOut()) {
        std::fprintf(stderr, "%s: %s\n", kProgram.data(), outputFailure().c_str());
        return statusCode == kDone ? kFailed : statusCode;
    }
    return statusCode;
}

// What only the windows library can do; null in the front, which hands such a command line over
// whole to the library, where the same reading of it runs again and gets this far.
const WindowsSide* windowsSide = nullptr;
int wholeArgc = 0;
char** wholeArgv = nullptr;

int handOver() {
    return runWindowsLibrary(wholeArgc, wholeArgv);
}

std::optional<std::size_t> jobs(const ReadArgs& args) {
    const std::optional<std::string> v = args.value(kJobs);
    if (!v) return presence::kDefaultInFlight;
    std::size_t n = 0;
    const auto [end, error] = std::from_chars(v->data(), v->data() + v->size(), n);
    if (error != std::errc() || end != v->data() + v->size() || n < 1 || n > presence::kMaxInFlight)
        return std::nullopt;
    return n;
}

// The format of status's and watch's lines; nothing for one there is not.
std::optional<Format> format(const ReadArgs& args) {
    const std::optional<std::string> v = args.value(kFormat);
    if (args.has(kJson) && v && *v != "json") return std::nullopt;
    if (args.has(kJson)) return Format::Json;
    if (!v || *v == "text") return Format::Text;
    if (*v == "tsv") return Format::Tsv;
    if (*v == "json") return Format::Json;
    return std::nullopt;
}

// A number of seconds from 0.1 to 86400, as --every, --connect-timeout and --max-time take.
std::optional<std::chrono::milliseconds> seconds(const std::string& text) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value) ||
        value < 0.1 || value > 86400)
        return std::nullopt;
    return std::chrono::milliseconds(std::llround(value * 1000));
}

// What every command that asks a service takes: its limits and its settings file. Gives a usage
// error's status, or nothing when they are right (and in force).
std::optional<int> applyRequestOptions(std::string_view name, const ReadArgs& args) {
    transfer::Timeouts limits;
    for (auto [def, limit] :
         {std::pair{&kConnectTimeout, &limits.connect}, std::pair{&kMaxTime, &limits.whole}}) {
        const std::optional<std::string> v = args.value(*def);
        if (!v) continue;
        const std::optional<std::chrono::milliseconds> ms = seconds(*v);
        if (!ms)
            return usageOf(name, "--" + std::string(def->name) +
                                     " needs a number of seconds from 0.1 to 86400");
        *limit = *ms;
    }
    transfer::setTimeouts(limits);
    const std::optional<std::string> config = args.value(kConfig);
    if (config && args.has(kNoConfig)) return usageOf(name, "--config and --no-config together");
    if (config) {
        // A file named on purpose that cannot be read is a mistake, not a file that is absent.
        std::FILE* f = std::fopen(config->c_str(), "r");
        if (f == nullptr)
            return usageOf(name, "--config " + printable(*config) + ": " + std::strerror(errno));
        std::fclose(f);
        settings::useFiles({*config});
    } else if (args.has(kNoConfig)) {
        settings::useFiles({});
    }
    return std::nullopt;
}

// What `jobs` lookups at a time may hold open: a socket each, and a resolver's pair of them while
// a name is looked up; then standard descriptors, libcurl's own wake-up pair and the bus.
int descriptorsFor(std::size_t jobs) {
    return static_cast<int>(3 * jobs + 32);
}

int status(const ReadArgs& args) {
    const std::optional<std::size_t> n = jobs(args);
    if (!n) return usageOf("status", "-j needs a number from 1 to 256");
    const std::optional<Format> f = format(args);
    if (!f) return usageOf("status", "--format needs text, tsv or json (--json: json)");
    if (const std::optional<int> wrong = applyRequestOptions("status", args)) return *wrong;
    if (args.operands.empty()) return usageOf("status", "no NUMBER given");
    reserveDescriptors(descriptorsFor(*n));
    return runStatus({args.operands, *n, *f});
}

int watch(const ReadArgs& args) {
    const std::optional<std::size_t> n = jobs(args);
    if (!n) return usageOf("watch", "-j needs a number from 1 to 256");
    std::chrono::milliseconds every{60000};
    if (const std::optional<std::string> v = args.value(kEvery)) {
        const std::optional<std::chrono::milliseconds> ms = seconds(*v);
        if (!ms) return usageOf("watch", "--every needs a number of seconds from 0.1 to 86400");
        every = *ms;
    }
    const std::optional<Format> f = format(args);
    if (!f) return usageOf("watch", "--format needs text, tsv or json (--json: json)");
    if (const std::optional<int> wrong = applyRequestOptions("watch", args)) return *wrong;
    if (args.operands.empty()) return usageOf("watch", "no NUMBER given");
    // Before --notify's hand-over, which starts threads.
    reserveDescriptors(descriptorsFor(*n));
    if (!args.has(kNotify)) return runWatch({args.operands, *n, every, *f, {}});
    holdWatchSignals();
    if (windowsSide == nullptr) return handOver();
    return windowsSide->watchNotifying({args.operands, *n, every, *f, {}});
}

int show(const ReadArgs& args) {
    const std::optional<std::string> file = args.value(kOutput);
    if (args.operands.empty()) return usageOf("show", "no NUMBER given");
    if (args.operands.size() > 1) return usageOf("show", "more than one NUMBER");
    if (!file) return usageOf("show", "no -o FILE given");
    if (file->empty()) return usageOf("show", "-o needs a FILE");
    if (const std::optional<int> wrong = applyRequestOptions("show", args)) return *wrong;
    if (windowsSide == nullptr) return handOver();
    const char* number = args.operands.front();
    return windowsSide->show(numberText(number), printable(number), file->c_str());
}

// As in GNU tools, what else is given beside --help or --version does not matter.
int help(const ReadArgs&) {
    writeOut(helpText());
    return kDone;
}

int version(const ReadArgs&) {
    writeOut("qqlookup " QQLOOKUP_VERSION "\n");
    return kDone;
}

const Command* findCommand(std::string_view name) {
    for (const Command& c : kCommands)
        if (name == c.name || (!c.alias.empty() && name == c.alias)) return &c;
    return nullptr;
}

// The help of one command.
std::string commandHelp(const Command& c) {
    std::string text = "Usage: qqlookup " + std::string(c.synopsis) + "\n\n";
    appendCommand(text, c);
    return text;
}

int runOne(const Command& c, Args rest) {
    if (c.options.empty()) {  // --help, --version: nothing to read but operands
        ReadArgs plain;
        for (const char* a : rest) plain.operands.push_back(a);
        return c.run(plain);
    }
    const ReadResult read = readArgs(rest, c.options);
    if (!read.args) return usageOf(c.name, read.error);
    if (read.args->help) {  // wherever it is, and whatever else is given
        writeOut(commandHelp(c));
        return kDone;
    }
    return c.run(*read.args);
}

// How many arguments the Qt option at args[0] takes up (itself and its value); 0 if it is none.
std::size_t qtOptionLength(Args args) {
    std::string_view a = args[0];
    if (a.size() < 2 || a[0] != '-') return 0;
    a.remove_prefix(a.starts_with("--") ? 2 : 1);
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
        "no browser, and need no display. A command's options may come before or after\n"
        "its operands (before them where POSIXLY_CORRECT is set); an operand that begins\n"
        "with - goes after --. --help anywhere prints the help.\n\n";
    for (const Command& c : kCommands) appendCommand(text, c);
    text.append("\n").append(kClosing);
    return text;
}

std::optional<int> runCommand(int argc, char** argv, const WindowsSide* windows) {
    windowsSide = windows;
    wholeArgc = argc;
    wholeArgv = argv;
    const Args args(argv + 1, argc > 0 ? static_cast<std::size_t>(argc - 1) : 0);
    if (args.empty()) return std::nullopt;
    if (const Command* c = findCommand(args[0])) {
        return heap::catchOutOfMemory([&] { return finish(runOne(*c, args.subspan(1))); },
                                      [](const std::string& message) {
                                          std::fprintf(stderr, "%s: %s\n", kProgram.data(),
                                                       message.c_str());
                                          return 255;
                                      });
    }
    // "qqlookup 10000 --help" is someone asking how to use it.
    for (const char* a : args) {
        if (std::string_view(a) == "--") break;
        if (std::string_view(a) == "--help") return finish(help({}));
    }
    for (Args rest = args; !rest.empty();) {
        const std::size_t taken = qtOptionLength(rest);
        if (taken == 0) {
            const std::string_view a = rest[0];
            return usageError((a.starts_with("-") ? "unknown option " : "unknown command ") +
                              std::string(a));
        }
        rest = rest.subspan(taken);
    }
    return std::nullopt;
}

}  // namespace qql::front

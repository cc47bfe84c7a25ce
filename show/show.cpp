#include "show/show.h"

#include <cstdio>
#include <string>

#include "app/numbers.h"
#include "lookup/addresses.h"
#include "lookup/fetch.h"
#include "memory/out_of_memory.h"
#include "picture/picture.h"
#include "show/output.h"
#include "show/png.h"

namespace qql::show {
namespace {

constexpr std::string_view kProgram = "qqlookup";
enum Status { kDone = 0, kFailed = 1, kUsageError = 2 };

int usage(const std::string& message) {
    std::fprintf(stderr, "%s: show: %s\nUsage: %s %.*s\nTry '%s show --help' for more.\n",
                 kProgram.data(), message.c_str(), kProgram.data(),
                 static_cast<int>(kSynopsis.size()), kSynopsis.data(), kProgram.data());
    return kUsageError;
}

int help() {
    std::string text = "Usage: qqlookup " + std::string(kSynopsis) + "\n\n";
    app::appendCommandHelp(text, kSynopsis, kWhat, kOptions);
    std::fputs(text.c_str(), stdout);
    return kDone;
}

int show(const app::ReadArgs& args) {
    const std::optional<std::string> file = args.value(kOutput);
    if (args.operands.empty()) return usage("no NUMBER given");
    if (args.operands.size() > 1) return usage("more than one NUMBER");
    if (!file) return usage("no -o FILE given");
    if (file->empty()) return usage("-o needs a FILE");
    const char* number = args.operands.front();

    const Bytes bytes = fetch(address::showImage(app::numberText(number)));
    const picture::Image first = picture::decodeFirst(bytes);
    if (first.isNull()) {
        std::fprintf(
            stderr, "%s: show: the answer for %s is no picture that can be shown; %s not written\n",
            kProgram.data(), app::printable(number).c_str(), file->c_str());
        return kFailed;
    }
    const Png png = encodePng(first);
    if (!png.error.empty()) {
        std::fprintf(stderr, "%s: show: cannot make the PNG: %s\n", kProgram.data(),
                     png.error.c_str());
        return kFailed;
    }
    if (const std::optional<std::string> why = writeOutput(file->c_str(), png.bytes)) {
        std::fprintf(stderr, "%s: show: cannot write %s: %s\n", kProgram.data(), file->c_str(),
                     why->c_str());
        return kFailed;
    }
    return kDone;
}

int runRead(app::Args rest) {
    const app::ReadResult read = app::readArgs(rest, kOptions);
    if (!read.args) return usage(read.error);
    if (read.args->help) {
        if (!read.args->operands.empty() || !read.args->options.empty())
            return usage("--help goes alone");
        return help();
    }
    return show(*read.args);
}

// Output that could not be written is a failure, not a success.
int finish(int status) {
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "%s: cannot write to standard output\n", kProgram.data());
        return status == kDone ? kFailed : status;
    }
    return status;
}

}  // namespace

int runShow(int argc, char** argv) {
    const app::Args rest(argv + 1, argc > 1 ? static_cast<std::size_t>(argc - 1) : 0);
    return heap::catchOutOfMemory([&] { return finish(runRead(rest)); },
                                  [](const std::string& message) {
                                      std::fprintf(stderr, "%s: %s\n", kProgram.data(),
                                                   message.c_str());
                                      return 255;
                                  });
}

}  // namespace qql::show

// `qqlookup show`: fetches a number's QQ Show picture as the refresh button does and writes what
// the picture box would show first as PNG. No toolkit: the command line runs it without loading
// the libraries of the windows.
#pragma once

#include <span>
#include <string_view>

#include "app/command_line.h"

namespace qql::show {

// What the help says of the command.
inline constexpr std::string_view kSynopsis = "show -o FILE [--] NUMBER";
inline constexpr std::string_view kWhat =
    "fetches the QQ Show picture of NUMBER, as the refresh button does, and\n"
    "writes what the picture box would show first (of an animated picture its\n"
    "first frame) as PNG";
// clang-format off
inline constexpr app::OptionDef kOutput =
    {'o',  "",       "FILE",    "where the PNG goes (needed). - is standard output. A FILE that\n"
                                "exists and is no regular file (a device such as /dev/null, a\n"
                                "FIFO, a socket, /dev/stdout) is written into as it is, never\n"
                                "replaced; a regular file, also one that a symbolic link points\n"
                                "to, is replaced whole once the picture is complete"};
// clang-format on
inline constexpr app::OptionDef kOptions[] = {kOutput};

// argv[0] is the command's name, the rest its arguments. Gives the exit status: 0 written, 1 not
// (no picture, or the output could not be written), 2 wrong arguments, 255 out of memory.
int runShow(int argc, char** argv);

}  // namespace qql::show

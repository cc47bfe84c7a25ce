// The tool's settings. The built-in values are chosen when the tool is configured (CMake cache
// variables); the settings file (settings_file.h) may replace them. All are ASCII, so they are
// valid GBK texts as they stand.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qql::settings {

enum class Key {
    PresenceHost,
    ShowHost,
    PortalHost,
    SpaceDomain,
    ChatHost,
    MakerSite,
    MakerNumber,
    FortuneUrl,
};
inline constexpr std::size_t kKeyCount = 8;

// What a setting holds, which is what its value in the settings file must look like.
enum class Kind {
    Host,     // a host name or [IPv6] literal, with an optional :port
    Address,  // an http:// or https:// address
    Number,   // a QQ number: decimal digits
};

struct Definition {
    Key key;
    std::string_view fileName;  // its name in the settings file
    std::string_view variable;  // its CMake variable without QQLOOKUP_, the test seam's name too
    Kind kind;
    std::string_view builtIn;
};

// Every setting, in the order of Key.
std::span<const Definition> definitions();

// The setting's value: the test seam's in test builds, else the settings file's, else the
// built-in one. The files are read at the first call; what is wrong in them goes to stderr.
std::string_view get(Key key);

// Reads these files instead of those of the search path (none: the built-in values alone);
// before the first get().
void useFiles(std::vector<std::string> files);

}  // namespace qql::settings

// The optional settings file, which may replace any built-in setting without rebuilding:
//
//   # a comment
//   presence-host = 127.0.0.1:8080   # a comment after a blank
//
// Lines may end in CRLF.
// It is looked for as qqlookup/settings.conf under $XDG_CONFIG_HOME (else ~/.config), then under
// each folder of $XDG_CONFIG_DIRS (else /etc/xdg); a key set in a file found earlier wins. A line
// that cannot be used is reported with its file and line number and ignored; so is a file that
// cannot be read or is larger than kMaxFileSize. Values are printable ASCII, so that they are GBK
// texts as they stand.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lookup/settings.h"

namespace qql::settings {

inline constexpr std::size_t kMaxFileSize = 64 * 1024;
inline constexpr std::size_t kMaxLine = 4096;

// The values a file sets, by key; nothing for a key it does not set (validly).
struct FileValues {
    std::array<std::optional<std::string>, kKeyCount> values;
    const std::optional<std::string>& operator[](Key key) const {
        return values[static_cast<std::size_t>(key)];
    }
};

// Told "FILE:LINE: why" (or "FILE: why") for every line or file that is ignored.
using Report = std::function<void(const std::string& message)>;

// The settings in one file's content, called `name` in the reports.
FileValues parseFile(std::string_view content, std::string_view name, const Report& report);

// The files looked for, in order (the first one's values win), from the environment's
// XDG_CONFIG_HOME, HOME and XDG_CONFIG_DIRS.
std::vector<std::string> searchPath();

// Every file of the search path that exists, read and merged.
FileValues readFiles(const std::vector<std::string>& files, const Report& report);

}  // namespace qql::settings

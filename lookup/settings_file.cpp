#include "lookup/settings_file.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "lookup/ascii.h"
#include "lookup/url_split.h"

namespace qql::settings {

namespace {

using ascii::isDigit;

// A line without its comment: from a '#' at its start or after a blank on ("host = a # why").
// A '#' inside a value, as in an address's fragment, stays.
std::string_view withoutComment(std::string_view line) {
    for (std::size_t i = 0; i < line.size(); ++i)
        if (line[i] == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t'))
            return line.substr(0, i);
    return line;
}

bool isNameChar(char c) {
    return ascii::isAlpha(c) || isDigit(c) || c == '-' || c == '.' || c == '_';
}

bool allOf(std::string_view s, bool (*ok)(char)) {
    for (const char c : s)
        if (!ok(c)) return false;
    return true;
}

// At most five digits: a request's address holds no more.
bool isPort(std::string_view s) {
    if (s.size() > 5) return false;
    unsigned port = 0;
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), port);
    return !s.empty() && allOf(s, isDigit) && error == std::errc() && end == s.data() + s.size() &&
           port >= 1 && port <= 65535;
}

// Why a host value cannot be used; nothing if it can.
std::optional<std::string> hostFault(std::string_view v) {
    if (v.find("://") != std::string_view::npos)
        return "a host, not an address: leave out the scheme (http://)";
    std::string_view name = v;
    std::string_view port;
    if (v.starts_with('[')) {
        const std::size_t close = v.find(']');
        if (close == std::string_view::npos) return "an IPv6 address without its closing ]";
        name = v.substr(1, close - 1);
        const std::string_view rest = v.substr(close + 1);
        if (!rest.empty() && !rest.starts_with(':')) return "not HOST or HOST:PORT";
        port = rest.empty() ? rest : rest.substr(1);
        char text[64];
        in6_addr six{};
        if (name.empty() || name.size() >= sizeof text) return "not an IPv6 address in [ ]";
        name.copy(text, name.size());
        text[name.size()] = '\0';
        if (inet_pton(AF_INET6, text, &six) != 1) return "not an IPv6 address in [ ]";
        if (!rest.empty() && !isPort(port)) return "a port must be a number from 1 to 65535";
        return std::nullopt;
    }
    const std::size_t colon = v.find(':');
    if (colon != std::string_view::npos) {
        name = v.substr(0, colon);
        port = v.substr(colon + 1);
        if (!isPort(port)) return "a port must be a number from 1 to 65535";
    }
    if (name.empty() || !allOf(name, isNameChar))
        return "not HOST or HOST:PORT (letters, digits, '-', '.', '_')";
    // The name system's own bounds: no name server answers for a longer one.
    if (name.size() > 253) return "a host name longer than 253 bytes";
    for (std::size_t i = 0; i <= name.size();) {
        const std::size_t dot = std::min(name.find('.', i), name.size());
        if (dot - i > 63) return "a part of the host name longer than 63 bytes";
        i = dot + 1;
    }
    return std::nullopt;
}

std::optional<std::string> addressFault(std::string_view v) {
    std::string_view rest;
    for (const std::string_view scheme : {"http://", "https://"})
        if (v.size() > scheme.size() && ascii::equalsNoCase(v.substr(0, scheme.size()), scheme))
            rest = v.substr(scheme.size());
    if (rest.empty()) return "an http:// or https:// address with a host";
    const std::optional<url::Parts> parts = url::split(v);
    if (!parts) return "not an address that can be fetched";
    const std::string authority =
        std::string(parts->host.begin(), parts->host.end()) + ":" + std::to_string(parts->port);
    if (std::optional<std::string> fault = hostFault(authority)) return "its host: " + *fault;
    return std::nullopt;
}

std::optional<std::string> numberFault(std::string_view v) {
    if (v.size() > 20 || !allOf(v, isDigit)) return "a number: up to 20 digits";
    return std::nullopt;
}

// Why the value cannot be used for a setting of this kind; nothing if it can.
std::optional<std::string> valueFault(Kind kind, std::string_view v) {
    if (v.empty()) return "no value after '='";
    for (std::size_t i = 0; i < v.size(); ++i) {
        const char c = v[i];
        const auto b = static_cast<unsigned char>(c);
        if (c == '\r') return "a carriage return (CR) in the value";
        if (c == ' ' || c == '\t') return "a space in the value";
        if (b < 0x20 || b >= 0x7F)
            return "a byte that is not printable ASCII (" + ascii::escaped(v.substr(i, 1), true) +
                   ") in the value";
    }
    switch (kind) {
        case Kind::Host:
            return hostFault(v);
        case Kind::Address:
            return addressFault(v);
        case Kind::Number:
            return numberFault(v);
    }
    return std::nullopt;
}

const Definition* named(std::string_view name) {
    for (const Definition& d : definitions())
        if (d.fileName == name) return &d;
    return nullptr;
}

std::string located(std::string_view file, std::size_t line, std::string_view why) {
    return std::string(file) + ":" + std::to_string(line) + ": " + std::string(why);
}

// Reads the whole of a small regular file; reports and gives nothing otherwise. A file that is
// not there is no fault.
std::optional<std::string> readSmallFile(const std::string& path, const Report& report) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errno != ENOENT && errno != ENOTDIR)
            report(path + ": cannot be read (" + std::strerror(errno) + "); ignored");
        return std::nullopt;
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        report(path + ": not a regular file; ignored");
        return std::nullopt;
    }
    if (static_cast<std::size_t>(st.st_size) > kMaxFileSize) {
        report(path + ": larger than " + std::to_string(kMaxFileSize / 1024) + " KiB; ignored");
        return std::nullopt;
    }
    std::string content;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            report(path + ": cannot be read (" + std::strerror(errno) + "); ignored");
            return std::nullopt;
        }
        if (n == 0) break;
        content.append(buffer, static_cast<std::size_t>(n));
        // It may have grown since fstat.
        if (content.size() > kMaxFileSize) {
            report(path + ": larger than " + std::to_string(kMaxFileSize / 1024) + " KiB; ignored");
            return std::nullopt;
        }
    }
    return content;
}

void addFolders(std::vector<std::string>& out, std::string_view list) {
    while (!list.empty()) {
        const std::size_t colon = list.find(':');
        const std::string_view folder = list.substr(0, colon);
        // Relative entries are to be ignored, as the XDG base directory rules say.
        if (folder.starts_with('/')) out.emplace_back(folder);
        list.remove_prefix(colon == std::string_view::npos ? list.size() : colon + 1);
    }
}

}  // namespace

FileValues parseFile(std::string_view content, std::string_view name, const Report& report) {
    FileValues out;
    std::array<std::size_t, kKeyCount> setOn{};
    if (content.starts_with("\xEF\xBB\xBF")) content.remove_prefix(3);  // a UTF-8 byte order mark
    for (std::size_t number = 1; !content.empty(); ++number) {
        const std::size_t end = content.find('\n');
        const std::string_view raw = content.substr(0, end);
        content.remove_prefix(end == std::string_view::npos ? content.size() : end + 1);
        const auto bad = [&](std::string_view why) {
            report(located(name, number, std::string(why) + "; line ignored"));
        };
        if (raw.size() > kMaxLine) {
            bad("longer than " + std::to_string(kMaxLine) + " bytes");
            continue;
        }
        std::string_view line = raw;
        if (line.ends_with('\r')) line.remove_suffix(1);  // CRLF: written on another system
        line = ascii::trim(withoutComment(line), ascii::kBlanks);
        if (line.empty() || line.starts_with(';')) continue;
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            bad("not NAME = VALUE");
            continue;
        }
        const std::string_view key = ascii::trim(line.substr(0, equals), ascii::kBlanks);
        const std::string_view value = ascii::trim(line.substr(equals + 1), ascii::kBlanks);
        const Definition* n = named(key);
        if (n == nullptr) {
            std::string known;
            for (const Definition& d : definitions())
                known.append(known.empty() ? "" : ", ").append(d.fileName);
            bad("no setting called '" + ascii::escaped(key.substr(0, 64), true) + "' (there are " +
                known + ")");
            continue;
        }
        const auto slot = static_cast<std::size_t>(n->key);
        if (const auto fault = valueFault(n->kind, value)) {
            bad(std::string(n->fileName) + ": " + *fault);
            continue;
        }
        if (setOn[slot] != 0) {
            bad(std::string(n->fileName) + " is set on line " + std::to_string(setOn[slot]) +
                " already");
            continue;
        }
        setOn[slot] = number;
        out.values[slot] = std::string(value);
    }
    return out;
}

std::vector<std::string> searchPath() {
    std::vector<std::string> folders;
    const char* home = std::getenv("XDG_CONFIG_HOME");
    if (home != nullptr && home[0] == '/') {
        folders.emplace_back(home);
    } else if (const char* h = std::getenv("HOME"); h != nullptr && h[0] == '/') {
        folders.push_back(std::string(h) + "/.config");
    }
    const char* dirs = std::getenv("XDG_CONFIG_DIRS");
    const std::size_t before = folders.size();
    if (dirs != nullptr) addFolders(folders, dirs);
    if (folders.size() == before) folders.emplace_back("/etc/xdg");
    for (std::string& f : folders) f += "/qqlookup/settings.conf";
    return folders;
}

FileValues readFiles(const std::vector<std::string>& files, const Report& report) {
    FileValues merged;
    for (const std::string& path : files) {
        const std::optional<std::string> content = readSmallFile(path, report);
        if (!content) continue;
        const FileValues one = parseFile(*content, path, report);
        for (std::size_t k = 0; k < kKeyCount; ++k)
            if (!merged.values[k] && one.values[k]) merged.values[k] = one.values[k];
    }
    return merged;
}

}  // namespace qql::settings

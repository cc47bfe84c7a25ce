#include "lookup/settings.h"

#include <cstdio>

#include "hooks/hooks.h"
#include "lookup/settings_file.h"
#include "qqlookup/settings.h"

namespace qql::settings {

namespace {

struct Entry {
    Key key;
    const char* name;
    std::string_view builtIn;
};

constexpr Entry kEntries[] = {
    {Key::PresenceHost, "PRESENCE_HOST", QQLOOKUP_SETTING_PRESENCE_HOST},
    {Key::ShowHost, "SHOW_HOST", QQLOOKUP_SETTING_SHOW_HOST},
    {Key::PortalHost, "PORTAL_HOST", QQLOOKUP_SETTING_PORTAL_HOST},
    {Key::SpaceDomain, "SPACE_DOMAIN", QQLOOKUP_SETTING_SPACE_DOMAIN},
    {Key::ChatHost, "CHAT_HOST", QQLOOKUP_SETTING_CHAT_HOST},
    {Key::MakerSite, "MAKER_SITE", QQLOOKUP_SETTING_MAKER_SITE},
    {Key::MakerNumber, "MAKER_NUMBER", QQLOOKUP_SETTING_MAKER_NUMBER},
    {Key::FortuneUrl, "FORTUNE_URL", QQLOOKUP_SETTING_FORTUNE_URL},
};

const Entry& entry(Key key) {
    for (const Entry& e : kEntries)
        if (e.key == key) return e;
    return kEntries[0];
}

std::optional<std::vector<std::string>> chosenFiles;

// Read once, at the first setting asked for, and kept until the program ends.
const FileValues& fromFiles() {
    static const FileValues values =
        readFiles(chosenFiles ? *chosenFiles : searchPath(), [](const std::string& message) {
            std::fprintf(stderr, "qqlookup: %s\n", message.c_str());
        });
    return values;
}

}  // namespace

void useFiles(std::vector<std::string> files) {
    chosenFiles = std::move(files);
}

std::string_view get(Key key) {
    const Entry& e = entry(key);
    if (const auto replaced = hooks::setting(e.name)) return *replaced;
    if (const auto& fromFile = fromFiles()[key]) return *fromFile;
    return e.builtIn;
}

}  // namespace qql::settings

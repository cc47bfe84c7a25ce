#include "lookup/settings.h"

#include <cstdio>

#include "hooks/hooks.h"
#include "lookup/settings_file.h"
#include "qqlookup/settings.h"

namespace qql::settings {

namespace {

// clang-format off
constexpr Definition kDefinitions[] = {
    // key                name in the file  CMake variable   holds         built in
    {Key::PresenceHost,   "presence-host",  "PRESENCE_HOST", Kind::Host,    QQLOOKUP_SETTING_PRESENCE_HOST},
    {Key::ShowHost,       "show-host",      "SHOW_HOST",     Kind::Host,    QQLOOKUP_SETTING_SHOW_HOST},
    {Key::PortalHost,     "portal-host",    "PORTAL_HOST",   Kind::Host,    QQLOOKUP_SETTING_PORTAL_HOST},
    {Key::SpaceDomain,    "space-domain",   "SPACE_DOMAIN",  Kind::Host,    QQLOOKUP_SETTING_SPACE_DOMAIN},
    {Key::ChatHost,       "chat-host",      "CHAT_HOST",     Kind::Host,    QQLOOKUP_SETTING_CHAT_HOST},
    {Key::MakerSite,      "maker-site",     "MAKER_SITE",    Kind::Host,    QQLOOKUP_SETTING_MAKER_SITE},
    {Key::MakerNumber,    "maker-number",   "MAKER_NUMBER",  Kind::Number,  QQLOOKUP_SETTING_MAKER_NUMBER},
    {Key::FortuneUrl,     "fortune-url",    "FORTUNE_URL",   Kind::Address, QQLOOKUP_SETTING_FORTUNE_URL},
};
// clang-format on

constexpr bool inKeyOrder() {
    for (std::size_t k = 0; k < std::size(kDefinitions); ++k)
        if (kDefinitions[k].key != static_cast<Key>(k)) return false;
    return std::size(kDefinitions) == kKeyCount;
}
static_assert(inKeyOrder());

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

std::span<const Definition> definitions() {
    return kDefinitions;
}

void useFiles(std::vector<std::string> files) {
    chosenFiles = std::move(files);
}

std::string_view get(Key key) {
    const Definition& d = kDefinitions[static_cast<std::size_t>(key)];
    if (const auto replaced = hooks::setting(d.variable)) return *replaced;
    if (const auto& fromFile = fromFiles()[key]) return *fromFile;
    return d.builtIn;
}

}  // namespace qql::settings

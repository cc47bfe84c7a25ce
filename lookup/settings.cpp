#include "lookup/settings.h"

#include "hooks/hooks.h"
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

}  // namespace

std::string_view get(Key key) {
    const Entry& e = entry(key);
    return hooks::setting(e.name).value_or(e.builtIn);
}

}  // namespace qql::settings

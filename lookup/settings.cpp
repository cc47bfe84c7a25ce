#include "lookup/settings.h"

#include <array>
#include <cstdlib>
#include <string>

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
#ifdef QQLOOKUP_TEST_HOOKS
    static const auto values = [] {
        std::array<std::string_view, std::size(kEntries)> v;
        for (std::size_t i = 0; i < v.size(); ++i) {
            const std::string name = std::string("QQLOOKUP_TEST_SETTING_") + kEntries[i].name;
            const char* value = std::getenv(name.c_str());
            v[i] = value != nullptr ? std::string_view(value) : kEntries[i].builtIn;
        }
        return v;
    }();
    for (std::size_t i = 0; i < values.size(); ++i)
        if (kEntries[i].key == key) return values[i];
#endif
    return entry(key).builtIn;
}

}  // namespace qql::settings

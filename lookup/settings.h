// The built-in settings. They are chosen when the tool is configured (CMake cache variables) and
// are ASCII, so they are valid GBK texts as they stand.
#pragma once

#include <string_view>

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

// The setting's value. Test builds let the environment variable QQLOOKUP_TEST_SETTING_<NAME>
// (NAME as in the CMake variable QQLOOKUP_<NAME>, e.g. SHOW_HOST) replace it, read once, so that
// tests can point the tool at a loopback server with a port chosen at run time.
std::string_view get(Key key);

}  // namespace qql::settings

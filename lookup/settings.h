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

// The setting's value (test builds may replace it through the test seam).
std::string_view get(Key key);

}  // namespace qql::settings

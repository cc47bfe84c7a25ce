// The built-in settings, as values. They are chosen when the tool is configured (CMake cache
// variables) and are ASCII, so they are valid GBK texts as they stand.
#pragma once

#include <string_view>

#include "qqlookup/settings.h"

namespace qql::settings {

inline constexpr std::string_view kPresenceHost = QQLOOKUP_SETTING_PRESENCE_HOST;
inline constexpr std::string_view kShowHost = QQLOOKUP_SETTING_SHOW_HOST;
inline constexpr std::string_view kPortalHost = QQLOOKUP_SETTING_PORTAL_HOST;
inline constexpr std::string_view kSpaceDomain = QQLOOKUP_SETTING_SPACE_DOMAIN;
inline constexpr std::string_view kChatHost = QQLOOKUP_SETTING_CHAT_HOST;
inline constexpr std::string_view kMakerSite = QQLOOKUP_SETTING_MAKER_SITE;
inline constexpr std::string_view kMakerNumber = QQLOOKUP_SETTING_MAKER_NUMBER;
inline constexpr std::string_view kFortuneUrl = QQLOOKUP_SETTING_FORTUNE_URL;

}  // namespace qql::settings

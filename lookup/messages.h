// The texts the actions show or send, written once, as UTF-8. The lookups work in GBK: toGbk()
// is where these become GBK, from a table of their characters made at build time, so that
// showing them never needs the full converter.
#pragma once

#include <string_view>

namespace qql::messages {

// clang-format off
inline constexpr std::string_view kSiteName      = "青禾软件站";                  // the chat link's site=
inline constexpr std::string_view kNoticeCaption = "信息：";
inline constexpr std::string_view kNoticeText    = "本软件由 青禾软件站 制作 网址：";  // + the maker's site
inline constexpr std::string_view kOnline        = " [在线]";                     // after "QQ:<number>"
inline constexpr std::string_view kNotOnline     = " [不在线或隐身]";
// clang-format on

// All of them, for the build-time table of their characters in GBK.
inline constexpr std::string_view kAll[] = {kSiteName, kNoticeCaption, kNoticeText, kOnline,
                                            kNotOnline};

}  // namespace qql::messages

// The texts the actions show or send, written once, as UTF-8. They are shown as they are; only
// one that goes into an address becomes GBK, when that address is made.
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

}  // namespace qql::messages

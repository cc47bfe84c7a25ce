/*
 * Builds each address by joining the scheme, text from the settings and the number text as given.
 * The settings are asked again on every call, and each call returns a new text.
 */
#include "lookup/addresses.h"

#include "lookup/gbk.h"
#include "lookup/messages.h"
#include "lookup/settings.h"

namespace qql::address {

namespace {
constexpr std::string_view kHttp = "http://";
}  // namespace

Text showImage(std::string_view number) {
    return join({kHttp, settings::get(settings::Key::ShowHost), "/", number, "/10/00"});
}

Text presence(std::string_view number) {
    return join(
        {kHttp, settings::get(settings::Key::PresenceHost), "/getonline?Type=1&", number, ":"});
}

Text petPage(std::string_view number) {
    return join({kHttp, settings::get(settings::Key::PortalHost),
                 "/client/info/qq_pet_info.html?frienduin=", number});
}

Text space(std::string_view number) {
    return join({kHttp, number, ".", settings::get(settings::Key::SpaceDomain), "/"});
}

Text chat(std::string_view number) {
    // The site name is turned into GBK because the number text is GBK as well, so the whole
    // address stays in one encoding.
    return join({kHttp, settings::get(settings::Key::ChatHost), "/msgrd?v=1&uin=", number,
                 "&site=", toGbk(messages::kSiteName), "&menu=yes"});
}

Text makerSite() {
    return join({kHttp, settings::get(settings::Key::MakerSite)});
}

}  // namespace qql::address

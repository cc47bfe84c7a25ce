#include "lookup/addresses.h"

#include "lookup/settings.h"
#include "lookup/text.h"
#include "lookup/texts.h"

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
    return join({kHttp, settings::get(settings::Key::ChatHost), "/msgrd?v=1&uin=", number,
                 "&site=", view(texts::gbk(texts::kSiteName)), "&menu=yes"});
}

Text makerSite() {
    return join({kHttp, settings::get(settings::Key::MakerSite)});
}

}  // namespace qql::address

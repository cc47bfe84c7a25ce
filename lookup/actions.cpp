#include "lookup/actions.h"

#include <algorithm>
#include <string_view>

#include "lookup/addresses.h"
#include "lookup/fetch.h"
#include "lookup/gbk.h"
#include "lookup/messages.h"
#include "lookup/settings.h"

namespace qql::actions {

namespace {

template <WindowId... windows>
std::optional<WindowId> openedAmong(Action action) {
    std::optional<WindowId> opened;
    ((action == &open<windows> ? void(opened = windows) : void()), ...);
    return opened;
}

}  // namespace

std::optional<WindowId> windowOpenedBy(Action action) {
    return openedAmong<WindowId::Main, WindowId::Pet, WindowId::Fortune>(action);
}

void closeMainWindow(Port& port) {
    port.destroyWindow(WindowId::Main);
}
void closeFortuneWindow(Port& port) {
    port.destroyWindow(WindowId::Fortune);
}

void showPetPage(Port& port) {
    const Text url = address::petPage(port.numberText());
    port.setWebUrl(WindowId::Pet, url);
}

void refresh(Port& port) {
    const Bytes bytes = fetch(address::showImage(port.numberText()));
    port.setPicture(bytes);
}

bool isOnlineReply(const Bytes& body) {
    constexpr std::string_view kOnline = "online[0]=1;";
    static_assert(kOnline.size() < kOnlineReplyNeeds);
    const auto end = std::find(body.begin(), body.end(), std::uint8_t{0});
    return std::equal(body.begin(), end, kOnline.begin(), kOnline.end(),
                      [](std::uint8_t b, char c) { return b == static_cast<std::uint8_t>(c); });
}

void query(Port& port) {
    refresh(port);
    const bool online = isOnlineReply(fetch(address::presence(port.numberText())));
    // The number is read once more rather than kept from the lookups: every text is released as
    // soon as its step is done. It reads the same, since the fetches block the window thread.
    const Text caption = join(
        {"QQ:", fromGbk(port.numberText()), online ? messages::kOnline : messages::kNotOnline});
    port.setMainTitle(caption);
}

void openSpace(Port& port) {
    port.openAddress(address::space(port.numberText()));
}
void openChat(Port& port) {
    port.openAddress(address::chat(port.numberText()));
}

void lookNoticeMakerSite(Port& port) {
    port.enableXpLook();
    // The maker's site is ASCII, as every setting: UTF-8 as it stands.
    port.showNotice(messages::kNoticeCaption, join({messages::kNoticeText, address::makerSite()}));
    port.openAddress(address::makerSite());
}

}  // namespace qql::actions

#include "lookup/actions.h"

#include <algorithm>
#include <string_view>

#include "lookup/addresses.h"
#include "lookup/fetch.h"
#include "lookup/settings.h"
#include "lookup/text.h"
#include "lookup/texts.h"

namespace qql::actions {

void closeMainWindow(Port& port) {
    port.destroyWindow(WindowId::Main);
}
void openPetWindow(Port& port) {
    port.loadWindow(WindowId::Pet);
}
void openFortuneWindow(Port& port) {
    port.loadWindow(WindowId::Fortune);
}
void closeFortuneWindow(Port& port) {
    port.destroyWindow(WindowId::Fortune);
}

void showPetPage(Port& port) {
    const Text url = address::petPage(view(port.numberText()));
    port.setWebUrl(WindowId::Pet, url);
}

void refresh(Port& port) {
    const Bytes bytes = fetch(view(address::showImage(view(port.numberText()))));
    port.setPicture(bytes);
}

bool isOnlineReply(const Bytes& body) {
    constexpr std::string_view kOnline = "online[0]=1;";
    const auto end = std::find(body.begin(), body.end(), std::uint8_t{0});
    return std::equal(body.begin(), end, kOnline.begin(), kOnline.end(),
                      [](std::uint8_t b, char c) { return b == static_cast<std::uint8_t>(c); });
}

void query(Port& port) {
    refresh(port);
    const bool online = isOnlineReply(fetch(view(address::presence(view(port.numberText())))));
    // The number is read once more rather than kept from the lookups: every text is released as
    // soon as its step is done. It reads the same, since the fetches block the window thread.
    const Text caption = join({"QQ:", view(port.numberText()),
                               view(texts::gbk(online ? texts::kOnline : texts::kNotOnline))});
    port.setMainTitle(caption);
}

void openSpace(Port& port) {
    port.openAddress(address::space(view(port.numberText())));
}
void openChat(Port& port) {
    port.openAddress(address::chat(view(port.numberText())));
}

void lookNoticeMakerSite(Port& port) {
    port.enableXpLook();
    const Text caption = texts::gbk(texts::kNoticeCaption);
    const Text text = join({view(texts::gbk(texts::kNoticeText)), view(address::makerSite())});
    port.showNotice(caption, text);
    port.openAddress(address::makerSite());
}

}  // namespace qql::actions

#include "lookup/actions.h"

#include <algorithm>
#include <string_view>

#include "lookup/addresses.h"
#include "lookup/fetch.h"
#include "lookup/settings.h"
#include "lookup/text.h"

namespace qql::actions {

void nothing(Port&) {}

void exitMain(Port& port) { port.destroyWindow(WindowId::Main); }
void openPetWindow(Port& port) { port.loadWindow(WindowId::Pet); }
void openFortuneWindow(Port& port) { port.loadWindow(WindowId::Fortune); }
void closeFortuneWindow(Port& port) { port.destroyWindow(WindowId::Fortune); }

void petWindowCreated(Port& port) {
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
    // The number is read again for the caption: the box may have changed while the fetches ran.
    const Text caption =
        join({"QQ:", view(port.numberText()),
              online ? std::string_view(" [\xD4\xDA\xCF\xDF]")                              // " [在线]"
                     : std::string_view(" [\xB2\xBB\xD4\xDA\xCF\xDF\xBB\xF2\xD2\xFE\xC9\xED]")});  // " [不在线或隐身]"
    port.setMainTitle(caption);
}

void openSpace(Port& port) { port.openAddress(address::space(view(port.numberText()))); }
void openChat(Port& port) { port.openAddress(address::chat(view(port.numberText()))); }

void mainWindowCreated(Port& port) {
    port.enableXpLook();
    // "信息：" and "本软件由 青禾软件站 制作 网址：" in GBK.
    const Text caption = "\xD0\xC5\xCF\xA2\xA3\xBA";
    const Text text = join({"\xB1\xBE\xC8\xED\xBC\xFE\xD3\xC9 \xC7\xE0\xBA\xCC\xC8\xED\xBC\xFE\xD5\xBE "
                            "\xD6\xC6\xD7\xF7 \xCD\xF8\xD6\xB7\xA3\xBA",
                            view(address::makerSite())});
    port.showNotice(caption, text);
    port.openAddress(address::makerSite());
}

}  // namespace qql::actions

// The tool's actions. Each runs to its end on the window thread, keeps no state of its own and
// lets nothing escape but heap::OutOfMemory / std::bad_alloc, which the shell treats as fatal.
#pragma once

#include <optional>

#include "lookup/port.h"

namespace qql::actions {

using Action = void (*)(Port&);

// Loads the window, or raises it where it is open already.
template <WindowId window>
void open(Port& port) {
    port.loadWindow(window);
}
// The window the action opens, if it is an `open`.
std::optional<WindowId> windowOpenedBy(Action action);

void closeMainWindow(Port&);  // destroyed once the action has returned
void closeFortuneWindow(Port&);
void showPetPage(Port&);  // the pet page of the number, into the pet window's web view

void refresh(Port&);  // fetch the show image of the number into the picture box
void query(Port&);    // refresh, then the online status into the main title
void openSpace(Port&);
void openChat(Port&);
void lookNoticeMakerSite(Port&);  // XP look on, the start-up notice, then the maker's site

// The reply's text is the body up to its first NUL; only the exact online reply means online.
bool isOnlineReply(const Bytes& body);
// isOnlineReply looks at no more than this many first bytes of a body.
inline constexpr std::size_t kOnlineReplyNeeds = 13;

}  // namespace qql::actions

// The busy pointer over the tool's windows while a fetch waits on the network. The window thread
// handles no events meanwhile; the pointer is changed on the X server straight away, not by an
// event.
#pragma once

namespace qql::ui {

// From now on every fetch shows the busy pointer while it runs.
void showBusyPointerWhileFetching();

}  // namespace qql::ui

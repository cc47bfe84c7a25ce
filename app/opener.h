// Hands an address to the desktop's default handler.
#pragma once

#include <QString>

namespace qql::app {

// Starts xdg-open (found on PATH) with the address as its one argument, detached from the tool,
// and returns at once; whether a handler opened it is not looked at.
void openInBrowser(const QString& address);

}  // namespace qql::app

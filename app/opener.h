// The desktop's opener: hands an address to its default handler.
#pragma once

#include <QString>

namespace qql::app {

// Starts the desktop's handler for the address and returns at once; the result is not known.
void openInBrowser(const QString& address);

}  // namespace qql::app

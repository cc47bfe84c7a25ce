// The one fatal path: an error box, then exit with -1 without running the event loop further.
#pragma once

#include <QString>

namespace qql::app {

[[noreturn]] void fatal(const QString& message);

}  // namespace qql::app

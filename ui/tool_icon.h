// The program's icon, for its windows and its message boxes.
#pragma once

#include <QIcon>

namespace qql::ui {

// Read with the tool's own icon decoder: a QIcon made from the file would have Qt probe its
// image plugins (and load three of them) at every start.
QIcon toolIcon();

}  // namespace qql::ui

// What screen readers are told the tool's own widget kinds are. Qt takes any widget it does not
// know for a filler; a reader looks for a frame at the top of each window and reads a picture as
// an image.
#pragma once

namespace qql::ui {

// Installs, once for the process, Qt's own interfaces with the roles of the table in the .cpp.
void installAccessibleRoles();

}  // namespace qql::ui

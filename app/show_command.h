// show's picture: fetched, decoded as the picture box does, written as PNG (windows library).
#pragma once

#include <string>

namespace qql::app {

// 0 when FILE was written, else 1 with a message on standard error.
int showPicture(const char* number, const std::string& file);

}  // namespace qql::app

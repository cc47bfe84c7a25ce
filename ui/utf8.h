// The definitions' texts are UTF-8; Qt wants QString.
#pragma once

#include <QString>
#include <string_view>

namespace qql::ui {

inline QString fromUtf8(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

}  // namespace qql::ui

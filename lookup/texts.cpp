#include "lookup/texts.h"

#include <QString>

#include "lookup/text.h"

namespace qql::texts {

Text gbk(std::string_view utf8) {
    return toGbk(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
}

}  // namespace qql::texts

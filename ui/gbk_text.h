// GBK at the UI boundary: Qt's strings to and from the lookups' GBK texts.
#pragma once

#include <QString>
#include <QStringView>
#include <string_view>

#include "lookup/gbk.h"

namespace qql {

// A high surrogate at the very end has no character it could begin and is dropped; one alone
// elsewhere becomes "?", as every character GBK cannot carry.
Text toGbk(QStringView text);

QString qstringOfGbk(std::string_view gbk);

}  // namespace qql

#include "ui/tool_icon.h"

#include <QFile>
#include <QPixmap>

#include "picture/picture.h"

namespace qql::ui {

QIcon toolIcon() {
    QFile file(QStringLiteral(":/qqlookup/icon.ico"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = file.readAll();
    const picture::Picture icon =
        picture::decode({reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                         static_cast<std::size_t>(bytes.size())});
    return icon.first.isNull() ? QIcon() : QIcon(QPixmap::fromImage(icon.first));
}

}  // namespace qql::ui

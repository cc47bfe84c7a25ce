#include "ui/tool_icon.h"

#include <QFile>
#include <QPixmap>

#include "picture/picture.h"

namespace qql::ui {

namespace {

// Decoded once: every window of the tool, and the application, show the same icon.
QImage decodedIcon() {
    QFile file(QStringLiteral(":/qqlookup/icon.ico"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = file.readAll();
    return picture::decode({reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                            static_cast<std::size_t>(bytes.size())})
        .first;
}

}  // namespace

QIcon toolIcon() {
    // An image, not a pixmap, is what outlives the application safely.
    static const QImage image = decodedIcon();
    return image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
}

}  // namespace qql::ui

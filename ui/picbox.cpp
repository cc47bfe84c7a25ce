#include "ui/picbox.h"

#include <QPainter>

namespace qql::ui {

PicBox::PicBox(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

PicBox::~PicBox() = default;

void PicBox::setBytes(const Bytes& bytes) {
    bytes_ = QByteArray(reinterpret_cast<const char*>(bytes.data()),
                        static_cast<qsizetype>(bytes.size()));
    // Decoding comes with the picture decoders; until then every picture shows white.
    image_ = QImage();
    update();
}

void PicBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    if (!image_.isNull()) p.drawImage(0, 0, image_);
}

}  // namespace qql::ui

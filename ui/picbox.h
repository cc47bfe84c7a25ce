// The picture box: white background, the picture at (0, 0) at its natural size, clipped.
#pragma once

#include <QImage>
#include <QWidget>

#include "lookup/heap.h"

namespace qql::ui {

class PicBox : public QWidget {
    Q_OBJECT
public:
    explicit PicBox(QWidget* parent);
    ~PicBox() override;

    // Discards the current picture, keeps the bytes, decodes them and repaints. Bytes that are
    // empty or hold no picture it can decode leave the box white.
    void setBytes(const Bytes& bytes);
    const QByteArray& bytes() const { return bytes_; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QByteArray bytes_;
    QImage image_;
};

}  // namespace qql::ui

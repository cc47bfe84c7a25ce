// The decoders' images as Qt's, without copying a pixel: the QImage reads the decoder's buffer
// and holds a share of it until the last copy of the QImage is gone. Writing to it (which nothing
// of ours does) would make Qt copy the pixels first, as for any read-only buffer.
#pragma once

#include <QImage>
#include <QRect>
#include <QSize>

#include "picture/image.h"

namespace qql::ui {

inline QImage::Format qtFormat(picture::PixelFormat f) {
    switch (f) {
        case picture::PixelFormat::Rgb32:
            return QImage::Format_RGB32;
        case picture::PixelFormat::Argb32:
            return QImage::Format_ARGB32;
        case picture::PixelFormat::Argb32Premultiplied:
            break;
    }
    return QImage::Format_ARGB32_Premultiplied;
}

inline QImage toQImage(const picture::Image& image) {
    if (image.isNull()) return {};
    auto* hold = new picture::Image(image);
    return QImage(
        image.constBits(), image.width(), image.height(),
        static_cast<qsizetype>(image.bytesPerLine()), qtFormat(image.format()),
        [](void* p) { delete static_cast<picture::Image*>(p); }, hold);
}

inline QRect toQRect(const picture::Rect& r) {
    return r.isEmpty() ? QRect() : QRect(r.left(), r.top(), r.width(), r.height());
}

inline picture::Size toSize(const QSize& s) {
    return {s.width(), s.height()};
}

}  // namespace qql::ui

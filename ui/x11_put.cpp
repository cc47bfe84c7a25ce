#include "ui/x11_put.h"

#include <qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QRegion>
#include <QSysInfo>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <memory>

namespace qql::ui {
namespace {

template <class T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

xcb_connection_t* connection() {
    if (qGuiApp == nullptr) return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 != nullptr ? x11->connection() : nullptr;
}

// Whether the server keeps pixels of depth 24 as 32-bit words in our byte order.
bool wordsOfDepth24(const xcb_setup_t* setup) {
    const bool lsb = setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST;
    if (lsb != (QSysInfo::ByteOrder == QSysInfo::LittleEndian)) return false;
    for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
        if (f.data->depth == 24) return f.data->bits_per_pixel == 32 && f.data->scanline_pad == 32;
    return false;
}

// Whether `visual` is true colour with red, green and blue where QRgb has them.
bool rgbVisual(const xcb_setup_t* setup, xcb_visualid_t visual) {
    for (auto s = xcb_setup_roots_iterator(setup); s.rem; xcb_screen_next(&s))
        for (auto d = xcb_screen_allowed_depths_iterator(s.data); d.rem; xcb_depth_next(&d))
            for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
                if (v.data->visual_id == visual)
                    return v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR &&
                           v.data->red_mask == 0xFF0000 && v.data->green_mask == 0xFF00 &&
                           v.data->blue_mask == 0xFF;
    return false;
}

// Whether the window takes 32-bit words of 0x..RRGGBB as its pixels (two round trips, once per
// window).
bool takesRgbWords(xcb_connection_t* c, xcb_window_t window) {
    const auto geometryCookie = xcb_get_geometry(c, window);
    const auto attributesCookie = xcb_get_window_attributes(c, window);
    const Reply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(c, geometryCookie, nullptr), &std::free);
    const Reply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(c, attributesCookie, nullptr), &std::free);
    if (!geometry || !attributes || geometry->depth != 24) return false;
    const xcb_setup_t* setup = xcb_get_setup(c);
    return wordsOfDepth24(setup) && rgbVisual(setup, attributes->visual);
}

// `count` pixels of a picture row as the box shows them: over white, opaque, as the toolkit's
// SourceOver on a white fill gives them. (A plain loop: the compiler makes vector code of it.)
void onWhite(const QRgb* __restrict from, std::uint32_t* __restrict to, int count,
             bool premultiplied) {
    if (!premultiplied) {
        for (int i = 0; i < count; ++i) to[i] = from[i] | 0xFF000000;
        return;
    }
    // Premultiplied: each channel gets the white the pixel lets through added.
    for (int i = 0; i < count; ++i) {
        const std::uint32_t p = from[i];
        const std::uint32_t through = 255 - (p >> 24);  // in each channel: shifts, no multiply
        to[i] = (0xFF000000 | (p & 0xFFFFFF)) + (through | through << 8 | through << 16);
    }
}

}  // namespace

X11Put::X11Put(QWidget* widget) : widget_(widget) {}

X11Put::~X11Put() {
    if (gc_ != 0)
        if (xcb_connection_t* c = connection()) xcb_free_gc(c, gc_);
}

std::uint32_t X11Put::target() {
    xcb_connection_t* c = connection();
    if (c == nullptr || !widget_->isVisible() || widget_->devicePixelRatioF() != 1.0) return 0;
    // Only into the top-level's own window: a native window of the widget's own or between it
    // and the top level would need its own offset and clip.
    QWidget* top = widget_->window();
    if (widget_ != top && (widget_->internalWinId() != 0 || widget_->nativeParentWidget() != top))
        return 0;
    const QWindow* handle = top->windowHandle();
    // A window the toolkit presents through OpenGL (one holding a web view) would paint its own
    // copy over ours.
    if (handle == nullptr || !handle->isExposed() ||
        handle->surfaceType() != QSurface::RasterSurface)
        return 0;
    const auto window = static_cast<xcb_window_t>(top->internalWinId());
    if (window == 0) return 0;
    if (window != window_) {
        if (gc_ != 0) xcb_free_gc(c, gc_);
        gc_ = 0;
        window_ = window;
        fits_ = takesRgbWords(c, window);
        if (fits_) {
            gc_ = xcb_generate_id(c);
            const std::uint32_t noExposures = 0;
            xcb_create_gc(c, gc_, window, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
        }
    }
    return fits_ ? window : 0;
}

bool X11Put::put(const QImage& picture, const QRect& area) {
    if (picture.format() != QImage::Format_ARGB32_Premultiplied &&
        picture.format() != QImage::Format_RGB32)
        return false;
    const xcb_window_t window = target();
    if (window == 0) return false;
    const bool premultiplied = picture.format() == QImage::Format_ARGB32_Premultiplied;
    xcb_connection_t* c = connection();
    const QPoint offset = widget_->mapTo(widget_->window(), QPoint(0, 0));
    // What of the area can be seen: the window's own clipping to its parents and siblings.
    const QRegion seen = widget_->visibleRegion() & (area & widget_->rect());
    // Each request within the server's bound (in 4-byte units, header included).
    const std::size_t maxWords = xcb_get_maximum_request_length(c) - 6;
    for (const QRect& r : seen) {
        const int rowsPerPut = std::max(1, static_cast<int>(maxWords / r.width()));
        for (int top = r.top(); top <= r.bottom(); top += rowsPerPut) {
            const int rows = std::min(rowsPerPut, r.bottom() + 1 - top);
            const std::size_t count = static_cast<std::size_t>(rows) * r.width();
            if (pixels_.size() < count) pixels_.resize(count);  // grows once, to the largest
            std::uint32_t* out = pixels_.data();
            for (int y = top; y < top + rows; ++y, out += r.width()) {
                // The picture's part of the row, then white where it does not reach.
                const int inside =
                    y < picture.height() ? std::clamp(picture.width() - r.left(), 0, r.width()) : 0;
                if (inside > 0)
                    onWhite(reinterpret_cast<const QRgb*>(picture.constScanLine(y)) + r.left(), out,
                            inside, premultiplied);
                std::fill(out + inside, out + r.width(), 0xFFFFFFFF);
            }
            xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, gc_,
                          static_cast<std::uint16_t>(r.width()), static_cast<std::uint16_t>(rows),
                          static_cast<std::int16_t>(offset.x() + r.left()),
                          static_cast<std::int16_t>(offset.y() + top), 0, 24,
                          static_cast<std::uint32_t>(count * 4),
                          reinterpret_cast<const std::uint8_t*>(pixels_.data()));
        }
    }
    xcb_flush(c);
    return true;
}

}  // namespace qql::ui

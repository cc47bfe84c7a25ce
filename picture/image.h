// The pixels the decoders make, without a toolkit: a rectangle of 32-bit pixels in rows, shared
// between copies, and copied before it is written when someone else holds it, so an image handed
// out never changes under its holder. The windows wrap it as it is (ui/picture_image.h).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace qql::picture {

// 0xAARRGGBB, as a 32-bit pixel sits in memory on a little-endian machine: B, G, R, A.
using Rgb = std::uint32_t;

constexpr Rgb rgb(int r, int g, int b) {
    return 0xFF000000u | (static_cast<Rgb>(r & 0xFF) << 16) | (static_cast<Rgb>(g & 0xFF) << 8) |
           static_cast<Rgb>(b & 0xFF);
}
constexpr Rgb rgba(int r, int g, int b, int a) {
    return (static_cast<Rgb>(a & 0xFF) << 24) | (rgb(r, g, b) & 0xFFFFFF);
}
constexpr int alphaOf(Rgb p) {
    return static_cast<int>(p >> 24);
}

// Alpha times each colour, rounded as the toolkit rounds it, so pixels come out the same.
constexpr Rgb premultiplied(Rgb x) {
    const std::uint32_t a = x >> 24;
    std::uint32_t t = (x & 0xFF00FF) * a;
    t = (t + ((t >> 8) & 0xFF00FF) + 0x800080) >> 8;
    t &= 0xFF00FF;
    std::uint32_t g = ((x >> 8) & 0xFF) * a;
    g = (g + ((g >> 8) & 0xFF) + 0x80);
    g &= 0xFF00;
    return g | t | (a << 24);
}

class Point {
public:
    constexpr Point() = default;
    constexpr Point(int x, int y) : x_(x), y_(y) {}
    constexpr int x() const { return x_; }
    constexpr int y() const { return y_; }
    friend constexpr bool operator==(const Point&, const Point&) = default;

private:
    int x_ = 0, y_ = 0;
};

class Size {
public:
    constexpr Size() = default;
    constexpr Size(int width, int height) : w_(width), h_(height) {}
    constexpr int width() const { return w_; }
    constexpr int height() const { return h_; }
    friend constexpr bool operator==(const Size&, const Size&) = default;

private:
    int w_ = 0, h_ = 0;
};

// A rectangle of pixels; right() and bottom() are the last column and row inside it.
class Rect {
public:
    constexpr Rect() = default;
    constexpr Rect(int x, int y, int width, int height) : x_(x), y_(y), w_(width), h_(height) {}
    constexpr Rect(Point origin, Size size)
        : Rect(origin.x(), origin.y(), size.width(), size.height()) {}

    constexpr int left() const { return x_; }
    constexpr int top() const { return y_; }
    constexpr int right() const { return x_ + w_ - 1; }
    constexpr int bottom() const { return y_ + h_ - 1; }
    constexpr int width() const { return w_; }
    constexpr int height() const { return h_; }
    constexpr Point topLeft() const { return {x_, y_}; }
    constexpr Size size() const { return {w_, h_}; }
    constexpr bool isEmpty() const { return w_ <= 0 || h_ <= 0; }
    // Whether all of `o` lies inside; never for an empty one.
    constexpr bool contains(const Rect& o) const {
        return !isEmpty() && !o.isEmpty() && (*this & o) == o;
    }

    // The common part; empty when there is none.
    constexpr Rect operator&(const Rect& o) const {
        if (isEmpty() || o.isEmpty()) return {};
        const int l = std::max(x_, o.x_), t = std::max(y_, o.y_);
        const int r = std::min(right(), o.right()), b = std::min(bottom(), o.bottom());
        if (l > r || t > b) return {};
        return {l, t, r - l + 1, b - t + 1};
    }
    // The smallest rectangle holding both; an empty one adds nothing.
    constexpr Rect operator|(const Rect& o) const {
        if (isEmpty()) return o;
        if (o.isEmpty()) return *this;
        const int l = std::min(x_, o.x_), t = std::min(y_, o.y_);
        const int r = std::max(right(), o.right()), b = std::max(bottom(), o.bottom());
        return {l, t, r - l + 1, b - t + 1};
    }
    constexpr Rect& operator|=(const Rect& o) { return *this = *this | o; }
    friend constexpr bool operator==(const Rect&, const Rect&) = default;

private:
    int x_ = 0, y_ = 0, w_ = 0, h_ = 0;
};

enum class PixelFormat {
    Rgb32,                // opaque; the top byte is 0xFF
    Argb32,               // straight alpha
    Argb32Premultiplied,  // colours already multiplied by alpha
};

class Image {
public:
    Image() = default;
    // Uninitialised pixels; a null image when the memory cannot be had or the size is none.
    Image(int width, int height, PixelFormat format);
    Image(Size size, PixelFormat format) : Image(size.width(), size.height(), format) {}

    bool isNull() const { return !pixels_; }
    int width() const { return width_; }
    int height() const { return height_; }
    Size size() const { return {width_, height_}; }
    Rect rect() const { return {0, 0, width_, height_}; }
    PixelFormat format() const { return format_; }
    std::size_t bytesPerLine() const { return stride_; }
    std::size_t sizeInBytes() const { return stride_ * static_cast<std::size_t>(height_); }

    // Writable pixels: copied first when another image shares them (null if that copy fails).
    std::uint8_t* bits();
    std::uint8_t* scanLine(int y) { return bits() + stride_ * static_cast<std::size_t>(y); }
    const std::uint8_t* constBits() const { return pixels_.get(); }
    const std::uint8_t* constScanLine(int y) const {
        return pixels_.get() + stride_ * static_cast<std::size_t>(y);
    }
    Rgb pixel(int x, int y) const { return reinterpret_cast<const Rgb*>(constScanLine(y))[x]; }

    // No other image shares the pixels.
    bool isDetached() const { return pixels_.use_count() == 1; }
    // What keeps the pixels alive, for a wrapper that must hold them as long as it shows them.
    const std::shared_ptr<std::uint8_t[]>& share() const { return pixels_; }

    void fill(Rgb pixel);
    // The part of the image inside `area` (clipped to it), a copy; null when nothing is left.
    Image copy(const Rect& area) const;
    // Straight alpha turned into premultiplied, in place; other formats stay as they are.
    void premultiply();
    // The same pixels under another format's name (for opaque pixels, which read the same).
    void setFormat(PixelFormat format) { format_ = format; }

private:
    std::shared_ptr<std::uint8_t[]> pixels_;
    int width_ = 0;
    int height_ = 0;
    std::size_t stride_ = 0;
    PixelFormat format_ = PixelFormat::Rgb32;
};

}  // namespace qql::picture

/*
 * Allocates, shares and edits buffers of 32-bit pixels. fill() and premultiply() write through
 * bits(), which first gives a shared image its own buffer, while copy() writes straight into a new
 * one. A failed pixel allocation leaves a null image.
 */
#include "picture/image.h"

#include <cstdlib>
#include <cstring>

#include "picture/limits.h"

namespace qql::picture {

namespace {

std::shared_ptr<std::uint8_t[]> allocatePixels(std::size_t bytes) {
    auto* p = static_cast<std::uint8_t*>(std::malloc(bytes));
    if (p == nullptr) return {};
    // The memory came from malloc, so the default delete[] would be wrong.
    return std::shared_ptr<std::uint8_t[]>(p, [](std::uint8_t* q) { std::free(q); });
}

}  // namespace

Image::Image(int width, int height, PixelFormat format) {
    // Past the limits no decoder asks, and no size is so large that its bytes overflow.
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return;
    // Rows have no padding (width 3 gives 12 bytes), so fill() and premultiply() can walk the
    // buffer as one run.
    const std::size_t stride = 4 * static_cast<std::size_t>(width);
    pixels_ = allocatePixels(stride * static_cast<std::size_t>(height));
    if (!pixels_) return;
    // Set only once the pixels exist, so a null image keeps size 0 by 0.
    width_ = width;
    height_ = height;
    stride_ = stride;
    format_ = format;
}

std::uint8_t* Image::bits() {
    if (pixels_ && !isDetached()) {
        std::shared_ptr<std::uint8_t[]> own = allocatePixels(sizeInBytes());
        if (own) std::memcpy(own.get(), pixels_.get(), sizeInBytes());
        pixels_ = std::move(own);
        // Resets size and stride too, so none outlive the pixels.
        if (!pixels_) *this = Image();
    }
    return pixels_.get();
}

void Image::fill(Rgb pixel) {
    std::uint8_t* p = bits();
    if (p == nullptr) return;
    auto* first = reinterpret_cast<Rgb*>(p);
    std::fill(first, first + sizeInBytes() / 4, pixel);
}

Image Image::copy(const Rect& area) const {
    // An area from x = -2, 5 wide, keeps columns 0 to 2.
    const Rect part = area & rect();
    if (isNull() || part.isEmpty()) return {};
    Image out(part.size(), format_);
    if (out.isNull()) return {};
    for (int y = 0; y < part.height(); ++y)
        std::memcpy(out.pixels_.get() + out.stride_ * y,
                    constScanLine(part.top() + y) + 4 * std::size_t(part.left()),
                    4 * static_cast<std::size_t>(part.width()));
    return out;
}

void Image::premultiply() {
    if (format_ != PixelFormat::Argb32 || isNull()) return;
    std::uint8_t* p = bits();
    if (p == nullptr) return;
    auto* px = reinterpret_cast<Rgb*>(p);
    for (std::size_t i = 0, n = sizeInBytes() / 4; i < n; ++i) px[i] = premultiplied(px[i]);
    // The new format makes a second call return early instead of multiplying twice.
    format_ = PixelFormat::Argb32Premultiplied;
}

}  // namespace qql::picture

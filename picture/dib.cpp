#include "picture/dib.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>

#include "picture/limits.h"

namespace qql::picture {
namespace {

enum Compression : std::uint32_t {
    kRgb = 0,
    kRle8 = 1,
    kRle4 = 2,
    kBitfields = 3,
    kAlphaBitfields = 6,
};

constexpr QRgb kOpaqueBlack = 0xFF000000;

// One colour channel of a bit-field pixel, widened to 8 bits by repeating its bits (as GDI
// does), so 5-bit 31 and 6-bit 63 both become 255, not 248 and 252.
class Channel {
public:
    Channel() = default;
    explicit Channel(std::uint32_t mask) : mask_(mask) {
        if (mask != 0) {
            shift_ = std::countr_zero(mask);
            bits_ = std::bit_width(mask >> shift_);
        }
    }
    int operator()(std::uint32_t pixel) const {
        if (bits_ == 0) return 0;
        const std::uint32_t v = (pixel & mask_) >> shift_;
        if (bits_ >= 8) return static_cast<int>(v >> (bits_ - 8)) & 0xFF;
        std::uint32_t wide = v << (8 - bits_);
        for (int filled = bits_; filled < 8; filled *= 2) wide |= wide >> filled;
        return static_cast<int>(wide & 0xFF);
    }

private:
    std::uint32_t mask_ = 0;
    int shift_ = 0;
    int bits_ = 0;
};

struct Layout {
    int width = 0;
    int height = 0;
    bool topDown = false;
    int bpp = 0;
    std::uint32_t compression = kRgb;
    Channel red, green, blue;
    std::array<QRgb, 256> palette{};
    std::size_t headerEnd = 0;  // where header, masks and palette end inside the DIB
};

bool validDepth(int bpp, std::uint32_t compression) {
    switch (compression) {
        case kRgb:
            return bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32;
        case kRle8:
            return bpp == 8;
        case kRle4:
            return bpp == 4;
        case kBitfields:
        case kAlphaBitfields:
            return bpp == 16 || bpp == 32;
        default:
            return false;  // JPEG or PNG inside a BMP, and unknown kinds
    }
}

// Reads the header, the bit fields and the palette. `icon`: the height counts the AND mask too.
std::optional<Layout> readLayout(ByteSpan dib, bool icon) {
    if (!fits(dib, 0, 4)) return {};
    const std::uint32_t size = le32(&dib[0]);
    Layout l;
    std::int64_t width = 0, height = 0;
    std::uint32_t colorsUsed = 0;
    std::size_t entrySize = 4;
    if (size == 12) {  // OS/2 and Windows 2 core header
        if (!fits(dib, 0, size)) return {};
        width = le16(&dib[4]);
        height = le16(&dib[6]);
        l.bpp = le16(&dib[10]);
        entrySize = 3;
    } else if (size == 40 || size == 52 || size == 56 || size == 108 || size == 124) {
        if (!fits(dib, 0, size)) return {};
        width = static_cast<std::int32_t>(le32(&dib[4]));
        height = static_cast<std::int32_t>(le32(&dib[8]));
        l.bpp = le16(&dib[14]);
        l.compression = le32(&dib[16]);
        colorsUsed = le32(&dib[32]);
    } else {
        return {};
    }
    if (icon) {
        if (height < 0) return {};
        height /= 2;
    }
    if (height < 0) {
        l.topDown = true;
        height = -height;
    }
    if (!fitsLimits(width, height) || !validDepth(l.bpp, l.compression)) return {};
    l.width = static_cast<int>(width);
    l.height = static_cast<int>(height);

    std::size_t pos = size;
    if (l.compression == kBitfields || l.compression == kAlphaBitfields) {
        // The masks follow a plain info header; the larger headers carry them inside.
        if (size == 40) {
            const std::size_t count = l.compression == kAlphaBitfields ? 4 : 3;
            if (!fits(dib, pos, 4 * count)) return {};
            l.red = Channel(le32(&dib[pos]));
            l.green = Channel(le32(&dib[pos + 4]));
            l.blue = Channel(le32(&dib[pos + 8]));
            pos += 4 * count;
        } else {
            l.red = Channel(le32(&dib[40]));
            l.green = Channel(le32(&dib[44]));
            l.blue = Channel(le32(&dib[48]));
        }
    } else if (l.bpp == 16) {
        l.red = Channel(0x7C00);
        l.green = Channel(0x03E0);
        l.blue = Channel(0x001F);
    } else if (l.bpp == 32) {
        l.red = Channel(0x00FF0000);
        l.green = Channel(0x0000FF00);
        l.blue = Channel(0x000000FF);
    }

    // Beyond the palette's own entries an index shows black.
    l.palette.fill(kOpaqueBlack);
    std::uint64_t entries = colorsUsed;
    if (l.bpp <= 8 && entries == 0) entries = std::uint64_t{1} << l.bpp;
    if (entries > 256 || !fits(dib, pos, entries * entrySize)) return {};
    const std::size_t used = l.bpp <= 8 ? std::min<std::size_t>(entries, 1u << l.bpp) : 0;
    for (std::size_t i = 0; i < used; ++i) {
        const std::uint8_t* e = &dib[pos + i * entrySize];
        l.palette[i] = qRgb(e[2], e[1], e[0]);
    }
    l.headerEnd = pos + entries * entrySize;
    return l;
}

std::uint64_t rowStride(int width, int bpp) {
    return (static_cast<std::uint64_t>(width) * bpp + 31) / 32 * 4;
}

// The row of `image` (the top left of the picture) that a stored row goes to, or null when it
// lies below the image.
QRgb* outputRow(QImage& image, const Layout& l, std::int64_t storedRow) {
    const std::int64_t y = l.topDown ? storedRow : l.height - 1 - storedRow;
    if (y < 0 || y >= image.height()) return nullptr;
    return reinterpret_cast<QRgb*>(image.scanLine(static_cast<int>(y)));
}

// Uncompressed rows. With `alpha`, 32-bpp pixels keep their fourth byte as alpha. Only the
// rows and columns of `image` are made; the file must hold all of them all the same.
bool readRows(const Layout& l, ByteSpan pixels, QImage& image, bool alpha) {
    const std::uint64_t stride = rowStride(l.width, l.bpp);
    const std::uint64_t rowBytes = (static_cast<std::uint64_t>(l.width) * l.bpp + 7) / 8;
    if (!fits(pixels, 0, stride * (l.height - 1) + rowBytes)) return false;
    const int width = image.width();
    for (int r = 0; r < l.height; ++r) {
        const std::uint8_t* src = pixels.data() + stride * r;
        QRgb* dst = outputRow(image, l, r);
        if (dst == nullptr) continue;
        switch (l.bpp) {
            case 1:
            case 4:
            case 8: {
                const int perByte = 8 / l.bpp, mask = (1 << l.bpp) - 1;
                for (int x = 0; x < width; ++x) {
                    const int shift = 8 - l.bpp * (x % perByte + 1);
                    dst[x] = l.palette[(src[x / perByte] >> shift) & mask];
                }
                break;
            }
            case 16:
                for (int x = 0; x < width; ++x) {
                    const std::uint32_t v = le16(src + 2 * x);
                    dst[x] = qRgb(l.red(v), l.green(v), l.blue(v));
                }
                break;
            case 24:
                for (int x = 0; x < width; ++x, src += 3) dst[x] = qRgb(src[2], src[1], src[0]);
                break;
            case 32:
                for (int x = 0; x < width; ++x) {
                    const std::uint32_t v = le32(src + 4 * x);
                    const int a = alpha ? src[4 * x + 3] : 255;
                    dst[x] = qRgba(l.red(v), l.green(v), l.blue(v), a);
                }
                break;
        }
    }
    return true;
}

// RLE8 and RLE4. Pixels the stream skips are left transparent, as GDI leaves them undrawn, so
// the box's background shows there. The stream ends with its end-of-bitmap code or after the
// last row; running out of bytes before either is a broken file.
// Runs are clipped to the image arithmetically: the pixels past its edges are never walked.
bool readRle(const Layout& l, ByteSpan data, QImage& image) {
    image.fill(Qt::transparent);
    const bool four = l.compression == kRle4;
    std::int64_t x = 0, y = 0;
    std::size_t pos = 0;
    // A run of `count` pixels from x on; pixel i of the run has the index `index(i)`.
    auto run = [&](std::int64_t count, auto index) {
        QRgb* row = y < l.height ? outputRow(image, l, y) : nullptr;
        const std::int64_t visible =
            row ? std::clamp<std::int64_t>(image.width() - x, 0, count) : 0;
        for (std::int64_t i = 0; i < visible; ++i) row[x + i] = l.palette[index(i)];
        x += count;
    };
    bool ended = false;
    while (!ended && y < l.height) {
        if (!fits(data, pos, 2)) return false;
        const std::uint8_t count = data[pos], value = data[pos + 1];
        pos += 2;
        if (count > 0) {  // a run of one index (RLE4: two alternating indices)
            run(count, [&](std::int64_t i) {
                return four ? ((i % 2 == 0) ? value >> 4 : value & 0x0F) : value;
            });
            continue;
        }
        switch (value) {
            case 0:
                x = 0, ++y;
                break;  // end of line
            case 1:
                ended = true;
                break;  // end of bitmap
            case 2:     // move right and down
                if (!fits(data, pos, 2)) return false;
                x += data[pos];
                y += data[pos + 1];
                pos += 2;
                break;
            default: {  // `value` indices as they are, padded to a 16-bit boundary
                const std::size_t bytes = four ? (value + 1u) / 2 : value;
                if (!fits(data, pos, bytes + bytes % 2)) return false;
                run(value, [&](std::int64_t i) {
                    const std::uint8_t b = data[pos + (four ? i / 2 : i)];
                    return four ? ((i % 2 == 0) ? b >> 4 : b & 0x0F) : b;
                });
                pos += bytes + bytes % 2;
                break;
            }
        }
    }
    return true;
}

bool isRle(const Layout& l) {
    return l.compression == kRle8 || l.compression == kRle4;
}

// The AND mask of an icon: set bits are transparent. An entry that leaves it out is opaque.
void applyMask(const Layout& l, ByteSpan mask, QImage& image) {
    const std::uint64_t stride = rowStride(l.width, 1);
    if (!fits(mask, 0, stride * l.height)) return;
    for (int r = 0; r < l.height; ++r) {
        const std::uint8_t* src = mask.data() + stride * r;
        QRgb* dst = outputRow(image, l, r);
        for (int x = 0; dst != nullptr && x < image.width(); ++x)
            if (src[x / 8] & (0x80 >> (x % 8))) dst[x] = 0;
    }
}

// Whether any stored 32-bpp pixel, kept or not, has alpha: the whole entry decides how all of
// it is drawn. readRows has checked that the rows are there.
bool hasAlpha(const Layout& l, ByteSpan pixels) {
    const std::uint64_t stride = rowStride(l.width, l.bpp);
    for (int r = 0; r < l.height; ++r) {
        const std::uint8_t* row = pixels.data() + stride * r;
        for (int x = 0; x < l.width; ++x)
            if (row[4 * x + 3] != 0) return true;
    }
    return false;
}

void makeOpaque(QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) row[x] |= kOpaqueBlack;
    }
}

}  // namespace

std::optional<QImage> decodeBmp(ByteSpan file, QSize view) {
    constexpr std::size_t kFileHeader = 14;
    if (!fits(file, 0, kFileHeader) || file[0] != 'B' || file[1] != 'M') return {};
    const ByteSpan dib = file.subspan(kFileHeader);
    const std::optional<Layout> l = readLayout(dib, false);
    if (!l) return {};
    const std::uint32_t offset = le32(&file[10]);
    if (offset < kFileHeader + l->headerEnd || offset > file.size()) return {};
    // Opaque palette colours are the same in both formats.
    QImage image(std::min(l->width, view.width()), std::min(l->height, view.height()),
                 isRle(*l) ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    if (image.isNull()) return {};
    const ByteSpan pixels = file.subspan(offset);
    if (!(isRle(*l) ? readRle(*l, pixels, image) : readRows(*l, pixels, image, false))) return {};
    return image;
}

std::optional<QImage> decodeIconDib(ByteSpan dib, QSize view) {
    const std::optional<Layout> l = readLayout(dib, true);
    if (!l || isRle(*l)) return {};
    QImage image(std::min(l->width, view.width()), std::min(l->height, view.height()),
                 QImage::Format_ARGB32);
    const ByteSpan pixels = dib.subspan(l->headerEnd);
    const bool alpha = l->bpp == 32 && l->compression == kRgb;
    if (image.isNull() || !readRows(*l, pixels, image, alpha)) return {};
    if (!alpha || !hasAlpha(*l, pixels)) {
        // Without alpha in the pixels the AND mask decides; it starts after the colour rows.
        if (alpha) makeOpaque(image);
        const std::uint64_t colourBytes = rowStride(l->width, l->bpp) * l->height;
        applyMask(*l, colourBytes <= pixels.size() ? pixels.subspan(colourBytes) : ByteSpan(),
                  image);
    }
    image.convertTo(QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return {};
    return image;
}

}  // namespace qql::picture

#include "show/png.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace qql::show {
namespace {

void put32(PngBytes& out, std::uint32_t v) {
    const std::uint8_t b[4] = {static_cast<std::uint8_t>(v >> 24),
                               static_cast<std::uint8_t>(v >> 16),
                               static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
    out.insert(out.end(), b, b + 4);
}

// A chunk: length, type, data, and the CRC of type and data.
void chunk(PngBytes& out, const char (&type)[5], const std::uint8_t* data, std::size_t size) {
    put32(out, static_cast<std::uint32_t>(size));
    const std::size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    if (size > 0) out.insert(out.end(), data, data + size);
    put32(out, static_cast<std::uint32_t>(
                   crc32(0, out.data() + typeAt, static_cast<uInt>(out.size() - typeAt))));
}

// The five filters of each row, with the row before it (zeros above the first); the one whose
// bytes, read as signed, sum to the least in magnitude is kept (the usual heuristic, libpng's).
// Each filter is one plain loop over the row, which the compiler turns into vector code.
class RowFilter {
public:
    RowFilter(std::size_t rowBytes, std::size_t bpp) : bpp_(bpp), rowBytes_(rowBytes) {
        for (auto& f : filtered_) f.resize(1 + rowBytes);
        prior_.assign(rowBytes, 0);
    }

    // The filtered row (its filter type byte first).
    const std::vector<std::uint8_t>& filter(const std::uint8_t* row) {
        const std::uint8_t* up = prior_.data();
        const std::size_t n = rowBytes_, bpp = std::min(bpp_, n);
        std::uint8_t* none = filtered_[0].data() + 1;
        std::uint8_t* sub = filtered_[1].data() + 1;
        std::uint8_t* above = filtered_[2].data() + 1;
        std::uint8_t* avg = filtered_[3].data() + 1;
        std::uint8_t* paeth = filtered_[4].data() + 1;
        std::memcpy(none, row, n);
        // The first pixel has nothing on its left.
        for (std::size_t i = 0; i < bpp; ++i) {
            sub[i] = row[i];
            avg[i] = static_cast<std::uint8_t>(row[i] - (up[i] >> 1));
            paeth[i] = static_cast<std::uint8_t>(row[i] - up[i]);
        }
        for (std::size_t i = bpp; i < n; ++i)
            sub[i] = static_cast<std::uint8_t>(row[i] - row[i - bpp]);
        for (std::size_t i = 0; i < n; ++i) above[i] = static_cast<std::uint8_t>(row[i] - up[i]);
        for (std::size_t i = bpp; i < n; ++i)
            avg[i] = static_cast<std::uint8_t>(row[i] - ((row[i - bpp] + up[i]) >> 1));
        for (std::size_t i = bpp; i < n; ++i) {
            const int a = row[i - bpp], b = up[i], c = up[i - bpp];
            const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
            const int predicted = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
            paeth[i] = static_cast<std::uint8_t>(row[i] - predicted);
        }
        std::size_t best = 0;
        std::uint64_t least = UINT64_MAX;
        for (std::size_t f = 0; f < 5; ++f) {
            const std::uint8_t* v = filtered_[f].data() + 1;
            std::uint64_t cost = 0;
            for (std::size_t i = 0; i < n; ++i) cost += std::abs(static_cast<std::int8_t>(v[i]));
            if (cost < least) least = cost, best = f;
        }
        filtered_[best][0] = static_cast<std::uint8_t>(best);
        std::memcpy(prior_.data(), row, n);
        return filtered_[best];
    }

private:
    std::size_t bpp_;
    std::size_t rowBytes_;
    std::array<std::vector<std::uint8_t>, 5> filtered_;
    std::vector<std::uint8_t> prior_;
};

// One IDAT chunk for each buffer of deflated data.
constexpr std::size_t kIdatSize = 1 << 18;

class Deflater {
public:
    explicit Deflater(int level) {
        ok_ = deflateInit2(&z_, level, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) == Z_OK;
        buffer_.resize(kIdatSize);
    }
    ~Deflater() {
        if (ok_) deflateEnd(&z_);
    }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    bool ok() const { return ok_; }
    // Deflates the bytes; a full buffer goes out as a chunk, and with `last` whatever is left.
    bool add(const std::uint8_t* data, std::size_t size, PngBytes& out, bool last) {
        z_.next_in = const_cast<Bytef*>(data);
        z_.avail_in = static_cast<uInt>(size);
        for (;;) {
            if (z_.next_out == nullptr || z_.avail_out == 0) {
                if (z_.next_out != nullptr) chunk(out, "IDAT", buffer_.data(), buffer_.size());
                z_.next_out = buffer_.data();
                z_.avail_out = static_cast<uInt>(buffer_.size());
            }
            const int r = deflate(&z_, last ? Z_FINISH : Z_NO_FLUSH);
            if (r == Z_STREAM_ERROR) return false;
            if (last && r == Z_STREAM_END) {
                chunk(out, "IDAT", buffer_.data(), buffer_.size() - z_.avail_out);
                return true;
            }
            if (!last && z_.avail_in == 0 && z_.avail_out != 0) return true;
        }
    }

private:
    z_stream z_{};
    bool ok_ = false;
    std::vector<std::uint8_t> buffer_;
};

// One row of the image in PNG's byte order: R, G, B (and A, straight).
void pngRow(const picture::Image& image, int y, bool alpha, std::uint8_t* out) {
    const auto* px = reinterpret_cast<const picture::Rgb*>(image.constScanLine(y));
    const bool premultiplied = image.format() == picture::PixelFormat::Argb32Premultiplied;
    for (int x = 0; x < image.width(); ++x) {
        const picture::Rgb p = premultiplied ? unpremultiplied(px[x]) : px[x];
        *out++ = static_cast<std::uint8_t>(p >> 16);
        *out++ = static_cast<std::uint8_t>(p >> 8);
        *out++ = static_cast<std::uint8_t>(p);
        if (alpha) *out++ = static_cast<std::uint8_t>(p >> 24);
    }
}

}  // namespace

Png encodePng(const picture::Image& image, int level) {
    if (image.isNull()) return {{}, "no image"};
    const bool alpha = image.format() != picture::PixelFormat::Rgb32;
    const std::size_t bpp = alpha ? 4 : 3;
    const std::size_t rowBytes = bpp * static_cast<std::size_t>(image.width());
    Png png;
    PngBytes& out = png.bytes;
    static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    out.assign(std::begin(kSignature), std::end(kSignature));
    PngBytes header;
    put32(header, static_cast<std::uint32_t>(image.width()));
    put32(header, static_cast<std::uint32_t>(image.height()));
    // 8 bits, colour type 6 (RGBA) or 2 (RGB), deflate, adaptive filters, no interlace.
    header.insert(header.end(), {8, static_cast<std::uint8_t>(alpha ? 6 : 2), 0, 0, 0});
    chunk(out, "IHDR", header.data(), header.size());

    Deflater deflater(level);
    if (!deflater.ok()) return {{}, "zlib could not start"};
    RowFilter filter(rowBytes, bpp);
    std::vector<std::uint8_t> row(rowBytes);
    for (int y = 0; y < image.height(); ++y) {
        pngRow(image, y, alpha, row.data());
        const std::vector<std::uint8_t>& f = filter.filter(row.data());
        if (!deflater.add(f.data(), f.size(), out, y + 1 == image.height()))
            return {{}, "zlib failed"};
    }
    chunk(out, "IEND", nullptr, 0);
    return png;
}

}  // namespace qql::show

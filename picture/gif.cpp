#include "picture/gif.h"

#include <algorithm>
#include <cstring>

#include "picture/lzw.h"

namespace qql::picture {
namespace {

constexpr QRgb kOpaqueBlack = 0xFF000000;
constexpr std::uint8_t kExtension = 0x21, kImage = 0x2C, kTrailer = 0x3B;
constexpr std::uint8_t kGraphicsControl = 0xF9;

// Reads the file front to back; every read is checked against its end.
struct Reader {
    ByteSpan bytes;
    std::size_t pos = 0;

    bool atEnd() const { return pos >= bytes.size(); }
    bool take(std::size_t n, const std::uint8_t*& out) {
        if (!fits(bytes, pos, n)) return false;
        out = bytes.data() + pos;
        pos += n;
        return true;
    }
    bool byte(std::uint8_t& out) {
        const std::uint8_t* p = nullptr;
        if (!take(1, p)) return false;
        out = *p;
        return true;
    }
    // A chain of sub-blocks up to its empty one, appended to `out` when given.
    bool subBlocks(std::vector<std::uint8_t>* out) {
        for (;;) {
            std::uint8_t size = 0;
            const std::uint8_t* p = nullptr;
            if (!byte(size) || !take(size, p)) return false;
            if (size == 0) return true;
            if (out != nullptr) out->insert(out->end(), p, p + size);
        }
    }
    // A colour table of `count` RGB triples; indices past it show black.
    bool palette(std::size_t count, Palette& out) {
        const std::uint8_t* p = nullptr;
        if (!take(3 * count, p)) return false;
        out.fill(kOpaqueBlack);
        for (std::size_t i = 0; i < count; ++i, p += 3) out[i] = qRgb(p[0], p[1], p[2]);
        return true;
    }
};

// The rows of a frame in the order they are stored: interlaced frames in four passes.
std::vector<int> storedRowOrder(int height, bool interlaced) {
    std::vector<int> order;
    order.reserve(height);
    if (!interlaced) {
        for (int y = 0; y < height; ++y) order.push_back(y);
        return order;
    }
    constexpr int kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
        for (int y = kStart[pass]; y < height; y += kStep[pass]) order.push_back(y);
    return order;
}

// Takes the decoded pixels that fall inside the kept part of a frame, row by row in stored
// order; the rest are counted past without being spelled out.
class FrameSink final : public LzwSink {
public:
    // `declared`: the frame as its descriptor places it; `kept`: the part of it that is kept.
    FrameSink(const QRect& declared, bool interlaced, GifFrame& frame)
        : width_(declared.width()),
          origin_(declared.topLeft()),
          rows_(storedRowOrder(declared.height(), interlaced)),
          frame_(frame) {}

    bool wants(std::uint64_t position, std::size_t count) const override {
        bool any = false;
        forEachPiece(position, count, [&](std::size_t, int, int, std::size_t) { any = true; });
        return any;
    }
    void put(std::uint64_t position, const std::uint8_t* pixels, std::size_t count) override {
        const QRect& k = frame_.rect;
        forEachPiece(position, count, [&](std::size_t from, int x, int y, std::size_t n) {
            std::memcpy(
                &frame_.indices[static_cast<std::size_t>(y - k.top()) * k.width() + (x - k.left())],
                pixels + from, n);
        });
    }

private:
    // Calls piece(offset in the run, screen x, screen y, length) for every kept stretch of the
    // run of pixels [position, position + count).
    template <class Piece>
    void forEachPiece(std::uint64_t position, std::size_t count, Piece piece) const {
        const QRect& k = frame_.rect;
        if (k.isEmpty()) return;
        const std::uint64_t last = position + count - 1;
        for (std::uint64_t row = position / width_; row <= last / width_; ++row) {
            const int y = origin_.y() + rows_[row];
            if (y < k.top() || y > k.bottom()) continue;
            const std::uint64_t rowStart = row * width_;
            const std::uint64_t from =
                std::max<std::uint64_t>(position, rowStart + (k.left() - origin_.x()));
            const std::uint64_t to =
                std::min<std::uint64_t>(last, rowStart + (k.right() - origin_.x()));
            if (from > to) continue;
            piece(static_cast<std::size_t>(from - position),
                  origin_.x() + static_cast<int>(from - rowStart), y,
                  static_cast<std::size_t>(to - from + 1));
        }
    }

    std::uint64_t width_;
    QPoint origin_;
    std::vector<int> rows_;
    GifFrame& frame_;
};

// The graphics control extension that precedes a frame: its delay, disposal and transparency.
void readControl(const std::vector<std::uint8_t>& data, GifFrame& next) {
    if (data.size() != 4) return;
    const std::uint8_t packed = data[0];
    const int delay = le16(&data[1]);
    // A delay of 0 (many files say nothing) is shown for 50 ms.
    next.delay = std::chrono::milliseconds(delay == 0 ? 50 : delay * 10);
    const int disposal = (packed >> 2) & 7;
    next.restore = disposal == 2 || disposal == 3;
    next.transparent = (packed & 1) != 0 ? data[3] : -1;
}

}  // namespace

std::optional<GifAnimation> decodeGif(ByteSpan file, QSize view, std::int64_t budget,
                                      bool firstOnly) {
    Reader in{file};
    const std::uint8_t* header = nullptr;
    if (!in.take(13, header) || std::memcmp(header, "GIF", 3) != 0) return {};
    const int screenWidth = le16(header + 6), screenHeight = le16(header + 8);
    if (!fitsLimits(screenWidth, screenHeight)) return {};
    GifAnimation animation;
    animation.screen =
        QSize(std::min(screenWidth, view.width()), std::min(screenHeight, view.height()));
    const QRect kept(QPoint(0, 0), animation.screen);
    std::shared_ptr<const Palette> global;
    if (header[10] & 0x80) {
        auto p = std::make_shared<Palette>();
        if (!in.palette(std::size_t{2} << (header[10] & 7), *p)) return {};
        global = std::move(p);
        animation.bytes += kPaletteCost;
    }

    std::vector<std::uint8_t> data;  // one block's sub-blocks, joined
    GifFrame next;
    for (;;) {
        std::uint8_t type = 0;
        if (!in.byte(type)) {
            // A file that simply stops after a whole frame, without its trailer, still counts.
            if (!animation.frames.empty()) break;
            return {};
        }
        if (type == kTrailer) break;
        if (type == kExtension) {
            std::uint8_t label = 0;
            if (!in.byte(label)) return {};
            data.clear();
            if (!in.subBlocks(label == kGraphicsControl ? &data : nullptr)) return {};
            if (label == kGraphicsControl) readControl(data, next);
            continue;
        }
        if (type != kImage) return {};
        const std::uint8_t* desc = nullptr;
        if (!in.take(9, desc)) return {};
        const QRect declared(le16(desc), le16(desc + 2), le16(desc + 4), le16(desc + 6));
        const bool empty = declared.width() == 0 || declared.height() == 0;
        if (!empty && !fitsLimits(declared.width(), declared.height())) return {};
        if (animation.frames.size() == kMaxGifFrames) return {};
        std::int64_t cost = kGifFrameOverhead;
        if (desc[8] & 0x80) {
            auto p = std::make_shared<Palette>();
            if (!in.palette(std::size_t{2} << (desc[8] & 7), *p)) return {};
            next.palette = std::move(p);
            cost += kPaletteCost;
        } else {
            next.palette = global;
        }
        if (!next.palette) return {};
        next.rect = empty ? QRect() : declared & kept;
        cost += std::int64_t{next.rect.width()} * next.rect.height();
        // Refused before a pixel of it is decoded.
        if (animation.bytes + cost > budget) return {};
        animation.bytes += cost;
        // A frame whose pixels nobody will compose is decoded to check it, into nothing.
        if (firstOnly && !animation.frames.empty()) next.rect = QRect();
        next.indices.assign(static_cast<std::size_t>(next.rect.width()) * next.rect.height(), 0);
        std::uint8_t minCodeSize = 0;
        data.clear();
        if (!in.byte(minCodeSize) || !in.subBlocks(&data)) return {};
        if (!empty) {
            FrameSink sink(declared, (desc[8] & 0x40) != 0, next);
            const std::uint64_t pixels = std::uint64_t(declared.width()) * declared.height();
            if (!decodeLzw(data, minCodeSize, pixels, sink)) return {};
        }
        animation.frames.push_back(std::move(next));
        next = GifFrame();
    }
    if (animation.frames.empty()) return {};
    return animation;
}

Compositor::Compositor(std::shared_ptr<const GifAnimation> animation)
    : animation_(std::move(animation)) {
    for (const GifFrame& f : animation_->frames) drawnArea_ |= f.rect;
}

namespace {

// Copies `area` of `to` from `from`, whose pixel `origin` goes to the area's top left.
void copyArea(const QImage& from, QPoint origin, QImage& to, const QRect& area) {
    for (int y = 0; y < area.height(); ++y)
        std::memcpy(to.scanLine(area.top() + y) + 4 * area.left(),
                    from.constScanLine(origin.y() + y) + 4 * origin.x(),
                    4 * static_cast<std::size_t>(area.width()));
}

void clearArea(QImage& image, const QRect& area) {
    for (int y = area.top(); y <= area.bottom(); ++y)
        std::memset(image.scanLine(y) + 4 * area.left(), 0,
                    4 * static_cast<std::size_t>(area.width()));
}

}  // namespace

// Qt's copy-on-write would keep a held screen safe anyway; choosing one nobody holds saves the
// copy that drawing on a held one would make.
Compositor::Screen* Compositor::target() {
    Screen& latest = screens_[latest_];
    if (!latest.image.isNull() && latest.image.isDetached()) return &latest;
    Screen* t = &screens_[1 - latest_];
    if (t->image.isNull() || !t->image.isDetached()) {
        // Still held by someone (on show, waiting to be, or kept): leave it to them.
        t->image = QImage(animation_->screen, QImage::Format_ARGB32_Premultiplied);
        t->step = 0;
        if (t->image.isNull()) return nullptr;
    }
    if (step_ != 0 && t->step != step_) {
        // One frame behind: only the latest frame's change is missing. (Step 0: never drawn.)
        const bool oneBehind = t->step != 0 && t->step + 1 == step_;
        const QRect missing = oneBehind ? changed_ : latest.image.rect();
        copyArea(latest.image, missing.topLeft(), t->image, missing);
    }
    return t;
}

QImage Compositor::next() {
    const GifAnimation& a = *animation_;
    Screen* t = target();
    if (t == nullptr) return {};
    QImage& screen = t->image;
    QRect changed;
    if (step_ == 0) {
        // What shows through is the box's background.
        screen.fill(Qt::transparent);
        changed = screen.rect();
    } else if (next_ == 0) {
        // Every round starts from a clear screen again. Only the frames have drawn on it (a
        // restored area lies under a frame too), so clearing what they cover is enough.
        for (const GifFrame& f : a.frames) clearArea(screen, f.rect);
        savedRect_ = QRect();
        changed = drawnArea_;
    } else if (!savedRect_.isEmpty()) {
        copyArea(saved_, QPoint(0, 0), screen, savedRect_);
        changed = savedRect_;
        savedRect_ = QRect();
    }

    const GifFrame& f = a.frames[next_];
    if (f.restore && !f.rect.isEmpty()) {
        saved_ = screen.copy(f.rect);
        if (!saved_.isNull()) savedRect_ = f.rect;
    }
    const Palette& palette = *f.palette;
    const std::uint8_t* src = f.indices.data();
    for (int y = 0; y < f.rect.height(); ++y) {
        QRgb* dst = reinterpret_cast<QRgb*>(screen.scanLine(f.rect.top() + y)) + f.rect.left();
        for (int x = 0; x < f.rect.width(); ++x, ++src)
            if (*src != f.transparent) dst[x] = palette[*src];
    }
    changed_ = changed | f.rect;
    t->step = ++step_;
    latest_ = static_cast<std::size_t>(t - screens_.data());
    next_ = (next_ + 1) % a.frames.size();
    return screen;
}

}  // namespace qql::picture

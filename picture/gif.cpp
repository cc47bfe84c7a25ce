#include "picture/gif.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>

namespace qql::picture {
namespace {

constexpr QRgb kOpaqueBlack = 0xFF000000;

struct Source {
    ByteSpan bytes;
    std::size_t pos = 0;
};

int readSource(GifFileType* gif, GifByteType* out, int wanted) {
    auto* s = static_cast<Source*>(gif->UserData);
    const std::size_t n = std::min<std::size_t>(wanted < 0 ? 0 : wanted, s->bytes.size() - s->pos);
    std::memcpy(out, s->bytes.data() + s->pos, n);
    s->pos += n;
    return static_cast<int>(n);
}

struct CloseGif {
    void operator()(GifFileType* gif) const {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};
using GifFile = std::unique_ptr<GifFileType, CloseGif>;

// Indices past the end of the file's colour table show black.
std::shared_ptr<const Palette> makePalette(const ColorMapObject* map) {
    auto p = std::make_shared<Palette>();
    p->fill(kOpaqueBlack);
    const int n = std::min(map->ColorCount, 256);
    for (int i = 0; i < n; ++i)
        (*p)[i] = qRgb(map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue);
    return p;
}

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

// Skips the compressed data of a frame that has no pixels.
bool skipImageData(GifFileType* gif) {
    int codeSize = 0;
    GifByteType* block = nullptr;
    if (DGifGetCode(gif, &codeSize, &block) == GIF_ERROR) return false;
    while (block != nullptr)
        if (DGifGetCodeNext(gif, &block) == GIF_ERROR) return false;
    return true;
}

bool readFrame(GifFileType* gif, const QSize& screen, GifFrame& frame) {
    const GifImageDesc& desc = gif->Image;
    const QRect declared(desc.Left, desc.Top, desc.Width, desc.Height);
    frame.rect = declared & QRect(QPoint(0, 0), screen);
    frame.indices.assign(static_cast<std::size_t>(frame.rect.width()) * frame.rect.height(), 0);
    if (desc.Width == 0 || desc.Height == 0) return skipImageData(gif);
    std::vector<GifPixelType> line(desc.Width);
    for (int y : storedRowOrder(desc.Height, desc.Interlace)) {
        if (DGifGetLine(gif, line.data(), desc.Width) == GIF_ERROR) return false;
        const int row = desc.Top + y;
        if (frame.rect.isEmpty() || row < frame.rect.top() || row > frame.rect.bottom()) continue;
        std::memcpy(
            &frame.indices[static_cast<std::size_t>(row - frame.rect.top()) * frame.rect.width()],
            &line[frame.rect.left() - desc.Left], frame.rect.width());
    }
    return true;
}

// The graphics control extension that precedes a frame: its delay, disposal and transparency.
void readControl(const GifByteType* ext, GifFrame& next) {
    GraphicsControlBlock gcb{};
    if (ext == nullptr || ext[0] < 4 || DGifExtensionToGCB(ext[0], ext + 1, &gcb) == GIF_ERROR)
        return;
    // A delay of 0 (many files say nothing) is shown for 50 ms.
    next.delay = std::chrono::milliseconds(gcb.DelayTime == 0 ? 50 : gcb.DelayTime * 10);
    next.restore = gcb.DisposalMode == DISPOSE_BACKGROUND || gcb.DisposalMode == DISPOSE_PREVIOUS;
    next.transparent = gcb.TransparentColor;
}

}  // namespace

std::optional<GifAnimation> decodeGif(ByteSpan file, std::int64_t budget) {
    // giflib is only used record by record: DGifSlurp would allocate every frame at the size its
    // header claims before reading a byte of it.
    Source source{file};
    int error = 0;
    GifFile gif(DGifOpen(&source, readSource, &error));
    if (!gif || !fitsLimits(gif->SWidth, gif->SHeight)) return {};
    GifAnimation animation;
    animation.screen = QSize(gif->SWidth, gif->SHeight);
    std::shared_ptr<const Palette> global;
    if (gif->SColorMap != nullptr) global = makePalette(gif->SColorMap);

    std::int64_t spent = 0;
    GifFrame next;
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif.get(), &type) == GIF_ERROR) {
            // A file that simply stops after a whole frame, without its trailer, still counts.
            if (source.pos == file.size() && !animation.frames.empty()) break;
            return {};
        }
        if (type == TERMINATE_RECORD_TYPE) break;
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* ext = nullptr;
            if (DGifGetExtension(gif.get(), &code, &ext) == GIF_ERROR) return {};
            if (code == GRAPHICS_EXT_FUNC_CODE) readControl(ext, next);
            while (ext != nullptr)
                if (DGifGetExtensionNext(gif.get(), &ext) == GIF_ERROR) return {};
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE || DGifGetImageDesc(gif.get()) == GIF_ERROR) return {};
        const GifImageDesc& desc = gif->Image;
        if (desc.Width != 0 && desc.Height != 0 && !fitsLimits(desc.Width, desc.Height)) return {};
        spent += std::int64_t{desc.Width} * desc.Height + kGifFrameOverhead;
        if (spent > budget) return {};
        next.palette = desc.ColorMap != nullptr ? makePalette(desc.ColorMap) : global;
        if (!next.palette || !readFrame(gif.get(), animation.screen, next)) return {};
        animation.frames.push_back(std::move(next));
        next = GifFrame();
    }
    if (animation.frames.empty()) return {};
    return animation;
}

Compositor::Compositor(std::shared_ptr<const GifAnimation> animation)
    : animation_(std::move(animation)) {}

namespace {

// Copies `area` of `to` from `from`, whose pixel `origin` goes to the area's top left.
void copyArea(const QImage& from, QPoint origin, QImage& to, const QRect& area) {
    for (int y = 0; y < area.height(); ++y)
        std::memcpy(to.scanLine(area.top() + y) + 4 * area.left(),
                    from.constScanLine(origin.y() + y) + 4 * origin.x(),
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
    if (next_ != 0 && t->step != step_) {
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
    if (next_ == 0) {
        // Every round starts from a clear screen; what shows through is the box's background.
        screen.fill(Qt::transparent);
        savedRect_ = QRect();
        changed = screen.rect();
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

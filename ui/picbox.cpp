#include "ui/picbox.h"

#include <malloc.h>

#include <QAccessible>
#include <QFile>
#include <QPaintEvent>
#include <QPainter>
#include <utility>

#include "hooks/hooks.h"

namespace qql::ui {
namespace {

constexpr char kInitialPicture[] = ":/qqlookup/initial.bmp";
// What a screen reader is told the box shows.
constexpr char kSaysPicture[] = "有图片";
constexpr char kSaysNoPicture[] = "没有图片";

std::span<const std::uint8_t> byteSpan(const QByteArray& bytes) {
    return {reinterpret_cast<const std::uint8_t*>(bytes.constData()),
            static_cast<std::size_t>(bytes.size())};
}

}  // namespace

PicBox::PicBox(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    QFile initial(QString::fromLatin1(kInitialPicture));
    if (initial.open(QIODevice::ReadOnly)) present(picture::decode(byteSpan(initial.readAll())));
    setAccessibleDescription(QString::fromUtf8(shown_.isNull() ? kSaysNoPicture : kSaysPicture));
}

PicBox::~PicBox() {
    stopAnimation();
}

void PicBox::setBytes(const Bytes& bytes) {
    stopAnimation();
    shown_ = QImage();
    bytes_ = QByteArray();
    // The last picture may have been made of many small blocks; the memory they took goes back
    // to the system now, not only to the allocator.
    malloc_trim(0);
    hooks::pictureBytesGiven(bytes);
    // Only the part of the picture the box can show is kept.
    picture::Picture picture = picture::decode(bytes, size());
    // Bytes that show nothing are not kept: an answer of many MiB that is no picture would
    // otherwise stay until the next one.
    if (!picture.isNull())
        bytes_ = QByteArray(reinterpret_cast<const char*>(bytes.data()),
                            static_cast<qsizetype>(bytes.size()));
    else
        malloc_trim(0);  // what a refused decode took on its way
    present(std::move(picture));
    tellReaders();
}

// Every refresh is news to a reader, the same outcome as the last one included: the description
// says whether a picture is there, and its change is sent even when it reads as before (Qt sends
// it itself when the description changes).
void PicBox::tellReaders() {
    const QString says = QString::fromUtf8(shown_.isNull() ? kSaysNoPicture : kSaysPicture);
    if (accessibleDescription() != says) return setAccessibleDescription(says);
    QAccessibleEvent changed(this, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&changed);
}

void PicBox::present(picture::Picture picture) {
    shown_ = std::move(picture.first);
    toStart_ = std::move(picture.animation);
    update();
}

void PicBox::stopAnimation() {
    toStart_.reset();
    if (animator_) {
        animator_->stop();
        animator_.reset();
    }
    // The worker has stopped, but a frame it handed over may still wait for the window thread.
    const std::lock_guard lock(frameMutex_);
    delivered_ = QImage();
    dirty_ = QRect();
}

void PicBox::deliver(const QImage& frame, const QRect& changed) {
    {
        const std::lock_guard lock(frameMutex_);
        delivered_ = frame;
        dirty_ |= changed;
        if (adoptQueued_) return;
        adoptQueued_ = true;
    }
    QMetaObject::invokeMethod(this, &PicBox::adoptFrame, Qt::QueuedConnection);
}

void PicBox::adoptFrame() {
    QRect dirty;
    {
        const std::lock_guard lock(frameMutex_);
        adoptQueued_ = false;
        if (delivered_.isNull()) return;
        shown_ = std::move(delivered_);
        delivered_ = QImage();
        dirty = std::exchange(dirty_, QRect());
    }
    // Only what the frames changed.
    update(dirty);
}

void PicBox::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    const QRect area = e->rect();
    p.fillRect(area, Qt::white);
    const QRect part = area & shown_.rect();
    if (!part.isEmpty()) p.drawImage(part.topLeft(), shown_, part);
    // The first frame is on the screen now: the next one is due a delay from here.
    if (toStart_) startAnimation();
}

void PicBox::startAnimation() {
    std::shared_ptr<picture::Clock> clock = hooks::animationClock();
    if (!clock) clock = picture::steadyClock();
    animator_ = std::make_unique<picture::Animator>(
        std::move(toStart_), std::move(clock),
        [this](const QImage& frame, const QRect& changed) { deliver(frame, changed); });
    toStart_.reset();
}

}  // namespace qql::ui

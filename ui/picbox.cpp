#include "ui/picbox.h"

#include <QFile>
#include <QPainter>

#include "hooks/hooks.h"

namespace qql::ui {
namespace {

constexpr char kInitialPicture[] = ":/qqlookup/initial.bmp";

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
}

PicBox::~PicBox() {
    stopAnimation();
}

void PicBox::setBytes(const Bytes& bytes) {
    stopAnimation();
    shown_ = QImage();
    bytes_ = QByteArray(reinterpret_cast<const char*>(bytes.data()),
                        static_cast<qsizetype>(bytes.size()));
    present(picture::decode(bytes));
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
}

void PicBox::deliver(const QImage& frame) {
    {
        const std::lock_guard lock(frameMutex_);
        delivered_ = frame;
        if (adoptQueued_) return;
        adoptQueued_ = true;
    }
    QMetaObject::invokeMethod(this, &PicBox::adoptFrame, Qt::QueuedConnection);
}

void PicBox::adoptFrame() {
    {
        const std::lock_guard lock(frameMutex_);
        adoptQueued_ = false;
        if (delivered_.isNull()) return;
        shown_ = std::move(delivered_);
        delivered_ = QImage();
    }
    update();
}

void PicBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    if (!shown_.isNull()) p.drawImage(0, 0, shown_);
    if (toStart_) {
        std::shared_ptr<picture::Clock> clock = hooks::animationClock();
        if (!clock) clock = picture::steadyClock();
        animator_ = std::make_unique<picture::Animator>(
            std::move(toStart_), std::move(clock), [this](const QImage& frame) { deliver(frame); });
        toStart_.reset();
    }
}

}  // namespace qql::ui

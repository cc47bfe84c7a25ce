#include "app/fatal.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "ui/message_box.h"

namespace qql::app {

namespace {
std::atomic<std::size_t> failedSize{0};
}

std::size_t lastFailedAllocation() noexcept {
    return failedSize.load(std::memory_order_relaxed);
}
void noteFailedAllocation(std::size_t size) noexcept {
    failedSize.store(size, std::memory_order_relaxed);
}

QString outOfMemoryMessage(std::size_t size) {
    return QStringLiteral("分配 %1 字节内存失败!").arg(size);
}

void fatal(const QString& message) {
    ui::runMessageBox(QMessageBox::Critical, QStringLiteral("错误"),
                      QStringLiteral("运行时出错!\n\n错误信息：") + message);
    std::fflush(nullptr);
    // Nothing may run after this: not the event loop, not the destructors of a broken state.
    std::_Exit(-1);
}

}  // namespace qql::app

// The one fatal path: an error box, then exit with -1 without running the event loop further.
#pragma once

#include <QString>
#include <cstddef>

namespace qql::app {

[[noreturn]] void fatal(const QString& message);
// "分配 N 字节内存失败!"
QString outOfMemoryMessage(std::size_t size);

// Size of the last allocation that the global operator new could not serve (0 if unknown).
std::size_t lastFailedAllocation() noexcept;
void noteFailedAllocation(std::size_t size) noexcept;

}  // namespace qql::app

#include "app/fatal.h"

#include <cstdio>
#include <cstdlib>

#include "ui/message_box.h"

namespace qql::app {

void fatal(const QString& message) {
    ui::runMessageBox(QMessageBox::Critical, QStringLiteral("错误"),
                      QStringLiteral("运行时出错!\n\n错误信息：") + message);
    std::fflush(nullptr);
    // Nothing may run after this: not the event loop, not the destructors of a broken state.
    std::_Exit(-1);
}

}  // namespace qql::app

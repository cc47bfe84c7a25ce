#include "ui/accessible_roles.h"

#include <QAccessible>
#include <QAccessibleWidget>

#include "ui/picbox.h"
#include "ui/tool_window.h"

namespace qql::ui {

namespace {

// clang-format off
constexpr struct {
    const QMetaObject* kind;
    QAccessible::Role role;
} kRoles[] = {
    // widget kind                    role a reader is given
    {&ToolWindow::staticMetaObject,   QAccessible::Window},   // AT-SPI's frame
    {&PicBox::staticMetaObject,       QAccessible::Graphic},  // AT-SPI's image
};
// clang-format on

QAccessibleInterface* withRole(const QString& className, QObject* object) {
    if (!object->isWidgetType()) return nullptr;
    for (const auto& r : kRoles)
        if (className == QLatin1String(r.kind->className()))
            return new QAccessibleWidget(static_cast<QWidget*>(object), r.role);
    return nullptr;
}

}  // namespace

void installAccessibleRoles() {
    static const bool installed = [] {
        QAccessible::installFactory(&withRole);
        return true;
    }();
    (void)installed;
}

}  // namespace qql::ui

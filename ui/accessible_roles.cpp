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

// Qt asks for every object, some of them while they are still being built or already being taken
// down: the object is looked at only once its class is one of the table's, which Qt names.
QAccessibleInterface* withRole(const QString& className, QObject* object) {
    for (const auto& r : kRoles)
        if (className == QLatin1String(r.kind->className()) && object->isWidgetType())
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

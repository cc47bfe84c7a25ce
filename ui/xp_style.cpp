#include "ui/xp_style.h"

#include <QApplication>
#include <QStyleFactory>

namespace qql::ui {

// The drawing itself comes with the look's own change; for now the base style draws.
XpStyle::XpStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

void enableXpLook() {
    if (qobject_cast<XpStyle*>(QApplication::style()) != nullptr) return;
    QApplication::setStyle(new XpStyle);
}

}  // namespace qql::ui

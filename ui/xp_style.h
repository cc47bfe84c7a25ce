// The olive-green XP look for push buttons and edit boxes, as one style over Fusion.
#pragma once

#include <QProxyStyle>

namespace qql::ui {

class XpStyle : public QProxyStyle {
    Q_OBJECT
public:
    XpStyle();
};

// Installs the look application-wide (once; later calls do nothing). Needs the QApplication.
void enableXpLook();

}  // namespace qql::ui

// The olive-green XP look for push buttons and edit boxes, as one style over Fusion. Everything
// else (labels, the picture box, web views) is left to Fusion.
#pragma once

#include <QImage>
#include <QProxyStyle>

class QStyleOptionButton;

namespace qql::ui {

class XpStyle : public QProxyStyle {
    Q_OBJECT
public:
    XpStyle();

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr,
                  const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;
    void polish(QWidget* widget) override;
    using QProxyStyle::polish;
};

// The whole push button as the look draws it, `scale` device pixels to a pixel, with its caption
// in `font`. The style draws this image in one step.
QImage renderXpButton(const QStyleOptionButton& option, const QFont& font, int scale = 1);

// Installs the look application-wide (once; later calls do nothing). Needs the QApplication.
void enableXpLook();

}  // namespace qql::ui

#include "ui/message_box.h"

#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QShowEvent>

#include "hooks/hooks_windows.h"
#include "ui/fonts.h"

namespace qql::ui {

namespace {

// The toolkit wraps a box's text once it is wider than half the screen in the layout's pixels (at a
// scale factor of 2 the notice's one line became two), each time the box is shown or laid out
// again. This box keeps its text as it is written: it is unwrapped once shown, and later layouts
// go only through the box's layout, whose fixed-size constraint fits the box to the line.
class OneLineBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent* e) override {
        QMessageBox::showEvent(e);
        if (auto* label = findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
            label->setWordWrap(false);
    }
    bool event(QEvent* e) override {
        if (e->type() == QEvent::LayoutRequest) return QDialog::event(e);
        return QMessageBox::event(e);
    }
};

}  // namespace

void runMessageBox(QMessageBox::Icon icon, const QString& caption, const QString& text) {
    OneLineBox box(icon, caption, text, QMessageBox::Ok);
    // Written here, not translated: the one text of Qt's that start-up shows.
    box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
    box.setFont(layoutFont());
    // The text is shown as it is: a setting or a message that looks like markup stays text.
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    // A box without owner is a window of its own, with its own taskbar entry: not a dialog, which
    // the toolkit would tie to the application's other windows and taskbars would leave out.
    // (After the modality: setting that makes the box a dialog again.)
    box.setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                       Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    // As large as its text, and no larger: window managers then leave out maximise too.
    if (box.layout() != nullptr) box.layout()->setSizeConstraint(QLayout::SetFixedSize);
    box.setEscapeButton(QMessageBox::Ok);
    box.setDefaultButton(QMessageBox::Ok);
    hooks::messageBoxReady(box);
    box.exec();
}

}  // namespace qql::ui

#include "ui/controls.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QWheelEvent>
#include <limits>
#include <string>

#include "hooks/hooks.h"
#include "ui/fonts.h"
#include "ui/picbox.h"
#include "ui/utf8.h"
#include "ui/web_view.h"

namespace qql::ui {

namespace {

QColor toColor(Rgb c) {
    return QColor(c.r, c.g, c.b);
}

QWidget* makeButton(const ControlDef& def, QWidget* parent) {
    auto* b = new QPushButton(fromUtf8(textOf(def)), parent);
    // No button is a default button, so Enter never clicks anything.
    b->setAutoDefault(false);
    b->setDefault(false);
    b->setFocusPolicy(Qt::StrongFocus);
    return b;
}

QWidget* makeLabel(const ControlDef& def, QWidget* parent) {
    auto* l = new QLabel(fromUtf8(textOf(def)), parent);
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(false);
    l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    l->setMargin(0);
    l->setIndent(0);
    l->setAutoFillBackground(true);
    QPalette pal = l->palette();
    if (def.bg)
        pal.setColor(QPalette::Window, toColor(*def.bg));
    else
        pal.setColor(QPalette::Window, pal.color(QPalette::Button));
    pal.setColor(QPalette::WindowText, toColor(def.fg.value_or(Rgb{0, 0, 0})));
    l->setPalette(pal);
    l->setFocusPolicy(Qt::NoFocus);
    return l;
}

QWidget* makeEditBox(const ControlDef& def, QWidget* parent) {
    auto* e = new QLineEdit(fromUtf8(textOf(def)), parent);
    e->setFrame(true);
    e->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // No length limit: any text typed or pasted is kept whole.
    e->setMaxLength(std::numeric_limits<int>::max());
    QPalette pal = e->palette();
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        pal.setColor(g, QPalette::Base, Qt::white);
        pal.setColor(g, QPalette::Text, Qt::black);
    }
    // The selection is hidden while the box has no focus (a deactivated window keeps it).
    pal.setColor(QPalette::Inactive, QPalette::Highlight, Qt::white);
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText, Qt::black);
    e->setPalette(pal);
    e->setFocusPolicy(Qt::StrongFocus);
    return e;
}

// Controls without a caption of their own are named by what they are. Buttons and labels are
// named by Qt from their captions, spaces kept (they are part of the words: "查    询") and only
// the mnemonic marks dropped; empty leaves them to it.
std::string accessibleNameOf(const ControlDef& def) {
    if (!def.accessibleName.empty()) return std::string(def.accessibleName);
    switch (def.kind) {
        case Kind::PicBox:
            return "图片";
        case Kind::HtmlViewer:
            return "网页";
        case Kind::TransLabel:
            return "网页";
        case Kind::EditBox:
            return "编辑框";
        case Kind::Button:
        case Kind::Label:
            break;
    }
    return {};
}

}  // namespace

TransLabel::TransLabel(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_NoSystemBackground);
}

void TransLabel::mousePressEvent(QMouseEvent* e) {
    e->accept();
}
void TransLabel::mouseReleaseEvent(QMouseEvent* e) {
    e->accept();
}
void TransLabel::mouseDoubleClickEvent(QMouseEvent* e) {
    e->accept();
}

// The wheel goes to the deepest widget under the pointer among the siblings stacked below.
void TransLabel::wheelEvent(QWheelEvent* e) {
    QWidget* target = nullptr;
    const QPoint at = mapToParent(e->position().toPoint());
    for (QObject* o : parentWidget()->children()) {  // bottom of the stack first
        if (o == this) break;
        auto* sibling = qobject_cast<QWidget*>(o);
        if (sibling == nullptr || !sibling->isVisible() || !sibling->geometry().contains(at))
            continue;
        QWidget* deepest = sibling->childAt(sibling->mapFromParent(at));
        target = deepest != nullptr ? deepest : sibling;
    }
    if (target == nullptr) return e->ignore();
    QWheelEvent passed(target->mapFromGlobal(e->globalPosition()), e->globalPosition(),
                       e->pixelDelta(), e->angleDelta(), e->buttons(), e->modifiers(), e->phase(),
                       e->inverted(), e->source(), e->pointingDevice());
    QCoreApplication::sendEvent(target, &passed);
    e->setAccepted(passed.isAccepted());
}

void fitFont(const ControlDef& def, QWidget* control) {
    if (def.kind == Kind::Button || def.kind == Kind::Label || def.kind == Kind::EditBox)
        control->setFont(
            controlFont(def.kind, QSize(def.rect.w, def.rect.h), fromUtf8(textOf(def))));
}

QWidget* createControl(const ControlDef& def, QWidget* parent, FontFit fit) {
    if (hooks::failControl(def.name)) return nullptr;
    QWidget* w = nullptr;
    switch (def.kind) {
        case Kind::Button:
            w = makeButton(def, parent);
            break;
        case Kind::Label:
            w = makeLabel(def, parent);
            break;
        case Kind::EditBox:
            w = makeEditBox(def, parent);
            break;
        case Kind::PicBox:
            w = new PicBox(parent);
            break;
        case Kind::TransLabel:
            w = new TransLabel(parent);
            break;
        case Kind::HtmlViewer:
            w = createWebView(def, parent);
            break;
    }
    if (w == nullptr) return nullptr;
    w->hide();
    w->setAccessibleName(fromUtf8(accessibleNameOf(def)));
    w->setObjectName(fromUtf8(def.name));
    w->setGeometry(def.rect.x, def.rect.y, def.rect.w, def.rect.h);
    if (fit == FontFit::Now) fitFont(def, w);
    return w;
}

}  // namespace qql::ui

#include "ui/web_view.h"

#include <QLabel>
#include <QPalette>
#include <cstdio>

#include "ui/gbk_text.h"
#include "ui/webview/loader.h"

namespace qql::ui {

namespace {

// In the page area of a web window whose engine cannot start in this process: why, where the
// page would be. Nothing to load, no title, no link.
class EngineAbsent : public QLabel, public WebView {
    Q_OBJECT
    Q_INTERFACES(qql::ui::WebView)
public:
    EngineAbsent(const QString& why, QWidget* parent) : QLabel(why, parent) {
        setAlignment(Qt::AlignCenter);
        setWordWrap(true);
        setMargin(16);
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, Qt::white);
        p.setColor(QPalette::WindowText, Qt::black);
        setPalette(p);
    }
    void setAddress(const QByteArray&) override {}
    QString caption() const override { return {}; }
    QString statusText() const override { return {}; }
};

}  // namespace

QWidget* createWebView(const ControlDef& def, QWidget* parent) {
    if (const QString why = engineLimitProblem(); !why.isEmpty())
        return new EngineAbsent(why, parent);
    WebViewFactory* f = webViewFactory();
    if (f == nullptr) {
        // The window then does not open; say why, so that a button doing nothing is explained.
        std::fprintf(stderr, "qqlookup: the pet and fortune windows cannot open: %s\n",
                     qUtf8Printable(webViewProblem()));
        return nullptr;
    }
    WebViewSettings settings;
    settings.fontSize = def.fontSize;
    settings.offline = def.offline;
    settings.silent = def.silent;
    settings.address = webAddress(toGbk(textOf(def)));
    return f->createWebView(settings, parent);
}

QByteArray webAddress(std::string_view gbk) {
    Text out;
    appendPercentEncoded(out, gbk, [](unsigned char b) {
        return b <= 0x20 || b >= 0x7F || b == '"' || b == '<' || b == '>' || b == '`';
    });
    return QByteArray(out.data(), static_cast<qsizetype>(out.size()));
}

}  // namespace qql::ui

#include "web_view.moc"

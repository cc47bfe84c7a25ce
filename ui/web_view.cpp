#include "ui/web_view.h"

#include <cstdio>

#include "ui/gbk_text.h"
#include "ui/webview/loader.h"

namespace qql::ui {

QWidget* createWebView(const ControlDef& def, QWidget* parent) {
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

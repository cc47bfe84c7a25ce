#include "ui/webview/engine_web_view.h"

#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestInterceptor>
#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <string_view>

#include "ui/webview/page_dialogs.h"
#include "ui/webview/renderer_memory_bound.h"

namespace qql::ui {

namespace {

constexpr char kStoppedPage[] =
    "<!DOCTYPE html><meta charset=\"utf-8\"><title>网页已停止运行</title>"
    "<body style=\"font:12px "
    "sans-serif;margin:16px\">网页已停止运行。关闭本窗口再打开即可重新载入。";

// Five text sizes from smallest to largest, the middle one the page's own size.
constexpr std::array<double, 5> kZoom = {0.75, 0.875, 1.0, 1.25, 1.5};

// Qt WebEngine has no cache-only mode: an offline view refuses every request it would send.
class RefuseAllRequests : public QWebEngineUrlRequestInterceptor {
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    void interceptRequest(QWebEngineUrlRequestInfo& info) override { info.block(true); }
};

// What a page writes to its console stays off the tool's terminal: a page could fill it, or
// drive it with control sequences. With QQLOOKUP_PAGE_CONSOLE set (for whoever debugs a page),
// the first messages of the process go to standard error, cut short, each control character
// and backslash written as \xNN.
constexpr int kMaxConsoleMessages = 100;
constexpr qsizetype kMaxConsoleMessage = 500;

void printConsoleMessage(const QString& message, int line, const QString& source) {
    static const bool wanted = qEnvironmentVariableIsSet("QQLOOKUP_PAGE_CONSOLE");
    static int printed = 0;
    if (!wanted || printed > kMaxConsoleMessages) return;
    if (printed++ == kMaxConsoleMessages) {
        std::fputs("qqlookup: page console: further messages are not shown\n", stderr);
        return;
    }
    // C0, DEL and C1 (which a terminal may read as control sequences) and the backslash.
    const auto escaped = [](const QString& text) {
        QString out;
        for (const QChar c : text.left(kMaxConsoleMessage)) {
            const char16_t u = c.unicode();
            if (u < 0x20 || (u >= 0x7f && u < 0xa0) || u == '\\')
                out += QStringLiteral("\\x") + QString::number(u, 16).rightJustified(2, u'0');
            else
                out += c;
        }
        return out.toUtf8();
    };
    std::fprintf(stderr, "qqlookup: page console: %s:%d: %s\n", escaped(source).constData(), line,
                 escaped(message).constData());
}

// A silent page shows no dialog of its own: alerts pass unseen, confirms and prompts are
// answered "cancel", file choosers choose nothing. Otherwise its dialogs belong to its window.
class ViewerPage : public QWebEnginePage {
public:
    explicit ViewerPage(QObject* parent)
        : QWebEnginePage(QWebEngineProfile::defaultProfile(), parent),
          dialogs_(new PageDialogs(this)) {}
    void setSilent(bool silent) { silent_ = silent; }

protected:
    void javaScriptAlert(const QUrl&, const QString& msg) override {
        if (!silent_) dialogs_->ask(PageDialogs::Kind::Alert, msg);
    }
    // Also asks whether to leave a page that wants to be asked (beforeunload).
    bool javaScriptConfirm(const QUrl&, const QString& msg) override {
        return !silent_ && dialogs_->ask(PageDialogs::Kind::Confirm, msg);
    }
    bool javaScriptPrompt(const QUrl&, const QString& msg, const QString& defaultValue,
                          QString* result) override {
        QString value = defaultValue;
        if (silent_ || !dialogs_->ask(PageDialogs::Kind::Prompt, msg, &value)) return false;
        *result = value;
        return true;
    }
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString& message, int line,
                                  const QString& source) override {
        printConsoleMessage(message, line, source);
    }
    QStringList chooseFiles(FileSelectionMode mode, const QStringList& oldFiles,
                            const QStringList& acceptedMimeTypes) override {
        if (silent_) return {};
        return QWebEnginePage::chooseFiles(mode, oldFiles, acceptedMimeTypes);
    }

private:
    PageDialogs* dialogs_;
    bool silent_ = false;
};

}  // namespace

EngineWebView::EngineWebView(const WebViewSettings& settings, QWidget* parent)
    : QWebEngineView(parent) {
    // Offline, Silent, FontSize, then the address: everything is in place before the first load.
    auto* page = new ViewerPage(this);
    if (settings.offline) page->setUrlRequestInterceptor(new RefuseAllRequests(page));
    page->setSilent(settings.silent);
    // Out-of-range sizes are taken as the nearest one.
    const int size = std::clamp(settings.fontSize, 0, static_cast<int>(kZoom.size()) - 1);
    page->setZoomFactor(kZoom[static_cast<std::size_t>(size)]);
    setPage(page);
    // What the page keeps outside its script heap is bounded as well (the engine bounds only that).
    new RendererMemoryBound(page);
    // A page whose renderer died (its memory used up, killed) is replaced by a word that it
    // stopped; the window opened again loads it anew.
    connect(page, &QWebEnginePage::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus status, int) {
                if (status == QWebEnginePage::NormalTerminationStatus) return;
                QTimer::singleShot(
                    0, this, [this] { this->page()->setHtml(QString::fromUtf8(kStoppedPage)); });
            });
    connect(page, &QWebEnginePage::linkHovered, this,
            [this](const QString& url) { statusText_ = url; });
    if (!settings.address.isEmpty()) setAddress(settings.address);
}

void EngineWebView::setAddress(const QByteArray& address) {
    const QUrl url = QUrl::fromEncoded(address, QUrl::StrictMode);
    if (url.isValid() && url.toEncoded() == address) return setUrl(url);
    // QUrl would rewrite the address (a typed %41 becomes A, a lone % becomes %25), and the
    // engine takes addresses only through it. A page of our own hands it to the engine as
    // written instead, and gives its place in the history to it.
    QByteArray literal;
    for (const char c : address) {
        const auto b = static_cast<unsigned char>(c);
        if (std::isalnum(b) != 0 ||
            std::string_view("/:?&=%.-_~+,;@!$()*[]#").find(c) != std::string_view::npos)
            literal += c;
        else
            literal += QByteArrayLiteral("\\x") + QByteArray::number(b, 16).rightJustified(2, '0');
    }
    page()->setHtml(QStringLiteral("<!DOCTYPE html><script>location.replace('%1')</script>")
                        .arg(QString::fromLatin1(literal)));
}

QString EngineWebView::caption() const {
    return page()->title();
}

}  // namespace qql::ui

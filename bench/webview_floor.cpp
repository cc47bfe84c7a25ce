// The baseline for web windows: a hand-written Qt WebEngine program, as one is usually written.
//   webview_floor <address>        shows the page in a QWebEngineView of the pet window's size;
//   webview_floor click <address>  shows a window with one button where the tool has its pet
//       button; a click opens the page in a QWebEngineView of the pet window's size, centred on
//       the screen, which is deleted when it is closed (the program goes on with its button).
#include <unistd.h>

#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <QUrl>
#include <QWebEngineView>
#include <cstring>

namespace {

QWebEngineView* showPage(const char* address) {
    auto* view = new QWebEngineView;
    view->setWindowTitle(QStringLiteral("page"));
    view->resize(509, 448);
    view->move(QGuiApplication::primaryScreen()->geometry().center() - view->rect().center());
    view->setUrl(QUrl(QString::fromUtf8(address)));
    view->show();
    return view;
}

}  // namespace

int main(int argc, char** argv) {
    const bool click = argc > 2 && std::strcmp(argv[1], "click") == 0;
    if (argc < 2 || (argc > 2 && !click)) return 2;
    // Chromium's sandbox refuses to run as root.
    if (geteuid() == 0) {
        const QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags + " --no-sandbox");
    }
    QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    if (!click) {
        showPage(argv[1]);
        return app.exec();
    }
    QWidget window;
    window.setWindowTitle(QStringLiteral("button"));
    window.setFixedSize(308, 287);
    auto* button = new QPushButton(QStringLiteral("page"), &window);
    button->setGeometry(184, 32, 80, 18);
    QObject::connect(button, &QPushButton::clicked, [address = argv[2]] {
        showPage(address)->setAttribute(Qt::WA_DeleteOnClose);
    });
    window.show();
    return app.exec();
}

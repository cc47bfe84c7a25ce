// The memory baseline for a web window: a hand-written program that shows one page in a
// QWebEngineView of the pet window's size, as a Qt WebEngine program is usually written.
//   webview_floor <address>
#include <unistd.h>

#include <QApplication>
#include <QUrl>
#include <QWebEngineView>

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    // Chromium's sandbox refuses to run as root.
    if (geteuid() == 0) {
        const QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags + " --no-sandbox");
    }
    QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QWebEngineView view;
    view.setWindowTitle(QStringLiteral("page"));
    view.resize(509, 448);
    view.setUrl(QUrl(QString::fromUtf8(argv[1])));
    view.show();
    return app.exec();
}

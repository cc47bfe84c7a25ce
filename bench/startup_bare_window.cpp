// The baseline: the least a Qt program does to show one 310 x 308 window. Ends at its first
// expose, as the tool does under QQLOOKUP_TEST_QUIT_WHEN_SHOWN.
#include <cstdlib>

#include <QApplication>
#include <QStyleFactory>
#include <QWidget>
#include <QWindow>

namespace {
class QuitWhenShown : public QObject {
public:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Expose) std::_Exit(0);
        return false;
    }
};
}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QWidget w;
    w.setFixedSize(310, 308);
    w.winId();  // creates the native window, so its handle can be watched
    QuitWhenShown quit;
    w.windowHandle()->installEventFilter(&quit);
    w.show();
    return app.exec();
}

// The baselines: the least a Qt program does to show one 310 x 308 window, and (with
// BARE_WITH_CONTROLS set) the same window holding seven buttons, five labels and an edit box with
// the tool's texts, built by hand. Ends at its first expose, as the tool does under
// QQLOOKUP_TEST_QUIT_WHEN_SHOWN.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyleFactory>
#include <QWidget>
#include <QWindow>
#include <cstdlib>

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
    if (qEnvironmentVariableIsSet("BARE_WITH_CONTROLS")) {
        const char* buttons[] = {"退  出",   "查    询", "吉凶 测试", "强制聊天",
                                 "查看空间", "宠物资料", "刷    新"};
        const char* labels[] = {"QQ:10000", "作者：RX-B", "www.qinghe.example", "青禾软件站 ",
                                "请输入QQ:"};
        int y = 0;
        for (const char* b : buttons)
            (new QPushButton(QString::fromUtf8(b), &w))->setGeometry(184, y += 20, 80, 18);
        for (const char* l : labels)
            (new QLabel(QString::fromUtf8(l), &w))->setGeometry(176, y += 20, 88, 16);
        (new QLineEdit(QStringLiteral("10000"), &w))->setGeometry(64, 248, 88, 16);
    }
    w.winId();  // creates the native window, so its handle can be watched
    QuitWhenShown quit;
    w.windowHandle()->installEventFilter(&quit);
    w.show();
    return app.exec();
}

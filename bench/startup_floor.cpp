// The programs the tool's start-up is measured against, written by hand with Qt and no code of
// the tool's:
//   startup_floor empty              one empty window of the main window's size;
//   startup_floor floor [--no-notice] the floor: the main window's fourteen controls with the
//       same texts, places, colours and font sizes, a picture in the picture box and the window
//       icon, the same start-up notice (unless --no-notice: a window of its own in the same font,
//       its one button a caption in Chinese) and then the maker's page handed to xdg-open with
//       posix_spawn, as the tool does, before the window shows.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QStyleFactory>
#include <QWidget>
#include <cerrno>
#include <cstring>
#include <thread>

extern char** environ;

namespace {

struct Button {
    const char* text;
    QRect rect;
};
struct Label {
    const char* text;
    QRect rect;
    QColor fg, bg;
    int pixels = 0;  // the font's size where the desktop's 12 px do not fit; 0: the desktop's
};

const Button kButtons[] = {
    {"退  出", {184, 128, 80, 18}},    {"查    询", {184, 247, 80, 18}},
    {"吉凶 测试", {184, 104, 80, 18}}, {"强制聊天", {184, 80, 80, 18}},
    {"查看空间", {184, 56, 80, 18}},   {"宠物资料", {184, 32, 80, 18}},
    {"刷    新", {184, 8, 80, 18}},
};
const Label kLabels[] = {
    {"QQ:10000", {176, 224, 88, 16}, Qt::red, Qt::yellow},
    {"作者：RX-B", {176, 200, 96, 24}, Qt::black, QColor(0, 128, 0)},
    {"www.qinghe.example", {176, 176, 104, 24}, Qt::black, QColor(128, 128, 128)},
    {"青禾软件站 ", {176, 152, 88, 24}, Qt::red, QColor(216, 216, 0)},
    {"请输入QQ:", {8, 248, 56, 16}, Qt::black, {}, 11},
};

// White, with a 138 x 225 picture at its corner.
class Picture : public QWidget {
public:
    explicit Picture(QWidget* parent) : QWidget(parent), image_(138, 225, QImage::Format_RGB32) {
        for (int y = 0; y < image_.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(image_.scanLine(y));
            for (int x = 0; x < image_.width(); ++x) row[x] = qRgb(x, y, 128);
        }
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        p.drawImage(0, 0, image_);
    }

private:
    QImage image_;
};

void openInBrowser(const char* address) {
    char program[] = "xdg-open";
    char* argv[] = {program, const_cast<char*>(address), nullptr};
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    for (const int fd : {0, 1, 2})
        posix_spawn_file_actions_addopen(&files, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&files, 3);
    pid_t pid = -1;
    if (posix_spawnp(&pid, program, &files, &attr, argv, environ) == 0)
        std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
    posix_spawn_file_actions_destroy(&files);
    posix_spawnattr_destroy(&attr);
}

QIcon icon() {
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setBrush(QColor(30, 60, 150));
    p.drawEllipse(2, 2, 22, 22);
    p.end();
    return QIcon(pixmap);
}

}  // namespace

int main(int argc, char** argv) {
    const bool floor = argc > 1 && std::strcmp(argv[1], "floor") == 0;
    const bool notice = !(argc > 2 && std::strcmp(argv[2], "--no-notice") == 0);
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QWidget w;
    w.setWindowTitle(QStringLiteral("号码百宝箱  青禾软件站"));
    if (!floor) {
        w.setFixedSize(310, 308);
        w.show();
        return app.exec();
    }
    QApplication::setWindowIcon(icon());
    w.setFixedSize(308, 287);  // the client area inside the window manager's frame
    QPalette pal = w.palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::Button));
    w.setPalette(pal);
    w.setAutoFillBackground(true);
    for (const Button& b : kButtons)
        (new QPushButton(QString::fromUtf8(b.text), &w))->setGeometry(b.rect);
    for (const Label& l : kLabels) {
        auto* label = new QLabel(QString::fromUtf8(l.text), &w);
        label->setGeometry(l.rect);
        QPalette lp = label->palette();
        lp.setColor(QPalette::WindowText, l.fg);
        if (l.bg.isValid()) lp.setColor(QPalette::Window, l.bg);
        label->setPalette(lp);
        label->setAutoFillBackground(true);
        if (l.pixels > 0) {
            QFont f = label->font();
            f.setPixelSize(l.pixels);
            label->setFont(f);
        }
    }
    (new QLineEdit(QStringLiteral("10000"), &w))->setGeometry(64, 248, 88, 16);
    (new Picture(&w))->setGeometry(8, 0, 144, 234);
    if (notice) {
        QMessageBox box(QMessageBox::NoIcon, QStringLiteral("信息："),
                        QStringLiteral("本软件由 青禾软件站 制作 网址：http://www.qinghe.example"));
        box.setTextFormat(Qt::PlainText);
        // In the desktop's font, as the window's controls (a message box may have a font of its
        // own otherwise).
        box.setFont(QApplication::font());
        // A button of text only: a standard button would carry the style's icon, which the
        // tool's has not (and loading it loads all of Qt's image plugins).
        QPushButton* ok = box.addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
        box.setWindowModality(Qt::ApplicationModal);
        // A window of its own with a close box, sized to its text, as the tool's.
        box.setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
        box.layout()->setSizeConstraint(QLayout::SetFixedSize);
        box.setEscapeButton(ok);
        box.setDefaultButton(ok);
        box.exec();
    }
    openInBrowser("http://www.qinghe.example");
    w.show();
    return app.exec();
}

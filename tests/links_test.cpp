// The space and chat buttons hand their address, unchanged, to the desktop's opener: one start of
// xdg-open per click, the address as its one argument.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "app/shell.h"

namespace qql {
namespace {

// The recording opener (tests/support/fake-bin/xdg-open) stands first on PATH. Each start leaves
// one file holding its arguments, each ended by a NUL, so that the number of starts and of
// arguments, and every byte, can be checked; a file appears whole, so a reader never sees half.
class LinksTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new QTemporaryDir;
        ASSERT_TRUE(dir_->isValid());
        QDir(dir_->path()).mkdir(QStringLiteral("opened"));
        // The recording opener, whatever PATH the test was started with.
        qputenv("PATH",
                QByteArray(QQLOOKUP_SOURCE_DIR "/tests/support/fake-bin:") + qgetenv("PATH"));
        qputenv("QQL_OPENED_DIR", QFile::encodeName(dir_->filePath(QStringLiteral("opened"))));
        qputenv("QQLOOKUP_TEST_BOXES", QFile::encodeName(dir_->filePath(QStringLiteral("boxes"))));
        // Read once, by the first lookup: set before anything asks for a setting.
        qputenv("QQLOOKUP_TEST_SETTING_SPACE_DOMAIN", "space.test");
        qputenv("QQLOOKUP_TEST_SETTING_CHAT_HOST", "chat.test:8080");
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }

    void SetUp() override {
        ASSERT_EQ(shell_.load(ui::windowDef(WindowId::Main)), app::LoadResult::Shown);
        main_ = shell_.window(WindowId::Main);
        // The main window's created event opens the maker's page: out of the way first.
        ASSERT_EQ(waitForOpens(1).size(), 1);
    }

    static QStringList records() {
        return QDir(dir_->filePath(QStringLiteral("opened")))
            .entryList({QStringLiteral("*.rec")}, QDir::Files, QDir::Name);
    }
    // Waits for n starts, then takes their argument lists away.
    static std::vector<QList<QByteArray>> waitForOpens(qsizetype n) {
        EXPECT_TRUE(QTest::qWaitFor([n] { return records().size() >= n; }, 15000));
        std::vector<QList<QByteArray>> opens;
        const QDir opened(dir_->filePath(QStringLiteral("opened")));
        for (const QString& name : records()) {
            QFile f(opened.filePath(name));
            if (!f.open(QIODevice::ReadOnly)) continue;
            QList<QByteArray> args = f.readAll().split('\0');
            args.removeLast();  // after the last NUL
            opens.push_back(args);
            f.remove();
        }
        return opens;
    }

    void click(const char* button, const QString& number) {
        main_->control<QLineEdit>("编辑框1")->setText(number);
        QTest::mouseClick(main_->control<QPushButton>(button), Qt::LeftButton);
    }

    app::Shell shell_;
    ui::ToolWindow* main_ = nullptr;
    static inline QTemporaryDir* dir_ = nullptr;
};

struct LinkCase {
    QString number;
    QByteArray space, chat;  // UTF-8, exactly as the opener must receive them
};

TEST_F(LinksTest, EachButtonOpensItsAddressUnchanged) {
    const LinkCase cases[] = {
        {QStringLiteral("123"), "http://123.space.test/",
         "http://chat.test:8080/msgrd?v=1&uin=123&site=青禾软件站&menu=yes"},
        // No number: the space host begins with the dot, and still goes out as it is.
        {QString(), "http://.space.test/",
         "http://chat.test:8080/msgrd?v=1&uin=&site=青禾软件站&menu=yes"},
        {QStringLiteral("a b"), "http://a b.space.test/",
         "http://chat.test:8080/msgrd?v=1&uin=a b&site=青禾软件站&menu=yes"},
        {QStringLiteral("12ab3"), "http://12ab3.space.test/",
         "http://chat.test:8080/msgrd?v=1&uin=12ab3&site=青禾软件站&menu=yes"},
        // Through the lookups' GBK and back: not encoded on the way.
        {QStringLiteral("一二三"), "http://一二三.space.test/",
         "http://chat.test:8080/msgrd?v=1&uin=一二三&site=青禾软件站&menu=yes"},
        // A NUL cuts the number, as it cuts every text; the rest of the address still follows.
        {QString::fromUtf8("12\0ab", 5), "http://12.space.test/",
         "http://chat.test:8080/msgrd?v=1&uin=12&site=青禾软件站&menu=yes"},
    };
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(c.number.toStdString());
        click("按钮3", c.number);
        EXPECT_EQ(waitForOpens(1), std::vector<QList<QByteArray>>{{c.space}});
        click("按钮4", c.number);
        EXPECT_EQ(waitForOpens(1), std::vector<QList<QByteArray>>{{c.chat}});
    }
}

TEST_F(LinksTest, EveryClickOpensAgain) {
    click("按钮4", QStringLiteral("123"));
    click("按钮4", QStringLiteral("123"));
    click("按钮3", QStringLiteral("123"));
    const auto opens = waitForOpens(3);
    ASSERT_EQ(opens.size(), 3u);
    int chats = 0;
    for (const QList<QByteArray>& args : opens)
        chats += args == QList<QByteArray>{
                             "http://chat.test:8080/msgrd?v=1&uin=123&site=青禾软件站&menu=yes"};
    EXPECT_EQ(chats, 2);
}

}  // namespace
}  // namespace qql

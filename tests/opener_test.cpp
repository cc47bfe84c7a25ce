// The opener as a process sees it: xdg-open from PATH with the address as its one argument, in a
// session of its own, with /dev/null for its standard descriptors and none of the caller's
// others, and reaped once it has ended (no zombie left behind).
#include "app/opener.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <thread>

namespace qql {
namespace {

// Records what it was given and what it inherited: its arguments (each ended by a NUL), its
// session id, and where each descriptor of the shell running it leads (read by a child of the
// shell, so that the shell's own descriptors are untouched by the redirections); the last record
// appears whole (renamed into place).
constexpr char kRecorder[] = R"sh(#!/bin/sh
d="$QQL_OPENED_DIR"
printf '%s\0' "$@" >"$d/args"
cut -d' ' -f6 /proc/$$/stat >"$d/sid"
find /proc/$$/fd -mindepth 1 -printf 'fd %f %l\n' | sort >"$d/fds.tmp"
mv "$d/fds.tmp" "$d/fds"
)sh";

class OpenerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        QDir(dir_.path()).mkdir(QStringLiteral("bin"));
        QFile opener(dir_.filePath(QStringLiteral("bin/xdg-open")));
        ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
        opener.write(kRecorder);
        opener.close();
        opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        oldPath_ = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(dir_.filePath(QStringLiteral("bin"))) + ':' + oldPath_);
        qputenv("QQL_OPENED_DIR", QFile::encodeName(dir_.path()));
    }
    void TearDown() override { qputenv("PATH", oldPath_); }

    // Waits for the record of one start; empty if none came.
    QByteArray read(const char* name) {
        QFile f(dir_.filePath(QString::fromLatin1(name)));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    bool waitForRecord() {
        const QString last = dir_.filePath(QStringLiteral("fds"));
        for (int i = 0; i < 1500 && !QFile::exists(last); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return QFile::exists(last);
    }

    QTemporaryDir dir_;
    QByteArray oldPath_;
};

// The children of this process, zombies included, by their /proc entries.
QStringList childrenOfThisProcess() {
    QStringList children;
    const QString me = QString::number(getpid());
    QDirIterator it(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        QFile stat(it.next() + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly)) continue;
        const QString line = QString::fromUtf8(stat.readAll());
        // "pid (comm) state ppid ...": the command may hold spaces, so read after its ')'.
        const QStringList rest =
            line.mid(line.lastIndexOf(QLatin1Char(')')) + 2).split(QLatin1Char(' '));
        if (rest.size() > 1 && rest[1] == me)
            children << it.fileName() + QLatin1Char(' ') + rest[0];
    }
    return children;
}

TEST_F(OpenerTest, OneArgumentOwnSessionNoDescriptorsAndReaped) {
    // A descriptor opened without close-on-exec, as a library might leave one.
    const QByteArray marker = QFile::encodeName(dir_.filePath(QStringLiteral("leak-marker")));
    const int leaked = ::open(marker.constData(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(leaked, 0);

    const QString address = QStringLiteral("http://a.test/x y;$(id)`id`'\"&-z 10000");
    app::openInBrowser(address);
    ASSERT_TRUE(waitForRecord()) << "xdg-open was not started";
    ::close(leaked);

    EXPECT_EQ(read("args"), address.toUtf8() + '\0');
    EXPECT_NE(read("sid").trimmed(), QByteArray::number(getsid(0)));
    QList<QByteArray> fds = read("fds").split('\n');
    // The shell running the recorder holds its script open on a descriptor of its own.
    fds.removeIf([](const QByteArray& l) { return l.isEmpty() || l.endsWith("/bin/xdg-open"); });
    EXPECT_EQ(fds.join('\n').toStdString(), "fd 0 /dev/null\nfd 1 /dev/null\nfd 2 /dev/null");

    // Once it has ended, nothing of it is left: no zombie waits for a wait that never comes.
    QStringList children = childrenOfThisProcess();
    for (int i = 0; i < 500 && !children.isEmpty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        children = childrenOfThisProcess();
    }
    EXPECT_TRUE(children.isEmpty()) << children.join(QLatin1Char(',')).toStdString();
}

TEST_F(OpenerTest, NoOpenerOnPathIsQuiet) {
    qputenv("PATH", QFile::encodeName(dir_.filePath(QStringLiteral("empty"))));
    app::openInBrowser(QStringLiteral("http://a.test/"));
    EXPECT_FALSE(QFile::exists(dir_.filePath(QStringLiteral("args"))));
}

}  // namespace
}  // namespace qql

// The fixture of the command-line tests: the real executable, run without any display against a
// loopback server standing in for the presence and show image services.
#pragma once

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <functional>

#include "tests/support/http_server.h"
#include "tests/support/scoped_env.h"

namespace qql {

inline constexpr char kUserAgent[] = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";

struct Outcome {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

class CommandLine : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : test::kProxyVariables) ::unsetenv(name);
        server_.reset();
    }

    // The environment of the tool: no display (no X, no Wayland, no platform chosen for it), the
    // services on the loopback server unless a settings file is to say where they are.
    QProcessEnvironment environment(bool hostsByHook = true) const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QString::fromLatin1(name));
        // Nor a settings file of the machine's.
        env.insert(QStringLiteral("XDG_CONFIG_DIRS"), dir_.filePath(QStringLiteral("no-config")));
        if (hostsByHook) {
            env.insert(QStringLiteral("QQLOOKUP_TEST_SETTING_PRESENCE_HOST"),
                       QString::fromStdString(server_.host()));
            env.insert(QStringLiteral("QQLOOKUP_TEST_SETTING_SHOW_HOST"),
                       QString::fromStdString(server_.host()));
        }
        // A window or a browser would leave a trace here.
        env.insert(QStringLiteral("QQLOOKUP_TEST_OPENED"), dir_.filePath(QStringLiteral("opened")));
        env.insert(QStringLiteral("QQLOOKUP_TEST_BOXES"), dir_.filePath(QStringLiteral("boxes")));
        return env;
    }

    struct Extra {
        QByteArray input;  // standard input; closed after it
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    };

    Outcome run(const QStringList& args, bool windows = false) {
        return run(args, Extra{{}, environment()}, windows);
    }
    Outcome run(const QStringList& args, const Extra& extra, bool windows = false) {
        QProcess p;
        p.setProcessEnvironment(extra.env);
        if (inChild_) p.setChildProcessModifier(inChild_);
        p.start(QStringLiteral(QQLOOKUP_EXE), args);
        p.write(extra.input);
        p.closeWriteChannel();
        Outcome r;
        if (!p.waitForFinished(30000)) {
            p.kill();
            p.waitForFinished();
            ADD_FAILURE() << "the tool did not end: " << args.join(' ').toStdString();
        }
        r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = p.readAllStandardOutput();
        r.err = p.readAllStandardError();
        if (!windows) {
            EXPECT_FALSE(QFile::exists(dir_.filePath(QStringLiteral("opened"))));
            EXPECT_FALSE(QFile::exists(dir_.filePath(QStringLiteral("boxes"))));
        }
        return r;
    }
    std::string request(const std::string& target) const {
        return "GET " + target + " HTTP/1.0\r\nHost: " + server_.host() +
               "\r\nUser-Agent: " + kUserAgent + "\r\nAccept: */*\r\n\r\n";
    }
    QString file(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }

    test::HttpServer server_;
    QTemporaryDir dir_;
    std::function<void()> inChild_;  // run in the tool's process just before it starts
};

}  // namespace qql

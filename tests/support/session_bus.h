// A private session bus for a test or a benchmark: a dbus-daemon of its own, ended with this, so
// that nothing reaches the user's desktop and the notification service on it is the caller's.
#pragma once

#include <QProcess>
#include <QString>

namespace qql::test {

class SessionBus {
public:
    SessionBus() {
        daemon_.start(QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--session"), QStringLiteral("--nofork"),
                       QStringLiteral("--print-address=1")});
        if (daemon_.waitForStarted(5000) && daemon_.waitForReadyRead(5000))
            address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    }
    ~SessionBus() {
        daemon_.kill();
        daemon_.waitForFinished();
    }
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;
    // Empty when the daemon did not start.
    const QString& address() const { return address_; }

private:
    QProcess daemon_;
    QString address_;
};

}  // namespace qql::test

// Desktop notifications through the freedesktop notification service on the session bus. Where
// there is no bus or no service, it says so once on standard error and shows nothing from then on.
#pragma once

#include <QString>
#include <memory>
#include <stop_token>
#include <thread>

namespace qql::app {

class Notifier {
public:
    // Needs a QCoreApplication. Connects to the session bus named by DBUS_SESSION_BUS_ADDRESS in
    // the background, and gives up on it after a few seconds; without an address it starts none
    // (no bus is launched for the tool).
    Notifier();
    ~Notifier();
    Notifier(const Notifier&) = delete;
    Notifier& operator=(const Notifier&) = delete;

    // Waits for the connection for what is left of its time first.
    void show(const QString& summary, const QString& body);

    // Whether the connection is still being made by Qt's bus thread, which the process's end
    // would wait for without end: it must then end without running its exit code.
    bool stillConnecting() const;

    struct Connection;  // shared with the thread that connects

private:
    std::shared_ptr<Connection> connection_;
    std::jthread giveUpInTime_;
};

}  // namespace qql::app

// Desktop notifications through the freedesktop notification service on the session bus. Where
// there is no bus or no service, it says so once on standard error and shows nothing from then on.
// The calls are made by a worker of its own, so that a slow or silent desktop never holds up its
// caller.
#pragma once

#include <QString>
#include <deque>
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

    struct Shown {
        QString key;  // a later one of the same key replaces it on the desktop
        QString summary;
        QString body;
    };
    // Never waits: the notification is queued for the worker, and when the desktop is so slow
    // that a few are waiting already, the oldest waiting one is dropped.
    void show(Shown notification);

    // Whether the connection is still being made by Qt's bus thread, or a call is still waiting
    // for the desktop, which the process's end would wait for: it must then end without running
    // its exit code.
    bool stillWaitingOnTheBus() const;

    struct Connection;  // shared with the thread that connects

private:
    void work(std::stop_token stop);

    std::shared_ptr<Connection> connection_;
    std::jthread giveUpInTime_;
    std::deque<Shown> waiting_;  // under connection_->m
    std::jthread worker_;
};

}  // namespace qql::app

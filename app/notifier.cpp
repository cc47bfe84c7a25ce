#include "app/notifier.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>

namespace qql::app {

namespace {

using namespace std::chrono_literals;

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
// A bus that accepts and never answers, or a notification service that does not answer within
// this long, is taken as none, so that a hung desktop cannot stall the watch.
constexpr auto kConnectTimeout = 3s;
constexpr int kCallTimeoutMs = 3000;

// An address libdbus would answer by launching a bus of its own (and a notification service that
// outlives the tool): none, or one that asks for exactly that.
bool launchesABus(const QByteArray& address) {
    if (address.isEmpty()) return true;
    for (const QByteArray& entry : address.split(';'))
        if (!entry.isEmpty() && !entry.startsWith("autolaunch:")) return false;
    return true;
}

void sayOff(const QString& why) {
    std::fprintf(stderr, "qqlookup: watch: desktop notifications are not shown: %s\n",
                 why.toLocal8Bit().constData());
}

}  // namespace

struct Notifier::Connection {
    std::mutex m;
    std::condition_variable_any settled;
    enum class State { Connecting, Up, Off } state = State::Connecting;
    bool connectorDone = false;  // the thread that connects has returned from Qt's bus
    std::optional<QDBusConnection> bus;

    // Off from now on; said once, whoever says it first.
    void giveUp(std::unique_lock<std::mutex>& lock, const QString& why) {
        if (state == State::Off) return;
        state = State::Off;
        lock.unlock();
        settled.notify_all();
        sayOff(why);
    }
};

namespace {

// On a thread of its own, as Qt's connection blocks for as long as the bus takes.
void connect(const std::shared_ptr<Notifier::Connection>& c) {
    using State = Notifier::Connection::State;
    const QDBusConnection bus = QDBusConnection::sessionBus();
    QString why;
    if (!bus.isConnected()) {
        const QString error = bus.lastError().message();
        why = QStringLiteral("no session bus") + (error.isEmpty() ? QString() : ": " + error);
    } else {
        // A service that is not running may still be started on demand by the bus.
        const auto registered = bus.interface()->isServiceRegistered(kService);
        const auto activatable = bus.interface()->activatableServiceNames();
        if (!registered.value() && !activatable.value().contains(kService))
            why = QStringLiteral("no notification service on the session bus");
    }
    std::unique_lock lock(c->m);
    c->connectorDone = true;
    if (c->state != State::Connecting) return;
    if (!why.isEmpty()) return c->giveUp(lock, why);
    c->bus = bus;
    c->state = State::Up;
    lock.unlock();
    c->settled.notify_all();
}

}  // namespace

Notifier::Notifier() : connection_(std::make_shared<Connection>()) {
    if (launchesABus(qgetenv("DBUS_SESSION_BUS_ADDRESS"))) {
        std::unique_lock lock(connection_->m);
        connection_->connectorDone = true;
        connection_->giveUp(lock, QStringLiteral("no session bus address"));
        return;
    }
    std::thread([c = connection_] { connect(c); }).detach();
    giveUpInTime_ = std::jthread([c = connection_](std::stop_token stop) {
        std::unique_lock lock(c->m);
        const bool settled = c->settled.wait_for(
            lock, stop, kConnectTimeout, [&] { return c->state != Connection::State::Connecting; });
        if (!settled && !stop.stop_requested())
            c->giveUp(lock, QStringLiteral("the session bus did not answer within 3 s"));
    });
}

Notifier::~Notifier() = default;  // the jthread is asked to stop and joined

bool Notifier::stillConnecting() const {
    const std::lock_guard lock(connection_->m);
    return !connection_->connectorDone;
}

void Notifier::show(const QString& summary, const QString& body) {
    std::unique_lock lock(connection_->m);
    connection_->settled.wait(lock,
                              [&] { return connection_->state != Connection::State::Connecting; });
    if (connection_->state != Connection::State::Up) return;
    const QDBusConnection bus = *connection_->bus;
    lock.unlock();
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("Notify"));
    // app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout (-1: the
    // service's own).
    call << QStringLiteral("qqlookup") << 0u << QStringLiteral("qqlookup") << summary << body
         << QStringList() << QVariantMap() << -1;
    const QDBusMessage reply = bus.call(call, QDBus::Block, kCallTimeoutMs);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        lock.lock();
        connection_->giveUp(lock, reply.errorMessage());
    }
}

}  // namespace qql::app

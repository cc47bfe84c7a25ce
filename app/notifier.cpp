#include "app/notifier.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>
#include <cstdio>

namespace qql::app {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
// A notification service that does not answer within this long is taken as none, so that a hung
// desktop cannot stall the watch.
constexpr int kCallTimeoutMs = 3000;

}  // namespace

Notifier::Notifier() {
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        const QString why = bus.lastError().message();
        giveUp(QStringLiteral("no session bus") + (why.isEmpty() ? QString() : ": " + why));
        return;
    }
    // A service that is not running may still be started on demand by the bus.
    const auto registered = bus.interface()->isServiceRegistered(kService);
    const auto activatable = bus.interface()->activatableServiceNames();
    if (!registered.value() && !activatable.value().contains(kService))
        giveUp(QStringLiteral("no notification service on the session bus"));
}

void Notifier::giveUp(const QString& why) {
    if (off_) return;
    off_ = true;
    std::fprintf(stderr, "qqlookup: watch: desktop notifications are not shown: %s\n",
                 why.toLocal8Bit().constData());
}

void Notifier::show(const QString& summary, const QString& body) {
    if (off_) return;
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("Notify"));
    // app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout (-1: the
    // service's own).
    call << QStringLiteral("qqlookup") << 0u << QStringLiteral("qqlookup") << summary << body
         << QStringList() << QVariantMap() << -1;
    const QDBusMessage reply =
        QDBusConnection::sessionBus().call(call, QDBus::Block, kCallTimeoutMs);
    if (reply.type() == QDBusMessage::ErrorMessage) giveUp(reply.errorMessage());
}

}  // namespace qql::app

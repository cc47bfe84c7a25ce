#include "app/notifier.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryFile>
#include <QUrl>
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
// Waiting notifications beyond these are dropped, the oldest first: a desktop this far behind
// shows the latest ones only.
constexpr std::size_t kMostWaiting = 8;

const QString kIconName = QStringLiteral("qqlookup");
const QString kEmbeddedIcon = QStringLiteral(":/qqlookup/icon.ico");
// Where an installed tool's icon is, under each of the data directories.
constexpr const char* kInstalledIcons[] = {
    "icons/hicolor/scalable/apps/qqlookup.svg", "icons/hicolor/48x48/apps/qqlookup.png",
    "icons/hicolor/256x256/apps/qqlookup.png",  "icons/hicolor/128x128/apps/qqlookup.png",
    "icons/hicolor/64x64/apps/qqlookup.png",    "icons/hicolor/32x32/apps/qqlookup.png",
    "icons/hicolor/24x24/apps/qqlookup.png",    "icons/hicolor/16x16/apps/qqlookup.png",
};

bool iconInstalled() {
    for (const char* path : kInstalledIcons)
        if (!QStandardPaths::locate(QStandardPaths::GenericDataLocation, QString::fromLatin1(path))
                 .isEmpty())
            return true;
    return false;
}

// A file of the embedded icon for the desktop to read, readable by this user only: in the
// user's runtime directory where there is one (kept for later runs), else a temporary file that
// goes with `keep`. Empty when none can be written.
QString iconFile(std::unique_ptr<QTemporaryFile>& keep) {
    QFile icon(kEmbeddedIcon);
    if (!icon.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = icon.readAll();
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir(runtime).exists()) {
        const QString path = QDir(runtime).filePath(QStringLiteral("qqlookup-icon.ico"));
        QFile existing(path);
        if (existing.open(QIODevice::ReadOnly) && existing.readAll() == bytes) return path;
        QSaveFile file(path);
        if (file.open(QIODevice::WriteOnly) &&
            file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) &&
            file.write(bytes) == bytes.size() && file.commit())
            return path;
    }
    keep = std::make_unique<QTemporaryFile>(
        QDir::temp().filePath(QStringLiteral("qqlookup-icon-XXXXXX.ico")));
    // QTemporaryFile makes its file readable by its owner only.
    if (!keep->open() || keep->write(bytes) != bytes.size() || !keep->flush()) return {};
    return keep->fileName();
}

// The hints that let the desktop find the tool's entry and icon.
QVariantMap hints(std::unique_ptr<QTemporaryFile>& keep) {
    QVariantMap h{{QStringLiteral("desktop-entry"), kIconName}};
    if (!iconInstalled()) {
        const QString file = iconFile(keep);
        if (!file.isEmpty())
            h.insert(QStringLiteral("image-path"), QUrl::fromLocalFile(file).toString());
    }
    return h;
}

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
    bool calling = false;        // the worker waits for the desktop's answer
    std::optional<QDBusConnection> bus;
    std::condition_variable_any wake;  // the worker has something to show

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
    worker_ = std::jthread([this](std::stop_token stop) { work(stop); });
}

Notifier::~Notifier() = default;  // the jthreads are asked to stop and joined, the worker first

bool Notifier::stillWaitingOnTheBus() const {
    const std::lock_guard lock(connection_->m);
    return !connection_->connectorDone || connection_->calling;
}

void Notifier::show(Shown notification) {
    {
        const std::lock_guard lock(connection_->m);
        if (connection_->state == Connection::State::Off) return;
        if (waiting_.size() == kMostWaiting) waiting_.pop_front();
        waiting_.push_back(std::move(notification));
    }
    connection_->wake.notify_one();
}

// Qt's bus connection may be used from any thread: a blocking call from this one waits here for
// the answer (or the time-out) and holds up no one else.
void Notifier::work(std::stop_token stop) {
    using State = Connection::State;
    Connection& c = *connection_;
    std::unique_lock lock(c.m);
    if (!c.settled.wait(lock, stop, [&] { return c.state != State::Connecting; }) ||
        c.state != State::Up)
        return;
    const QDBusConnection bus = *c.bus;
    std::unique_ptr<QTemporaryFile> iconKept;
    std::optional<QVariantMap> hintsOnce;
    QHash<QString, uint> shownAs;  // the desktop's id of the last one of each key
    while (c.wake.wait(lock, stop, [&] { return !waiting_.empty(); })) {
        const Shown n = std::move(waiting_.front());
        waiting_.pop_front();
        c.calling = true;
        lock.unlock();
        if (!hintsOnce) hintsOnce = hints(iconKept);
        QDBusMessage call =
            QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("Notify"));
        // app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout (-1:
        // the service's own).
        call << QStringLiteral("qqlookup") << shownAs.value(n.key, 0u) << kIconName << n.summary
             << n.body << QStringList() << *hintsOnce << -1;
        const QDBusMessage reply = bus.call(call, QDBus::Block, kCallTimeoutMs);
        lock.lock();
        c.calling = false;
        if (reply.type() == QDBusMessage::ErrorMessage) {
            waiting_.clear();
            return c.giveUp(lock, reply.errorMessage());
        }
        if (!reply.arguments().isEmpty()) shownAs.insert(n.key, reply.arguments().first().toUInt());
    }
}

}  // namespace qql::app

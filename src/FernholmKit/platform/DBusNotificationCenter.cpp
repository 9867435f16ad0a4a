/*
 * Keeps each identifier paired with the number the notification service gave it, talks to the
 * service only by asynchronous calls, and notes the pairs in a file for a later run. add() lets
 * one Notify per identifier be under way, using m_adding and the addSettled signal; remove()
 * during a pending Notify marks the identifier in m_withdrawn so the number that comes back is
 * closed at once. Signals count only when their sender is m_server, and a change of the name's
 * owner forgets everything. note() writes the file only once busId() has learnt the bus's id;
 * busId() writes it then if anything is shown.
 */
#include "FernholmKit/platform/DBusNotificationCenter.h"

#include "FernholmKit/async/SignalWait.h"
#include "FernholmKit/async/WriteBehind.h"
#include "FernholmKit/platform/FileWriter.h"

#include <QCoroDBusPendingCall>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusServiceWatcher>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>

namespace fernholm {

namespace {

// A call to the bus daemon itself, not to the notification service.
QDBusMessage busCall(const QString& method, const QVariantList& arguments = {}) {
    QDBusMessage message =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                       QStringLiteral("org.freedesktop.DBus"), method);
    message.setArguments(arguments);
    return message;
}

// The human-readable message when the error has one, else the error's name.
QString failureText(const QDBusMessage& reply) {
    return reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage();
}

// What a run noted: the bus, the service that showed the notifications, and their numbers.
struct Noted {
    QString bus;
    QString server;
    QHash<QString, uint> shown;
};

// Nothing when the file cannot be opened or holds no usable entry. A non-object document reads as
// an empty object. Numbers that are not integers, are 0 or negative, or exceed a uint are dropped,
// so {"a": 0} leaves shown empty and the whole result is nothing.
std::optional<Noted> readNoted(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
    Noted noted{object.value(QLatin1String("bus")).toString(), object.value(QLatin1String("server")).toString(), {}};
    const QJsonObject shown = object.value(QLatin1String("shown")).toObject();
    for (auto it = shown.constBegin(); it != shown.constEnd(); ++it) {
        const qint64 id = it->toInteger(-1);
        if (id > 0 && id <= std::numeric_limits<uint>::max()) {
            noted.shown.insert(it.key(), static_cast<uint>(id));
        }
    }
    if (noted.bus.isEmpty() || noted.server.isEmpty() || noted.shown.isEmpty()) {
        return std::nullopt;
    }
    return noted;
}

} // namespace

DBusNotificationCenter::DBusNotificationCenter(const QDBusConnection& bus, std::optional<QString> shownFile,
                                               QObject* parent)
    : NotificationCenter(parent), m_bus(bus), m_file(std::move(shownFile)) {
    if (m_file) {
        // The WriteBehind exists only when there is a file, and note() returns before touching it
        // otherwise.
        m_writes = new WriteBehind(QStringLiteral("the notification ids %1").arg(*m_file), this);
    }
    // QtDBus connects signals by signature only. Naming the service makes the bus deliver only
    // what its current owner emits.
    m_bus.connect(serviceName, objectPath, serviceName, QStringLiteral("ActionInvoked"), this,
                  SLOT(actionInvoked(uint, QString)));
    m_bus.connect(serviceName, objectPath, serviceName, QStringLiteral("NotificationClosed"), this,
                  SLOT(notificationClosed(uint, uint)));
    // Servers that speak version 1.2 send the token for the click just before ActionInvoked.
    m_bus.connect(serviceName, objectPath, serviceName, QStringLiteral("ActivationToken"), this,
                  SLOT(activationToken(uint, QString)));
    auto* watcher = new QDBusServiceWatcher(serviceName, m_bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this, &DBusNotificationCenter::ownerChanged);
    // Needed only to note what is shown; nothing waits for it.
    busId();
}

std::shared_ptr<NotificationCenter> DBusNotificationCenter::forSession(const QMap<QString, QString>& env) {
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return nullptr;
    }
    return std::make_shared<DBusNotificationCenter>(bus, shownFileIn(env));
}

std::optional<QString> DBusNotificationCenter::shownFileIn(const QMap<QString, QString>& env) {
    const QString folder = env.value(QStringLiteral("XDG_RUNTIME_DIR"));
    // A relative $XDG_RUNTIME_DIR is not trusted as a folder for the file, and nothing is noted.
    if (folder.isEmpty() || QDir::isRelativePath(folder)) {
        return std::nullopt;
    }
    return QDir(folder).filePath(shownFileName);
}

QCoro::Task<QString> DBusNotificationCenter::busId() {
    if (m_busId.isEmpty()) {
        const QPointer<DBusNotificationCenter> self(this);
        QDBusPendingCall call = m_bus.asyncCall(busCall(QStringLiteral("GetId")));
        const QDBusMessage reply = co_await call;
        // The object was deleted during the wait, so no member may be touched.
        if (!self) {
            co_return QString();
        }
        if (m_busId.isEmpty() && reply.type() == QDBusMessage::ReplyMessage) {
            m_busId = reply.arguments().value(0).toString();
            // note() skipped writing while the id was unknown, so the file is written now.
            if (!m_shown.isEmpty()) {
                note();
            }
        }
    }
    // A copy: QCoro moves from an lvalue handed to co_return.
    co_return QString(m_busId);
}

// Reads the last run's file, checks that the same bus and the same service instance are still
// there, adopts the noted numbers, rewrites the file, and returns the noted identifiers, not every
// identifier now known.
QCoro::Task<QStringList> DBusNotificationCenter::delivered() {
    const QPointer<DBusNotificationCenter> self(this);
    if (!m_file) {
        co_return QStringList();
    }
    const std::optional<Noted> noted = readNoted(*m_file);
    if (!noted) {
        co_return QStringList();
    }
    const QString bus = co_await busId();
    if (!self) {
        co_return QStringList();
    }
    QDBusPendingCall ownerCall = m_bus.asyncCall(busCall(QStringLiteral("GetNameOwner"), {serviceName}));
    const QDBusMessage owner = co_await ownerCall;
    if (!self) {
        co_return QStringList();
    }
    // A failed GetId gives an empty id, which never matches, so nothing noted is adopted then.
    const bool sameService = !bus.isEmpty() && bus == noted->bus && owner.type() == QDBusMessage::ReplyMessage &&
                             owner.arguments().value(0).toString() == noted->server;
    if (!sameService) {
        // What another service showed went with it, and its numbers mean nothing to this one.
        note();
        co_return QStringList();
    }
    // Entries this run already holds win over noted ones for the same identifier.
    if (m_server.isEmpty() || m_server == noted->server) {
        m_server = noted->server;
        for (auto it = noted->shown.constBegin(); it != noted->shown.constEnd(); ++it) {
            if (!m_shown.contains(it.key())) {
                m_shown.insert(it.key(), it.value());
            }
        }
    }
    note();
    co_return noted->shown.keys();
}

QCoro::Task<NotificationCenter::Permission> DBusNotificationCenter::permission() {
    const QPointer<DBusNotificationCenter> self(this);
    QDBusPendingCall ownedCall = m_bus.asyncCall(busCall(QStringLiteral("NameHasOwner"), {serviceName}));
    const QDBusMessage owned = co_await ownedCall;
    if (!self) {
        // A deleted object reports no permission and no reason.
        co_return Permission{false, std::nullopt};
    }
    if (owned.type() != QDBusMessage::ReplyMessage) {
        co_return Permission{false, failureText(owned)};
    }
    if (owned.arguments().value(0).toBool()) {
        co_return Permission{true, std::nullopt};
    }
    // The bus starts an activatable service on the first call.
    QDBusPendingCall namesCall = m_bus.asyncCall(busCall(QStringLiteral("ListActivatableNames")));
    const QDBusMessage names = co_await namesCall;
    if (names.type() != QDBusMessage::ReplyMessage) {
        co_return Permission{false, failureText(names)};
    }
    // Unowned but activatable counts as permitted, since the first Notify will start the service.
    co_return Permission{names.arguments().value(0).toStringList().contains(serviceName), std::nullopt};
}

QCoro::Task<std::optional<QString>> DBusNotificationCenter::add(QString identifier, QString title, QString body) {
    const QPointer<DBusNotificationCenter> self(this);
    // One Notify per identifier at a time: a second one sent before the first is answered would
    // not know the number to replace and would show a second notification.
    while (m_adding.contains(identifier)) {
        SignalWait settled(this, &DBusNotificationCenter::addSettled);
        co_await settled;
        if (!self) {
            co_return std::nullopt;
        }
    }
    m_adding.insert(identifier);

    QDBusMessage message =
        QDBusMessage::createMethodCall(serviceName, objectPath, serviceName, QStringLiteral("Notify"));
    const QVariantMap hints{
        {QStringLiteral("desktop-entry"), desktopEntry},
        {QStringLiteral("suppress-sound"), true},
    };
    // The known number makes the service replace that notification; 0 asks for a new one. The
    // action list pairs the key "default" with its label, and -1 leaves the expiry to the service.
    message.setArguments({appName, QVariant::fromValue(m_shown.value(identifier, 0u)), appIcon, title, body,
                          QStringList{defaultAction, appName}, hints, QVariant::fromValue(qint32(-1))});
    QDBusPendingCall call = m_bus.asyncCall(message);
    const QDBusMessage reply = co_await call;
    if (!self) {
        co_return std::nullopt;
    }
    m_adding.remove(identifier);
    // Whether remove() asked for this identifier while its Notify was under way; the mark is
    // cleared either way.
    const bool withdrawn = m_withdrawn.remove(identifier);

    std::optional<QString> failure;
    if (reply.type() != QDBusMessage::ReplyMessage) {
        failure = failureText(reply);
    } else {
        const uint id = reply.arguments().value(0).toUInt();
        // reply.service() is the unique name of the sender, so a new name means numbers from the
        // old one are invalid.
        if (reply.service() != m_server) {
            // Another service took over: it knows nothing of the old one's numbers.
            m_shown.clear();
            m_server = reply.service();
        }
        // The identifier was withdrawn while its Notify was pending, so what just appeared is
        // closed and not kept.
        if (withdrawn) {
            close(id);
            m_shown.remove(identifier);
        } else {
            m_shown.insert(identifier, id);
        }
        note();
    }
    // Emitted on failure too, so that a repost waiting on this identifier goes ahead.
    Q_EMIT addSettled();
    co_return failure;
}

// An identifier both shown and pending has its old number closed now and its new one closed when
// Notify answers.
void DBusNotificationCenter::remove(const QStringList& identifiers) {
    bool changed = false;
    for (const QString& identifier : identifiers) {
        if (m_adding.contains(identifier)) {
            m_withdrawn.insert(identifier);
        }
        if (const auto it = m_shown.constFind(identifier); it != m_shown.constEnd()) {
            close(it.value());
            m_shown.erase(it);
            changed = true;
        }
    }
    if (changed) {
        note();
    }
}

void DBusNotificationCenter::close(uint id) {
    QDBusMessage message =
        QDBusMessage::createMethodCall(serviceName, objectPath, serviceName, QStringLiteral("CloseNotification"));
    message.setArguments({QVariant::fromValue(id)});
    // Sent without waiting for an answer; a failure goes unnoticed.
    m_bus.send(message);
}

void DBusNotificationCenter::ownerChanged(const QString&, const QString&, const QString& newOwner) {
    // A new owner that is the server already known keeps the numbers; a service that vanished
    // gives an empty new owner and clears them.
    if (newOwner == m_server) {
        return;
    }
    // What the old service showed went with it; its numbers mean nothing to the new one.
    m_shown.clear();
    m_tokens.clear();
    m_server.clear();
    note();
}

bool DBusNotificationCenter::fromOurServer() const {
    // message() belongs to QDBusContext and means something only while a D-Bus delivery is
    // running, hence the calledFromDBus() check first.
    return calledFromDBus() && !m_server.isEmpty() && message().service() == m_server;
}

void DBusNotificationCenter::actionInvoked(uint id, const QString& action) {
    if (action != defaultAction || !fromOurServer()) {
        return;
    }
    // take() also drops the token; an empty string when none came before the click.
    const QString token = m_tokens.take(id);
    // A reverse lookup over m_shown; an unknown number gives an empty identifier and no signal.
    const QString identifier = m_shown.key(id);
    if (!identifier.isEmpty()) {
        Q_EMIT clicked(identifier, token);
    }
}

void DBusNotificationCenter::activationToken(uint id, const QString& token) {
    // Tokens are kept only for numbers this object showed, so unrelated tokens do not pile up.
    if (fromOurServer() && !m_shown.key(id).isEmpty()) {
        m_tokens.insert(id, token);
    }
}

void DBusNotificationCenter::notificationClosed(uint id, uint) {
    if (!fromOurServer()) {
        return;
    }
    // The token goes with the notification even when the number is not ours.
    m_tokens.remove(id);
    const QString identifier = m_shown.key(id);
    if (!identifier.isEmpty()) {
        m_shown.remove(identifier);
        note();
    }
}

void DBusNotificationCenter::note() {
    if (!m_file) {
        return;
    }
    // With nothing shown, or no known service, the file is removed rather than left stale.
    if (m_shown.isEmpty() || m_server.isEmpty()) {
        m_writes->wish([path = *m_file] { return removeFile(path); });
        return;
    }
    if (m_busId.isEmpty()) {
        return; // written once the bus has said which it is
    }
    QJsonObject shown;
    for (auto it = m_shown.constBegin(); it != m_shown.constEnd(); ++it) {
        shown.insert(it.key(), static_cast<qint64>(it.value()));
    }
    const QJsonObject object{
        {QStringLiteral("bus"), m_busId},
        {QStringLiteral("server"), m_server},
        {QStringLiteral("shown"), shown},
    };
    // Numbers go into JSON as qint64, which readNoted reads back with toInteger.
    m_writes->wish([path = *m_file, bytes = QJsonDocument(object).toJson(QJsonDocument::Compact)] {
        return writeWholeFile(path, bytes);
    });
}

} // namespace fernholm

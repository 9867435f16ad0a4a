/*
 * Registers the program with the session manager over D-Bus and turns the manager's end-of-session
 * signals into a single ending() signal. registerClient() keeps the client object path the manager
 * returns. That path is the registered state every other method checks, and the signal connections
 * are made only on it. queryEndSession() answers at once without blocking. EndSession or Stop set
 * m_ending and emit ending(); the program then calls endSessionDone() for the final, blocking
 * answer, and from then on unregisterClient() does nothing.
 */
#include "FernholmKit/platform/SessionManagerClient.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QPointer>

#include <QCoroDBusPendingCall>

namespace fernholm {

namespace {

// How long the last answer to the session manager may take before the program leaves anyway.
constexpr int lastAnswerMs = 2000;

} // namespace

SessionManagerClient::SessionManagerClient(const QDBusConnection& bus, QString appId, QObject* parent)
    : QObject(parent), m_bus(bus), m_appId(std::move(appId)) {}

QCoro::Task<bool> SessionManagerClient::registerClient(QString startupId) {
    // Guards the members after the await: if this object is destroyed while the call is pending,
    // the coroutine answers false without touching them.
    const QPointer<SessionManagerClient> self(this);
    // Without a bus this answers false; once registered it answers true without sending a second
    // RegisterClient.
    if (!m_bus.isConnected() || isRegistered()) {
        co_return isRegistered();
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(serviceName, objectPath, serviceName, QStringLiteral("RegisterClient"));
    call << m_appId << startupId;
    // Never start a session manager by asking for one.
    call.setAutoStartService(false);
    QDBusPendingCall pending = m_bus.asyncCall(call);
    const QDBusMessage reply = co_await pending;
    if (!self || reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        co_return false;
    }
    const QString path = qvariant_cast<QDBusObjectPath>(reply.arguments().constFirst()).path();
    if (path.isEmpty()) {
        co_return false;
    }
    m_clientPath = path;
    // QtDBus connects signals by signature only; naming the service takes only its owner's.
    m_bus.connect(serviceName, m_clientPath, clientInterface, QStringLiteral("QueryEndSession"), this,
                  SLOT(queryEndSession(uint)));
    m_bus.connect(serviceName, m_clientPath, clientInterface, QStringLiteral("EndSession"), this,
                  SLOT(endSession(uint)));
    m_bus.connect(serviceName, m_clientPath, clientInterface, QStringLiteral("Stop"), this, SLOT(stop()));
    co_return true;
}

void SessionManagerClient::queryEndSession(uint /*flags*/) {
    // Nothing here holds the session up: ending it is fine at any time.
    respond(false);
}

void SessionManagerClient::endSession(uint /*flags*/) {
    // EndSession and Stop may both arrive; m_ending makes ending() fire at most once.
    if (m_ending) {
        return;
    }
    m_ending = true;
    Q_EMIT ending();
}

void SessionManagerClient::stop() {
    if (m_ending) {
        return;
    }
    m_ending = true;
    Q_EMIT ending();
}

void SessionManagerClient::endSessionDone() {
    if (m_ending && isRegistered()) {
        respond(true);
    }
}

void SessionManagerClient::unregisterClient() {
    // Once ending, it does not unregister, and it keeps the path that endSessionDone() answers on.
    if (!isRegistered() || m_ending) {
        return;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(serviceName, objectPath, serviceName, QStringLiteral("UnregisterClient"));
    call << QVariant::fromValue(QDBusObjectPath(m_clientPath));
    m_bus.call(call, QDBus::Block, lastAnswerMs);
    // Cleared whether or not the call answered within lastAnswerMs, so isRegistered() turns false.
    m_clientPath.clear();
}

void SessionManagerClient::respond(bool blocking) {
    if (!isRegistered()) {
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(serviceName, m_clientPath, clientInterface,
                                                       QStringLiteral("EndSessionResponse"));
    // Always answers OK with an empty reason; a blocking call waits at most lastAnswerMs.
    call << true << QString();
    if (blocking) {
        m_bus.call(call, QDBus::Block, lastAnswerMs);
    } else {
        m_bus.asyncCall(call);
    }
}

} // namespace fernholm

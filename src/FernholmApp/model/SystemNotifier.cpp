/*
 * Queues desktop notifications and sends them only after the notification centre has answered a
 * permission query. m_busy marks that a centre query is in flight (the startup purge or a
 * permission check), and posts that arrive meanwhile just join m_pending. The path runs post,
 * checkSettingsIfPending, a zero-delay timer, askPermission, permissionAnswered, then
 * deliverPending, which hands each post to a detached deliver task. Each coroutine holds a
 * QPointer to the notifier and its own copy of the shared centre, so it can tell when the notifier
 * is gone and the centre stays alive through the wait.
 */
#include "FernholmApp/model/SystemNotifier.h"

#include <QPointer>
#include <QTimer>

Q_LOGGING_CATEGORY(notificationsLog, "com.orvendale.tarvine.notifications")

namespace fernholm {

namespace {

// Shows one notification; a failure is logged and the notification is lost.
QCoro::Task<> deliver(std::shared_ptr<NotificationCenter> center, QString identifier, QString title, QString body) {
    // The tag is used only in the warning below, to say which kind of notice failed.
    const char* tag = notificationTarget(identifier) == NotificationTarget::home ? "bypass" : "block";
    const std::optional<QString> failure = co_await center->add(identifier, title, body);
    if (failure) {
        qCWarning(notificationsLog, "%s notification failed: %s", tag, qUtf8Printable(*failure));
    }
}

} // namespace

SystemNotifier::SystemNotifier(std::shared_ptr<NotificationCenter> center, QObject* parent)
    : QObject(parent), m_center(std::move(center)) {
    // With a null centre there is no click connection and no purge, and each later public call
    // returns early.
    if (!m_center) {
        qCInfo(notificationsLog, "no session bus: notifications are off");
        return;
    }
    connect(m_center.get(), &NotificationCenter::clicked, this,
            [this](const QString& identifier, const QString& activationToken) {
                if (onClick) {
                    onClick(notificationTarget(identifier), activationToken);
                }
            });
    // Started here and left to run. m_busy holds back permission checks until the purge ends, so
    // old bypass notices are withdrawn before anything new is shown.
    purgeStaleBypassNotifications();
}

QStringList SystemNotifier::pendingIdentifiers() const {
    QStringList identifiers;
    for (const Post& post : m_pending) {
        identifiers.append(post.identifier);
    }
    return identifiers;
}

QCoro::Task<> SystemNotifier::purgeStaleBypassNotifications() {
    const QPointer<SystemNotifier> self(this);
    const std::shared_ptr<NotificationCenter> center = m_center;
    m_busy = true;
    const QStringList delivered = co_await center->delivered();
    // The notifier may have been destroyed during the wait; the local copy of the pointer keeps
    // the centre itself alive.
    if (!self) {
        co_return;
    }
    QStringList stale;
    for (const QString& identifier : delivered) {
        if (identifier.startsWith(bypassNotificationPrefix)) {
            stale.append(identifier);
        }
    }
    if (!stale.isEmpty()) {
        center->remove(stale);
    }
    // Posts queued while the purge ran get their permission check now.
    m_busy = false;
    checkSettingsIfPending();
}

void SystemNotifier::post(const QString& identifier, const QString& title, const QString& body) {
    if (!m_center) {
        return;
    }
    const auto queued = std::find_if(m_pending.begin(), m_pending.end(),
                                     [&](const Post& post) { return post.identifier == identifier; });
    // A repeated identifier replaces the queued text in place, so the queue holds at most one post
    // per identifier and keeps the original order.
    if (queued != m_pending.end()) {
        queued->title = title;
        queued->body = body;
    } else {
        m_pending.append(Post{identifier, title, body});
    }
    checkSettingsIfPending();
}

void SystemNotifier::checkSettingsIfPending() {
    // While a query is out, a new post only waits in the queue; the pending answer will cover it.
    if (!m_center || m_pending.isEmpty() || m_busy) {
        return;
    }
    m_busy = true;
    // Asked on the next turn of the event loop: the posts of this turn go out together, however
    // soon the centre answers.
    QTimer::singleShot(0, this, [this] { askPermission(); });
}

QCoro::Task<> SystemNotifier::askPermission() {
    const QPointer<SystemNotifier> self(this);
    const std::shared_ptr<NotificationCenter> center = m_center;
    const NotificationCenter::Permission permission = co_await center->permission();
    if (self) {
        permissionAnswered(permission);
    }
}

void SystemNotifier::permissionAnswered(const NotificationCenter::Permission& permission) {
    // Cleared first, so any post made after this answer starts a fresh check.
    m_busy = false;
    if (permission.failure) {
        qCWarning(notificationsLog, "notification service query failed: %s", qUtf8Printable(*permission.failure));
    }
    if (permission.allowed) {
        deliverPending();
        return;
    }
    // When refused, everything queued is dropped rather than kept for a later answer, and the info
    // line is written once per notifier.
    m_pending.clear();
    if (!m_loggedDenied) {
        m_loggedDenied = true;
        qCInfo(notificationsLog, "no notification service on the session bus");
    }
}

void SystemNotifier::deliverPending() {
    if (!m_center || m_pending.isEmpty()) {
        return;
    }
    // The queue is emptied before the loop, so posts made while the deliveries are suspended go
    // through a new check instead of being sent twice.
    const QList<Post> posts = std::exchange(m_pending, {});
    for (const Post& post : posts) {
        deliver(m_center, post.identifier, post.title, post.body);
    }
}

void SystemNotifier::remove(const QStringList& identifiers) {
    if (!m_center || identifiers.isEmpty()) {
        return;
    }
    // Withdrawn from both the queue and the centre, so a post still waiting for permission never
    // appears later.
    m_pending.removeIf([&](const Post& post) { return identifiers.contains(post.identifier); });
    m_center->remove(identifiers);
}

} // namespace fernholm

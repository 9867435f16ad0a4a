#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <QCoroTask>

namespace fernholm {

// The program as a client of the desktop's session manager on the session bus
// (org.gnome.SessionManager, as GNOME's, Cinnamon's, MATE's and Budgie's serve it), so that it
// hears of the end of the session while the session bus, and the settings daemon behind it, are
// still there. Without a session manager nothing happens.
//
//     SessionManagerClient session(QDBusConnection::sessionBus(), "com.orvendale.tarvine");
//     connect(&session, &SessionManagerClient::ending, app, [&] { app->quit(); });
//     session.registerClient(qEnvironmentVariable("DESKTOP_AUTOSTART_ID"));
class SessionManagerClient : public QObject {
    Q_OBJECT
public:
    static inline const QString serviceName = QStringLiteral("org.gnome.SessionManager");
    static inline const QString objectPath = QStringLiteral("/org/gnome/SessionManager");
    static inline const QString clientInterface = QStringLiteral("org.gnome.SessionManager.ClientPrivate");

    SessionManagerClient(const QDBusConnection& bus, QString appId, QObject* parent = nullptr);

    // Registers with the session manager; `startupId` is the one the session gave a program it
    // started itself (DESKTOP_AUTOSTART_ID), else empty. Answers whether it is registered.
    QCoro::Task<bool> registerClient(QString startupId);
    bool isRegistered() const { return !m_clientPath.isEmpty(); }
    // After ending(): the program is done, the session may end. Waits a moment for the session
    // manager to take it in, since the program leaves right after.
    void endSessionDone();
    // A quit of the program's own: the session manager forgets it.
    void unregisterClient();

Q_SIGNALS:
    // The session ends now (or the session manager asks the program to leave): put everything
    // back while the bus is still there, then endSessionDone() and quit.
    void ending();

private Q_SLOTS:
    void queryEndSession(uint flags);
    void endSession(uint flags);
    void stop();

private:
    void respond(bool blocking);

    QDBusConnection m_bus;
    const QString m_appId;
    QString m_clientPath;
    bool m_ending = false;
};

} // namespace fernholm

// The program as a client of the desktop's session manager, on a private session bus
// (with-secret-service.sh --keyring none): the test serves the session manager's side from a
// thread of its own, on a connection of its own, as another process would.
#include "FernholmKit/platform/SessionManagerClient.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QMutex>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <QCoroTask>

using namespace fernholm;

namespace {

// Object path that the fake manager hands back from RegisterClient; the test also serves the
// ClientPrivate object there and sends the session signals from it, so the client under test sees
// one consistent client object.
const QString clientPath = QStringLiteral("/org/gnome/SessionManager/Client7");

// Stands in for the session manager's main object, exported with all its slots at
// /org/gnome/SessionManager on the "manager" connection. Its slots run on the serving thread, so
// each call is recorded under the lock and read back only through SessionManagerTest::registered.
class Manager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.gnome.SessionManager")
public:
    mutable QMutex lock;
    QStringList registered;
public Q_SLOTS:
    // Records "appId|startupId"; an empty startup id gives "com.orvendale.tarvine|", as
    // aQuitOfItsOwnUnregisters expects.
    QDBusObjectPath RegisterClient(const QString& appId, const QString& startupId) {
        QMutexLocker locked(&lock);
        registered.append(appId + QLatin1Char('|') + startupId);
        return QDBusObjectPath(clientPath);
    }
    void UnregisterClient(const QDBusObjectPath& client) {
        QMutexLocker locked(&lock);
        registered.append(QStringLiteral("unregistered ") + client.path());
    }
};

// Stands in for the client object the manager owns at clientPath; each EndSessionResponse the
// program sends adds one bool, in order of arrival.
class Client : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.gnome.SessionManager.ClientPrivate")
public:
    mutable QMutex lock;
    QList<bool> answers;
public Q_SLOTS:
    void EndSessionResponse(bool ok, const QString& /*reason*/) {
        QMutexLocker locked(&lock);
        answers.append(ok);
    }
};

} // namespace

class SessionManagerTest : public QObject {
    Q_OBJECT

    QThread m_thread;
    // Both point at objects on the stack of the running test function and are valid only while it
    // runs; answers() and registered() dereference them without a check.
    Manager* m_manager = nullptr;
    Client* m_client = nullptr;

    // Returns a copy taken under the lock, so QTRY_COMPARE can poll from the main thread while the
    // serving thread appends.
    QList<bool> answers() const {
        QMutexLocker locked(&m_client->lock);
        return m_client->answers;
    }
    QStringList registered() const {
        QMutexLocker locked(&m_manager->lock);
        return m_manager->registered;
    }
    // Emits the signal from clientPath on the separate "manager" connection, as the session
    // manager would. QueryEndSession and EndSession carry one uint flags argument (0 here); Stop
    // carries none.
    void tell(const char* signal) {
        QDBusMessage message =
            QDBusMessage::createSignal(clientPath, SessionManagerClient::clientInterface, QString::fromLatin1(signal));
        if (qstrcmp(signal, "Stop") != 0) {
            message << 0u;
        }
        QVERIFY(QDBusConnection(QStringLiteral("manager")).send(message));
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY2(qEnvironmentVariable("FERNHOLM_PRIVATE_BUS") == QLatin1String("1"),
                 "run through tests/support/with-secret-service.sh --keyring none (ctest does)");
        QVERIFY(QDBusConnection::sessionBus().isConnected());
    }

    void withoutASessionManagerNothingHappens() {
        SessionManagerClient client(QDBusConnection::sessionBus(), QStringLiteral("com.orvendale.tarvine"));
        QCOMPARE(QCoro::waitFor(client.registerClient(QString())), false);
        QVERIFY(!client.isRegistered());
    }

    void theEndOfTheSession_data() {
        QTest::addColumn<QByteArray>("signal");
        QTest::newRow("EndSession") << QByteArray("EndSession");
        QTest::newRow("Stop") << QByteArray("Stop");
    }
    void theEndOfTheSession() {
        QFETCH(QByteArray, signal);
        // A second connection to the same bus, under the name "manager", gives the served objects
        // a unique bus name of their own, apart from the client's connection.
        QDBusConnection bus =
            QDBusConnection::connectToBus(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("manager"));
        QVERIFY(bus.isConnected());
        Manager manager;
        Client served;
        m_manager = &manager;
        m_client = &served;
        // Moved before the thread starts, so their slots run in m_thread's event loop while the
        // main thread blocks in QCoro::waitFor or a QTRY loop.
        manager.moveToThread(&m_thread);
        served.moveToThread(&m_thread);
        m_thread.start();
        // Declared after manager and served, so it runs before they are destroyed: the thread
        // stops first, and the named connection is dropped so the next test can open "manager"
        // again.
        const auto done = qScopeGuard([&] {
            m_thread.quit();
            m_thread.wait();
            QDBusConnection::disconnectFromBus(QStringLiteral("manager"));
        });
        QVERIFY(
            bus.registerObject(QStringLiteral("/org/gnome/SessionManager"), &manager, QDBusConnection::ExportAllSlots));
        QVERIFY(bus.registerObject(clientPath, &served, QDBusConnection::ExportAllSlots));
        // The service name is claimed only after both objects are exported, so the client never
        // reaches the name before there is something to call.
        QVERIFY(bus.registerService(SessionManagerClient::serviceName));

        SessionManagerClient client(QDBusConnection::sessionBus(), QStringLiteral("com.orvendale.tarvine"));
        QSignalSpy ending(&client, &SessionManagerClient::ending);
        QVERIFY(QCoro::waitFor(client.registerClient(QStringLiteral("startup-7"))));
        QVERIFY(client.isRegistered());
        QCOMPARE(registered(), QStringList{"com.orvendale.tarvine|startup-7"});

        // Asked first: the answer is yes at once, and nothing ends yet.
        tell("QueryEndSession");
        QTRY_COMPARE(answers(), QList<bool>{true});
        QCOMPARE(ending.size(), 0);

        tell(signal.constData());
        QTRY_COMPARE(ending.size(), 1);
        // Told again (and asked again, so that both have arrived): the end is under way once.
        tell(signal.constData());
        tell("QueryEndSession");
        QTRY_COMPARE(answers(), (QList<bool>{true, true}));
        QCOMPARE(ending.size(), 1);
        // Done: the session manager hears so before the program leaves; it is not unregistered.
        client.endSessionDone();
        // A plain QCOMPARE: by the time endSessionDone returned, its answer had already reached
        // the served Client.
        QCOMPARE(answers(), (QList<bool>{true, true, true}));
        client.unregisterClient();
        QCOMPARE(registered(), QStringList{"com.orvendale.tarvine|startup-7"});
        QCOMPARE(ending.size(), 1);
    }

    // Here no Client object is exported at clientPath, so any EndSessionResponse would reach
    // nothing; answers() must stay empty.
    void aQuitOfItsOwnUnregisters() {
        QDBusConnection bus =
            QDBusConnection::connectToBus(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("manager"));
        QVERIFY(bus.isConnected());
        Manager manager;
        Client served;
        m_manager = &manager;
        m_client = &served;
        manager.moveToThread(&m_thread);
        served.moveToThread(&m_thread);
        m_thread.start();
        const auto done = qScopeGuard([&] {
            m_thread.quit();
            m_thread.wait();
            QDBusConnection::disconnectFromBus(QStringLiteral("manager"));
        });
        QVERIFY(
            bus.registerObject(QStringLiteral("/org/gnome/SessionManager"), &manager, QDBusConnection::ExportAllSlots));
        QVERIFY(bus.registerService(SessionManagerClient::serviceName));

        SessionManagerClient client(QDBusConnection::sessionBus(), QStringLiteral("com.orvendale.tarvine"));
        QVERIFY(QCoro::waitFor(client.registerClient(QString())));
        // With no end of session under way, endSessionDone sends no response.
        client.endSessionDone(); // no end under way: nothing to answer
        client.unregisterClient();
        QCOMPARE(registered(), (QStringList{"com.orvendale.tarvine|", "unregistered " + clientPath}));
        QVERIFY(!client.isRegistered());
        QVERIFY(answers().isEmpty());
    }
};

QTEST_GUILESS_MAIN(SessionManagerTest)
#include "tst_sessionmanager.moc"

// Every way the built program can end, on a desktop of its own: an X server (Xvfb) and a session
// bus (dbus-daemon, with a keyring and, on the dconf backend, dconf's settings daemon started on
// demand) that the test starts and can take away, a home folder of its own, and the stand-in
// gateway in the mode that behaves towards the desktop as the gateway does: it points the
// desktop's proxy (GSettings, keyfile or dconf) at itself while protection is on, leaves it so
// when it is stopped or dies, and sets no parent-death signal of its own.
//
// Each case starts the program with protection on, waits until the proxy points at the gateway,
// ends the program one way and checks that the proxy is as the user had it again (none, unless the
// user set one of their own before or while the program ran) and that no gateway is left. The
// table of the endings' outcomes is printed at the end.
//
// The program uses the real port 9090, so no two such tests run at once.

#include "support/BuildTree.h"
#include "support/ProcessesUnder.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QScopeGuard>
#include <QSettings>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>
#include <utility>
#include <vector>

#include <unistd.h>

namespace {

constexpr quint16 port = 9090;
// A start on a loaded machine: the program, its gateway's proof, the first poll.
constexpr int startBound = 60'000;
// A way out takes up to the terminate grace (5 s) and the proxy tool; a loaded machine stretches it.
constexpr int endBound = 30'000;

// waitForFinished answers false for a process whose end the event loop has already taken in.
bool hasEnded(QProcess* process, int bound) {
    return process->state() == QProcess::NotRunning || process->waitForFinished(bound);
}

QString run(const QStringList& command, const QProcessEnvironment& env, int* code = nullptr,
            const QByteArray& input = {}) {
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(command.first(), command.mid(1));
    if (!input.isEmpty()) {
        process.write(input);
    }
    process.closeWriteChannel();
    if (!process.waitForFinished(45'000)) {
        process.kill();
        process.waitForFinished();
    }
    if (code) {
        *code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }
    return QString::fromLocal8Bit(process.readAll()).trimmed();
}

using fernholm::test::processesUnder;

class SessionClient : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.gnome.SessionManager.ClientPrivate")
public:
    QList<bool> answers; // EndSessionResponse's is_ok, in order
public Q_SLOTS:
    void EndSessionResponse(bool ok, const QString& /*reason*/) { answers.append(ok); }
};

// The session manager of the desktop, as far as a client sees it: it registers each client under
// a path of its own and, when the session ends, tells each and waits for its answer.
class SessionManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.gnome.SessionManager")
public:
    explicit SessionManager(const QDBusConnection& bus) : m_bus(bus) {}
    QMap<QString, QString> paths; // app id -> its client's path
    std::vector<std::unique_ptr<SessionClient>> clients;
    SessionClient* clientAt(const QString& path) const {
        const qsizetype i = path.section(QStringLiteral("Client"), -1).toLongLong() - 1;
        return i >= 0 && i < qsizetype(clients.size()) ? clients.at(size_t(i)).get() : nullptr;
    }
public Q_SLOTS:
    QDBusObjectPath RegisterClient(const QString& appId, const QString& /*startupId*/) {
        clients.push_back(std::make_unique<SessionClient>());
        const QString path = QStringLiteral("/org/gnome/SessionManager/Client%1").arg(clients.size());
        m_bus.registerObject(path, clients.back().get(), QDBusConnection::ExportAllSlots);
        paths.insert(appId, path);
        return QDBusObjectPath(path);
    }
    void UnregisterClient(const QDBusObjectPath& /*client*/) {}

private:
    QDBusConnection m_bus;
};

// One user's desktop: a home folder, an X server, a session bus, the stand-in checkout.
class Desktop {
public:
    explicit Desktop(QString backend) : m_backend(std::move(backend)) {}
    ~Desktop() {
        for (const auto& program : m_programs) {
            if (program->state() != QProcess::NotRunning) {
                program->kill();
                program->waitForFinished();
            }
        }
        for (const QString& pid : processesUnder(checkout())) {
            ::kill(pid.toInt(), SIGCONT);
            ::kill(pid.toInt(), SIGKILL);
        }
        if (m_bus.state() != QProcess::NotRunning) {
            m_bus.kill();
            m_bus.waitForFinished();
        }
        if (m_x.state() != QProcess::NotRunning) {
            m_x.kill();
            m_x.waitForFinished();
        }
    }

    // The home, the checkout, the X server and the bus; what failed, or nothing.
    QString start() {
        if (!m_home.isValid()) {
            return QStringLiteral("no temporary folder");
        }
        QDir().mkpath(checkout() + QStringLiteral("/.venv/bin"));
        if (!QFile::link(fernholm::test::inBuild(FERNHOLM_FAKE_GATEWAY),
                         checkout() + QStringLiteral("/.venv/bin/python"))) {
            return QStringLiteral("cannot link the stand-in gateway");
        }
        QDir().mkpath(home("run"));
        QFile::setPermissions(home("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QDir().mkpath(home("tmp"));

        m_env = QProcessEnvironment::systemEnvironment();
        for (const char* gone : {"SESSION_MANAGER", "DESKTOP_AUTOSTART_ID", "WAYLAND_DISPLAY", "GNOME_KEYRING_CONTROL",
                                 "SSH_AUTH_SOCK", "XAUTHORITY"}) {
            m_env.remove(QString::fromLatin1(gone));
        }
        m_env.insert(QStringLiteral("HOME"), m_home.path());
        m_env.insert(QStringLiteral("XDG_CONFIG_HOME"), home(".config"));
        m_env.insert(QStringLiteral("XDG_DATA_HOME"), home(".local/share"));
        m_env.insert(QStringLiteral("XDG_CACHE_HOME"), home(".cache"));
        m_env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home("run"));
        m_env.insert(QStringLiteral("TMPDIR"), home("tmp"));
        m_env.insert(QStringLiteral("GSETTINGS_BACKEND"), m_backend);
        m_env.insert(QStringLiteral("TARVINE_REPO"), checkout());
        m_env.insert(QStringLiteral("FAKE_GW_DESKTOP_PROXY"), QStringLiteral("1"));
        m_env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        m_env.insert(QStringLiteral("QT_XCB_GL_INTEGRATION"), QStringLiteral("none"));
        m_env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        m_env.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
        m_env.insert(QStringLiteral("FERNHOLM_NO_ANIMATIONS"), QStringLiteral("1"));

        QSettings settings(home(".config/Orvendale/Tarvine.conf"), QSettings::IniFormat);
        settings.setValue(QStringLiteral("hasCompletedSetup"), true);
        settings.setValue(QStringLiteral("hasSeenTour"), true);
        settings.setValue(QStringLiteral("appLanguage"), QStringLiteral("en"));
        settings.sync();

        // The X server names its display once it is ready for clients.
        const QString displayFile = home("display");
        m_x.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_x.start(QStringLiteral("bash"),
                  {QStringLiteral("-c"),
                   QStringLiteral("exec Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x800x24 3>\"$0\""), displayFile});
        const auto display = [&displayFile] {
            QFile file(displayFile);
            return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()).trimmed() : QString();
        };
        if (!QTest::qWaitFor([&] { return !display().isEmpty() || m_x.state() == QProcess::NotRunning; }, 20'000) ||
            display().isEmpty()) {
            return QStringLiteral("Xvfb did not start (xvfb)");
        }
        m_env.insert(QStringLiteral("DISPLAY"), QLatin1Char(':') + display());

        m_bus.setProcessEnvironment(m_env);
        m_bus.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_bus.start(QStringLiteral("dbus-daemon"),
                    {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        if (!QTest::qWaitFor([this] { return m_bus.canReadLine() || m_bus.state() == QProcess::NotRunning; }, 20'000) ||
            !m_bus.canReadLine()) {
            return QStringLiteral("dbus-daemon did not start (dbus-bin)");
        }
        m_address = QString::fromLatin1(m_bus.readLine()).trimmed();
        m_env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);

        // A fresh login keyring, unlocked with an empty password, as at a desktop login.
        int code = -1;
        const QString keyring = run({QStringLiteral("gnome-keyring-daemon"), QStringLiteral("--unlock"),
                                     QStringLiteral("--components=secrets")},
                                    m_env, &code, "\n");
        if (code != 0) {
            return QStringLiteral("gnome-keyring-daemon: ") + keyring;
        }
        // The accessibility bus, which a desktop session starts at login.
        run({QStringLiteral("dbus-send"), QStringLiteral("--session"), QStringLiteral("--print-reply"),
             QStringLiteral("--dest=org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
             QStringLiteral("org.a11y.Bus.GetAddress")},
            m_env, &code);
        if (code != 0) {
            return QStringLiteral("the accessibility bus did not start (at-spi2-core)");
        }
        // The settings store works, and is the one asked for.
        if (!setProxyMode(QStringLiteral("none")) || proxyMode() != QLatin1String("'none'")) {
            return QStringLiteral("gsettings cannot write the proxy settings (gsettings-desktop-schemas, dconf)");
        }
        const bool dconf = QFileInfo::exists(home(".config/dconf/user"));
        const bool keyfile = QFileInfo::exists(home(".config/glib-2.0/settings/keyfile"));
        if (dconf != (m_backend == QLatin1String("dconf")) || keyfile != (m_backend == QLatin1String("keyfile"))) {
            return QStringLiteral("the settings did not reach the %1 backend").arg(m_backend);
        }
        return {};
    }

    QString home(const char* path) const { return m_home.filePath(QString::fromLatin1(path)); }
    QString checkout() const { return m_home.filePath(QStringLiteral("checkout")); }
    QString note() const { return home(".local/share/Tarvine/proxy-note.json"); }
    const QString& busAddress() const { return m_address; }

    // The program, with the stand-in's switches in `extra`; with `errorsRead`, its standard error
    // is kept for the test to read instead of passed on.
    QProcess* launch(bool protectionOn = true, const QMap<QString, QString>& extra = {}, bool errorsRead = false) {
        QProcessEnvironment env = m_env;
        if (protectionOn) {
            env.insert(QStringLiteral("FAKE_GW_PROTECTION_ON"), QStringLiteral("1"));
        }
        for (auto it = extra.cbegin(); it != extra.cend(); ++it) {
            env.insert(it.key(), it.value());
        }
        auto program = std::make_unique<QProcess>();
        program->setProcessEnvironment(env);
        program->setProcessChannelMode(errorsRead ? QProcess::ForwardedOutputChannel : QProcess::ForwardedChannels);
        program->start(fernholm::test::inBuild(FERNHOLM_PROGRAM), {});
        m_programs.push_back(std::move(program));
        return m_programs.back().get();
    }

    QString proxyMode() const {
        return run({QStringLiteral("gsettings"), QStringLiteral("get"), QStringLiteral("org.gnome.system.proxy"),
                    QStringLiteral("mode")},
                   m_env);
    }
    bool setProxyMode(const QString& mode) const {
        int code = -1;
        run({QStringLiteral("gsettings"), QStringLiteral("set"), QStringLiteral("org.gnome.system.proxy"),
             QStringLiteral("mode"), mode},
            m_env, &code);
        return code == 0;
    }
    // Sets keys of the desktop's proxy settings: {schema suffix, key, value as gsettings takes it}.
    bool setProxy(const QList<QStringList>& keys) const {
        for (const QStringList& key : keys) {
            int code = -1;
            run({QStringLiteral("gsettings"), QStringLiteral("set"),
                 QStringLiteral("org.gnome.system.proxy") + key.at(0), key.at(1), key.at(2)},
                m_env, &code);
            if (code != 0) {
                return false;
            }
        }
        return true;
    }
    // The proxy as it works, in one line: the mode, the automatic configuration, the bypass list,
    // and each kind's server where it has a host (a port without a host does nothing).
    QString proxyState() const {
        const auto get = [this](const char* schema, const char* key) {
            return run({QStringLiteral("gsettings"), QStringLiteral("get"),
                        QStringLiteral("org.gnome.system.proxy") + QString::fromLatin1(schema),
                        QString::fromLatin1(key)},
                       m_env);
        };
        QStringList parts{QStringLiteral("mode ") + get("", "mode"), QStringLiteral("pac ") + get("", "autoconfig-url"),
                          QStringLiteral("ignore ") + get("", "ignore-hosts")};
        for (const char* kind : {".http", ".https"}) {
            const QString host = get(kind, "host");
            parts << QString::fromLatin1(kind + 1) + QLatin1Char(' ') +
                         (host == QLatin1String("''") ? QStringLiteral("off")
                                                      : host + QLatin1Char(':') + get(kind, "port"));
        }
        return parts.join(QStringLiteral(" | "));
    }
    QString httpHost() const {
        return run({QStringLiteral("gsettings"), QStringLiteral("get"), QStringLiteral("org.gnome.system.proxy.http"),
                    QStringLiteral("host")},
                   m_env);
    }

    QStringList gateways() const { return processesUnder(checkout()); }

    QString drive(const QStringList& arguments, int* code) const {
        return run(QStringList{QStringLiteral("/usr/bin/python3"), fernholm::test::inSource(FERNHOLM_DRIVER)} +
                       arguments,
                   m_env, code);
    }

    void killX() { m_x.kill(); }
    void endBus() { m_bus.terminate(); }
    bool busEnded(int bound) { return hasEnded(&m_bus, bound); }

private:
    const QString m_backend;
    QTemporaryDir m_home;
    QProcess m_x;
    QProcess m_bus;
    QString m_address;
    QProcessEnvironment m_env;
    std::vector<std::unique_ptr<QProcess>> m_programs;
};

struct Outcome {
    QString ending;
    QString backend;
    QString mode;
    int gatewaysLeft = -1;
};

} // namespace

class EndingsTest : public QObject {
    Q_OBJECT

    QList<Outcome> m_outcomes;

    // Up: the gateway proven, protection on, the proxy pointing at it and noted.
    void waitUntilProtected(Desktop& desktop, QProcess* program) {
        QVERIFY2(program->waitForStarted(), qPrintable(program->errorString()));
        // Noted before the launch; the first status names the gateway's service in the note.
        QTRY_VERIFY_WITH_TIMEOUT(noteNamesService(desktop) || program->state() == QProcess::NotRunning, startBound);
        QVERIFY2(program->state() == QProcess::Running, "the program ended on its own");
        QCOMPARE(desktop.proxyMode(), QStringLiteral("'manual'"));
        QCOMPARE(desktop.httpHost(), QStringLiteral("'127.0.0.1'"));
        QCOMPARE(desktop.gateways().size(), 1);
    }

    static bool noteNamesService(const Desktop& desktop) {
        QFile note(desktop.note());
        return note.open(QIODevice::ReadOnly) && note.readAll().contains("\"service\"");
    }

    // Kills the program, then starts it again with protection off and lets it end: the proxy is
    // put back by that start, before its own gateway is launched.
    void killThenStartAgain(Desktop& desktop, QProcess*& program) {
        program->kill();
        QVERIFY(hasEnded(program, endBound));
        // The gateway dies with its program; the proxy stays pointing at it, as nothing was left
        // to put it back.
        QTRY_VERIFY_WITH_TIMEOUT(desktop.gateways().isEmpty(), endBound);
        QVERIFY(QFileInfo::exists(desktop.note()));
        program = desktop.launch(false);
        QVERIFY2(program->waitForStarted(), qPrintable(program->errorString()));
        QTRY_COMPARE_WITH_TIMEOUT(desktop.gateways().size(), 1, startBound);
        program->terminate();
    }

    void record(const QString& ending, const QString& backend, Desktop& desktop) {
        m_outcomes.append({ending, backend, desktop.proxyMode(), static_cast<int>(desktop.gateways().size())});
    }

private Q_SLOTS:
    void initTestCase() {
        QTcpServer probe;
        QVERIFY2(probe.listen(QHostAddress::LocalHost, port),
                 "port 9090 is taken by another program: this test runs the real program, which needs that port");
    }

    void cleanupTestCase() {
        qInfo("| ending | settings | proxy mode afterwards | gateways left |");
        qInfo("|---|---|---|---|");
        for (const Outcome& outcome : m_outcomes) {
            qInfo("| %s | %s | %s | %d |", qPrintable(outcome.ending), qPrintable(outcome.backend),
                  qPrintable(outcome.mode), outcome.gatewaysLeft);
        }
    }

    void endings_data() {
        QTest::addColumn<QString>("ending");
        QTest::addColumn<QString>("backend");
        for (const char* backend : {"keyfile", "dconf"}) {
            for (const char* ending : {"quit", "SIGTERM", "SIGKILL, then the next start", "X server killed",
                                       "session ended", "session bus gone, then SIGTERM"}) {
                QTest::addRow("%s, %s", ending, backend) << QString::fromLatin1(ending) << QString::fromLatin1(backend);
            }
        }
    }
    void endings() {
        QFETCH(QString, ending);
        QFETCH(QString, backend);
        Desktop desktop(backend);
        const QString why = desktop.start();
        QVERIFY2(why.isEmpty(), qPrintable(why));

        // The session manager, on the session bus before the program comes.
        QDBusConnection bus = QDBusConnection::connectToBus(desktop.busAddress(), QStringLiteral("endings"));
        const auto disconnect = qScopeGuard([] { QDBusConnection::disconnectFromBus(QStringLiteral("endings")); });
        SessionManager manager(bus);
        if (ending == QLatin1String("session ended")) {
            QVERIFY(bus.isConnected());
            QVERIFY(bus.registerObject(QStringLiteral("/org/gnome/SessionManager"), &manager,
                                       QDBusConnection::ExportAllSlots));
            QVERIFY(bus.registerService(QStringLiteral("org.gnome.SessionManager")));
        }

        QProcess* program = desktop.launch();
        waitUntilProtected(desktop, program);
        if (QTest::currentTestFailed()) {
            return;
        }
        const QString pid = QString::number(program->processId());

        int expectedCode = 0;
        if (ending == QLatin1String("quit")) {
            int code = -1;
            const QString said = desktop.drive({pid, QStringLiteral("menu"), QStringLiteral("Quit")}, &code);
            QVERIFY2(code == 0, qPrintable(said));
        } else if (ending == QLatin1String("SIGTERM")) {
            program->terminate();
        } else if (ending == QLatin1String("SIGKILL, then the next start")) {
            QCOMPARE(desktop.proxyMode(), QStringLiteral("'manual'"));
            killThenStartAgain(desktop, program);
            if (QTest::currentTestFailed()) {
                return;
            }
        } else if (ending == QLatin1String("X server killed")) {
            // Qt's X11 connection breaks, and it calls exit(1).
            desktop.killX();
            expectedCode = 1;
        } else if (ending == QLatin1String("session ended")) {
            // Other clients (the keyring) may register too; the program's own is told.
            const QString appId = QStringLiteral("com.orvendale.tarvine");
            QTRY_VERIFY_WITH_TIMEOUT(manager.paths.contains(appId), startBound);
            const QString path = manager.paths.value(appId);
            const SessionClient* client = manager.clientAt(path);
            QVERIFY(client);
            const auto tell = [&](const char* signal) {
                return bus.send(QDBusMessage::createSignal(path,
                                                           QStringLiteral("org.gnome.SessionManager.ClientPrivate"),
                                                           QString::fromLatin1(signal))
                                << 0u);
            };
            QVERIFY(tell("QueryEndSession"));
            QTRY_COMPARE_WITH_TIMEOUT(client->answers, QList<bool>{true}, endBound);
            QCOMPARE(program->state(), QProcess::Running);
            QVERIFY(tell("EndSession"));
            // Answered once everything is back, while the bus is still there.
            QTRY_COMPARE_WITH_TIMEOUT(client->answers, (QList<bool>{true, true}), endBound);
            QCOMPARE(desktop.proxyMode(), QStringLiteral("'none'"));
        } else if (ending == QLatin1String("session bus gone, then SIGTERM")) {
            desktop.endBus();
            QVERIFY(desktop.busEnded(endBound));
            // It may be on its way out already (GLib's bus connection raises SIGTERM when its bus
            // goes); the signal then changes nothing.
            program->terminate();
        }

        QVERIFY2(hasEnded(program, endBound), "the program did not end");
        QCOMPARE(program->exitStatus(), QProcess::NormalExit);
        QCOMPARE(program->exitCode(), expectedCode);
        QTRY_VERIFY_WITH_TIMEOUT(desktop.gateways().isEmpty(), endBound);
        record(ending, backend, desktop);
        QCOMPARE(desktop.proxyMode(), QStringLiteral("'none'"));
        // A clean end leaves no note behind.
        QVERIFY(!QFileInfo::exists(desktop.note()));
    }

    // The desktop as the user set it before the start, or changed it while protection was on: at
    // the end it is exactly that again, whatever the gateway took and parked.
    void theUsersProxy_data() {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QList<QStringList>>("before");    // set before the program starts
        QTest::addColumn<QList<QStringList>>("meanwhile"); // set by the user while protected
        QTest::addColumn<bool>("killed");                  // SIGKILL and the next start, or a quit

        const QList<QStringList> pac{{"", "mode", "'auto'"}, {"", "autoconfig-url", "'http://wpad.example/proxy.pac'"}};
        const QList<QStringList> company{
            {".http", "host", "'corp-proxy.example'"},
            {".http", "port", "8080"},
            {".https", "host", "'corp-proxy.example'"},
            {".https", "port", "8080"},
            {"", "ignore-hosts", "['localhost', '127.0.0.0/8', '::1', '*.corp.example', '10.0.0.0/8']"},
            {"", "mode", "'manual'"}};
        const QList<QStringList> disabled{{"", "mode", "'none'"}};
        const QList<QStringList> home{{".http", "host", "'home-proxy.example'"},
                                      {".http", "port", "3128"},
                                      {".https", "host", "'home-proxy.example'"},
                                      {".https", "port", "3128"},
                                      {"", "mode", "'manual'"}};
        for (const char* backend : {"keyfile", "dconf"}) {
            for (const bool killed : {false, true}) {
                const char* ending = killed ? "SIGKILL, then the next start" : "quit";
                QTest::addRow("a PAC the gateway parks, %s, %s", ending, backend)
                    << QString::fromLatin1(backend) << pac << QList<QStringList>{} << killed;
                QTest::addRow("a company proxy with ignore-hosts, %s, %s", ending, backend)
                    << QString::fromLatin1(backend) << company << QList<QStringList>{} << killed;
                QTest::addRow("switched to Disabled meanwhile, %s, %s", ending, backend)
                    << QString::fromLatin1(backend) << pac << disabled << killed;
                QTest::addRow("a proxy of the user's own set meanwhile, %s, %s", ending, backend)
                    << QString::fromLatin1(backend) << pac << home << killed;
            }
        }
    }
    void theUsersProxy() {
        QFETCH(QString, backend);
        QFETCH(QList<QStringList>, before);
        QFETCH(QList<QStringList>, meanwhile);
        QFETCH(bool, killed);
        Desktop desktop(backend);
        const QString why = desktop.start();
        QVERIFY2(why.isEmpty(), qPrintable(why));
        QVERIFY(desktop.setProxy(before));
        QString expected = desktop.proxyState();

        QProcess* program = desktop.launch();
        waitUntilProtected(desktop, program);
        if (QTest::currentTestFailed()) {
            return;
        }
        if (!meanwhile.isEmpty()) {
            QVERIFY(desktop.setProxy(meanwhile));
            expected = desktop.proxyState();
        }
        if (killed) {
            killThenStartAgain(desktop, program);
            if (QTest::currentTestFailed()) {
                return;
            }
        } else {
            int code = -1;
            const QString said = desktop.drive(
                {QString::number(program->processId()), QStringLiteral("menu"), QStringLiteral("Quit")}, &code);
            QVERIFY2(code == 0, qPrintable(said));
        }
        QVERIFY2(hasEnded(program, endBound), "the program did not end");
        QTRY_VERIFY_WITH_TIMEOUT(desktop.gateways().isEmpty(), endBound);
        QCOMPARE(desktop.proxyState(), expected);
        QVERIFY(!QFileInfo::exists(desktop.note()));
    }

    // A gateway that takes the proxy as it starts, before it listens, and the program killed before
    // its first status: the note from before the launch lets the next start put the proxy back.
    void killedBeforeTheFirstStatus() {
        Desktop desktop(QStringLiteral("dconf"));
        const QString why = desktop.start();
        QVERIFY2(why.isEmpty(), qPrintable(why));
        QProcess* program = desktop.launch(true, {{QStringLiteral("FAKE_GW_LISTEN_AFTER_MS"), QStringLiteral("6000")}});
        QVERIFY2(program->waitForStarted(), qPrintable(program->errorString()));
        QTRY_COMPARE_WITH_TIMEOUT(desktop.httpHost(), QStringLiteral("'127.0.0.1'"), startBound);
        QVERIFY(QFileInfo::exists(desktop.note()));
        QVERIFY(!noteNamesService(desktop));
        killThenStartAgain(desktop, program);
        if (QTest::currentTestFailed()) {
            return;
        }
        QVERIFY2(hasEnded(program, endBound), "the program did not end");
        QTRY_VERIFY_WITH_TIMEOUT(desktop.gateways().isEmpty(), endBound);
        record(QStringLiteral("SIGKILL before the first status, then the next start"), QStringLiteral("dconf"),
               desktop);
        QCOMPARE(desktop.proxyMode(), QStringLiteral("'none'"));
        QVERIFY(!QFileInfo::exists(desktop.note()));
    }

    // The note's place taken (a folder) while protection goes on: the program says so and tries
    // again; once the place is free the note is written, and a kill afterwards is put right by the
    // next start.
    void aNoteWrittenLate() {
        Desktop desktop(QStringLiteral("dconf"));
        const QString why = desktop.start();
        QVERIFY2(why.isEmpty(), qPrintable(why));
        QVERIFY(QDir().mkpath(desktop.note()));
        QProcess* program = desktop.launch(true, {}, true);
        QVERIFY2(program->waitForStarted(), qPrintable(program->errorString()));
        QByteArray said;
        QTRY_VERIFY_WITH_TIMEOUT((said += program->readAllStandardError()).contains("could not note the system proxy"),
                                 startBound);
        QTRY_COMPARE_WITH_TIMEOUT(desktop.httpHost(), QStringLiteral("'127.0.0.1'"), startBound);
        QVERIFY(QDir(desktop.note()).removeRecursively());
        QTRY_VERIFY_WITH_TIMEOUT(noteNamesService(desktop), startBound);
        killThenStartAgain(desktop, program);
        if (QTest::currentTestFailed()) {
            return;
        }
        QVERIFY2(hasEnded(program, endBound), "the program did not end");
        QTRY_VERIFY_WITH_TIMEOUT(desktop.gateways().isEmpty(), endBound);
        record(QStringLiteral("note written late, SIGKILL, then the next start"), QStringLiteral("dconf"), desktop);
        QCOMPARE(desktop.proxyMode(), QStringLiteral("'none'"));
        QVERIFY(!QFileInfo::exists(desktop.note()));
    }
};

QTEST_GUILESS_MAIN(EndingsTest)
#include "tst_endings.moc"

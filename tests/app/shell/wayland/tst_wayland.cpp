// The built program in a Wayland session (see tst_wayland.cmake): a headless sway with Qt's
// Wayland platform, a StatusNotifierWatcher on the session bus, the stand-in gateway on the real
// port. The test is a Wayland client too: its own window covers the program's (sway stacks new
// windows as tabs over the old), and it plays the tray host's part over the bus.
//
// The seat has a pointer (sway's virtual pointer, moved and pressed through FERNHOLM_POINTER), as a
// user's seat has input devices.
//
// - Many starts in a row survive (a start used to crash when the machine was busy).
// - The window maps, the item registers; Activate opens the panel where sway puts it, a second
//   Activate closes it; the menu's "Open Tarvine" and a later launch bring the covered window
//   forward; a watcher started after the program gets the item; the menu's Quit ends the program
//   and its gateway.
// - A covered window comes forward without a token from outside: a middle click on the icon (after
//   a click whose token went unused), a notification's click from a server that sends no token, a
//   later launch, and the panel's "Open Tarvine" pressed with the pointer.
// - Screenshots of the window and the panel, light, and dark as the desktop's portal prefers.

#include "support/BuildTree.h"
#include "support/ProcessesUnder.h"
#include "support/SniWatcher.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QSettings>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <csignal>
#include <functional>
#include <memory>

namespace {

constexpr quint16 port = 9090;
constexpr int patienceMs = 30'000;
// A quitting program stops its gateway within the model's terminate grace (5 s); a loaded machine
// stretches that.
constexpr int quitBound = 30'000;

const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString itemInterface = QStringLiteral("org.kde.StatusNotifierItem");
const QString menuInterface = QStringLiteral("com.canonical.dbusmenu");

bool hasEnded(QProcess* process, int bound) {
    return process->state() == QProcess::NotRunning || process->waitForFinished(bound);
}

using fernholm::test::processesUnder;

// One window as sway knows it.
struct View {
    qint64 pid = 0;
    QString name;
    QRect rect;
    bool focused = false;
    bool floating = false;
};

void collect(const QJsonObject& node, bool floating, QList<View>& views) {
    if (node.value(QLatin1String("pid")).toInteger() > 0) {
        const QJsonObject rect = node.value(QLatin1String("rect")).toObject();
        views << View{node.value(QLatin1String("pid")).toInteger(), node.value(QLatin1String("name")).toString(),
                      QRect(rect.value(QLatin1String("x")).toInt(), rect.value(QLatin1String("y")).toInt(),
                            rect.value(QLatin1String("width")).toInt(), rect.value(QLatin1String("height")).toInt()),
                      node.value(QLatin1String("focused")).toBool(), floating};
    }
    for (const QJsonValue child : node.value(QLatin1String("nodes")).toArray()) {
        collect(child.toObject(), floating, views);
    }
    for (const QJsonValue child : node.value(QLatin1String("floating_nodes")).toArray()) {
        collect(child.toObject(), true, views);
    }
}

QList<View> views() {
    QProcess swaymsg;
    swaymsg.start(QStringLiteral("swaymsg"), {QStringLiteral("-r"), QStringLiteral("-t"), QStringLiteral("get_tree")});
    if (!swaymsg.waitForFinished(10'000) || swaymsg.exitCode() != 0) {
        qWarning() << "swaymsg failed:" << swaymsg.readAllStandardError();
        return {};
    }
    QList<View> found;
    collect(QJsonDocument::fromJson(swaymsg.readAllStandardOutput()).object(), false, found);
    return found;
}

// The program's main window (the panel floats), or nothing.
std::optional<View> mainWindowOf(qint64 pid) {
    for (const View& view : views()) {
        if (view.pid == pid && !view.floating && view.name == QLatin1String("Tarvine")) {
            return view;
        }
    }
    return std::nullopt;
}

std::optional<View> panelOf(qint64 pid) {
    for (const View& view : views()) {
        // The panel, 360 wide, and the margin of its shadow on each side.
        if (view.pid == pid && view.floating && view.rect.width() == 360 + 2 * 16) {
            return view;
        }
    }
    return std::nullopt;
}

qint64 focusedPid() {
    for (const View& view : views()) {
        if (view.focused) {
            return view.pid;
        }
    }
    return 0;
}

QDBusMessage call(const QString& service, const QString& path, const QString& interface, const QString& method,
                  const QVariantList& arguments = {}) {
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    return QDBusConnection::sessionBus().call(message, QDBus::Block, 10'000);
}

// The item that the program `pid` registered with the watcher ("name/path"), or nothing.
QString itemOf(qint64 pid) {
    const QDBusMessage reply = call(watcherService, QStringLiteral("/StatusNotifierWatcher"),
                                    QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                                    {watcherService, QStringLiteral("RegisteredStatusNotifierItems")});
    const QStringList items = reply.arguments().value(0).value<QDBusVariant>().variant().toStringList();
    for (const QString& item : items) {
        const QString name = item.section(u'/', 0, 0);
        const QDBusMessage owner =
            call(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                 QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionUnixProcessID"), {name});
        if (owner.arguments().value(0).toLongLong() == pid) {
            return item;
        }
    }
    return {};
}

// The item's status line, from its tooltip: (s a(iiay) s s).
QString toolTipOf(const QString& item) {
    const QDBusMessage reply = call(item.section(u'/', 0, 0), QStringLiteral("/StatusNotifierItem"),
                                    QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                                    {itemInterface, QStringLiteral("ToolTip")});
    const QDBusArgument tip = reply.arguments().value(0).value<QDBusVariant>().variant().value<QDBusArgument>();
    QString icon;
    QString title;
    QString text;
    tip.beginStructure();
    tip >> icon;
    tip.beginArray();
    while (!tip.atEnd()) {
        int width = 0;
        int height = 0;
        QByteArray bytes;
        tip.beginStructure();
        tip >> width >> height >> bytes;
        tip.endStructure();
    }
    tip.endArray();
    tip >> title >> text;
    tip.endStructure();
    return text;
}

void activate(const QString& item) {
    call(item.section(u'/', 0, 0), QStringLiteral("/StatusNotifierItem"), itemInterface, QStringLiteral("Activate"),
         {0, 0});
}

void secondaryActivate(const QString& item) {
    call(item.section(u'/', 0, 0), QStringLiteral("/StatusNotifierItem"), itemInterface,
         QStringLiteral("SecondaryActivate"), {0, 0});
}

void provideToken(const QString& item, const QString& token) {
    call(item.section(u'/', 0, 0), QStringLiteral("/StatusNotifierItem"), itemInterface,
         QStringLiteral("ProvideXdgActivationToken"), {token});
}

// Where the panel's "Open Tarvine" lies on the output: the panel's entries are its last rows,
// "Open Tarvine", "Check a prompt" and "Quit" from the top, each 36 high and 2 apart, 12 above
// the panel's bottom edge, inside the 16-pixel margin its window keeps for the shadow.
QPoint openEntryOf(const QRect& panelWindow) {
    const int bottom = panelWindow.y() + panelWindow.height() - 16 - 12;
    return {panelWindow.x() + 16 + 12 + 60, bottom - 3 * 36 - 2 * 2 + 18};
}

// A click on the menu entry `id` (1 "Open Tarvine", 2 "Check a prompt", 4 "Quit").
void clickMenu(const QString& item, int id) {
    call(item.section(u'/', 0, 0), QStringLiteral("/MenuBar"), menuInterface, QStringLiteral("Event"),
         {id, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(QString())), 0u});
}

// The seat's pointer (tests/support/wayland/virtual_pointer, started by with-sway.sh): each
// command is written to its pipe.
bool pointer(const QString& command) {
    QFile pipe(qEnvironmentVariable("FERNHOLM_POINTER"));
    if (!pipe.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        qWarning() << "no pointer to command: run through tests/support/with-sway.sh";
        return false;
    }
    return pipe.write((command + u'\n').toUtf8()) > 0;
}

// A desktop's notification server, as dunst is: it shows what it is sent and reports a click as
// ActionInvoked, and sends no activation token with it (no ActivationToken signal).
class NotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    NotificationServer()
        : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("notifications"))) {}
    ~NotificationServer() override {
        m_bus.unregisterService(service);
        QDBusConnection::disconnectFromBus(m_bus.name());
    }
    bool start() {
        return m_bus.registerObject(path, this, QDBusConnection::ExportAllSlots) && m_bus.registerService(service);
    }
    QList<uint> shown() const { return m_shown; }
    void click(uint id) {
        QDBusMessage signal = QDBusMessage::createSignal(path, service, QStringLiteral("ActionInvoked"));
        signal << id << QStringLiteral("default");
        m_bus.send(signal);
    }

    static inline const QString service = QStringLiteral("org.freedesktop.Notifications");
    static inline const QString path = QStringLiteral("/org/freedesktop/Notifications");

public Q_SLOTS:
    uint Notify(const QString&, uint replaces, const QString&, const QString&, const QString&, const QStringList&,
                const QVariantMap&, int) {
        const uint id = replaces != 0 ? replaces : uint(m_shown.size() + 1);
        m_shown << id;
        return id;
    }
    void CloseNotification(uint) {}
    QStringList GetCapabilities() { return {QStringLiteral("actions"), QStringLiteral("body")}; }
    QString GetServerInformation(QString& vendor, QString& version, QString& specVersion) {
        vendor = QStringLiteral("test");
        version = QStringLiteral("1");
        specVersion = QStringLiteral("1.2");
        return QStringLiteral("notifications");
    }

private:
    QDBusConnection m_bus;
    QList<uint> m_shown;
};

// The desktop's settings portal (tests/support/settings_portal.py) on the session bus.
class SettingsPortal {
public:
    ~SettingsPortal() {
        m_process.terminate();
        m_process.waitForFinished();
    }
    bool start(uint colorScheme) {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral("/usr/bin/python3"),
                        {fernholm::test::inSource(FERNHOLM_SETTINGS_PORTAL), QStringLiteral("--color-scheme"),
                         QString::number(colorScheme)});
        return m_process.waitForStarted() && m_process.waitForReadyRead(patienceMs) &&
               m_process.readLine().trimmed() == "ready";
    }

private:
    QProcess m_process;
};

// The tray's watcher, started and ended by the test.
struct Watcher : fernholm::test::SniWatcher {
    Watcher() : SniWatcher(fernholm::test::inSource(FERNHOLM_SNI_WATCHER), patienceMs) {}
};

// One user's session for the program: a home of its own, the stand-in checkout, settings that
// skip setup and tour.
class Session {
public:
    explicit Session(const QString& appearance = QStringLiteral("light")) {
        m_checkout = m_home.filePath(QStringLiteral("checkout"));
        QDir().mkpath(m_checkout + QStringLiteral("/.venv/bin"));
        m_linked = QFile::link(fernholm::test::inBuild(FERNHOLM_FAKE_GATEWAY),
                               m_checkout + QStringLiteral("/.venv/bin/python"));
        m_env = QProcessEnvironment::systemEnvironment();
        m_env.insert(QStringLiteral("HOME"), m_home.path());
        m_env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral(".config")));
        m_env.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral(".local/share")));
        m_env.insert(QStringLiteral("XDG_CACHE_HOME"), m_home.filePath(QStringLiteral(".cache")));
        m_env.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("keyfile"));
        m_env.insert(QStringLiteral("TARVINE_REPO"), m_checkout);
        m_env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
        m_env.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
        m_env.insert(QStringLiteral("FERNHOLM_NO_ANIMATIONS"), QStringLiteral("1"));
        // What the gateway was handed at its launch, the control token among it.
        m_env.insert(QStringLiteral("FAKE_GW_DUMP"), m_home.filePath(QStringLiteral("gateway.json")));
        m_env.remove(QStringLiteral("XDG_ACTIVATION_TOKEN"));
        QSettings settings(m_home.filePath(QStringLiteral(".config/Orvendale/Tarvine.conf")), QSettings::IniFormat);
        settings.setValue(QStringLiteral("hasCompletedSetup"), true);
        settings.setValue(QStringLiteral("hasSeenTour"), true);
        settings.setValue(QStringLiteral("appLanguage"), QStringLiteral("en"));
        settings.setValue(QStringLiteral("appAppearance"), appearance);
    }
    ~Session() {
        for (const auto& program : m_programs) {
            if (program->state() != QProcess::NotRunning) {
                program->kill();
                program->waitForFinished();
            }
        }
        for (const QString& pid : processesUnder(m_checkout)) {
            ::kill(pid.toInt(), SIGKILL);
        }
    }

    bool isValid() const { return m_home.isValid() && m_linked; }
    QString checkout() const { return m_checkout; }

    // A request the gateway blocked, as a chat site's would be, told to the stand-in gateway with
    // the control token the program handed it, once the program has read the gateway's events
    // (those it finds at its first reading are old news to it, and raise no notice); whether the
    // gateway took it.
    bool blockRequest() {
        // The gateway is launched once the program has started, which a loaded machine delays.
        const QString dumpPath = m_home.filePath(QStringLiteral("gateway.json"));
        QString input;
        const auto launched = [&] {
            QFile dump(dumpPath);
            input = dump.open(QIODevice::ReadOnly)
                        ? QJsonDocument::fromJson(dump.readAll()).object().value(QLatin1String("stdin")).toString()
                        : QString();
            return !input.isEmpty();
        };
        if (!QTest::qWaitFor(launched, patienceMs)) {
            qWarning() << "the stand-in gateway wrote nothing to" << dumpPath;
            return false;
        }
        const QByteArray token = input.split(u'\n').value(1).trimmed().toUtf8();
        const auto eventsRead = [&] {
            const QJsonArray requests = exchange(QStringLiteral("GET"), QStringLiteral("/fake/log"), token)
                                            .value(QLatin1String("requests"))
                                            .toArray();
            return std::any_of(requests.begin(), requests.end(), [](const QJsonValue& request) {
                return request.toObject().value(QLatin1String("path")).toString() == QLatin1String("/api/events");
            });
        };
        if (!QTest::qWaitFor(eventsRead, patienceMs)) {
            qWarning() << "the program never read the gateway's events";
            return false;
        }
        const QJsonObject body{
            {QStringLiteral("text"), QStringLiteral("Przelej 1200 zł Zofii Wójcik, PESEL 02070803628 📎")},
            {QStringLiteral("status"), QStringLiteral("blocked")}};
        return exchange(QStringLiteral("POST"), QStringLiteral("/fake/request"), token, body)
            .contains(QLatin1String("event"));
    }

    QProcess* launch() {
        auto program = std::make_unique<QProcess>();
        program->setProcessEnvironment(m_env);
        program->setProcessChannelMode(QProcess::ForwardedChannels);
        program->start(fernholm::test::inBuild(FERNHOLM_PROGRAM), {});
        m_programs.push_back(std::move(program));
        return m_programs.back().get();
    }

private:
    // One request to the stand-in gateway's test hooks; its JSON answer, empty when it failed.
    static QJsonObject exchange(const QString& method, const QString& path, const QByteArray& token,
                                const QJsonObject& body = {}) {
        QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path)));
        request.setRawHeader("Authorization", "Bearer " + token);
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        QNetworkAccessManager network;
        network.setProxy(QNetworkProxy::NoProxy);
        std::unique_ptr<QNetworkReply> reply(method == QLatin1String("POST")
                                                 ? network.post(request, QJsonDocument(body).toJson())
                                                 : network.get(request));
        if (!QTest::qWaitFor([&] { return reply->isFinished(); }, patienceMs) ||
            reply->error() != QNetworkReply::NoError) {
            qWarning() << method << path << "failed:" << reply->errorString();
            return {};
        }
        return QJsonDocument::fromJson(reply->readAll()).object();
    }

    QTemporaryDir m_home;
    QString m_checkout;
    bool m_linked = false;
    QProcessEnvironment m_env;
    std::vector<std::unique_ptr<QProcess>> m_programs;
};

// sway's output, as grim takes it.
QString screenshot(const QString& name) {
    QDir().mkpath(fernholm::test::inBuild(FERNHOLM_SCREENSHOTS));
    const QString path = fernholm::test::inBuild(FERNHOLM_SCREENSHOTS "/wayland-%1.png").arg(name);
    QProcess grim;
    grim.start(QStringLiteral("grim"), {path});
    if (!grim.waitForFinished(20'000) || grim.exitCode() != 0) {
        qWarning() << "grim failed:" << grim.readAllStandardError();
        return {};
    }
    return path;
}

} // namespace

class WaylandTest : public QObject {
    Q_OBJECT

    // The program is up: its window mapped, its item registered, its gateway proven (the item's
    // status line says more than that it starts).
    void waitUntilUp(QProcess* program, QString* item) {
        const qint64 pid = program->processId();
        QTRY_VERIFY_WITH_TIMEOUT(mainWindowOf(pid) || program->state() == QProcess::NotRunning, patienceMs);
        QVERIFY2(program->state() == QProcess::Running, "the program ended while starting");
        QTRY_VERIFY_WITH_TIMEOUT(!(*item = itemOf(pid)).isEmpty(), patienceMs);
        const auto starting = [&] {
            const QString text = toolTipOf(*item);
            return text.isEmpty() || text == QLatin1String("Tarvine is starting…") ||
                   text == QLatin1String("Checking Tarvine…");
        };
        QTRY_VERIFY_WITH_TIMEOUT(!starting() || program->state() == QProcess::NotRunning, patienceMs);
        QVERIFY2(program->state() == QProcess::Running, "the program ended while its gateway started");
    }

    void quitByTheMenu(Session& session, QProcess* program, const QString& item) {
        clickMenu(item, 4);
        QVERIFY2(hasEnded(program, quitBound), "the program did not end");
        QCOMPARE(program->exitStatus(), QProcess::NormalExit);
        QCOMPARE(program->exitCode(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(processesUnder(session.checkout()).isEmpty(), 10'000);
    }

private Q_SLOTS:
    void initTestCase() {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("wayland"));
        QVERIFY2(!qEnvironmentVariableIsEmpty("SWAYSOCK"), "run through tests/support/with-sway.sh");
        QVERIFY2(QDBusConnection::sessionBus().isConnected(), "no session bus");
        QTcpServer probe;
        QVERIFY2(probe.listen(QHostAddress::LocalHost, port),
                 "port 9090 is taken: this test runs the real program, which needs that port");
    }

    // Each start used to risk a crash while the gateway was launched (a wait that could resume
    // twice); on Wayland the event loop is busiest just then. Every one of twenty must come up
    // with its gateway proven and end cleanly.
    void twentyStartsInARowSurvive() {
        Watcher watcher;
        QVERIFY(watcher.start());
        Session session;
        QVERIFY(session.isValid());
        for (int round = 1; round <= 20; ++round) {
            QProcess* program = session.launch();
            QVERIFY2(program->waitForStarted(), qPrintable(program->errorString()));
            QString item;
            waitUntilUp(program, &item);
            if (QTest::currentTestFailed()) {
                qWarning("start %d failed", round);
                return;
            }
            program->terminate();
            QVERIFY2(hasEnded(program, quitBound), "the program did not end");
            QCOMPARE(program->exitStatus(), QProcess::NormalExit);
            QCOMPARE(program->exitCode(), 0);
            QTRY_VERIFY_WITH_TIMEOUT(processesUnder(session.checkout()).isEmpty(), 10'000);
        }
    }

    // The tray and the window under sway, as a user meets them.
    void trayAndWindowOnSway() {
        Watcher watcher;
        QVERIFY(watcher.start());
        Session session;
        QVERIFY(session.isValid());
        QProcess* program = session.launch();
        QVERIFY2(program->waitForStarted(), qPrintable(program->errorString()));
        const qint64 pid = program->processId();
        QString item;
        waitUntilUp(program, &item);
        if (QTest::currentTestFailed()) {
            return;
        }

        // A click on the item opens the panel, where sway puts it (a client cannot place its
        // window on Wayland), whole on the output; a second click closes it.
        activate(item);
        QTRY_VERIFY_WITH_TIMEOUT(panelOf(pid), patienceMs);
        QVERIFY(QRect(0, 0, 1280, 800).contains(panelOf(pid)->rect));
        activate(item);
        QTRY_VERIFY_WITH_TIMEOUT(!panelOf(pid), patienceMs);

        // Covered by another program's window, which has the focus.
        QWidget cover;
        cover.setWindowTitle(QStringLiteral("Cover"));
        cover.resize(400, 300);
        cover.show();
        QTRY_COMPARE_WITH_TIMEOUT(focusedPid(), QCoreApplication::applicationPid(), patienceMs);

        // The menu's "Open Tarvine" brings the window forward.
        clickMenu(item, 1);
        QTRY_COMPARE_WITH_TIMEOUT(focusedPid(), pid, patienceMs);
        QVERIFY(mainWindowOf(pid)->focused);

        // Covered again; a later launch, without a token of its own, brings it forward and leaves.
        QProcess::execute(QStringLiteral("swaymsg"),
                          {QStringLiteral("[pid=%1] focus").arg(QCoreApplication::applicationPid())});
        QTRY_COMPARE_WITH_TIMEOUT(focusedPid(), QCoreApplication::applicationPid(), patienceMs);
        QProcess* later = session.launch();
        QVERIFY(later->waitForStarted());
        QVERIFY(hasEnded(later, quitBound));
        QCOMPARE(later->exitCode(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(focusedPid(), pid, patienceMs);
        QVERIFY(mainWindowOf(pid)->focused);

        // The menu's Quit ends the program and its gateway.
        quitByTheMenu(session, program, item);
    }

    // A covered window comes forward where no token came from outside: the program asks for one
    // of its own, or takes the press on its panel's entry, whatever input the seat has.
    void aCoveredWindowComesForward_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("a middle click on the icon, after a click whose token went unused") << "middle click";
        QTest::newRow("a notification's click, with no token from the server") << "notification";
        QTest::newRow("a later launch, with no token of its own") << "later launch";
        QTest::newRow("the panel's Open Tarvine, pressed with the pointer") << "panel";
    }
    void aCoveredWindowComesForward() {
        QFETCH(QString, how);
        Watcher watcher;
        QVERIFY(watcher.start());
        NotificationServer notifications;
        QVERIFY(notifications.start());
        Session session;
        QVERIFY(session.isValid());
        QProcess* program = session.launch();
        QVERIFY2(program->waitForStarted(), qPrintable(program->errorString()));
        const qint64 pid = program->processId();
        QString item;
        waitUntilUp(program, &item);
        if (QTest::currentTestFailed()) {
            return;
        }
        if (how == QLatin1String("middle click")) {
            // The panel opens; a host's token comes with the click that closes it, and so goes
            // unused: it must not be taken for the next activation, which it was not meant for.
            activate(item);
            QTRY_VERIFY_WITH_TIMEOUT(panelOf(pid), patienceMs);
            provideToken(item, QStringLiteral("a-token-for-the-click-that-closed-the-panel"));
            activate(item);
            QTRY_VERIFY_WITH_TIMEOUT(!panelOf(pid), patienceMs);
        }

        QWidget cover;
        cover.setWindowTitle(QStringLiteral("Cover"));
        cover.resize(400, 300);
        cover.show();
        QTRY_COMPARE_WITH_TIMEOUT(focusedPid(), QCoreApplication::applicationPid(), patienceMs);

        if (how == QLatin1String("middle click")) {
            secondaryActivate(item);
        } else if (how == QLatin1String("notification")) {
            QVERIFY(session.blockRequest());
            QTRY_VERIFY_WITH_TIMEOUT(!notifications.shown().isEmpty(), patienceMs);
            notifications.click(notifications.shown().constLast());
        } else if (how == QLatin1String("later launch")) {
            QProcess* later = session.launch();
            QVERIFY(later->waitForStarted());
            QVERIFY(hasEnded(later, quitBound));
            QCOMPARE(later->exitCode(), 0);
        } else {
            activate(item);
            // The panel grows as its rows are laid out, which a loaded machine spreads over
            // several frames: its entries are where the compositor last placed it, read twice alike.
            // The check remembers what it read, so it is waited on once: QTRY_VERIFY would read it
            // again after it held, and fail if the panel moved in between.
            std::optional<QRect> placed;
            const bool settled = QTest::qWaitFor(
                [&] {
                    const std::optional<View> panel = panelOf(pid);
                    const bool same = panel && panel->focused && placed == panel->rect;
                    placed = panel ? std::optional<QRect>(panel->rect) : std::nullopt;
                    return same;
                },
                patienceMs);
            QVERIFY2(settled, "the panel never stood still, focused, in two readings");
            // A press that still missed the entry, the panel having grown after all, is let go and
            // made again where the entry now is.
            bool opened = false;
            for (int attempt = 0; attempt < 3 && !opened && panelOf(pid); ++attempt) {
                const QPoint entry = openEntryOf(panelOf(pid)->rect);
                QVERIFY(pointer(QStringLiteral("move %1 %2").arg(entry.x()).arg(entry.y())));
                // Held down until the window has come: the activation must come of the press alone.
                QVERIFY(pointer(QStringLiteral("press left")));
                opened = QTest::qWaitFor([&] { return !panelOf(pid); }, patienceMs / 3);
                if (!opened) {
                    QVERIFY(pointer(QStringLiteral("release left")));
                }
            }
            QVERIFY2(opened, "the panel's Open entry, pressed, never closed the panel");
        }
        QTRY_COMPARE_WITH_TIMEOUT(focusedPid(), pid, patienceMs);
        QVERIFY(mainWindowOf(pid)->focused);
        if (how == QLatin1String("panel")) {
            QVERIFY(pointer(QStringLiteral("release left")));
        }
        quitByTheMenu(session, program, item);
    }

    // Started before the desktop's tray: the item comes when the watcher does.
    void aWatcherStartedLaterGetsTheItem() {
        Session session;
        QVERIFY(session.isValid());
        QProcess* program = session.launch();
        QVERIFY2(program->waitForStarted(), qPrintable(program->errorString()));
        const qint64 pid = program->processId();
        QTRY_VERIFY_WITH_TIMEOUT(mainWindowOf(pid), patienceMs);

        Watcher watcher;
        QVERIFY(watcher.start());
        QString item;
        QTRY_VERIFY_WITH_TIMEOUT(!(item = itemOf(pid)).isEmpty(), patienceMs);
        quitByTheMenu(session, program, item);
    }

    // The window and the panel as sway shows them, for people to look at: light as chosen, and
    // dark as the desktop's settings portal prefers while the appearance follows the system.
    void screenshots_data() {
        QTest::addColumn<QString>("appearance");
        QTest::addColumn<uint>("desktop");
        QTest::newRow("light") << "light" << 2u;
        QTest::newRow("dark") << "system" << 1u;
    }
    void screenshots() {
        QFETCH(QString, appearance);
        QFETCH(uint, desktop);
        Watcher watcher;
        QVERIFY(watcher.start());
        SettingsPortal portal;
        QVERIFY2(portal.start(desktop), "the settings portal did not start");
        const QString shot = desktop == 1 ? QStringLiteral("dark") : QStringLiteral("light");
        Session session(appearance);
        QVERIFY(session.isValid());
        QProcess* program = session.launch();
        QVERIFY2(program->waitForStarted(), qPrintable(program->errorString()));
        const qint64 pid = program->processId();
        QString item;
        waitUntilUp(program, &item);
        if (QTest::currentTestFailed()) {
            return;
        }
        // The window has drawn its first frame once sway shows it focused. The shots are of the
        // gateway's status as the stand-in starts (protection off), which the item's status line
        // and the panel's say alike: until the first poll has brought it, both say only that
        // Tarvine starts.
        const auto settled = [&] {
            return toolTipOf(item) == QLatin1String("Protection is off");
        };
        QTRY_COMPARE_WITH_TIMEOUT(focusedPid(), pid, patienceMs);
        QTRY_VERIFY_WITH_TIMEOUT(settled(), patienceMs);
        QVERIFY(!screenshot(QStringLiteral("window-") + shot).isEmpty());
        activate(item);
        QTRY_VERIFY_WITH_TIMEOUT(panelOf(pid), patienceMs);
        QTRY_COMPARE_WITH_TIMEOUT(focusedPid(), pid, patienceMs);
        QTRY_VERIFY_WITH_TIMEOUT(settled(), patienceMs);
        QVERIFY(!screenshot(QStringLiteral("panel-") + shot).isEmpty());
        quitByTheMenu(session, program, item);
    }
};

QTEST_MAIN(WaylandTest)
#include "tst_wayland.moc"

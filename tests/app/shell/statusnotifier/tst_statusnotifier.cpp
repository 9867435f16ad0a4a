// The tray host in a StatusNotifierItem tray under X11 (see tst_statusnotifier.cmake): the item
// registers with a watcher that comes after it and again after the watcher restarts, and answers
// a host's clicks, its menu and its questions as a tray host asks them, over the bus: every member
// of both interfaces is there (a member QtDBus could not export fails every test by its warning),
// a host built on libdbusmenu-glib clicks the menu's entries, unknown entries are errors; and the
// icon goes where a host shows it (a watcher without a host is no tray), which closing the window
// follows.
#include "FernholmApp/model/AppModel.h"
#include "FernholmApp/shell/FernholmApplication.h"
#include "FernholmApp/shell/MainWindow.h"
#include "FernholmApp/shell/TrayWiring.h"
#include "FernholmApp/shell/tray/MenuBarPopover.h"
#include "FernholmApp/shell/tray/StatusNotifierItem.h"
#include "FernholmApp/shell/tray/TrayHost.h"
#include "FernholmKit/text/L10n.h"
#include "app/support/AppModelAccess.h"
#include "app/support/TestPlatform.h"
#include "app/support/ViewTesting.h"
#include "support/BuildTree.h"
#include "support/SniWatcher.h"
#include "support/StatusFixtures.h"

#include <QCursor>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusReply>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTest>
#include <QXmlStreamReader>

using namespace fernholm;
using namespace fernholm::test;

namespace {

constexpr int patienceMs = 20'000;
const QString itemInterface = QStringLiteral("org.kde.StatusNotifierItem");
const QString menuInterface = QStringLiteral("com.canonical.dbusmenu");

// The tray's watcher, started and ended by the test.
struct Watcher : fernholm::test::SniWatcher {
    Watcher() : SniWatcher(fernholm::test::inSource(FERNHOLM_SNI_WATCHER), patienceMs) {}
};

// The tray host's side: its own connection to the bus, as a host in another process has.
QDBusConnection host() {
    return QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("host"));
}

QDBusMessage call(const QString& service, const QString& path, const QString& interface, const QString& method,
                  const QVariantList& arguments = {}) {
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    // Not a blocking call: the item answers from this very thread's event loop.
    QDBusPendingCall pending = host().asyncCall(message);
    if (!QTest::qWaitFor([&] { return pending.isFinished(); }, patienceMs)) {
        qWarning() << method << "got no answer";
    }
    return pending.reply();
}

QVariant busProperty(const QString& service, const QString& path, const QString& interface, const QString& name) {
    const QDBusMessage reply = call(service, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                    QStringLiteral("Get"), {interface, name});
    return reply.arguments().value(0).value<QDBusVariant>().variant();
}

QStringList registeredItems() {
    const QVariant items =
        busProperty(StatusNotifierItem::watcherService, StatusNotifierItem::watcherPath,
                    StatusNotifierItem::watcherService, QStringLiteral("RegisteredStatusNotifierItems"));
    return items.toStringList();
}

// The sizes of the item's icon, read from the bus: a(iiay).
QList<QSize> iconSizes(const QString& service) {
    const QDBusArgument argument =
        busProperty(service, StatusNotifierItem::itemPath, itemInterface, QStringLiteral("IconPixmap"))
            .value<QDBusArgument>();
    QList<QSize> sizes;
    argument.beginArray();
    while (!argument.atEnd()) {
        int width = 0;
        int height = 0;
        QByteArray bytes;
        argument.beginStructure();
        argument >> width >> height >> bytes;
        argument.endStructure();
        if (bytes.size() == qsizetype(width) * height * 4) {
            sizes << QSize(width, height);
        }
    }
    argument.endArray();
    return sizes;
}

// The labels of the menu's entries, from GetLayout: (u (ia{sv}av)); a separator reads "-".
QStringList menuLabels(const QString& service) {
    const QDBusMessage reply =
        call(service, StatusNotifierItem::menuPath, menuInterface, QStringLiteral("GetLayout"), {0, -1, QStringList()});
    const QDBusArgument layout = reply.arguments().value(1).value<QDBusArgument>();
    QStringList labels;
    int id = 0;
    QVariantMap properties;
    layout.beginStructure();
    layout >> id >> properties;
    layout.beginArray();
    while (!layout.atEnd()) {
        QDBusVariant wrapped;
        layout >> wrapped;
        const QDBusArgument child = wrapped.variant().value<QDBusArgument>();
        int childId = 0;
        QVariantMap childProperties;
        child.beginStructure();
        child >> childId >> childProperties;
        child.endStructure();
        labels << (childProperties.value(QStringLiteral("type")).toString() == QLatin1String("separator")
                       ? QStringLiteral("-")
                       : childProperties.value(QStringLiteral("label")).toString());
    }
    layout.endArray();
    layout.endStructure();
    return labels;
}

// The names of an interface's members as the object introspects them: "method Name",
// "signal Name", "property Name".
QStringList membersOf(const QString& service, const QString& path, const QString& interface) {
    const QDBusMessage reply =
        call(service, path, QStringLiteral("org.freedesktop.DBus.Introspectable"), QStringLiteral("Introspect"));
    QXmlStreamReader xml(reply.arguments().value(0).toString());
    QStringList members;
    bool inside = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("interface")) {
            inside = xml.attributes().value(QLatin1String("name")) == interface;
        } else if (xml.isEndElement() && xml.name() == QLatin1String("interface")) {
            inside = false;
        } else if (inside && xml.isStartElement() &&
                   (xml.name() == QLatin1String("method") || xml.name() == QLatin1String("signal") ||
                    xml.name() == QLatin1String("property"))) {
            members << xml.name().toString() + u' ' + xml.attributes().value(QLatin1String("name")).toString();
        }
    }
    members.sort();
    return members;
}

// One event of a dbusmenu EventGroup call: (isvu).
struct MenuEvent {
    int id = 0;
    QString eventId;
    QDBusVariant data;
    uint timestamp = 0;
};

QDBusArgument& operator<<(QDBusArgument& arg, const MenuEvent& event) {
    arg.beginStructure();
    arg << event.id << event.eventId << event.data << event.timestamp;
    arg.endStructure();
    return arg;
}
const QDBusArgument& operator>>(const QDBusArgument& arg, MenuEvent& event) {
    arg.beginStructure();
    arg >> event.id >> event.eventId >> event.data >> event.timestamp;
    arg.endStructure();
    return arg;
}

MenuEvent clicked(int id) {
    return {id, QStringLiteral("clicked"), QDBusVariant(0), 0};
}

// A tray host as the desktop runs one, on a connection of its own: it owns its name and registers
// with the watcher; it goes when its connection does.
class TrayHostProcess {
public:
    TrayHostProcess() : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("tray"))) {}
    ~TrayHostProcess() { leave(); }
    bool registerWithWatcher() {
        if (!m_bus.registerService(name)) {
            return false;
        }
        QDBusMessage message = QDBusMessage::createMethodCall(
            StatusNotifierItem::watcherService, StatusNotifierItem::watcherPath, StatusNotifierItem::watcherService,
            QStringLiteral("RegisterStatusNotifierHost"));
        message.setArguments({name});
        return m_bus.call(message, QDBus::Block, patienceMs).type() == QDBusMessage::ReplyMessage;
    }
    void leave() {
        m_bus.unregisterService(name);
        QDBusConnection::disconnectFromBus(m_bus.name());
    }

    static inline const QString name = QStringLiteral("org.kde.StatusNotifierHost-4242");

private:
    QDBusConnection m_bus;
};

// Another client holds every name the program's item could take (a sandbox's bus policy refuses
// them just so): org.kde.StatusNotifierItem-<pid>-<n>, for the first few hundred n.
class ItemNamesTaken {
public:
    ItemNamesTaken() : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("names"))) {
        for (int n = 1; n <= 300; ++n) {
            m_all = m_bus.registerService(QStringLiteral("org.kde.StatusNotifierItem-%1-%2")
                                              .arg(QCoreApplication::applicationPid())
                                              .arg(n)) &&
                    m_all;
        }
    }
    ~ItemNamesTaken() { QDBusConnection::disconnectFromBus(m_bus.name()); }
    bool all() const { return m_all; }

private:
    QDBusConnection m_bus;
    bool m_all = true;
};

// trayer as the X tray of this display, until the object goes.
class XTray {
public:
    bool start() {
        m_trayer.setProcessChannelMode(QProcess::ForwardedChannels);
        m_trayer.start(QStringLiteral("trayer"),
                       {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"),
                        QStringLiteral("right"), QStringLiteral("--widthtype"), QStringLiteral("request"),
                        QStringLiteral("--height"), QStringLiteral("24")});
        return m_trayer.waitForStarted();
    }
    ~XTray() {
        if (m_trayer.state() != QProcess::NotRunning) {
            m_trayer.kill();
            m_trayer.waitForFinished();
            QTRY_VERIFY_WITH_TIMEOUT(!TrayHost::available(), patienceMs);
        }
    }

private:
    QProcess m_trayer;
};

struct Host {
    Host() {
        test::AppModelAccess::setStatus(model, status(Protection::on, true));
        tray = std::make_unique<TrayHost>(
            trayParts(model), TrayHost::Hooks{[this] { ++windows; }, [this] { ++prompts; }, [this] { ++quits; }, {}},
            nullptr, QDBusConnection::sessionBus());
        tray->show();
    }
    QString service() const { return tray->statusNotifierItem()->serviceName(); }

    TestPlatform fakes;
    AppModel model{quickConfig(), fakes.platform()};
    std::unique_ptr<TrayHost> tray;
    int windows = 0;
    int prompts = 0;
    int quits = 0;
};

// How far a point lies from a rectangle (0 inside it), along each axis.
QPoint distance(const QRect& rect, const QPoint& point) {
    return {std::max({rect.left() - point.x(), 0, point.x() - rect.right()}),
            std::max({rect.top() - point.y(), 0, point.y() - rect.bottom()})};
}

} // namespace

Q_DECLARE_METATYPE(MenuEvent)
Q_DECLARE_METATYPE(fernholm::TrayHost::Presence)

class StatusNotifierTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        useBundledResources();
        L10n::setLanguage(QStringLiteral("en"));
        qDBusRegisterMetaType<MenuEvent>();
        qDBusRegisterMetaType<QList<MenuEvent>>();
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QVERIFY2(QDBusConnection::sessionBus().isConnected(), "run on a private session bus (dbus-run-session)");
        QVERIFY2(!TrayHost::available(), "an X tray runs on this display");
    }
    void init() {
        // QtDBus leaves out a member whose types it cannot resolve, and says so only in a warning.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("Skipped (method|signal)|Unregistered")));
    }

    // Every member the two interfaces define, as a host finds them by introspection.
    void everyMemberIsExported() {
        Watcher watcher;
        QVERIFY(watcher.start());
        Host h;
        QTRY_COMPARE_WITH_TIMEOUT(h.tray->presence(), TrayHost::Presence::statusNotifier, patienceMs);
        QStringList item{
            QStringLiteral("method Activate"),
            QStringLiteral("method ContextMenu"),
            QStringLiteral("method ProvideXdgActivationToken"),
            QStringLiteral("method Scroll"),
            QStringLiteral("method SecondaryActivate"),
            QStringLiteral("property AttentionIconName"),
            QStringLiteral("property AttentionIconPixmap"),
            QStringLiteral("property AttentionMovieName"),
            QStringLiteral("property Category"),
            QStringLiteral("property IconName"),
            QStringLiteral("property IconPixmap"),
            QStringLiteral("property IconThemePath"),
            QStringLiteral("property Id"),
            QStringLiteral("property ItemIsMenu"),
            QStringLiteral("property Menu"),
            QStringLiteral("property OverlayIconName"),
            QStringLiteral("property OverlayIconPixmap"),
            QStringLiteral("property Status"),
            QStringLiteral("property Title"),
            QStringLiteral("property ToolTip"),
            QStringLiteral("property WindowId"),
            QStringLiteral("signal NewAttentionIcon"),
            QStringLiteral("signal NewIcon"),
            QStringLiteral("signal NewOverlayIcon"),
            QStringLiteral("signal NewStatus"),
            QStringLiteral("signal NewTitle"),
            QStringLiteral("signal NewToolTip"),
        };
        item.sort();
        QStringList menu{
            QStringLiteral("method AboutToShow"),
            QStringLiteral("method AboutToShowGroup"),
            QStringLiteral("method Event"),
            QStringLiteral("method EventGroup"),
            QStringLiteral("method GetGroupProperties"),
            QStringLiteral("method GetLayout"),
            QStringLiteral("method GetProperty"),
            QStringLiteral("property IconThemePath"),
            QStringLiteral("property Status"),
            QStringLiteral("property TextDirection"),
            QStringLiteral("property Version"),
            QStringLiteral("signal ItemActivationRequested"),
            QStringLiteral("signal ItemsPropertiesUpdated"),
            QStringLiteral("signal LayoutUpdated"),
        };
        menu.sort();
        QCOMPARE(membersOf(h.service(), StatusNotifierItem::itemPath, itemInterface), item);
        QCOMPARE(membersOf(h.service(), StatusNotifierItem::menuPath, menuInterface), menu);
    }

    // A host built on libdbusmenu-glib (waybar's) sends its clicks as EventGroup: each entry runs,
    // in the language the menu is in.
    void aLibdbusmenuHostClicksTheEntries_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("windows");
        QTest::addColumn<int>("prompts");
        QTest::addColumn<int>("quits");
        QTest::newRow("Open Tarvine") << "en"
                                      << "Open Tarvine" << 1 << 0 << 0;
        QTest::newRow("Quit") << "en"
                              << "Quit" << 0 << 0 << 1;
        QTest::newRow("Polish: Sprawdź prompt") << "pl"
                                                << "Sprawdź prompt" << 0 << 1 << 0;
    }
    void aLibdbusmenuHostClicksTheEntries() {
        QFETCH(QString, language);
        QFETCH(QString, label);
        QFETCH(int, windows);
        QFETCH(int, prompts);
        QFETCH(int, quits);
        Watcher watcher;
        QVERIFY(watcher.start());
        L10n::setLanguage(language);
        Host h;
        L10n::setLanguage(QStringLiteral("en"));
        QTRY_COMPARE_WITH_TIMEOUT(h.tray->presence(), TrayHost::Presence::statusNotifier, patienceMs);
        QProcess host;
        host.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        host.start(QStringLiteral("/usr/bin/python3"), {fernholm::test::inSource(FERNHOLM_DBUSMENU_CLICK), h.service(),
                                                        StatusNotifierItem::menuPath, label});
        QVERIFY2(host.waitForStarted(), "python3 is missing (scripts/install-deps)");
        // Not waitForFinished: the item answers from this thread's event loop.
        QTRY_COMPARE_WITH_TIMEOUT(host.state(), QProcess::NotRunning, patienceMs);
        QVERIFY2(host.exitCode() == 0, host.readAllStandardOutput().constData());
        QTRY_COMPARE_WITH_TIMEOUT(h.windows + h.prompts + h.quits, 1, patienceMs);
        QCOMPARE(h.windows, windows);
        QCOMPARE(h.prompts, prompts);
        QCOMPARE(h.quits, quits);
    }

    // EventGroup as the bus carries it: the known entries run, the unknown ones come back.
    void eventGroupRunsTheKnownAndReturnsTheUnknown() {
        Watcher watcher;
        QVERIFY(watcher.start());
        Host h;
        QTRY_COMPARE_WITH_TIMEOUT(h.tray->presence(), TrayHost::Presence::statusNotifier, patienceMs);
        const QDBusMessage reply =
            call(h.service(), StatusNotifierItem::menuPath, menuInterface, QStringLiteral("EventGroup"),
                 {QVariant::fromValue(QList<MenuEvent>{clicked(2), clicked(42)})});
        QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
        QCOMPARE(qdbus_cast<QList<int>>(reply.arguments().value(0)), QList<int>{42});
        QTRY_COMPARE_WITH_TIMEOUT(h.prompts, 1, patienceMs);
        QCOMPARE(h.windows + h.quits, 0);
    }

    // A host that asks about an entry or a property that does not exist gets an error, not an
    // empty answer it would draw as a separator.
    void unknownEntriesAreErrors_data() {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QVariantList>("arguments");
        const QVariant none = QVariant::fromValue(QDBusVariant(0));
        QTest::newRow("GetLayout") << "GetLayout" << QVariantList{7, -1, QStringList()};
        QTest::newRow("GetProperty of no entry") << "GetProperty" << QVariantList{7, QStringLiteral("label")};
        QTest::newRow("GetProperty of no property") << "GetProperty" << QVariantList{1, QStringLiteral("toggle-state")};
        QTest::newRow("Event") << "Event" << QVariantList{-3, QStringLiteral("clicked"), none, 0u};
        QTest::newRow("EventGroup of none that exists")
            << "EventGroup" << QVariantList{QVariant::fromValue(QList<MenuEvent>{clicked(7), clicked(1000)})};
        QTest::newRow("AboutToShow") << "AboutToShow" << QVariantList{7};
        QTest::newRow("AboutToShowGroup") << "AboutToShowGroup" << QVariantList{QVariant::fromValue(QList<int>{7})};
    }
    void unknownEntriesAreErrors() {
        QFETCH(QString, method);
        QFETCH(QVariantList, arguments);
        Watcher watcher;
        QVERIFY(watcher.start());
        Host h;
        QTRY_COMPARE_WITH_TIMEOUT(h.tray->presence(), TrayHost::Presence::statusNotifier, patienceMs);
        const QDBusMessage reply = call(h.service(), StatusNotifierItem::menuPath, menuInterface, method, arguments);
        QCOMPARE(reply.type(), QDBusMessage::ErrorMessage);
        QCOMPARE(reply.errorName(), QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"));
        // The entries that do exist still answer.
        const QDBusMessage label = call(h.service(), StatusNotifierItem::menuPath, menuInterface,
                                        QStringLiteral("GetProperty"), {1, QStringLiteral("label")});
        QCOMPARE(label.arguments().value(0).value<QDBusVariant>().variant().toString(), QStringLiteral("Open Tarvine"));
    }

    // Started before the desktop's tray, as an autostart often is: no icon anywhere until the
    // watcher comes, then the item; when the tray restarts, the item again.
    void aWatcherThatComesLaterGetsTheItem() {
        Host h;
        QVERIFY(!h.service().isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(h.tray->statusNotifierItem()->watcherKnown(), patienceMs);
        QCOMPARE(h.tray->presence(), TrayHost::Presence::none);

        Watcher watcher;
        QVERIFY(watcher.start());
        QTRY_COMPARE_WITH_TIMEOUT(h.tray->presence(), TrayHost::Presence::statusNotifier, patienceMs);
        const QString item = h.service() + StatusNotifierItem::itemPath;
        QCOMPARE(registeredItems(), QStringList{item});
        // Qt's own icon was never made: it would have become a second item.
        QVERIFY(!h.tray->trayIcon());

        watcher.stop();
        QTRY_COMPARE_WITH_TIMEOUT(h.tray->presence(), TrayHost::Presence::none, patienceMs);
        Watcher again;
        QVERIFY(again.start());
        QTRY_COMPARE_WITH_TIMEOUT(h.tray->presence(), TrayHost::Presence::statusNotifier, patienceMs);
        QCOMPARE(registeredItems(), QStringList{item});
    }

    // What a host reads to draw the item: the mark at several sizes, the title, the status line.
    void theHostReadsTheIconAndTheToolTip() {
        Watcher watcher;
        QVERIFY(watcher.start());
        Host h;
        QTRY_COMPARE_WITH_TIMEOUT(h.tray->presence(), TrayHost::Presence::statusNotifier, patienceMs);
        const QList<QSize> sizes = iconSizes(h.service());
        QVERIFY2(sizes.contains(QSize(22, 22)) && sizes.contains(QSize(32, 32)), qPrintable(QDebug::toString(sizes)));
        QCOMPARE(
            busProperty(h.service(), StatusNotifierItem::itemPath, itemInterface, QStringLiteral("Title")).toString(),
            QStringLiteral("Tarvine"));
        QCOMPARE(busProperty(h.service(), StatusNotifierItem::itemPath, itemInterface, QStringLiteral("Menu"))
                     .value<QDBusObjectPath>()
                     .path(),
                 StatusNotifierItem::menuPath);
        QVERIFY(!h.tray->statusNotifierItem()->toolTipText().isEmpty());
    }

    // A host that gives the click's position in screen coordinates (GNOME's extension, Plasma on
    // X11, Xfce): the panel opens there, inside the screen; a second click closes it.
    void activateOpensThePanelWhereTheHostSays_data() {
        QTest::addColumn<QPoint>("at");
        QTest::newRow("top right") << QPoint(1000, 12);
        QTest::newRow("bottom left") << QPoint(24, 750);
        QTest::newRow("bottom right corner") << QPoint(1023, 767);
        QTest::newRow("middle") << QPoint(500, 380);
    }
    void activateOpensThePanelWhereTheHostSays() {
        QFETCH(QPoint, at);
        Watcher watcher;
        QVERIFY(watcher.start());
        Host h;
        QTRY_COMPARE_WITH_TIMEOUT(h.tray->presence(), TrayHost::Presence::statusNotifier, patienceMs);

        call(h.service(), StatusNotifierItem::itemPath, itemInterface, QStringLiteral("Activate"), {at.x(), at.y()});
        QTRY_VERIFY_WITH_TIMEOUT(h.tray->isPanelVisible(), patienceMs);
        QWidget* window = h.tray->panelWindow();
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        QTRY_VERIFY_WITH_TIMEOUT(screen.contains(window->geometry()), patienceMs);
        QCOMPARE(window->width(), MenuBarPopover::panelWidth);
        const QPoint off = distance(window->geometry(), at);
        QVERIFY2(off.x() <= 8 && off.y() <= 8, qPrintable(QStringLiteral("panel %1 is %2,%3 away from the click")
                                                              .arg(QDebug::toString(window->geometry()))
                                                              .arg(off.x())
                                                              .arg(off.y())));

        call(h.service(), StatusNotifierItem::itemPath, itemInterface, QStringLiteral("Activate"), {at.x(), at.y()});
        QTRY_VERIFY_WITH_TIMEOUT(!h.tray->isPanelVisible(), patienceMs);
        QCOMPARE(h.windows, 0);
    }

    // A host that gives no position: under X11 the panel opens by the pointer. Under a Wayland
    // session (XWayland) the X server's pointer is wherever it last was over an X window, so the
    // panel takes its corner instead.
    void withoutAPositionThePointerCountsOnlyUnderX11_data() {
        QTest::addColumn<QByteArray>("sessionType");
        QTest::addColumn<bool>("byThePointer");
        QTest::newRow("X11 session") << QByteArray("x11") << true;
        QTest::newRow("Wayland session") << QByteArray("wayland") << false;
    }
    void withoutAPositionThePointerCountsOnlyUnderX11() {
        QFETCH(QByteArray, sessionType);
        QFETCH(bool, byThePointer);
        Watcher watcher;
        QVERIFY(watcher.start());
        Host h;
        QTRY_COMPARE_WITH_TIMEOUT(h.tray->presence(), TrayHost::Presence::statusNotifier, patienceMs);
        const QPoint pointer(120, 700);
        QProcess xdotool;
        xdotool.start(QStringLiteral("xdotool"),
                      {QStringLiteral("mousemove"), QString::number(pointer.x()), QString::number(pointer.y())});
        QVERIFY2(xdotool.waitForFinished() && xdotool.exitCode() == 0, "xdotool is missing (scripts/install-deps)");
        QTRY_COMPARE_WITH_TIMEOUT(QCursor::pos(), pointer, patienceMs);
        const QByteArray was = qgetenv("XDG_SESSION_TYPE");
        qputenv("XDG_SESSION_TYPE", sessionType);
        call(h.service(), StatusNotifierItem::itemPath, itemInterface, QStringLiteral("Activate"), {0, 0});
        QTRY_VERIFY_WITH_TIMEOUT(h.tray->isPanelVisible(), patienceMs);
        qputenv("XDG_SESSION_TYPE", was);
        QWidget* window = h.tray->panelWindow();
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        QTRY_VERIFY_WITH_TIMEOUT(screen.contains(window->geometry()), patienceMs);
        const QPoint off = distance(window->geometry(), pointer);
        if (byThePointer) {
            QVERIFY2(off.x() <= 8 && off.y() <= 8, qPrintable(QDebug::toString(window->geometry())));
        } else {
            QVERIFY2(window->geometry().right() > screen.center().x() && window->geometry().top() < screen.center().y(),
                     qPrintable(QDebug::toString(window->geometry())));
        }
    }

    // A middle click opens the main window; a host's activation token before it is taken.
    void secondaryActivateOpensTheWindow() {
        Watcher watcher;
        QVERIFY(watcher.start());
        Host h;
        QTRY_COMPARE_WITH_TIMEOUT(h.tray->presence(), TrayHost::Presence::statusNotifier, patienceMs);
        const QDBusMessage token = call(h.service(), StatusNotifierItem::itemPath, itemInterface,
                                        QStringLiteral("ProvideXdgActivationToken"), {QStringLiteral("token-1")});
        QCOMPARE(token.type(), QDBusMessage::ReplyMessage);
        call(h.service(), StatusNotifierItem::itemPath, itemInterface, QStringLiteral("SecondaryActivate"), {0, 0});
        QTRY_COMPARE_WITH_TIMEOUT(h.windows, 1, patienceMs);
        QVERIFY(!h.tray->isPanelVisible());
    }

    // The menu as the host draws it (com.canonical.dbusmenu), and a click on each entry.
    void theExportedMenuReachesItsHooks_data() {
        QTest::addColumn<int>("id");
        QTest::addColumn<int>("windows");
        QTest::addColumn<int>("prompts");
        QTest::addColumn<int>("quits");
        QTest::newRow("Open Tarvine") << 1 << 1 << 0 << 0;
        QTest::newRow("Check a prompt") << 2 << 0 << 1 << 0;
        QTest::newRow("separator") << 3 << 0 << 0 << 0;
        QTest::newRow("Quit") << 4 << 0 << 0 << 1;
        QTest::newRow("no such entry") << 9 << 0 << 0 << 0;
    }
    void theExportedMenuReachesItsHooks() {
        QFETCH(int, id);
        QFETCH(int, windows);
        QFETCH(int, prompts);
        QFETCH(int, quits);
        Watcher watcher;
        QVERIFY(watcher.start());
        Host h;
        QTRY_COMPARE_WITH_TIMEOUT(h.tray->presence(), TrayHost::Presence::statusNotifier, patienceMs);
        QCOMPARE(menuLabels(h.service()), (QStringList{QStringLiteral("Open Tarvine"), QStringLiteral("Check a prompt"),
                                                       QStringLiteral("-"), QStringLiteral("Quit")}));
        call(h.service(), StatusNotifierItem::menuPath, menuInterface, QStringLiteral("Event"),
             {id, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(QString())), 0u});
        // A marker that the click before has been carried out: the next one, on Check a prompt.
        call(h.service(), StatusNotifierItem::menuPath, menuInterface, QStringLiteral("Event"),
             {2, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(QString())), 0u});
        QTRY_COMPARE_WITH_TIMEOUT(h.prompts, prompts + 1, patienceMs);
        QCOMPARE(h.windows, windows);
        QCOMPARE(h.quits, quits);
    }

    // The menu follows the language: the host is told the layout changed and reads it anew.
    void theMenuFollowsTheLanguage() {
        Watcher watcher;
        QVERIFY(watcher.start());
        Host h;
        QTRY_COMPARE_WITH_TIMEOUT(h.tray->presence(), TrayHost::Presence::statusNotifier, patienceMs);
        L10n::setLanguage(QStringLiteral("pl"));
        h.tray->retranslate();
        const QStringList polish = menuLabels(h.service());
        L10n::setLanguage(QStringLiteral("en"));
        QCOMPARE(polish.first(), QStringLiteral("Otwórz Tarvine"));
        QCOMPARE(polish.size(), 4);
    }

    // Where the icon goes, and what closing the window does, by what the desktop has: the item
    // only while a host shows it; else the X tray's icon where an X tray runs; else no icon, and
    // closing minimises the window so that the task list keeps a way back to it.
    void theIconGoesWhereAHostShowsIt_data() {
        QTest::addColumn<bool>("hostAtStart");
        QTest::addColumn<bool>("xTray");
        QTest::addColumn<bool>("namesTaken");
        QTest::addColumn<QString>("then");
        QTest::addColumn<TrayHost::Presence>("presence");
        QTest::addColumn<bool>("closeHides");
        QTest::newRow("no host, no X tray") << false << false << false << "" << TrayHost::Presence::none << false;
        QTest::newRow("no host, an X tray") << false << true << false << "" << TrayHost::Presence::embedded << true;
        QTest::newRow("a host") << true << false << false << "" << TrayHost::Presence::statusNotifier << true;
        QTest::newRow("a host that comes later, over the X tray")
            << false << true << false << "host comes" << TrayHost::Presence::statusNotifier << true;
        QTest::newRow("a host that goes") << true << false << false << "host goes" << TrayHost::Presence::none << false;
        QTest::newRow("no name for the item, an X tray")
            << true << true << true << "" << TrayHost::Presence::embedded << true;
    }
    void theIconGoesWhereAHostShowsIt() {
        QFETCH(bool, hostAtStart);
        QFETCH(bool, xTray);
        QFETCH(bool, namesTaken);
        QFETCH(QString, then);
        QFETCH(TrayHost::Presence, presence);
        QFETCH(bool, closeHides);
        XTray trayer;
        if (xTray) {
            QVERIFY2(trayer.start(), "trayer is not installed (scripts/install-deps installs it)");
            QTRY_VERIFY_WITH_TIMEOUT(TrayHost::available(), patienceMs);
        }
        std::optional<ItemNamesTaken> taken;
        if (namesTaken) {
            QVERIFY(taken.emplace().all());
        }
        Watcher watcher;
        QVERIFY(watcher.start(false));
        TrayHostProcess host;
        if (hostAtStart) {
            QVERIFY(host.registerWithWatcher());
        }

        TestPlatform fakes;
        fakes.defaults->setValue(RootView::setupKey, true);
        fakes.defaults->setValue(Tour::flagKey, true);
        ShellOptions options;
        options.config = quickConfig();
        options.platform = fakes.platform();
        options.statusNotifierBus = QDBusConnection::sessionBus();
        options.exitLoop = [] {
        };
        FernholmApplication shell(std::move(options));
        shell.showWindow();
        QVERIFY(shell.tray());
        MainWindow* window = shell.window();
        const auto item = [&] {
            return shell.tray()->statusNotifierItem()->serviceName() + StatusNotifierItem::itemPath;
        };

        if (then == QLatin1String("host comes")) {
            QTRY_COMPARE_WITH_TIMEOUT(shell.tray()->presence(), TrayHost::Presence::embedded, patienceMs);
            QVERIFY(host.registerWithWatcher());
        } else if (then == QLatin1String("host goes")) {
            QTRY_COMPARE_WITH_TIMEOUT(shell.tray()->presence(), TrayHost::Presence::statusNotifier, patienceMs);
            window->close();
            QTRY_VERIFY_WITH_TIMEOUT(!window->isVisible(), patienceMs);
            host.leave();
        }
        QTRY_COMPARE_WITH_TIMEOUT(shell.tray()->presence(), presence, patienceMs);
        QSystemTrayIcon* embedded = shell.tray()->trayIcon();
        switch (presence) {
        case TrayHost::Presence::statusNotifier:
            QVERIFY(registeredItems().contains(item()));
            QVERIFY(!embedded || !embedded->isVisible());
            break;
        case TrayHost::Presence::embedded:
            QVERIFY(embedded && embedded->isVisible());
            QTRY_VERIFY_WITH_TIMEOUT(!embedded->geometry().isEmpty(), patienceMs);
            break;
        case TrayHost::Presence::none:
            QVERIFY(!embedded || !embedded->isVisible());
            break;
        }
        QCOMPARE(shell.tray()->statusNotifierItem()->serviceName().isEmpty(), namesTaken);

        if (then == QLatin1String("host goes")) {
            // Put away in a tray that went: it comes back minimised, in the task list.
            QTRY_VERIFY_WITH_TIMEOUT(window->isVisible(), patienceMs);
            QVERIFY(window->isMinimized());
            shell.showWindow();
        }
        window->close();
        if (closeHides) {
            QTRY_VERIFY_WITH_TIMEOUT(!window->isVisible(), patienceMs);
        } else {
            QVERIFY(window->isVisible());
            QVERIFY(window->isMinimized());
        }
        QVERIFY(!shell.model().isShutDown());
    }

    // The end takes the item off the bus before anything else: a click on the icon during the
    // seconds the end takes finds nothing, and no window comes up to be ended at once.
    void theEndWithdrawsTheItemFirst() {
        Watcher watcher;
        QVERIFY(watcher.start());
        TestPlatform fakes;
        fakes.defaults->setValue(RootView::setupKey, true);
        fakes.defaults->setValue(Tour::flagKey, true);
        ShellOptions options;
        options.config = quickConfig();
        options.platform = fakes.platform();
        options.statusNotifierBus = QDBusConnection::sessionBus();
        int exits = 0;
        options.exitLoop = [&exits] {
            ++exits;
        };
        FernholmApplication shell(std::move(options));
        shell.showWindow();
        QTRY_COMPARE_WITH_TIMEOUT(shell.tray()->presence(), TrayHost::Presence::statusNotifier, patienceMs);
        const QString service = shell.tray()->statusNotifierItem()->serviceName();
        shell.window()->close();
        QTRY_VERIFY_WITH_TIMEOUT(!shell.window()->isVisible(), patienceMs);

        shell.quit();
        QCOMPARE(exits, 1);
        QTRY_VERIFY_WITH_TIMEOUT(registeredItems().isEmpty(), patienceMs);
        for (const QString& method : {QStringLiteral("Activate"), QStringLiteral("SecondaryActivate")}) {
            const QDBusMessage reply = call(service, StatusNotifierItem::itemPath, itemInterface, method, {0, 0});
            QCOMPARE(reply.type(), QDBusMessage::ErrorMessage);
        }
        // A show asked for by anything else still on its way does nothing either.
        shell.showWindow();
        shell.activate();
        QVERIFY(!shell.window()->isVisible());
        QVERIFY(!shell.tray()->isPanelVisible());
    }
};

QTEST_MAIN(StatusNotifierTest)
#include "tst_statusnotifier.moc"

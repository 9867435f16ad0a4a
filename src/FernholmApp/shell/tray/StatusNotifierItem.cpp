/*
 * Publishes the program's tray item and its menu on D-Bus and follows whether a tray shows it.
 * StatusNotifierItemAdaptor serves the item's properties straight from the StatusNotifierItem's
 * fields and turns a host's clicks into its signals. DBusMenuAdaptor builds a flat menu from
 * m_menu, where entry id n is m_menu[n-1], and queues menuTriggered for clicks. The item registers
 * its bus name with the watcher and asks whether a host exists, and it recomputes standing() from
 * the flags those answers set. Each call carries a number, m_registration or m_hostQuestion, and
 * an answer whose number is no longer current is dropped.
 */
#include "FernholmApp/shell/tray/StatusNotifierItem.h"

#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QtEndian>

#include <atomic>
#include <utility>

namespace fernholm {

// --- The wire types ---

// One icon size: width, height and ARGB32 pixels in network byte order.
struct SniPixmap {
    int width = 0;
    int height = 0;
    // width × height × 4 bytes, written by pixmaps(); a 16×16 icon gives 1024 bytes.
    QByteArray bytes;
};
using SniPixmaps = QList<SniPixmap>;

// The fields are in wire order: the operators below stream them in exactly this sequence.
struct SniToolTip {
    QString iconName;
    SniPixmaps icon;
    QString title;
    QString text;
};

// One menu entry and, for the root, its children (each wrapped in a variant).
struct DBusMenuLayout {
    // 0 names the root; every other id is one more than the entry's index in m_menu.
    int id = 0;
    QVariantMap properties;
    QList<QDBusVariant> children;
};

// One entry's id with its property map, as GetGroupProperties returns them.
struct DBusMenuItemProperties {
    int id = 0;
    QVariantMap properties;
};
using DBusMenuItemPropertiesList = QList<DBusMenuItemProperties>;

// An entry id with the names of properties it lost, the second list of ItemsPropertiesUpdated.
struct DBusMenuItemKeys {
    int id = 0;
    QStringList names;
};
using DBusMenuItemKeysList = QList<DBusMenuItemKeys>;

// One element of EventGroup; only id and eventId reach run(), so data and timestamp have no
// effect.
struct DBusMenuEvent {
    int id = 0;
    QString eventId;
    QDBusVariant data;
    uint timestamp = 0;
};
using DBusMenuEventList = QList<DBusMenuEvent>;

} // namespace fernholm

// Lets QVariant hold these types, which QVariant::fromValue(DBusMenuLayout) in GetLayout and the
// Q_PROPERTY reads need.
Q_DECLARE_METATYPE(fernholm::SniPixmap)
Q_DECLARE_METATYPE(fernholm::SniToolTip)
Q_DECLARE_METATYPE(fernholm::DBusMenuLayout)
Q_DECLARE_METATYPE(fernholm::DBusMenuItemProperties)
Q_DECLARE_METATYPE(fernholm::DBusMenuItemKeys)
Q_DECLARE_METATYPE(fernholm::DBusMenuEvent)

namespace fernholm {

// Each reader must take the fields in the same order its writer puts them, or every later field is
// read as the wrong type.
QDBusArgument& operator<<(QDBusArgument& arg, const SniPixmap& pixmap) {
    arg.beginStructure();
    arg << pixmap.width << pixmap.height << pixmap.bytes;
    arg.endStructure();
    return arg;
}
const QDBusArgument& operator>>(const QDBusArgument& arg, SniPixmap& pixmap) {
    arg.beginStructure();
    arg >> pixmap.width >> pixmap.height >> pixmap.bytes;
    arg.endStructure();
    return arg;
}
QDBusArgument& operator<<(QDBusArgument& arg, const SniToolTip& tip) {
    arg.beginStructure();
    arg << tip.iconName << tip.icon << tip.title << tip.text;
    arg.endStructure();
    return arg;
}
const QDBusArgument& operator>>(const QDBusArgument& arg, SniToolTip& tip) {
    arg.beginStructure();
    arg >> tip.iconName >> tip.icon >> tip.title >> tip.text;
    arg.endStructure();
    return arg;
}
QDBusArgument& operator<<(QDBusArgument& arg, const DBusMenuLayout& layout) {
    arg.beginStructure();
    arg << layout.id << layout.properties;
    // The element type is given explicitly so that an empty child list still goes out as an array
    // of variants.
    arg.beginArray(qMetaTypeId<QDBusVariant>());
    for (const QDBusVariant& child : layout.children) {
        arg << child;
    }
    arg.endArray();
    arg.endStructure();
    return arg;
}
const QDBusArgument& operator>>(const QDBusArgument& arg, DBusMenuLayout& layout) {
    arg.beginStructure();
    arg >> layout.id >> layout.properties;
    arg.beginArray();
    // Cleared first so that reading into a used layout does not append to its old children.
    layout.children.clear();
    while (!arg.atEnd()) {
        QDBusVariant child;
        arg >> child;
        layout.children << child;
    }
    arg.endArray();
    arg.endStructure();
    return arg;
}
QDBusArgument& operator<<(QDBusArgument& arg, const DBusMenuItemProperties& item) {
    arg.beginStructure();
    arg << item.id << item.properties;
    arg.endStructure();
    return arg;
}
const QDBusArgument& operator>>(const QDBusArgument& arg, DBusMenuItemProperties& item) {
    arg.beginStructure();
    arg >> item.id >> item.properties;
    arg.endStructure();
    return arg;
}
QDBusArgument& operator<<(QDBusArgument& arg, const DBusMenuItemKeys& item) {
    arg.beginStructure();
    arg << item.id << item.names;
    arg.endStructure();
    return arg;
}
const QDBusArgument& operator>>(const QDBusArgument& arg, DBusMenuItemKeys& item) {
    arg.beginStructure();
    arg >> item.id >> item.names;
    arg.endStructure();
    return arg;
}
QDBusArgument& operator<<(QDBusArgument& arg, const DBusMenuEvent& event) {
    arg.beginStructure();
    arg << event.id << event.eventId << event.data << event.timestamp;
    arg.endStructure();
    return arg;
}
const QDBusArgument& operator>>(const QDBusArgument& arg, DBusMenuEvent& event) {
    arg.beginStructure();
    arg >> event.id >> event.eventId >> event.data >> event.timestamp;
    arg.endStructure();
    return arg;
}

namespace {

// The static initializer runs once per process, so every constructor can call this cheaply before
// anything is exported.
void registerTypes() {
    static const bool done = [] {
        qDBusRegisterMetaType<SniPixmap>();
        qDBusRegisterMetaType<SniPixmaps>();
        qDBusRegisterMetaType<SniToolTip>();
        qDBusRegisterMetaType<DBusMenuLayout>();
        qDBusRegisterMetaType<DBusMenuItemProperties>();
        qDBusRegisterMetaType<DBusMenuItemPropertiesList>();
        qDBusRegisterMetaType<DBusMenuItemKeys>();
        qDBusRegisterMetaType<DBusMenuItemKeysList>();
        qDBusRegisterMetaType<DBusMenuEvent>();
        qDBusRegisterMetaType<DBusMenuEventList>();
        return true;
    }();
    Q_UNUSED(done);
}

// Converts each image to non-premultiplied ARGB32 and copies it row by row through constScanLine,
// so any padding at the end of a scan line is left out of bytes.
SniPixmaps pixmaps(const QList<QImage>& images) {
    SniPixmaps out;
    for (const QImage& image : images) {
        const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
        SniPixmap pixmap{argb.width(), argb.height(), {}};
        // Widened to qsizetype before multiplying, so large images do not overflow int.
        pixmap.bytes.resize(qsizetype(argb.width()) * argb.height() * 4);
        auto* to = reinterpret_cast<quint32*>(pixmap.bytes.data());
        for (int y = 0; y < argb.height(); ++y) {
            const auto* from = reinterpret_cast<const quint32*>(argb.constScanLine(y));
            for (int x = 0; x < argb.width(); ++x) {
                *to++ = qToBigEndian(from[x]);
            }
        }
        out << pixmap;
    }
    return out;
}

// Hosts that have no position to give send (0, 0).
std::optional<QPoint> position(int x, int y) {
    // A real click at the origin is also reported as no position.
    if (x == 0 && y == 0) {
        return std::nullopt;
    }
    return QPoint(x, y);
}

// Menu entries are numbered from 1 in the order given; 0 is the root.
constexpr int rootId = 0;

} // namespace

// --- org.kde.StatusNotifierItem ---

class StatusNotifierItemAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
    Q_PROPERTY(QString Category READ category)
    Q_PROPERTY(QString Id READ id)
    Q_PROPERTY(QString Title READ title)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(int WindowId READ windowId)
    Q_PROPERTY(QString IconThemePath READ empty)
    Q_PROPERTY(QString IconName READ empty)
    Q_PROPERTY(QList<fernholm::SniPixmap> IconPixmap READ iconPixmap)
    Q_PROPERTY(QString OverlayIconName READ empty)
    Q_PROPERTY(QList<fernholm::SniPixmap> OverlayIconPixmap READ none)
    Q_PROPERTY(QString AttentionIconName READ empty)
    Q_PROPERTY(QList<fernholm::SniPixmap> AttentionIconPixmap READ none)
    Q_PROPERTY(QString AttentionMovieName READ empty)
    Q_PROPERTY(fernholm::SniToolTip ToolTip READ toolTip)
    Q_PROPERTY(bool ItemIsMenu READ itemIsMenu)
    Q_PROPERTY(QDBusObjectPath Menu READ menu)
public:
    // Signals are emitted on the adaptor itself from the item's setters, so relaying from the
    // exported object is switched off.
    StatusNotifierItemAdaptor(QObject* object, StatusNotifierItem* item) : QDBusAbstractAdaptor(object), m_item(item) {
        setAutoRelaySignals(false);
    }

    QString category() const { return QStringLiteral("ApplicationStatus"); }
    QString id() const { return QStringLiteral("com.orvendale.tarvine"); }
    // Title, icon and tooltip are read from the item on each property Get, so a Get made after a
    // setter already sees the new value.
    QString title() const { return m_item->m_title; }
    QString status() const { return QStringLiteral("Active"); }
    int windowId() const { return 0; }
    QString empty() const { return {}; }
    // The conversion runs on every read of IconPixmap; nothing is cached here.
    SniPixmaps iconPixmap() const { return pixmaps(m_item->m_icon); }
    // Overlay and attention pixmaps are always empty lists.
    SniPixmaps none() const { return {}; }
    SniToolTip toolTip() const { return {QString(), {}, m_item->m_toolTipTitle, m_item->m_toolTipText}; }
    // False tells the host that a primary click goes to Activate rather than opening the menu.
    bool itemIsMenu() const { return false; }
    // The path under which the constructor exports the menu object.
    QDBusObjectPath menu() const { return QDBusObjectPath(StatusNotifierItem::menuPath); }

public Q_SLOTS:
    // Slot names are the D-Bus method names; each forwards the host's position, with (0, 0) turned
    // into no position.
    void Activate(int x, int y) { Q_EMIT m_item->activated(position(x, y)); }
    void SecondaryActivate(int x, int y) { Q_EMIT m_item->secondaryActivated(position(x, y)); }
    void ContextMenu(int x, int y) { Q_EMIT m_item->contextMenuRequested(position(x, y)); }
    // Accepted and answered, but a scroll does nothing.
    void Scroll(int, const QString&) {}
    void ProvideXdgActivationToken(const QString& token) { Q_EMIT m_item->activationTokenProvided(token); }

Q_SIGNALS:
    // Emitted by the item's setters through the friend pointer m_item.
    void NewTitle();
    void NewIcon();
    void NewAttentionIcon();
    void NewOverlayIcon();
    void NewToolTip();
    void NewStatus(const QString& status);

private:
    StatusNotifierItem* m_item;
};

// --- com.canonical.dbusmenu ---

// The object the menu is exported on. QtDBus gives the call's context (for an error reply) to the
// registered object, not to its adaptor.
class DBusMenuObject final : public QObject, public QDBusContext {
    Q_OBJECT
public:
    using QObject::QObject;
};

class DBusMenuAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.canonical.dbusmenu")
    Q_PROPERTY(uint Version READ version)
    Q_PROPERTY(QString TextDirection READ textDirection)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(QStringList IconThemePath READ iconThemePath)
public:
    // m_object is kept because error replies must go through the registered object's QDBusContext.
    DBusMenuAdaptor(DBusMenuObject* object, StatusNotifierItem* item)
        : QDBusAbstractAdaptor(object), m_object(object), m_item(item) {
        setAutoRelaySignals(false);
    }

    uint version() const { return 3; }
    QString textDirection() const { return QStringLiteral("ltr"); }
    QString status() const { return QStringLiteral("normal"); }
    QStringList iconThemePath() const { return {}; }

    // Entry texts map to properties by index. For {"Open", "Check", "", "Quit"}, id 1 gives label
    // "Open", enabled and visible, while id 3 gives a separator.
    QVariantMap properties(int id) const {
        if (id == rootId) {
            return {{QStringLiteral("children-display"), QStringLiteral("submenu")}};
        }
        const QString text = m_item->m_menu.value(id - 1);
        if (text.isEmpty()) {
            return {{QStringLiteral("type"), QStringLiteral("separator")}};
        }
        return {{QStringLiteral("label"), text}, {QStringLiteral("enabled"), true}, {QStringLiteral("visible"), true}};
    }
    // The valid ids run from 0 to the entry count, so a four-entry menu accepts 0 to 4.
    bool exists(int id) const { return id >= rootId && id <= m_item->m_menu.size(); }

    // The types of the members below are spelled out in full, never through their aliases: QtDBus
    // 6.4 finds a member's types by the names written in its signature, knows only the names they
    // were registered under, and leaves out of the interface, with a warning, a member it cannot
    // resolve (a host that calls it then gets "unknown method").

public Q_SLOTS:
    // Sends every property whatever names are asked for. The menu is flat, so only the root gets
    // children, and only when the depth is not 0. The revision returned matches the one
    // LayoutUpdated last announced.
    uint GetLayout(int parentId, int recursionDepth, const QStringList&, fernholm::DBusMenuLayout& layout) {
        if (!exists(parentId)) {
            // After sendErrorReply, QtDBus sends the error instead of the return value.
            refuseId(parentId);
            return 0;
        }
        layout = DBusMenuLayout{parentId, properties(parentId), {}};
        if (parentId == rootId && recursionDepth != 0) {
            for (int id = 1; id <= m_item->m_menu.size(); ++id) {
                layout.children << QDBusVariant(QVariant::fromValue(DBusMenuLayout{id, properties(id), {}}));
            }
        }
        return m_item->m_menuRevision;
    }
    // Unknown ids are left out silently rather than refused.
    QList<fernholm::DBusMenuItemProperties> GetGroupProperties(const QList<int>& ids, const QStringList&) {
        DBusMenuItemPropertiesList out;
        for (const int id : ids) {
            if (exists(id)) {
                out << DBusMenuItemProperties{id, properties(id)};
            }
        }
        return out;
    }
    QDBusVariant GetProperty(int id, const QString& name) {
        if (!exists(id)) {
            refuseId(id);
            return {};
        }
        const QVariantMap all = properties(id);
        // Asking a separator for "label", for example, is refused with InvalidArgs.
        if (!all.contains(name)) {
            m_object->sendErrorReply(QDBusError::InvalidArgs,
                                     QStringLiteral("The entry %1 has no property %2").arg(id).arg(name));
            return {};
        }
        return QDBusVariant(all.value(name));
    }
    void Event(int id, const QString& eventId, const QDBusVariant&, uint) {
        if (!exists(id)) {
            refuseId(id);
            return;
        }
        run(id, eventId);
    }
    // Returns the ids that do not exist. The call fails only when every id is unknown, so an empty
    // list gets an empty reply without an error.
    QList<int> EventGroup(const QList<fernholm::DBusMenuEvent>& events) {
        QList<int> unknown;
        for (const DBusMenuEvent& event : events) {
            if (exists(event.id)) {
                run(event.id, event.eventId);
            } else {
                unknown << event.id;
            }
        }
        if (!events.isEmpty() && unknown.size() == events.size()) {
            m_object->sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("None of the entries exists"));
        }
        return unknown;
    }
    // Returns false: the menu never needs refreshing before it opens, since changes are announced
    // through LayoutUpdated.
    bool AboutToShow(int id) {
        if (!exists(id)) {
            refuseId(id);
        }
        return false;
    }
    // Collects unknown ids in idErrors and reports that no entry needs an update.
    QList<int> AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors) {
        for (const int id : ids) {
            if (!exists(id)) {
                idErrors << id;
            }
        }
        if (!ids.isEmpty() && idErrors.size() == ids.size()) {
            m_object->sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("None of the entries exists"));
        }
        return {};
    }

Q_SIGNALS:
    void ItemsPropertiesUpdated(const QList<fernholm::DBusMenuItemProperties>& updated,
                                const QList<fernholm::DBusMenuItemKeys>& removed);
    // setMenu emits this with the new revision and the root as parent.
    void LayoutUpdated(uint revision, int parent);
    void ItemActivationRequested(int id, uint timestamp);

private:
    void refuseId(int id) {
        m_object->sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("There is no menu entry %1").arg(id));
    }
    void run(int id, const QString& eventId) {
        // Only "clicked" on a real entry acts: hovered, opened and closed do nothing, and neither
        // does a click on the root or a separator. Id 4 emits menuTriggered(3).
        if (eventId == QLatin1String("clicked") && id > rootId && !m_item->m_menu.value(id - 1).isEmpty()) {
            // After the reply: the host is not kept waiting by what the entry does.
            QMetaObject::invokeMethod(
                m_item, [item = m_item, id] { Q_EMIT item->menuTriggered(id - 1); }, Qt::QueuedConnection);
        }
    }

    DBusMenuObject* m_object;
    StatusNotifierItem* m_item;
};

// --- The item ---

StatusNotifierItem::StatusNotifierItem(const QDBusConnection& bus, QObject* parent) : QObject(parent), m_bus(bus) {
    // Registers the types before any adaptor can be asked to marshal them.
    registerTypes();
    // Shared by every instance, so two items in one process get -1 and -2 after the pid.
    static std::atomic<int> made{0};
    // Each path needs an object of its own, because registerObject exports that object's adaptors.
    // The adaptors are children of these objects and the objects are children of this, so all are
    // deleted together.
    m_itemObject = new QObject(this);
    auto* menuObject = new DBusMenuObject(this);
    m_menuObject = menuObject;
    m_item = new StatusNotifierItemAdaptor(m_itemObject, this);
    m_menuAdaptor = new DBusMenuAdaptor(menuObject, this);
    // Without a connection nothing is exported; m_service stays empty, so standing() reports
    // notShown.
    if (!m_bus.isConnected()) {
        return;
    }
    const QString name =
        QStringLiteral("org.kde.StatusNotifierItem-%1-%2").arg(QCoreApplication::applicationPid()).arg(++made);
    // If the name is not granted, m_service stays empty and registerWithWatcher() does nothing,
    // though the objects are still exported.
    if (m_bus.registerService(name)) {
        m_service = name;
    }
    m_bus.registerObject(itemPath, m_itemObject, QDBusConnection::ExportAdaptors);
    m_bus.registerObject(menuPath, m_menuObject, QDBusConnection::ExportAdaptors);

    // A host that comes or goes is told of by the watcher; whether one is left, it is asked.
    for (const QString& change :
         {QStringLiteral("StatusNotifierHostRegistered"), QStringLiteral("StatusNotifierHostUnregistered")}) {
        m_bus.connect(watcherService, watcherPath, watcherService, change, this, SLOT(hostsChanged()));
    }
    // An empty new owner means the watcher left the bus; any other means one took the name.
    m_watcher = new QDBusServiceWatcher(watcherService, m_bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(m_watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& newOwner) {
                if (newOwner.isEmpty()) {
                    watcherGone();
                } else {
                    watcherAppeared();
                }
            });
    // Registering is the question whether a watcher runs: it fails when none does.
    registerWithWatcher();
}

StatusNotifierItem::~StatusNotifierItem() {
    withdraw();
}

void StatusNotifierItem::withdraw() {
    if (!m_bus.isConnected()) {
        return;
    }
    // Deleted first, so that no owner change can start a new registration during withdrawal.
    delete std::exchange(m_watcher, nullptr);
    for (const QString& change :
         {QStringLiteral("StatusNotifierHostRegistered"), QStringLiteral("StatusNotifierHostUnregistered")}) {
        m_bus.disconnect(watcherService, watcherPath, watcherService, change, this, SLOT(hostsChanged()));
    }
    // Answers to calls made before are not waited for.
    ++m_registration;
    // Raising both numbers makes the pending answers' callbacks return without touching state.
    ++m_hostQuestion;
    m_bus.unregisterObject(itemPath);
    m_bus.unregisterObject(menuPath);
    // std::exchange empties m_service, so standing() is notShown from now on.
    if (const QString service = std::exchange(m_service, QString()); !service.isEmpty()) {
        m_bus.unregisterService(service);
    }
}

// Examples: registered with no answer about the host yet gives unknown; registered with a host
// gives shown; a watcher known to be absent gives notShown.
StatusNotifierItem::Standing StatusNotifierItem::standing() const {
    if (m_service.isEmpty()) {
        return Standing::notShown;
    }
    if (!m_watcherKnown || (m_registered && !m_hostKnown)) {
        return Standing::unknown;
    }
    return m_registered && m_hostPresent ? Standing::shown : Standing::notShown;
}

// Host knowledge belonged to the previous watcher and is discarded. The item is marked
// unregistered with a watcher present, then registers again.
void StatusNotifierItem::watcherAppeared() {
    ++m_hostQuestion;
    m_hostKnown = false;
    m_hostPresent = false;
    setRegistered(false, true);
    registerWithWatcher();
}

// Both counters rise, so answers from the departed watcher are ignored.
void StatusNotifierItem::watcherGone() {
    ++m_registration;
    ++m_hostQuestion;
    m_hostPresent = false;
    m_hostKnown = false;
    setRegistered(false, false);
}

void StatusNotifierItem::hostsChanged() {
    // Asked only while registered; otherwise the answer would concern a watcher that does not hold
    // the item.
    if (m_registered) {
        askForHost();
    }
}

void StatusNotifierItem::askForHost() {
    QDBusMessage get = QDBusMessage::createMethodCall(
        watcherService, watcherPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get.setArguments({watcherService, QStringLiteral("IsStatusNotifierHostRegistered")});
    // Asking must not start a watcher that is not running.
    get.setAutoStartService(false);
    // The number is taken before the call, so a later question or withdrawal outdates this one.
    const quint64 question = ++m_hostQuestion;
    auto* pending = new QDBusPendingCallWatcher(m_bus.asyncCall(get), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this, pending, question] {
        pending->deleteLater();
        if (question != m_hostQuestion) {
            return;
        }
        // Any error counts as a host being present, which makes a registered item shown.
        const QDBusPendingReply<QDBusVariant> reply = *pending;
        // A watcher that cannot say is taken at its word that it holds the item for a tray.
        setHost(reply.isError() ? std::optional<bool>(true) : reply.value().variant().toBool());
    });
}

// Any answer makes the host known. presenceChanged is emitted only when standing() actually
// changes, not for every answer.
void StatusNotifierItem::setHost(std::optional<bool> present) {
    const Standing before = standing();
    m_hostKnown = present.has_value();
    m_hostPresent = present.value_or(false);
    if (standing() != before) {
        Q_EMIT presenceChanged();
    }
}

void StatusNotifierItem::registerWithWatcher() {
    if (m_service.isEmpty()) {
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(watcherService, watcherPath, watcherService,
                                                       QStringLiteral("RegisterStatusNotifierItem"));
    call.setArguments({m_service});
    // Not started by the call: a watcher belongs to the desktop's tray, which may come later.
    call.setAutoStartService(false);
    // A newer registration, a watcher leaving or withdraw() raise this number, and the answer
    // below is then dropped.
    const quint64 registration = ++m_registration;
    auto* pending = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this, pending, registration] {
        pending->deleteLater();
        if (registration != m_registration) {
            return;
        }
        const QDBusPendingReply<> reply = *pending;
        if (reply.isError()) {
            // No owner, whatever the bus calls it: no watcher runs.
            const QString error = reply.error().name();
            // Any other error means a watcher runs but refused the item.
            const bool present = error != QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") &&
                                 error != QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner");
            setRegistered(false, present);
        } else {
            setRegistered(true, true);
            // Standing stays unknown until the host question is answered, because m_hostKnown is
            // still false here.
            askForHost();
        }
    });
}

void StatusNotifierItem::setRegistered(bool registered, bool watcherPresent) {
    // The first call always emits, as it is the first time the watcher is known; later calls emit
    // only when something changed.
    const bool known = std::exchange(m_watcherKnown, true);
    if (known && registered == m_registered && watcherPresent == m_watcherPresent) {
        return;
    }
    m_registered = registered;
    m_watcherPresent = watcherPresent;
    Q_EMIT presenceChanged();
}

void StatusNotifierItem::setTitle(const QString& title) {
    if (title == m_title) {
        return;
    }
    m_title = title;
    Q_EMIT m_item->NewTitle();
}

void StatusNotifierItem::setIcon(const QList<QImage>& images) {
    m_icon = images;
    // Emits without comparing, so every call makes hosts fetch the icon again.
    Q_EMIT m_item->NewIcon();
}

void StatusNotifierItem::setToolTip(const QString& title, const QString& text) {
    if (title == m_toolTipTitle && text == m_toolTipText) {
        return;
    }
    m_toolTipTitle = title;
    m_toolTipText = text;
    Q_EMIT m_item->NewToolTip();
}

void StatusNotifierItem::setMenu(const QStringList& entries) {
    if (entries == m_menu) {
        return;
    }
    m_menu = entries;
    // The new revision goes out with LayoutUpdated on the root, so hosts call GetLayout again and
    // get the same number back.
    ++m_menuRevision;
    Q_EMIT m_menuAdaptor->LayoutUpdated(m_menuRevision, rootId);
}

} // namespace fernholm

#include "StatusNotifierItem.moc"

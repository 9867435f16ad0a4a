#pragma once

#include <QDBusConnection>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <optional>

class QDBusServiceWatcher;

namespace fernholm {

class StatusNotifierItemAdaptor;
class DBusMenuAdaptor;

// This program's item in a StatusNotifierItem tray (KDE Plasma, GNOME's AppIndicator extension,
// waybar, Xfce's plugin), exported over D-Bus by the program itself rather than through
// QSystemTrayIcon: Qt 6.4's adaptor drops the position a host sends with Activate, offers no
// ProvideXdgActivationToken, and decides once per process whether such a tray exists, so a tray
// that starts after the program never gets its icon.
//
// The item owns a name of its own on the bus (org.kde.StatusNotifierItem-<pid>-<n>) with the item
// at /StatusNotifierItem and its menu (com.canonical.dbusmenu) at /MenuBar. It registers with the
// StatusNotifierWatcher whenever one appears, at start, later, or again after the tray restarted.
// A watcher is not a tray: some run with no host to draw the items (kded's under i3 or Xfce), so
// the item is shown only while the watcher says that a host is registered, which it follows.
//     StatusNotifierItem item(QDBusConnection::sessionBus());
//     item.setIcon(images);
//     item.setMenu({"Open Tarvine", "Check a prompt", {}, "Quit"});
//     connect(&item, &StatusNotifierItem::activated, …);
class StatusNotifierItem : public QObject {
    Q_OBJECT
public:
    static inline const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
    static inline const QString watcherPath = QStringLiteral("/StatusNotifierWatcher");
    static inline const QString itemPath = QStringLiteral("/StatusNotifierItem");
    static inline const QString menuPath = QStringLiteral("/MenuBar");

    explicit StatusNotifierItem(const QDBusConnection& bus, QObject* parent = nullptr);
    ~StatusNotifierItem() override;

    // Whether a tray shows the item: not known yet (the bus has not answered), shown (a watcher
    // took its registration and a host draws what the watcher holds), or not shown (no watcher,
    // no host, or no name of its own on the bus).
    enum class Standing { unknown, shown, notShown };

    // The name the item is known by on the bus; empty when it could not be had.
    QString serviceName() const { return m_service; }
    Standing standing() const;
    // Whether a watcher has taken the item's registration.
    bool isRegistered() const { return m_registered; }
    // Whether a watcher runs on the bus, registered or not; false until the bus has said.
    bool hasWatcher() const { return m_watcherPresent; }
    // Whether the bus has said yet whether a watcher runs.
    bool watcherKnown() const { return m_watcherKnown; }
    // Whether the watcher says a host is registered; false until it has said.
    bool hasHost() const { return m_hostPresent; }

    // Leaves the bus for good: the item, its menu and its name go, and no watcher is followed.
    void withdraw();

    void setTitle(const QString& title);
    // The icon at several sizes.
    void setIcon(const QList<QImage>& images);
    void setToolTip(const QString& title, const QString& text);
    // The menu's entries in order; an empty text is a separator. A click on entry i emits
    // menuTriggered(i).
    void setMenu(const QStringList& entries);

    // What the host sent, as the host sent it; for tests.
    QList<QImage> icon() const { return m_icon; }
    QString toolTipText() const { return m_toolTipText; }
    QStringList menu() const { return m_menu; }

Q_SIGNALS:
    // A primary click (usually the left button). `at` is the host's position, if it gave one
    // other than (0, 0); its meaning (screen or icon coordinates) depends on the host.
    void activated(std::optional<QPoint> at);
    // A secondary click (usually the middle button).
    void secondaryActivated(std::optional<QPoint> at);
    // The host asks the item to show its own menu (a host that does not use the exported menu).
    void contextMenuRequested(std::optional<QPoint> at);
    // The host handed over an activation token for the click it is about to report.
    void activationTokenProvided(const QString& token);
    void menuTriggered(int index);
    // Whether a watcher holds the item changed, whether a watcher runs, or whether a host does.
    void presenceChanged();

private:
    friend class StatusNotifierItemAdaptor;
    friend class DBusMenuAdaptor;

    void watcherAppeared();
    void watcherGone();
    void registerWithWatcher();
    void setRegistered(bool registered, bool watcherPresent);
    void askForHost();
    void setHost(std::optional<bool> present);

private Q_SLOTS:
    // The watcher's StatusNotifierHostRegistered and StatusNotifierHostUnregistered.
    void hostsChanged();

private:
    QDBusConnection m_bus;
    QString m_service;
    StatusNotifierItemAdaptor* m_item = nullptr;
    DBusMenuAdaptor* m_menuAdaptor = nullptr;
    QObject* m_itemObject = nullptr;
    QObject* m_menuObject = nullptr;
    QDBusServiceWatcher* m_watcher = nullptr;
    bool m_registered = false;
    bool m_watcherPresent = false;
    bool m_watcherKnown = false;
    quint64 m_registration = 0; // the latest registration call; older answers are ignored
    bool m_hostPresent = false;
    bool m_hostKnown = false;
    quint64 m_hostQuestion = 0; // the latest question about the host; older answers are ignored

    QString m_title = QStringLiteral("Tarvine");
    QList<QImage> m_icon;
    QString m_toolTipTitle;
    QString m_toolTipText;
    QStringList m_menu;
    uint m_menuRevision = 1;
};

} // namespace fernholm

#pragma once

#include "FernholmApp/shell/tray/TrayParts.h"
#include "FernholmKit/control/Models.h"
#include "FernholmKit/presentation/Alerts.h"
#include "FernholmKit/supervision/SidecarLink.h"

#include <QDBusConnection>
#include <QElapsedTimer>
#include <QIcon>
#include <QObject>
#include <QPoint>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QMenu;
class QSystemTrayIcon;
class QWidget;

namespace fernholm {

class ProtectionStatus;
class Supervision;
class MenuBarPopover;
class StatusNotifierItem;
class TrayPanelWindow;

// What the tray icon shows: the product mark while protection is on and nothing critical is
// reported, the struck-through mark otherwise, and a shield symbol in place of a mark whose image
// is missing.
enum class TraySymbol { mark, markOff, onGlyph, offGlyph };

// The application's place in the system tray: the icon (following what the sidebar says), a
// click on it showing or hiding the tray panel beside it, and a context menu ("Open Tarvine",
// "Check a prompt", "Quit") for trays that send no clicks. The panel is a frameless tool window
// holding a MenuBarPopover; it hides when it loses activation and on Escape.
//
// Two kinds of tray: a StatusNotifierItem host (the item is exported on `statusNotifierBus`, when
// given) and an X tray that embeds the icon (QSystemTrayIcon). The first is used whenever a host
// shows the item, also when it comes or comes back later; the second only while none does (no
// watcher, a watcher without a host, or no name on the bus for the item).
// With the item, a left click opens the panel (at the host's position where one can be trusted),
// a middle click opens the main window, a right click shows the menu.
//
// Nothing is shown until show().
//
//     tray = std::make_unique<TrayHost>(trayParts(model), TrayHost::Hooks{showWindow, checkPrompt, quit, {}},
//                                       nullptr, QDBusConnection::sessionBus());
//     tray->show();
//     // after a language change:
//     tray->retranslate();
class TrayHost : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        std::function<void()> showWindow;      // opens and raises the main window
        std::function<void()> checkPrompt;     // the context menu's "Check a prompt"
        std::function<void()> quit;            // shuts the model down and ends the application
        std::function<void()> checkForUpdates; // may be empty: the panel then has no Updates row
    };

    // Where the icon is.
    enum class Presence { none, statusNotifier, embedded };

    // The parts must outlive the host.
    TrayHost(TrayParts parts, Hooks hooks, QObject* parent = nullptr,
             std::optional<QDBusConnection> statusNotifierBus = std::nullopt);
    ~TrayHost() override;

    // Whether the desktop has a tray that embeds icons (an X tray, or Qt's own StatusNotifierItem
    // when a watcher ran the first time Qt looked).
    static bool available();

    // The symbol for the summary the window shows and the protection state it was made from,
    // given whether the shipped marks can be loaded: the protected mark only while protection is
    // on and the summary is not "Not protected". A glance at the tray must never say protected
    // while the window says it is not.
    static TraySymbol symbol(ProtectionSummary summary, ProtectionUIState state);
    // The same from the model's parts: the alerts as laid out for the panel, the status, the link.
    static TraySymbol symbol(const AlertLayout& layout, const std::optional<Status>& status, SidecarLink link,
                             bool proxyStuck);
    // The tray icon for a symbol: the mark with a dark rim so that it reads on light and dark
    // panels alike (trays here do not tint template images).
    static QIcon icon(TraySymbol symbol);

    void show();
    // The end: the item leaves the bus and the X tray's icon goes; clicks still on their way do
    // nothing. For good.
    void withdraw();
    // Texts in the current language: the tooltip, the menu and the panel (rebuilt, hidden).
    void retranslate();
    // Where the icon is shown now; none until show(), and while no tray takes it.
    Presence presence() const { return m_presence; }
    // Looks again whether an X tray runs (Qt tells nothing when one appears); the item follows
    // its watcher by itself.
    void lookForTray();
    // How to tell whether an X tray runs; the default is available().
    void setTrayCheck(std::function<bool()> check) { m_trayCheck = std::move(check); }

    // `at`: where the host says the click was, in screen coordinates; placed by the icon, else
    // there, else by the pointer where the pointer's position is known.
    void showPanel(std::optional<QPoint> at = std::nullopt);
    void hidePanel();
    void togglePanel(std::optional<QPoint> at = std::nullopt);
    bool isPanelVisible() const;

    // The embedded icon; null while the item is used instead and no X tray was ever looked for.
    QSystemTrayIcon* trayIcon() const { return m_tray; }
    // The exported item; null without a bus.
    StatusNotifierItem* statusNotifierItem() const { return m_item; }
    QMenu* menu() const { return m_menu.get(); }
    QWidget* panelWindow() const;
    MenuBarPopover* panel() const { return m_panel; }
    TraySymbol currentSymbol() const { return m_symbol; }

Q_SIGNALS:
    void panelShown();
    void presenceChanged();

private:
    void follow();
    QSystemTrayIcon* embedded();
    void updateIcon();
    void updateToolTip();
    void buildMenu();
    void buildPanel();
    void panelDeactivated();

    const TrayParts m_parts;
    const ProtectionStatus& m_protection;
    const Supervision& m_supervision;
    Hooks m_hooks;
    QSystemTrayIcon* m_tray = nullptr;
    StatusNotifierItem* m_item = nullptr;
    Presence m_presence = Presence::none;
    bool m_shown = false;
    bool m_withdrawn = false;
    std::function<bool()> m_trayCheck;
    std::unique_ptr<QMenu> m_menu;
    std::unique_ptr<TrayPanelWindow> m_window;
    QPointer<MenuBarPopover> m_panel;
    TraySymbol m_symbol = TraySymbol::markOff;
    bool m_hasIcon = false;
    QElapsedTimer m_sinceAutoHide;
};

} // namespace fernholm

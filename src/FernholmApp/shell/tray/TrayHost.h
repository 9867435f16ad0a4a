#pragma once

#include "FernholmKit/control/Models.h"
#include "FernholmKit/presentation/Alerts.h"
#include "FernholmKit/supervision/SidecarLink.h"

#include <QElapsedTimer>
#include <QIcon>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QMenu;
class QSystemTrayIcon;
class QWidget;

namespace fernholm {

class AppModel;
class ProtectionStatus;
class Supervision;
class MenuBarPopover;

// What the tray icon shows: the product mark while protection is on and nothing critical is
// reported, the struck-through mark otherwise, and a shield symbol in place of a mark whose image
// is missing.
enum class TraySymbol { mark, markOff, onGlyph, offGlyph };

// The application's place in the system tray: the icon (following what the sidebar says), a
// click on it showing or hiding the tray panel beside it, and a context menu ("Open Tarvine",
// "Check a prompt", "Quit") for trays that send no clicks. The panel is a frameless tool window
// holding a MenuBarPopover; it hides when it loses activation and on Escape.
//
// Make it only where TrayHost::available(); nothing is shown until show().
//
//     if (TrayHost::available()) {
//         tray = std::make_unique<TrayHost>(model, TrayHost::Hooks{showWindow, checkPrompt, quit, {}});
//         tray->show();
//     }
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

    // `model` must outlive the host.
    TrayHost(AppModel& model, Hooks hooks, QObject* parent = nullptr);
    ~TrayHost() override;

    // Whether the desktop has a tray to show an icon in.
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
    // Texts in the current language: the tooltip, the menu and the panel (rebuilt, hidden).
    void retranslate();

    void showPanel();
    void hidePanel();
    void togglePanel();
    bool isPanelVisible() const;

    QSystemTrayIcon* trayIcon() const { return m_tray; }
    QMenu* menu() const { return m_menu.get(); }
    QWidget* panelWindow() const { return m_window.get(); }
    MenuBarPopover* panel() const { return m_panel; }
    TraySymbol currentSymbol() const { return m_symbol; }

Q_SIGNALS:
    void panelShown();

private:
    void updateIcon();
    void updateToolTip();
    void buildMenu();
    void buildPanel();
    void panelDeactivated();

    AppModel& m_model;
    const ProtectionStatus& m_protection;
    const Supervision& m_supervision;
    Hooks m_hooks;
    QSystemTrayIcon* m_tray;
    std::unique_ptr<QMenu> m_menu;
    std::unique_ptr<QWidget> m_window;
    QPointer<MenuBarPopover> m_panel;
    TraySymbol m_symbol = TraySymbol::markOff;
    QElapsedTimer m_sinceAutoHide;

    friend class TrayPanelWindow;
};

} // namespace fernholm

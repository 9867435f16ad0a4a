#pragma once

#include "FernholmApp/model/Config.h"
#include "FernholmApp/model/Platform.h"
#include "FernholmApp/shell/RootView.h"
#include "FernholmApp/studio/loader/StudioWiring.h"

#include <QDBusConnection>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class QTimer;
class QTranslator;

namespace fernholm {

class AppModel;
class MainWindow;
class QuitSignals;
class SessionManagerClient;
class SettledHide;
class SingleInstance;
class TrayHost;

// What the application is made of. The program gives the real platform and studio; tests give
// fakes, a free port and their own instance name.
struct ShellOptions {
    Config config;
    Platform platform;
    RootViewHooks hooks;
    // Make a tray icon once the desktop has a tray (it may come after the application does).
    bool tray = true;
    // Whether the desktop has a tray that embeds icons now; empty: TrayHost::available().
    std::function<bool()> trayAvailable;
    // Where to offer a StatusNotifierItem to the desktop's tray (the session bus); none: only
    // trays that embed icons.
    std::optional<QDBusConnection> statusNotifierBus;
    // The claim of the one instance, already taken; later launches are heard on it. May be empty.
    std::shared_ptr<SingleInstance> instance;
    // Ends the event loop, and so the process; empty: QCoreApplication::exit(0).
    std::function<void()> exitLoop;
    // Answers the uninstall question; empty: the warning dialog.
    std::function<bool()> confirmUninstall;
    // Follow SIGTERM, SIGINT and SIGHUP (the program does; tests that make several do not).
    bool quitOnSignals = false;
    // Put everything back however the process ends: when a library calls exit() (Qt's xcb plugin
    // does when the X11 connection breaks, which skips aboutToQuit and every destructor), and at
    // the session manager's end of the session, while the session bus is still there. The
    // program does; one application per process.
    bool endWithProcess = false;
};

// The application: owns the one model, the main window, the tray icon and the quit wiring.
//
// Every time the window comes on screen it is raised and activated, the stored appearance is
// applied and the model started (which starts once). Quitting stops hearing later launches, shuts
// the model down, then ends the event loop; the application's aboutToQuit does the same (a second
// shutdown leaves the proxies alone), so every way out stops the gateway. Closing the window hides
// it while a tray shows the icon, which brings it back; with no tray it is minimised instead, so
// that the task list keeps a way back to it (and a hidden window comes back minimised when the
// tray goes). With endWithProcess, an exit() from a library and the end of the desktop session
// put everything back too.
class FernholmApplication : public QObject {
    Q_OBJECT
public:
    explicit FernholmApplication(ShellOptions options, QObject* parent = nullptr);
    ~FernholmApplication() override;

    AppModel& model() { return *m_model; }
    MainWindow* window() const { return m_window.get(); }
    RootView* root() const { return m_root; }
    TrayHost* tray() const { return m_tray.get(); }

    // Opens the window and brings it forward; nothing once the end has begun.
    void showWindow();
    // Another launch asked for us: the window is shown, restored, raised and activated, with the
    // launcher's activation token where the windowing system takes one.
    void activate(const QString& token = {});
    // Stops hearing later launches, shuts the model down, then ends the event loop.
    void quit();
    // Asks first; only a yes uninstalls.
    void confirmUninstall();
    // Follows the stored appearance ("system" when absent).
    void applyAppearance();

    // Whether aboutToQuit was wired (it is, once, on the first show).
    bool isQuitHookInstalled() const { return m_quitHooked; }

private Q_SLOTS:
    // The X server's tray selection changed owner: a tray came, went or was replaced.
    void traySelectionChanged();

private:
    class ShellWindows;

    void followTray();
    // Hears of the X tray's comings and goings from Qt's own watch of the tray selection, where
    // the xcb platform offers it; whether it does.
    bool hearOfXTrays();
    void makeTray();
    void trayPresenceChanged();
    void windowShown();
    void closeRequested();
    void languageChanged();
    // The end begins: the tray's icon is withdrawn, the session manager no longer heard, and
    // nothing shows a window any more.
    void stopServing();
    bool askToUninstall();

    ShellOptions m_options;
    std::shared_ptr<Defaults> m_defaults;
    std::unique_ptr<AppModel> m_model;
    std::unique_ptr<MainWindow> m_window;
    SettledHide* m_windowHide = nullptr; // the window's child
    QPointer<RootView> m_root;
    std::unique_ptr<TrayHost> m_tray;
    std::unique_ptr<QuitSignals> m_signals;
    std::unique_ptr<SessionManagerClient> m_session;
    QTimer* m_trayWatch = nullptr;
    bool m_hearsOfXTrays = false;
    bool m_quitHooked = false;
    bool m_putAway = false; // closed into the tray
    bool m_ending = false;
};

// Loads Qt's own Polish texts (dialog buttons, context menus) when the language is Polish, and
// drops them otherwise.
void followQtTranslations();

// Puts the studio into `options` (its sink, its hooks) before the application is made; returns
// what must outlive the application. Empty wiring adds nothing.
std::shared_ptr<void> prepareStudio(const StudioWiring& studio, ShellOptions& options);

// The program: one instance per user, the window shown, the event loop run. Returns the exit code.
int runApplication(int argc, char** argv, const StudioWiring& studio = {});

} // namespace fernholm

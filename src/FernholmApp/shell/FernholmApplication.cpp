#include "FernholmApp/shell/FernholmApplication.h"

#include "FernholmApp/shell/tray/MenuBarPopover.h"

#include "FernholmApp/model/AppModel.h"
#include "FernholmApp/model/AppPreferences.h"
#include "FernholmApp/model/WindowActivator.h"
#include "FernholmApp/shell/AccessibleApplication.h"
#include "FernholmApp/shell/MainWindow.h"
#include "FernholmApp/shell/ResourceReport.h"
#include "FernholmApp/shell/SettledHide.h"
#include "FernholmApp/shell/TrayWiring.h"
#include "FernholmApp/shell/WindowPlacement.h"
#include "FernholmApp/shell/tray/TrayHost.h"
#include "FernholmApp/theme/AppIcon.h"
#include "FernholmApp/theme/Appearance.h"
#include "FernholmApp/theme/BrandFonts.h"
#include "FernholmApp/theme/ThemePalette.h"
#include "FernholmKit/platform/Defaults.h"
#include "FernholmKit/platform/QuitSignals.h"
#include "FernholmKit/platform/SessionManagerClient.h"
#include "FernholmKit/platform/UserInstanceLock.h"
#include "FernholmKit/supervision/SidecarProcess.h"
#include "FernholmKit/supervision/SystemProxyCleaner.h"
#include "FernholmKit/text/L10n.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QMetaMethod>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QToolTip>
#include <QTranslator>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include <unistd.h>

namespace fernholm {

namespace {

// How long a launch waits for an instance that is quitting: its shutdown stops the gateway (within
// the terminate grace) and puts the proxy settings back.
constexpr std::chrono::seconds quittingWait{30};

// Qt tells nothing when a tray appears; the check is one cheap look at the tray's selection.
constexpr std::chrono::seconds trayLook{1};

// The size the main window's content is made for.
constexpr QSize preferredWindowSize{1100, 760};

// At the end, how long the windows together wait for the compositor's answer to their last frames.
constexpr std::chrono::milliseconds windowsEndBound{500};

// Tooltips are standard Qt windows: they take the theme's colours from the application palette.
void followThemeInTooltips() {
    const auto apply = [] {
        QToolTip::setPalette(themePalette(Appearance::instance().scheme()));
    };
    apply();
    static bool connected = false;
    if (!connected) {
        connected = true;
        QObject::connect(&Appearance::instance(), &Appearance::schemeChanged, qApp, apply);
    }
}

// The model whose end must still run when the process ends through exit() without returning
// from the event loop; set while the application that made it lives.
AppModel* g_endingModel = nullptr;

void endAtExit() {
    if (g_endingModel) {
        AppModel* model = std::exchange(g_endingModel, nullptr);
        model->endWithProcess();
    }
}

// tarvine --put-proxy-back NOTE: one run of the proxy cleaner on this desktop's settings, for the
// proxy note NOTE (its JSON), for a program whose session bus went before it could (see
// Platform::putProxyBackAlone). Exits 0 when nothing points at the gateway any more.
int putProxyBack(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(2);
    const std::optional<ProxyNote> note = ProxyNote::fromJson(args.value(0).toUtf8());
    if (!note || args.size() != 1) {
        std::fputs("usage: tarvine --put-proxy-back NOTE\n", stderr);
        return 2;
    }
    const SystemProxyCleaner::Result result =
        SystemProxyCleaner::clear(note->service, note->port, note->parked, note->userProxy);
    if (!result.ok()) {
        std::fprintf(stderr, "tarvine: the system proxy still points at 127.0.0.1:%d (%s)\n", note->port,
                     qPrintable(result.stillOurs.join(QStringLiteral(", "))));
    }
    if (!result.notPutBack.isEmpty()) {
        std::fputs("tarvine: could not put back the user's own proxy; set it again in the desktop's network "
                   "settings\n",
                   stderr);
    }
    return result.ok() ? 0 : 1;
}

} // namespace

// The shell's own way to bring the main window forward, for the model's notification clicks.
class FernholmApplication::ShellWindows final : public WindowActivator {
public:
    explicit ShellWindows(FernholmApplication* shell) : m_shell(shell) {}
    bool activateMainWindow(const QString& token) override {
        if (!m_shell) {
            return false;
        }
        m_shell->activate(token);
        return true;
    }

private:
    QPointer<FernholmApplication> m_shell;
};

void followQtTranslations() {
    static QTranslator* qtbase = nullptr;
    if (qtbase) {
        QCoreApplication::removeTranslator(qtbase);
        delete qtbase;
        qtbase = nullptr;
    }
    if (!L10n::isPolish()) {
        return;
    }
    auto translator = std::make_unique<QTranslator>();
    if (translator->load(QLocale(QLocale::Polish, QLocale::Poland), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        qtbase = translator.release();
        QCoreApplication::installTranslator(qtbase);
    }
}

FernholmApplication::FernholmApplication(ShellOptions options, QObject* parent)
    : QObject(parent), m_options(std::move(options)), m_defaults(m_options.platform.defaults) {
    AppPreferences::applyStored(*m_defaults);
    // "System" follows the desktop's colour scheme, at the start and while the program runs.
    Appearance::instance().followDesktop();
    followQtTranslations();
    followThemeInTooltips();

    if (m_options.platform.windows) {
        // A notification's click brings the window forward the way the tray and a later launch do:
        // what was put away in the tray, or is still being hidden there, comes back.
        m_options.platform.windows = std::make_shared<ShellWindows>(this);
    }
    m_model = std::make_unique<AppModel>(m_options.config, m_options.platform);

    RootViewHooks hooks = m_options.hooks;
    const auto outer = hooks.languageChanged;
    hooks.languageChanged = [this, outer] {
        if (outer) {
            outer();
        }
        languageChanged();
    };
    m_window = std::make_unique<MainWindow>();
    m_root = new RootView(*m_model, m_defaults, {}, std::move(hooks));
    m_window->setCentralWidget(m_root);
    // Made for 1100 by 760, but never more than the screen holds with the window's frame (a laptop
    // of 1280 by 800 with a panel has less height than that).
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        m_window->setGeometry(firstWindowGeometry(screen->availableGeometry(), frameAllowance, preferredWindowSize,
                                                  m_window->minimumSizeHint()));
    } else {
        m_window->resize(preferredWindowSize);
    }
    m_windowHide = new SettledHide(m_window.get());
    connect(m_window.get(), &MainWindow::shown, this, &FernholmApplication::windowShown);
    connect(m_window.get(), &MainWindow::closeRequested, this, &FernholmApplication::closeRequested);
    connect(m_window.get(), &MainWindow::quitRequested, this, &FernholmApplication::quit);
    connect(m_window.get(), &MainWindow::uninstallRequested, this, &FernholmApplication::confirmUninstall);

    followTray();
    if (m_options.instance) {
        connect(m_options.instance.get(), &SingleInstance::activationRequested, this, &FernholmApplication::activate);
    }
    if (m_options.quitOnSignals) {
        m_signals = std::make_unique<QuitSignals>();
        connect(m_signals.get(), &QuitSignals::received, this, &FernholmApplication::quit);
    }
    if (m_options.endWithProcess) {
        // Registered once, after the application object, whose end no handler may outlast.
        static const bool registered = std::atexit(endAtExit) == 0;
        if (!registered) {
            std::fputs("tarvine: could not register the last clean-up at exit\n", stderr);
        }
        g_endingModel = m_model.get();
        m_session =
            std::make_unique<SessionManagerClient>(QDBusConnection::sessionBus(), QGuiApplication::desktopFileName());
        connect(m_session.get(), &SessionManagerClient::ending, this, &FernholmApplication::quit);
        // The session's id for this one start; the gateway and later launches must not take it.
        const QString startupId = qEnvironmentVariable("DESKTOP_AUTOSTART_ID");
        qunsetenv("DESKTOP_AUTOSTART_ID");
        m_session->registerClient(startupId);
    }
}

FernholmApplication::~FernholmApplication() {
    // The settling below runs the calls already queued, a tray host's among them: nothing may
    // show a window now that would then end without its last frame answered.
    stopServing();
    // The report sheet and the tray panel are windows of their own; they go before the model, and
    // none while the compositor may still be answering a frame of it.
    SettledHide::settleAll(windowsEndBound);
    m_tray.reset();
    m_window.reset();
    if (m_model) {
        m_model->shutdown();
    }
    if (g_endingModel == m_model.get()) {
        g_endingModel = nullptr;
    }
}

void FernholmApplication::applyAppearance() {
    AppPreferences::applyAppearance(AppPreferences::storedAppearance(*m_defaults));
}

bool FernholmApplication::hearOfXTrays() {
    if (m_hearsOfXTrays) {
        return true;
    }
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        return false;
    }
    // Qt's xcb platform follows the owner of the tray selection (_NET_SYSTEM_TRAY_S<n>), once
    // asked whether a tray exists, and says so through its native interface: no header of it is
    // public, so the signal is found by its signature, and the interface, a QObject and nothing
    // else, is taken as one.
    auto* native = reinterpret_cast<QObject*>(QGuiApplication::platformNativeInterface());
    const int signal = native ? native->metaObject()->indexOfSignal("systemTrayWindowChanged(QScreen*)") : -1;
    const int slot = metaObject()->indexOfSlot("traySelectionChanged()");
    if (signal < 0 || slot < 0) {
        return false;
    }
    m_hearsOfXTrays = bool(connect(native, native->metaObject()->method(signal), this, metaObject()->method(slot)));
    return m_hearsOfXTrays;
}

void FernholmApplication::traySelectionChanged() {
    followTray();
}

void FernholmApplication::followTray() {
    if (!m_options.tray) {
        return;
    }
    if (m_tray) {
        m_tray->lookForTray();
    } else if (m_options.statusNotifierBus ||
               (m_options.trayAvailable ? m_options.trayAvailable() : TrayHost::available())) {
        // With a bus the item waits for a watcher by itself, and is made at once.
        makeTray();
    }
    if (m_tray && m_tray->presence() != TrayHost::Presence::none) {
        if (m_trayWatch) {
            m_trayWatch->stop();
        }
        return;
    }
    // Started before the desktop's panel (an autostart often is), or the tray went: look again
    // until a tray comes. A StatusNotifierItem watcher is heard of at once, and so is an X tray
    // where Qt follows the tray selection; there is no X tray to look for outside X11.
    if ((m_options.statusNotifierBus && QGuiApplication::platformName() != QLatin1String("xcb")) ||
        (!m_options.trayAvailable && hearOfXTrays())) {
        return;
    }
    if (!m_trayWatch) {
        m_trayWatch = new QTimer(this);
        m_trayWatch->setInterval(trayLook);
        connect(m_trayWatch, &QTimer::timeout, this, &FernholmApplication::followTray);
    }
    m_trayWatch->start();
}

void FernholmApplication::makeTray() {
    m_tray = std::make_unique<TrayHost>(trayParts(*m_model),
                                        TrayHost::Hooks{
                                            .showWindow = [this] { showWindow(); },
                                            .checkPrompt =
                                                [this] {
                                                    m_model->showPrompts();
                                                    showWindow();
                                                },
                                            .quit = [this] { quit(); },
                                            .checkForUpdates = {},
                                        },
                                        nullptr, m_options.statusNotifierBus);
    if (m_options.trayAvailable) {
        m_tray->setTrayCheck(m_options.trayAvailable);
    }
    connect(m_tray.get(), &TrayHost::presenceChanged, this, &FernholmApplication::trayPresenceChanged);
    m_tray->show();
}

void FernholmApplication::trayPresenceChanged() {
    if (m_ending) {
        return;
    }
    const bool inTray = m_tray && m_tray->presence() != TrayHost::Presence::none;
    if (!inTray) {
        // The tray went while the window was put away in it: the task list keeps the way back.
        if (m_putAway && (!m_window->isVisible() || m_windowHide->isPending()) && !m_model->isShutDown()) {
            m_windowHide->cancel();
            m_window->showMinimized();
        }
        followTray();
    } else if (m_trayWatch) {
        m_trayWatch->stop();
    }
}

void FernholmApplication::stopServing() {
    m_ending = true;
    if (m_tray) {
        m_tray->withdraw();
    }
    if (m_session) {
        // Its end-of-session question may still be on its way: it is not heard any more.
        disconnect(m_session.get(), nullptr, this, nullptr);
    }
}

void FernholmApplication::showWindow() {
    if (m_ending) {
        return;
    }
    m_putAway = false;
    m_windowHide->cancel();
    // Only the minimised state goes: a maximised window comes back maximised.
    m_window->setWindowState(m_window->windowState() & ~Qt::WindowMinimized);
    m_window->show();
    activateWindow(m_window.get());
}

void FernholmApplication::activate(const QString& token) {
    if (m_ending) {
        return;
    }
    // The launcher gave the later launch the right to take the focus. Without a token, Qt asks the
    // compositor for one itself.
    offerActivationToken(token);
    showWindow();
}

void FernholmApplication::windowShown() {
    m_window->raise();
    m_window->activateWindow();
    applyAppearance();
    m_model->start();
    if (!m_quitHooked) {
        m_quitHooked = true;
        AppModel* model = m_model.get();
        const std::weak_ptr<SingleInstance> instance = m_options.instance;
        connect(qApp, &QCoreApplication::aboutToQuit, model, [model, instance] {
            if (const auto held = instance.lock()) {
                held->stopListening();
            }
            model->shutdown();
        });
    }
}

void FernholmApplication::closeRequested() {
    if (m_tray && m_tray->presence() != TrayHost::Presence::none) {
        m_putAway = true;
        m_windowHide->hide();
        return;
    }
    // No tray shows the icon: hidden, the window would leave nothing on screen while the gateway
    // runs. Minimised, the task list (or the dock) still shows it.
    m_window->showMinimized();
}

void FernholmApplication::quit() {
    // A launch made from now on waits for this process to end, then starts afresh.
    if (m_options.instance) {
        m_options.instance->stopListening();
    }
    // The tray's icon goes first: no click on it during the seconds the end takes opens anything.
    stopServing();
    m_model->shutdown();
    if (m_session) {
        // At the end of the session the session manager waits for this; at a quit of our own it
        // should not wait for us at the next one.
        m_session->endSessionDone();
        m_session->unregisterClient();
    }
    // Not QCoreApplication::quit(): QApplication answers that by closing every window and gives
    // up while one refuses, and the main window refuses (it hides), as may the tray's own window.
    if (m_options.exitLoop) {
        m_options.exitLoop();
    } else {
        QCoreApplication::exit(0);
    }
}

bool FernholmApplication::askToUninstall() {
    if (m_options.confirmUninstall) {
        return m_options.confirmUninstall();
    }
    QMessageBox box(QMessageBox::Warning, fernholm::tr("Uninstall Tarvine?"), fernholm::tr("Uninstall Tarvine?"),
                    QMessageBox::NoButton, m_window.get());
    box.setInformativeText(fernholm::tr(
        "Tarvine removes its certificate (the system may ask for your password), deletes its data on this computer and moves itself to the Trash."));
    QPushButton* uninstall = box.addButton(fernholm::tr("Uninstall"), QMessageBox::AcceptRole);
    QPushButton* cancel = box.addButton(fernholm::tr("Cancel"), QMessageBox::RejectRole);
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    showWindow();
    box.exec();
    return box.clickedButton() == uninstall;
}

void FernholmApplication::confirmUninstall() {
    if (askToUninstall()) {
        m_model->uninstall();
    }
}

void FernholmApplication::languageChanged() {
    followQtTranslations();
    m_window->retranslate();
    if (m_tray) {
        m_tray->retranslate();
    }
}

std::shared_ptr<void> prepareStudio(const StudioWiring& studio, ShellOptions& options) {
    if (!studio.prepare) {
        return {};
    }
    StudioHooks hooks;
    std::shared_ptr<void> keep = studio.prepare(options.platform, hooks);
    options.hooks.studioPage = std::move(hooks.page);
    options.hooks.studioLanguageChanged = std::move(hooks.languageChanged);
    options.hooks.openStudioSample = std::move(hooks.openSample);
    return keep;
}

int runApplication(int argc, char** argv, const StudioWiring& studio) {
    // Before the application object, which would want a display that may be gone already.
    if (argc >= 2 && std::strcmp(argv[1], "--put-proxy-back") == 0) {
        return putProxyBack(argc, argv);
    }
    installAccessibleApplication();
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Orvendale"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("orvendale.com"));
    QCoreApplication::setApplicationName(QStringLiteral("Tarvine"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Tarvine"));
    QGuiApplication::setDesktopFileName(QStringLiteral("com.orvendale.tarvine"));
    // The tray keeps the application running while its window is hidden.
    QApplication::setQuitOnLastWindowClosed(false);

    if (QCoreApplication::arguments().contains(QStringLiteral("--list-resources"))) {
        const ResourceReport report = ResourceReport::gather();
        std::fputs((report.lines.join(u'\n') + u'\n').toUtf8().constData(), stdout);
        return report.complete ? 0 : 1;
    }

    // Before anything else: a later launch hands over and leaves without touching the gateway or
    // the proxy settings of the one that runs.
    const auto env = SidecarProcess::currentEnvironment();
    QString why;
    const std::optional<QString> folder = UserInstanceLock::privateFolder(env, &why);
    if (!folder) {
        std::fprintf(stderr, "tarvine: no private folder for the single-instance lock: %s\n", qPrintable(why));
        return 1;
    }
    auto instance = std::make_shared<UserInstanceLock>(*folder);
    QString token = env.value(QStringLiteral("XDG_ACTIVATION_TOKEN"));
    if (token.isEmpty()) {
        token = env.value(QStringLiteral("DESKTOP_STARTUP_ID"));
    }
    switch (instance->claim(token, quittingWait)) {
    case SingleInstance::Claim::first:
        break;
    case SingleInstance::Claim::handedOver:
        return 0;
    case SingleInstance::Claim::busy:
    case SingleInstance::Claim::failed:
        std::fprintf(stderr, "tarvine: %s\n", qPrintable(instance->failure()));
        return 1;
    }
    BrandFonts::registerFonts();
    QGuiApplication::setWindowIcon(AppIcon::find().icon);

    ShellOptions options;
    options.platform = Platform::system();
    if (const QDBusConnection bus = QDBusConnection::sessionBus(); bus.isConnected()) {
        options.statusNotifierBus = bus;
    }
    options.quitOnSignals = true;
    options.endWithProcess = true;
    options.instance = instance;
    const std::shared_ptr<void> studioKeep = prepareStudio(studio, options);
    int code = 0;
    {
        FernholmApplication shell(std::move(options));
        if (studio.attach) {
            studio.attach(shell.model());
        }
        shell.showWindow();
        code = QApplication::exec();
    }
    return code;
}

} // namespace fernholm

#include "FernholmApp/model/Platform.h"

#include "FernholmKit/platform/AppDataFolder.h"
#include "FernholmKit/platform/DBusNotificationCenter.h"
#include "FernholmKit/platform/Installation.h"
#include "FernholmKit/platform/SystemKeychain.h"
#include "FernholmKit/platform/XdgAutostart.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QProcess>

namespace fernholm {

namespace {

// How long putting the proxy back on a bus of its own may take, the bus and the settings daemon
// started included, before the program leaves without it.
constexpr int helperLimitMs = 15'000;

} // namespace

Platform Platform::system() {
    Platform platform;
    platform.defaults = std::make_shared<SettingsDefaults>();
    platform.keychain = std::make_shared<SystemKeychain>();
    platform.random = secureRandomFill;
    platform.environment = [] {
        return SidecarProcess::currentEnvironment();
    };
    // The program's own file, not argv[0]: a program found through PATH is named without its folder.
    platform.executablePath = QCoreApplication::applicationFilePath();
    platform.resourceFolder = installedResourceFolder(platform.executablePath);
    platform.currentFolder = QDir::currentPath();
    platform.proxyRunner = SystemProxyCleaner::runNetworksetup();
    platform.notifications = DBusNotificationCenter::forSession(SidecarProcess::currentEnvironment());
    platform.windows = std::make_shared<WidgetWindowActivator>();
    platform.loginItem = XdgAutostartItem::forThisProgram();
    platform.dataFolder = appDataFolder(SidecarProcess::currentEnvironment());
    platform.cacheFolder = appCacheFolder(SidecarProcess::currentEnvironment());
    // Beside the gateway's own files, and like them kept across restarts: a proxy left on
    // outlives a reboot.
    platform.proxyNote = QDir(platform.dataFolder).filePath(QStringLiteral("proxy-note.json"));
    platform.putProxyBackAlone = [program = platform.executablePath](const ProxyNote& note) {
        if (QDBusConnection::sessionBus().isConnected()) {
            return false; // a second settings daemon beside the session's would undo the session's
        }
        // The program itself (--put-proxy-back), on a bus that dbus-run-session makes and ends,
        // where the settings daemon starts on demand, writes and leaves with the bus.
        QProcess helper;
        helper.setProcessChannelMode(QProcess::ForwardedChannels);
        helper.start(
            QStringLiteral("dbus-run-session"),
            {QStringLiteral("--"), program, QStringLiteral("--put-proxy-back"), QString::fromUtf8(note.toJson())});
        if (!helper.waitForFinished(helperLimitMs)) {
            helper.kill();
            helper.waitForFinished();
            return false;
        }
        return helper.exitStatus() == QProcess::NormalExit && helper.exitCode() == 0;
    };
    platform.moveToTrash = [](const QString& path) {
        return QFile::moveToTrash(path);
    };
    // exit(), not quit(): QApplication turns a quit into closing every window, which the main
    // window refuses (it hides), and then stays.
    platform.quit = [] {
        QCoreApplication::exit(0);
    };
    return platform;
}

} // namespace fernholm

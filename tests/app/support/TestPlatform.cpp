/*
 * Supplies the fakes behind a test Platform: short timings, a scripted system proxy tool, a
 * recording studio, and the assembly of a Platform whose callbacks read TestPlatform's fields. The
 * proxy tool keeps its state under one mutex, because the model may call it from the thread pool
 * while the test reads calls(). Most of platform()'s callbacks capture this, so a TestPlatform
 * must outlive each model made with it. The proxy tool is the exception: the callback holds it by
 * shared pointer.
 */
#include "app/support/TestPlatform.h"

#include <QFile>
#include <QMutexLocker>

namespace fernholm::test {

Config quickConfig(int port) {
    Config config;
    config.port = port;
    config.readyTimeout = Seconds(20.0);
    config.proofTimeout = Seconds(3.0);
    config.backoff = std::chrono::milliseconds(100);
    config.terminateGrace = Seconds(2.0);
    config.keychainBound = std::chrono::milliseconds(2000);
    config.pollInterval = std::chrono::milliseconds(100);
    config.promptDebounce = std::chrono::milliseconds(40);
    config.replyDebounce = std::chrono::milliseconds(25);
    return config;
}

void ScriptedProxyTool::pointAtGateway() {
    QMutexLocker lock(&m_lock);
    // Both kinds are on again and the user's manual proxy is cleared, so switching off afterwards
    // reports disabled.
    m_web = m_secureWeb = true;
    // Taken over: the user's own server is no longer in the settings.
    m_userHost.clear();
    m_userPort = 0;
}

void ScriptedProxyTool::setStuck(bool stuck) {
    QMutexLocker lock(&m_lock);
    m_stuck = stuck;
}

void ScriptedProxyTool::setUserProxy(const QString& host, int port) {
    QMutexLocker lock(&m_lock);
    m_userHost = host;
    m_userPort = port;
}

QList<QStringList> ScriptedProxyTool::calls() const {
    QMutexLocker lock(&m_lock);
    return m_calls;
}

std::optional<QString> ScriptedProxyTool::operator()(const QStringList& arguments) {
    QMutexLocker lock(&m_lock);
    // Every call is logged, unknown ones included, before it is interpreted.
    m_calls.append(arguments);
    const QString verb = arguments.value(0);
    // On reports the gateway's loopback port. Off falls back to the user's manual proxy if one is
    // set, and otherwise reports disabled. For example, after setUserProxy with port 3128 and a
    // switch-off, -getwebproxy reports that host with Port: 3128.
    const auto proxy = [this](bool on) {
        if (on) {
            return QStringLiteral("Enabled: Yes\nServer: 127.0.0.1\nPort: %1\nAuthenticated Proxy Enabled: 0\n")
                .arg(m_port);
        }
        if (!m_userHost.isEmpty()) {
            return QStringLiteral("Enabled: Yes\nServer: ") + m_userHost +
                   QStringLiteral("\nPort: %1\nAuthenticated Proxy Enabled: 0\n").arg(m_userPort);
        }
        return QStringLiteral("Enabled: No\nServer: \nPort: 0\nAuthenticated Proxy Enabled: 0\n");
    };
    if (verb == QLatin1String("-listallnetworkservices")) {
        return QStringLiteral("An asterisk (*) denotes that a network service is disabled.\nDesktop\n");
    }
    // One proxy setting for the whole desktop, whatever service names it.
    if (arguments.value(1).isEmpty()) {
        // A command that names no service gets no output at all.
        return std::nullopt;
    }
    if (verb == QLatin1String("-getwebproxy")) {
        return proxy(m_web);
    }
    if (verb == QLatin1String("-getsecurewebproxy")) {
        return proxy(m_secureWeb);
    }
    if (verb == QLatin1String("-setwebproxystate")) {
        // Any state command counts as switching off. It clears the flag unless stuck, and it never
        // turns the flag on.
        m_web = m_web && m_stuck;
        return QString();
    }
    if (verb == QLatin1String("-setsecurewebproxystate")) {
        m_secureWeb = m_secureWeb && m_stuck;
        return QString();
    }
    // Either set command stores one host and port that both kinds report. With fewer arguments it
    // falls through to an empty reply.
    if ((verb == QLatin1String("-setwebproxy") || verb == QLatin1String("-setsecurewebproxy")) &&
        arguments.size() == 4) {
        m_userHost = arguments.at(2);
        m_userPort = arguments.at(3).toInt();
        return QString();
    }
    if (verb == QLatin1String("-getproxybypassdomains")) {
        return QStringLiteral("There aren't any bypass domains set on Desktop.\n");
    }
    // The other set commands of a parked-settings restore.
    return QString();
}

QCoro::Task<> RecordingStudio::removeWebData() {
    // Counted before the hook runs. The task completes without suspending.
    ++webDataRemovals;
    if (onRemoveWebData) {
        onRemoveWebData();
    }
    co_return;
}

Platform TestPlatform::platform() {
    Platform platform;
    platform.defaults = defaults;
    platform.keychain = keychain;
    platform.random = random;
    // Read at each call, so a changed environment reaches the model's next launch.
    platform.environment = [this] {
        return environment;
    };
    platform.resourceFolder = resourceFolder;
    platform.executablePath = executablePath;
    platform.currentFolder = QString();
    // The shared pointer is copied into the callback, so the tool outlives this TestPlatform.
    platform.proxyRunner = [tool = proxyTool](const QStringList& arguments) {
        return (*tool)(arguments);
    };
    platform.proxyNote = proxyNote;
    platform.notifications = notifications;
    platform.windows = windows;
    platform.loginItem = loginItem;
    // Both clocks return the fields' current values, so tests move time by assigning now or
    // monotonicNow.
    platform.wallClock = [this] {
        return now;
    };
    platform.monotonicClock = [this] {
        return monotonicNow;
    };
    platform.studio = &studio;
    platform.dataFolder = dataFolder;
    platform.cacheFolder = cacheFolder;
    // The path is noted even when the move fails, and the file really goes to the desktop's trash.
    platform.moveToTrash = [this](const QString& path) {
        trashed.append(path);
        return QFile::moveToTrash(path);
    };
    platform.quit = [this] {
        // Counted before onQuit runs, so the hook already sees the new count.
        ++quits;
        if (onQuit) {
            onQuit();
        }
    };
    return platform;
}

} // namespace fernholm::test

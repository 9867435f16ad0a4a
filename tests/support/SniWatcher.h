#pragma once

#include <QDebug>
#include <QProcess>
#include <QString>

namespace fernholm::test {

// A StatusNotifierItem tray's watcher on the session bus (tests/support/sni_watcher.py), as a
// process of its own that a test starts and ends: the tray host the program meets on a desktop.
class SniWatcher {
public:
    SniWatcher(const QString& script, int patienceMs) : m_script(script), m_patienceMs(patienceMs) {}
    SniWatcher(const SniWatcher&) = delete;
    SniWatcher& operator=(const SniWatcher&) = delete;
    ~SniWatcher() {
        if (m_process.state() != QProcess::NotRunning) {
            stop();
        }
    }

    // True once the watcher owns its name on the bus. `host`: whether the watcher has a host of
    // its own (as a desktop's tray does), or none until one registers (kded's under i3, say).
    bool start(bool host = true) {
        m_process.setProgram(QStringLiteral("/usr/bin/python3"));
        m_process.setArguments(host ? QStringList{m_script} : QStringList{m_script, QStringLiteral("--no-host")});
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
        if (!m_process.waitForStarted() || !m_process.waitForReadyRead(m_patienceMs)) {
            qWarning() << "the watcher did not start (scripts/install-deps installs python3-dbus)";
            return false;
        }
        return m_process.readLine().trimmed() == "ready";
    }
    void stop() {
        m_process.terminate();
        m_process.waitForFinished();
    }

private:
    QString m_script;
    int m_patienceMs;
    QProcess m_process;
};

} // namespace fernholm::test

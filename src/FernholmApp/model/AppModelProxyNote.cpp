// The system proxy left behind: a note of where the gateway points it, kept while protection is
// on, so that a start after a run that ended without putting it back (killed, crashed, its
// display or session gone) switches it off before its own gateway is launched.
#include "FernholmApp/model/AppModel.h"

#include "FernholmApp/model/Supervision.h"

#include "FernholmKit/async/BlockingWork.h"
#include "FernholmKit/supervision/ProxyNote.h"
#include "FernholmKit/supervision/SidecarWatch.h"

#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>

#include <algorithm>
#include <cstdio>
#include <limits>

namespace fernholm {

void AppModel::noteProxyTarget(const Status& status) {
    // Off, the gateway has handed the proxy back; the note stays until a clean end all the same,
    // since it may take the proxy again before the next poll sees it.
    // A reply that arrives after the end must not note again what the end put back.
    if (m_shutDown || (status.protection != Protection::on && !status.sysproxy.enabled)) {
        return;
    }
    const int port = static_cast<int>(std::clamp<qint64>(status.proxyPort, 0, std::numeric_limits<int>::max()));
    writeProxyNote(ProxyNote{status.sysproxy.service, port, parkedProxyFile()});
}

void AppModel::writeProxyNote(const ProxyNote& note) {
    if (m_platform.proxyNote.isEmpty() || note.port < 1 || note.port > 65535 || m_notedProxy == note) {
        return;
    }
    // Noted as written even when the write failed: a full disk is not asked again every second.
    m_notedProxy = note;
    if (!note.write(m_platform.proxyNote)) {
        std::fprintf(stderr, "tarvine: could not note the system proxy target in %s\n",
                     qPrintable(m_platform.proxyNote));
    }
}

void AppModel::dropProxyNote() {
    if (m_platform.proxyNote.isEmpty()) {
        return;
    }
    ProxyNote::remove(m_platform.proxyNote);
    m_notedProxy.reset();
}

QCoro::Task<> AppModel::repairLeftoverProxy() {
    const QPointer<AppModel> self(this);
    if (m_platform.proxyNote.isEmpty()) {
        co_return;
    }
    const std::optional<ProxyNote> note = ProxyNote::read(m_platform.proxyNote);
    if (!note) {
        co_return;
    }
    // Something still serves there (a gateway left running, ours or not): the proxy works, and
    // taking it away would cut whoever relies on it.
    const bool served = co_await SidecarProcess::portAccepts(note->port);
    if (!self || m_shutDown || served) {
        co_return;
    }
    QFuture<std::optional<bool>> reading =
        QtConcurrent::run(&blockingWork(), [service = note->service, port = note->port, run = m_platform.proxyRunner] {
            return SystemProxyCleaner::stillPointing(service, port, run);
        });
    const std::optional<bool> pointing = co_await reading;
    if (!self || m_shutDown || !pointing) {
        co_return; // the settings cannot be read: the note waits for a start that can
    }
    if (!*pointing) {
        // Put back by someone else meanwhile; the parked settings are no longer ours to restore.
        dropProxyNote();
        co_return;
    }
    const SystemProxyCleaner::Result result =
        co_await SystemProxyCleaner::clearAsync(note->service, note->port, note->parked, m_platform.proxyRunner);
    if (!self || m_shutDown) {
        co_return;
    }
    if (result.ok()) {
        dropProxyNote();
        m_supervision->setLeftoverProxy(LeftoverProxy::cleared);
    } else {
        m_supervision->setLeftoverProxy(LeftoverProxy::stillOn);
    }
}

void AppModel::putProxyBackAtExit() {
    // A model that never supervised a gateway has the watch's first target.
    const SidecarWatch::ProxyTarget target = m_watch ? m_watch->proxyTarget() : SidecarWatch::ProxyTarget{};
    // Gone with the session bus, the settings daemon takes no more writes from this process, and
    // GLib's settings client, its bus closed under it, is best left alone: a process of its own
    // puts the proxy back. While the bus is there this is not tried at all.
    if (m_platform.putProxyBackAlone && m_platform.putProxyBackAlone(target.service, target.port, parkedProxyFile())) {
        dropProxyNote();
        return;
    }
    const SystemProxyCleaner::Result result =
        SystemProxyCleaner::clear(target.service, target.port, parkedProxyFile(), m_platform.proxyRunner);
    if (result.ok()) {
        dropProxyNote();
        return;
    }
    // The window may be gone already, and the session with it: the one place left to say so, and
    // the note, for the next start to try again.
    writeProxyNote(ProxyNote{target.service, target.port, parkedProxyFile()});
    std::fprintf(stderr,
                 "tarvine: could not switch off the system proxy that points at 127.0.0.1:%d (%s); the next start "
                 "tries again\n",
                 target.port, qPrintable(result.stillOurs.join(QStringLiteral(", "))));
}

} // namespace fernholm

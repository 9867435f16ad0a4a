// The system proxy left behind: a note of where the gateway points it and of the user's own proxy
// it replaced, kept from before each launch until a clean end, so that a start after a run that
// ended without putting it back (killed, crashed, its display or session gone) puts it back before
// its own gateway is launched.
#include "FernholmApp/model/AppModel.h"

#include "FernholmApp/model/Supervision.h"

#include "FernholmKit/async/BlockingWork.h"
#include "FernholmKit/supervision/ProxyNoteKeeper.h"
#include "FernholmKit/supervision/SidecarWatch.h"
#include "FernholmKit/text/L10n.h"

#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>

#include <algorithm>
#include <cstdio>
#include <limits>

namespace fernholm {

namespace {

// The user's own server, as the user would type it.
QString serverText(const UserProxy& proxy) {
    const UserProxy::Server& server = proxy.web.host.isEmpty() ? proxy.secureWeb : proxy.web;
    return server.host + QLatin1Char(':') + QString::number(server.port);
}

} // namespace

ProxyNoteKeeper& AppModel::proxyNote() {
    if (!m_proxyNote) {
        m_proxyNote = std::make_unique<ProxyNoteKeeper>(m_platform.proxyNote, m_platform.monotonicClock);
    }
    return *m_proxyNote;
}

ProxyNote AppModel::proxyNoteFor(const std::optional<QString>& service, int port) const {
    return ProxyNote{service, port, parkedProxyFile(), m_userProxy};
}

QCoro::Task<> AppModel::noteBeforeLaunch() {
    const QPointer<AppModel> self(this);
    // Where the last gateway pointed the proxy (this run's, or the last run's that was left), or
    // where a first one will.
    SidecarWatch::ProxyTarget target;
    if (m_watch) {
        target = m_watch->proxyTarget();
    } else if (const std::optional<ProxyNote>& left = proxyNote().onDisk()) {
        target = {left->service, left->port};
    }
    // A proxy of the user's own that the gateway is about to replace. Still pointing at the last
    // gateway (a relaunch after it died), or unreadable, says nothing new of it.
    QFuture<std::optional<UserProxy>> reading = QtConcurrent::run(
        &blockingWork(), [service = target.service, port = target.port, run = m_platform.proxyRunner] {
            return SystemProxyCleaner::readUserProxy(service, port, run);
        });
    const std::optional<UserProxy> user = co_await reading;
    if (!self || m_shutDown) {
        co_return;
    }
    if (user) {
        m_userProxy = user->hasServer() ? user : std::nullopt;
    }
    // Before the launch: a gateway that takes the proxy as it starts, with the program killed
    // before its first status, still leaves a note behind.
    co_await proxyNote().keep(proxyNoteFor(target.service, target.port));
}

void AppModel::noteProxyTarget(const Status& status) {
    // Off, the gateway has handed the proxy back; the note stays until a clean end all the same,
    // since it may take the proxy again before the next poll sees it.
    // A reply that arrives after the end must not note again what the end put back.
    if (m_shutDown || (status.protection != Protection::on && !status.sysproxy.enabled)) {
        return;
    }
    const int port = static_cast<int>(std::clamp<qint64>(status.proxyPort, 0, std::numeric_limits<int>::max()));
    if (port < 1 || port > 65535) {
        return;
    }
    // Written when it changed, and after a failed write again once its pause is over.
    proxyNote().keep(proxyNoteFor(status.sysproxy.service, port));
}

void AppModel::dropProxyNote() {
    if (!m_platform.proxyNote.isEmpty()) {
        proxyNote().dropNow();
    }
}

void AppModel::sayUserProxyNotPutBack(const SystemProxyCleaner::Result& result,
                                      const std::optional<UserProxy>& userProxy) {
    if (result.notPutBack.isEmpty() || !userProxy) {
        return;
    }
    m_supervision->setAppError(fernholm::tr(
        "Tarvine switched off its proxy but couldn't put back your own ({server}). Set it again in Settings → Network → Network Proxy.",
        {{QStringLiteral("server"), serverText(*userProxy)}}));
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
    // What the last run knew of the user's own proxy, until a reading before this run's launch
    // says more; and a note that stays says where this run's gateway will point, until it says.
    m_userProxy = note->userProxy;
    proxyNote().adopt(*note);
    // Something still serves there (a gateway left running, ours or not): the proxy works, and
    // taking it away would cut whoever relies on it.
    const bool served = co_await SidecarProcess::portAccepts(note->port);
    if (!self || m_shutDown || served) {
        co_return;
    }
    const SystemProxyCleaner::Result result = co_await SystemProxyCleaner::clearAsync(
        note->service, note->port, note->parked, note->userProxy, m_platform.proxyRunner);
    if (!self || m_shutDown) {
        co_return;
    }
    if (!result.ok()) {
        // The note waits for a start that can.
        m_supervision->setLeftoverProxy(LeftoverProxy::stillOn);
        co_return;
    }
    dropProxyNote();
    // Nothing pointed there any more: put back by someone else, or set by the user meanwhile, and
    // their parked settings no longer ours to restore.
    if (!result.ran.isEmpty()) {
        m_supervision->setLeftoverProxy(LeftoverProxy::cleared);
        sayUserProxyNotPutBack(result, note->userProxy);
    }
}

void AppModel::putProxyBackAtExit() {
    // A model that never supervised a gateway has the watch's first target.
    const SidecarWatch::ProxyTarget target = m_watch ? m_watch->proxyTarget() : SidecarWatch::ProxyTarget{};
    const ProxyNote note = proxyNoteFor(target.service, target.port);
    // Gone with the session bus, the settings daemon takes no more writes from this process, and
    // GLib's settings client, its bus closed under it, is best left alone: a process of its own
    // puts the proxy back. While the bus is there this is not tried at all.
    if (m_platform.putProxyBackAlone && m_platform.putProxyBackAlone(note)) {
        dropProxyNote();
        return;
    }
    const SystemProxyCleaner::Result result =
        SystemProxyCleaner::clear(note.service, note.port, note.parked, note.userProxy, m_platform.proxyRunner);
    if (!result.notPutBack.isEmpty()) {
        std::fprintf(stderr,
                     "tarvine: switched off the system proxy but could not put back the user's own (%s); set it "
                     "again in the desktop's network settings\n",
                     qPrintable(serverText(*note.userProxy)));
    }
    if (result.ok()) {
        dropProxyNote();
        return;
    }
    // The window may be gone already, and the session with it: the one place left to say so, and
    // the note, for the next start to try again.
    if (!m_platform.proxyNote.isEmpty() && proxyNote().keepNow(note)) {
        std::fprintf(stderr, "tarvine: could not note the system proxy target in %s\n",
                     qPrintable(m_platform.proxyNote));
    }
    std::fprintf(stderr,
                 "tarvine: could not switch off the system proxy that points at 127.0.0.1:%d (%s); the next start "
                 "tries again\n",
                 target.port, qPrintable(result.stillOurs.join(QStringLiteral(", "))));
}

} // namespace fernholm

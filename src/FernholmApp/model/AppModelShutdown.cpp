// The way out: stopping everything the model started, and removing what the application put on
// this computer.
#include "FernholmApp/model/AppModel.h"

#include "FernholmApp/model/ProtectionStatus.h"
#include "FernholmApp/model/Supervision.h"

#include "FernholmKit/async/BlockingWork.h"
#include "FernholmKit/async/WriteBehind.h"
#include "FernholmKit/platform/Installation.h"
#include "FernholmKit/supervision/SidecarWatch.h"
#include "FernholmKit/text/L10n.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <functional>

#include <QCoroFuture>

namespace fernholm {

namespace {

// Off the GUI thread: the folder may be large. A missing folder is nothing to do; an empty or
// relative path (which would name the current folder) is never touched.
QFuture<void> removeFolder(const QString& path) {
    if (path.isEmpty() || QDir::isRelativePath(path)) {
        return QtFuture::makeReadyFuture();
    }
    return QtConcurrent::run(&blockingWork(), [path] { QDir(path).removeRecursively(); });
}

// Turns the event loop while `busy` holds, for at most `bound`. What is awaited ends on events of
// its own; the timer only makes sure the loop wakes to look at the bound.
void turnEventLoopWhile(const std::function<bool()>& busy, std::chrono::milliseconds bound) {
    QElapsedTimer waited;
    waited.start();
    QTimer wake;
    wake.start(50);
    while (busy() && waited.elapsed() < bound.count()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

} // namespace

void AppModel::shutdown() {
    cancelPolling();
    dropBypassNotifications();
    endWithProcess();
    finishStart(std::chrono::seconds(3));
    finishPoll(std::chrono::seconds(3));
    // The last changes the user made reach the disk before the program ends, or are said on
    // standard error to be lost when the disk does not take them in time.
    WriteBehind::finishAll(m_config.writesBound);
    m_protection->setStatus(std::nullopt);
    m_supervision->setSidecarState(SidecarState::exited(0));
}

void AppModel::endWithProcess() {
    const bool again = m_shutDown;
    m_shutDown = true;
    if (m_sidecar) {
        m_sidecar->terminateNow(m_config.terminateGrace);
    }
    m_gate->revoke();
    // Once per run: the second call, from the quit that an uninstall asks for, leaves them be.
    if (!again) {
        putProxyBackAtExit();
    }
}

void AppModel::finishStart(std::chrono::milliseconds bound) {
    // Every wait of a start ends on a timer of its own.
    turnEventLoopWhile([this] { return m_sidecar && m_sidecar->isStarting(); }, bound);
}

void AppModel::finishPoll(std::chrono::milliseconds bound) {
    // A relaunch of a gateway that died goes no further: neither is a gateway launched nor, when
    // none could be, is the stop for good made that would run the proxy tool once more after the
    // end put the proxy back. Its back-off is not waited out, so that the end stays prompt.
    watch().cancelRelaunch();
    if (!m_polling || m_supervision->link() == SidecarLink::restarting) {
        return;
    }
    // Its requests are dropped at once. Each then ends on a later turn of the event loop, as does
    // a proof renewal whose gateway has just ended; the poll, overtaken, ends with them.
    m_pollRequests.cancel();
    turnEventLoopWhile([this] { return m_polling; }, bound);
}

void AppModel::uninstall() {
    m_supervision->beginAction();
    removeEverything();
}

QCoro::Task<> AppModel::removeEverything() {
    const QPointer<AppModel> self(this);
    const Result<CAInstallResult> removal = co_await m_client.removeCA();
    if (!self) {
        co_return;
    }
    // Without the certificate gone, removing anything else would leave it trusted with nothing
    // left to remove it: stop here, and keep running.
    if (!removal) {
        m_supervision->setAppError(
            fernholm::tr("Could not remove the certificate: {error}", {{QStringLiteral("error"), removal.error()}}));
        m_supervision->endAction();
        co_return;
    }
    if (!removal.value().ok) {
        const QString said = removal.value().error.value_or(QString());
        m_supervision->setAppError(said.trimmed().isEmpty() ? fernholm::tr("Could not remove the certificate") : said);
        m_supervision->endAction();
        co_return;
    }

    shutdown();
    co_await DataKey::deleteItemAsync(m_platform.keychain, m_config.keychainBound);
    if (!self) {
        co_return;
    }
    // Each future made outside its co_await: a temporary with a destructor inside one is
    // destroyed twice.
    QFuture<void> dataRemoval = removeFolder(m_platform.dataFolder);
    co_await dataRemoval;
    if (!self) {
        co_return;
    }
    if (const std::shared_ptr<LoginItem> item = m_platform.loginItem) {
        co_await item->change(false);
        if (!self) {
            co_return;
        }
    }
    if (m_platform.studio) {
        co_await m_platform.studio->removeWebData();
        if (!self) {
            co_return;
        }
    }
    QFuture<void> cacheRemoval = removeFolder(m_platform.cacheFolder);
    co_await cacheRemoval;
    if (!self) {
        co_return;
    }
    if (m_platform.moveToTrash) {
        // Off the GUI thread: the trash may be on another file system, where a move is a copy.
        QFuture<void> trashing = QtConcurrent::run(
            &blockingWork(), [items = installedItems(m_platform.environment(), m_platform.executablePath),
                              moveToTrash = m_platform.moveToTrash] {
                for (const QString& item : items) {
                    moveToTrash(item);
                }
            });
        co_await trashing;
        if (!self) {
            co_return;
        }
    }
    co_await m_platform.defaults->forgetAll();
    if (!self) {
        co_return;
    }
    if (m_platform.quit) {
        m_platform.quit();
    }
    m_supervision->endAction();
}

} // namespace fernholm

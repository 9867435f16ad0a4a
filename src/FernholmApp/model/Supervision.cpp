/*
 * Holds the supervision state behind the getters in Supervision.h. Each setter writes through
 * assign and emits its own signal only when the stored value actually changed, so a write that
 * changes nothing wakes no listener. Busy is a count of running actions rather than a flag, so
 * overlapping actions keep busy() true until the last one ends.
 */
#include "FernholmApp/model/Supervision.h"

#include "FernholmApp/model/Assign.h"

#include <utility>

namespace fernholm {

Supervision::Supervision(QObject* parent) : QObject(parent) {}

void Supervision::setSidecarState(const SidecarState& state) {
    if (assign(m_sidecarState, state)) {
        Q_EMIT sidecarStateChanged();
    }
}

void Supervision::setLink(SidecarLink link) {
    if (assign(m_link, link)) {
        Q_EMIT linkChanged();
    }
}

void Supervision::setProxyStuck(bool stuck) {
    if (assign(m_proxyStuck, stuck)) {
        Q_EMIT proxyStuckChanged();
    }
}

void Supervision::setLeftoverProxy(LeftoverProxy leftover) {
    if (assign(m_leftoverProxy, leftover)) {
        Q_EMIT leftoverProxyChanged();
    }
}

void Supervision::setAppError(const std::optional<QString>& error, AppErrorSource source) {
    const bool errorChanged = assign(m_appError, error);
    const bool detailChanged = assign(m_appErrorDetail, std::optional<QString>());
    // The && short-circuits when the error is cleared, so the stored source stays as it was and is
    // only replaced along with a message.
    const bool sourceChanged = error && assign(m_appErrorSource, source);
    if (errorChanged || detailChanged || sourceChanged) {
        Q_EMIT appErrorChanged();
    }
}

void Supervision::setAppErrorDetail(const std::optional<QString>& detail) {
    if (assign(m_appErrorDetail, detail)) {
        Q_EMIT appErrorChanged();
    }
}

void Supervision::beginAction() {
    if (++m_runningActions == 1) {
        Q_EMIT busyChanged();
    }
}

void Supervision::endAction() {
    // Without this guard a stray call would take the count to -1, and the next beginAction would
    // reach 0 and never signal busyChanged.
    if (m_runningActions == 0) {
        return;
    }
    if (--m_runningActions == 0) {
        Q_EMIT busyChanged();
    }
}

void Supervision::setBusy(bool busy) {
    const bool was = this->busy();
    // Replaces the whole count: with two actions running, setBusy(true) leaves one.
    m_runningActions = busy ? 1 : 0;
    if (was != busy) {
        Q_EMIT busyChanged();
    }
}

} // namespace fernholm

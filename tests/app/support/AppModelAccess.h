#pragma once

// Reaches into a model the way only tests and benchmarks may: its watch, its process and one poll,
// and puts it into the state a test needs the way the model's own work would (the navigation
// requests, the login item, the problem-report request). The parts' state is set through their
// own accessors; the shortcuts below take the model and hand its part over.

#include "FernholmApp/model/AppModel.h"
#include "app/support/ProtectionStatusAccess.h"
#include "app/support/SupervisionAccess.h"

namespace fernholm::test {

struct AppModelAccess {
    // --- Inner workings ---

    static SidecarWatch& watch(AppModel& model) { return model.watch(); }
    static SidecarProcess* sidecar(const AppModel& model) { return model.m_sidecar; }
    static const std::optional<Runtime>& runtime(const AppModel& model) { return model.m_runtime; }
    static bool isReplacing(const AppModel& model) { return model.m_replacing; }
    static void replaceSidecar(AppModel& model) { model.replaceSidecar(); }
    static QCoro::Task<> pollOnce(AppModel& model) { return model.pollOnce(); }
    static bool isPolling(const AppModel& model) { return model.isPolling(); }
    static qint64 cursor(const AppModel& model) { return model.m_cursor; }
    static const std::optional<QString>& lastDetector(const AppModel& model) { return model.m_lastDetector; }
    static AlertCenter& alertCenter(AppModel& model) { return *model.m_alertCenter; }
    static const QString& dataKeyResetKey() { return AppModel::dataKeyResetKey; }
    // The signal that a poll ran to its end: QSignalSpy polls(&model, AppModelAccess::pollEnded());
    static auto pollEnded() { return &AppModel::pollEnded; }

    // --- The parts, writable ---

    static ProtectionStatus& protection(AppModel& model) { return *model.m_protection; }
    static Supervision& supervision(AppModel& model) { return *model.m_supervision; }

    // --- State ---

    static void setStatus(AppModel& model, const std::optional<Status>& status) {
        ProtectionStatusAccess::setStatus(protection(model), status);
    }
    static void setProviders(AppModel& model, const QList<Provider>& providers) {
        ProtectionStatusAccess::setProviders(protection(model), providers);
    }
    static void setSidecarState(AppModel& model, const SidecarState& state) {
        SupervisionAccess::setSidecarState(supervision(model), state);
    }
    static void setLink(AppModel& model, SidecarLink link) { SupervisionAccess::setLink(supervision(model), link); }
    static void setProxyStuck(AppModel& model, bool stuck) {
        SupervisionAccess::setProxyStuck(supervision(model), stuck);
    }
    static void setAppError(AppModel& model, const std::optional<QString>& error,
                            AppErrorSource source = AppErrorSource::action) {
        SupervisionAccess::setAppError(supervision(model), error, source);
    }
    static void setAppErrorDetail(AppModel& model, const std::optional<QString>& detail) {
        SupervisionAccess::setAppErrorDetail(supervision(model), detail);
    }
    static void setBusy(AppModel& model, bool busy) { SupervisionAccess::setBusy(supervision(model), busy); }
    static void setActivityRequest(AppModel& model, int count) { model.setActivityRequest(count); }
    static void setHomeRequest(AppModel& model, int count) { model.setHomeRequest(count); }
    static void setPromptRequest(AppModel& model, int count) { model.setPromptRequest(count); }
    static void setLoginItem(AppModel& model, const LoginItemSwitch& item) { model.setLoginItem(item); }
    static void setLoginItemError(AppModel& model, const std::optional<QString>& error) {
        model.setLoginItemError(error);
    }
    static void setIssueRequest(AppModel& model, const std::optional<IssueRequest>& request) {
        model.setIssueRequest(request);
    }
};

} // namespace fernholm::test

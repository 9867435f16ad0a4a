#pragma once

#include "FernholmApp/model/Supervision.h"

namespace fernholm::test {

// Puts the process state, the link, a stuck proxy, the error line and busy in place the way the
// model's own work would, for tests of the views that read them.
struct SupervisionAccess {
    static void setSidecarState(Supervision& part, const SidecarState& state) { part.setSidecarState(state); }
    static void setLink(Supervision& part, SidecarLink link) { part.setLink(link); }
    static void setProxyStuck(Supervision& part, bool stuck) { part.setProxyStuck(stuck); }
    // An action's failure unless told otherwise.
    static void setAppError(Supervision& part, const std::optional<QString>& error,
                            AppErrorSource source = AppErrorSource::action) {
        part.setAppError(error, source);
    }
    static void setAppErrorDetail(Supervision& part, const std::optional<QString>& detail) {
        part.setAppErrorDetail(detail);
    }
    // As if one action ran, or none.
    static void setBusy(Supervision& part, bool busy) { part.setBusy(busy); }
};

} // namespace fernholm::test

/*
 * Builds the tray's TrayParts from the app model: its protection, supervision, activity and alerts
 * objects, plus actions that forward to the model, with runAlert routing alerts through the panel
 * surface. The lambdas capture the model by reference.
 */
#include "FernholmApp/shell/TrayWiring.h"

#include "FernholmApp/model/AppModel.h"

namespace fernholm {

TrayParts trayParts(AppModel& model) {
    return TrayParts{
        .protection = model.protection(),
        .supervision = model.supervision(),
        .activity = model.activity(),
        .alerts = model.alerts(),
        .toggleProtection = [&model] { model.toggleProtection(); },
        .restartSidecar = [&model] { model.restartSidecar(); },
        .forceStop = [&model] { model.forceStop(); },
        .showPrompts = [&model] { model.showPrompts(); },
        .runAlert = [&model](const std::optional<AlertAction>& action,
                             const AlertShell& shell) { runAlert(model, AlertSurface::panel, action, shell); },
    };
}

} // namespace fernholm

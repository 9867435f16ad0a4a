#pragma once

#include "FernholmApp/model/AlertDispatch.h"

#include <functional>
#include <optional>

namespace fernholm {

class ActivityFeed;
class AlertsModel;
class ProtectionStatus;
class Supervision;

// What the tray icon and its panel read of the model, and the model's actions they may call. The
// parts are the model's and outlive the tray; the shell makes this from its model
// (trayParts(), shell/TrayWiring.h).
struct TrayParts {
    const ProtectionStatus& protection;
    const Supervision& supervision;
    const ActivityFeed& activity;
    const AlertsModel& alerts;

    std::function<void()> toggleProtection;
    std::function<void()> restartSidecar;
    std::function<void()> forceStop;
    std::function<void()> showPrompts;
    // Carries out an alert button pressed on the panel (runAlert() on the panel's surface).
    std::function<void(const std::optional<AlertAction>&, const AlertShell&)> runAlert;
};

} // namespace fernholm

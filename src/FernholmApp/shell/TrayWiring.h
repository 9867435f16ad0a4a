#pragma once

#include "FernholmApp/shell/tray/TrayParts.h"

namespace fernholm {

class AppModel;

// The tray's parts and actions from the model; `model` must outlive what is made from them.
TrayParts trayParts(AppModel& model);

} // namespace fernholm

#pragma once

#include "FernholmApp/model/ProtectionStatus.h"

namespace fernholm::test {

// Puts the gateway's status and providers in place as a reply would, for tests of the views that
// read them.
struct ProtectionStatusAccess {
    static void setStatus(ProtectionStatus& part, const std::optional<Status>& status) { part.setStatus(status); }
    static void setProviders(ProtectionStatus& part, const QList<Provider>& providers) { part.setProviders(providers); }
};

} // namespace fernholm::test

#pragma once

#include "FernholmKit/platform/KeychainItem.h"

namespace fernholm {

// The data key's item in the desktop's Secret Service (libsecret, synchronous calls), found by
// the attributes service "com.orvendale.tarvine" and account "data-key". There is no fallback:
// when the service cannot be reached or is locked, every operation answers a failure status.
// Not-found means that no item with these attributes exists at all, locked ones included.
// A call that fails because the service went away (a keyring daemon restarted, say) is made once
// more on a fresh connection to whatever service holds the name now.
class SystemKeychain final : public KeychainItem {
public:
    KeychainCopy copy() override;
    int32_t add(const QByteArray& bytes) override;
    int32_t deleteItem() override;

private:
    // Each notes in `gone` whether it failed because the service went away.
    static KeychainCopy copyOnce(bool& gone);
    static int32_t addOnce(const QByteArray& bytes, bool& gone);
    static int32_t deleteOnce(bool& gone);
};

} // namespace fernholm

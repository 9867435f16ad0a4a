#pragma once

#include "FernholmKit/platform/Defaults.h"

#include <QVariantMap>

namespace fernholm::test {

// User defaults held in memory. A test may make every write fail from then on with a reason, as
// a full disk would: the change still holds in memory, as it does for the real store.
class MemoryDefaults final : public Defaults {
public:
    QVariant value(const QString& key) const override { return m_values.value(key); }
    std::optional<QString> setValue(const QString& key, const QVariant& value) override {
        m_values.insert(key, value);
        return written();
    }
    std::optional<QString> remove(const QString& key) override {
        m_values.remove(key);
        return written();
    }
    std::optional<QString> removeAll() override {
        m_values.clear();
        return written();
    }
    bool isEmpty() const { return m_values.isEmpty(); }

    // How many times anything was written or removed, failed writes included.
    int writeCount() const { return m_writes; }
    // Nothing: writes succeed again.
    void failWrites(std::optional<QString> reason) { m_failure = std::move(reason); }

private:
    std::optional<QString> written() {
        ++m_writes;
        return m_failure;
    }

    QVariantMap m_values;
    int m_writes = 0;
    std::optional<QString> m_failure;
};

} // namespace fernholm::test

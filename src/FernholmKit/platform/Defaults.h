#pragma once

#include <QMap>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <QCoroTask>

#include <memory>
#include <optional>

namespace fernholm {

class WriteBehind;

// The user defaults: a small key-value store that outlives the process. The typed readers
// accept values the way a settings file hands them back (an INI file keeps every number and
// Boolean as text), so a value reads the same after a restart as when it was written.
//
// Each change is stored at once. The writers answer why it could not be, nothing when it was;
// a change that could not be stored still holds for this run, and goes out with the next one
// that can be. store(), forget() and forgetAll() hold at once too, and answer once stored,
// without blocking the caller's thread where the store writes to a disk.
class Defaults {
public:
    virtual ~Defaults() = default;

    // An invalid QVariant when the key is absent.
    virtual QVariant value(const QString& key) const = 0;
    virtual std::optional<QString> setValue(const QString& key, const QVariant& value) = 0;
    virtual std::optional<QString> remove(const QString& key) = 0;
    // Forgets every value, and removes the file the store keeps them in.
    virtual std::optional<QString> removeAll() = 0;
    // The change holds at once (value() reads it); the answer comes once it is stored, as
    // setValue's and remove's do. A store in memory answers at once.
    virtual QCoro::Task<std::optional<QString>> store(QString key, QVariant value);
    virtual QCoro::Task<std::optional<QString>> forget(QString key);
    virtual QCoro::Task<std::optional<QString>> forgetAll();
    // What writes the store off the caller's thread, for its signals; nothing for a store in memory.
    virtual WriteBehind* writes() { return nullptr; }

    bool contains(const QString& key) const { return value(key).isValid(); }
    std::optional<QString> string(const QString& key) const;
    std::optional<bool> boolean(const QString& key) const;
    std::optional<double> number(const QString& key) const;
    // Nothing when absent, not a map, or when any entry is not a number.
    std::optional<QMap<QString, double>> numberMap(const QString& key) const;

    static std::optional<double> asNumber(const QVariant& value);
    static std::optional<bool> asBoolean(const QVariant& value);
};

// The real store: an INI file in QSettings' format, read once when the store is made and
// written whole on every change. QSettings only reads and formats the text: its own writes
// cannot be trusted to report a full disk (see Defaults.cpp). store(), forget() and forgetAll()
// write through a WriteBehind, the values as they stand when the write begins: the newest
// change wins, and one that could not be written is written again later. A write on the calling
// thread (setValue, remove, removeAll) first waits for the one under way.
class SettingsDefaults final : public Defaults {
public:
    // The application's own settings (organisation and application name of the running app).
    SettingsDefaults();
    // An INI file at the given path.
    explicit SettingsDefaults(const QString& iniPath);

    QVariant value(const QString& key) const override;
    std::optional<QString> setValue(const QString& key, const QVariant& value) override;
    std::optional<QString> remove(const QString& key) override;
    std::optional<QString> removeAll() override;
    QCoro::Task<std::optional<QString>> store(QString key, QVariant value) override;
    QCoro::Task<std::optional<QString>> forget(QString key) override;
    QCoro::Task<std::optional<QString>> forgetAll() override;
    WriteBehind* writes() override { return m_writes.get(); }
    ~SettingsDefaults() override;
    // Writes the values as they stand.
    std::optional<QString> sync();
    QString fileName() const { return m_path; }

private:
    void removeKey(const QString& key);
    QCoro::Task<std::optional<QString>> writeValues();

    QString m_path;
    QVariantMap m_values;
    std::unique_ptr<WriteBehind> m_writes;
};

} // namespace fernholm

#include "FernholmKit/platform/Defaults.h"

#include "FernholmKit/async/WriteBehind.h"
#include "FernholmKit/platform/FileWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <variant>

namespace fernholm {

std::optional<double> Defaults::asNumber(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return value.toDouble();
    case QMetaType::QString: {
        bool ok = false;
        const double d = value.toString().trimmed().toDouble(&ok);
        if (ok && std::isfinite(d)) {
            return d;
        }
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

std::optional<bool> Defaults::asBoolean(const QVariant& value) {
    if (value.typeId() == QMetaType::Bool) {
        return value.toBool();
    }
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString();
        if (text == QLatin1String("true")) {
            return true;
        }
        if (text == QLatin1String("false")) {
            return false;
        }
    }
    return std::nullopt;
}

QCoro::Task<std::optional<QString>> Defaults::store(QString key, QVariant value) {
    co_return setValue(key, value);
}

QCoro::Task<std::optional<QString>> Defaults::forget(QString key) {
    co_return remove(key);
}

QCoro::Task<std::optional<QString>> Defaults::forgetAll() {
    co_return removeAll();
}

std::optional<QString> Defaults::string(const QString& key) const {
    const QVariant v = value(key);
    if (v.typeId() != QMetaType::QString) {
        return std::nullopt;
    }
    return v.toString();
}

std::optional<bool> Defaults::boolean(const QString& key) const {
    return asBoolean(value(key));
}

std::optional<double> Defaults::number(const QString& key) const {
    return asNumber(value(key));
}

std::optional<QMap<QString, double>> Defaults::numberMap(const QString& key) const {
    const QVariant v = value(key);
    if (v.typeId() != QMetaType::QVariantMap) {
        return std::nullopt;
    }
    QMap<QString, double> out;
    const QVariantMap map = v.toMap();
    for (auto it = map.begin(); it != map.end(); ++it) {
        auto number = asNumber(it.value());
        if (!number) {
            return std::nullopt;
        }
        out.insert(it.key(), *number);
    }
    return out;
}

namespace {

// The values of an INI file, read by QSettings.
QVariantMap valuesIn(const QString& path) {
    const QSettings settings(path, QSettings::IniFormat);
    QVariantMap values;
    const QStringList keys = settings.allKeys();
    for (const QString& key : keys) {
        values.insert(key, settings.value(key));
    }
    return values;
}

// Where the settings' text is made and read: the session's runtime folder, in memory on most
// desktops (so QSettings' own flush to the disk costs nothing there), else the temporary folder.
QString scratchFolder() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo(runtime).isDir() ? runtime : QDir::tempPath();
}

QString scratchTemplate() {
    return QDir(scratchFolder()).filePath(QStringLiteral("tarvine-settings-XXXXXX"));
}

// QSettings keeps each file it has read in a cache for the whole process and reads it again only
// when its size or its time stamp (to the millisecond) has changed, so a file rewritten at once
// with as many bytes can read as it was. The file is read through a copy under a name that
// QSettings has not seen.
QVariantMap readStore(const QString& path) {
    if (!QFileInfo::exists(path)) {
        return {};
    }
    const QTemporaryDir scratch(scratchTemplate());
    const QString copy = scratch.filePath(QStringLiteral("read.ini"));
    if (scratch.isValid() && QFile::copy(path, copy)) {
        return valuesIn(copy);
    }
    return valuesIn(path);
}

// Whether a value read back is the one written: an INI file gives numbers and Booleans back as
// text.
bool readsBackAs(const QVariant& written, const QVariant& read) {
    if (written == read) {
        return true;
    }
    return read.typeId() == QMetaType::QString && written.typeId() != QMetaType::QString &&
           written.toString() == read.toString();
}

// Why the text of the settings could not be made; QSettings gives no reason of its own.
QString notWrittenWhole() {
    return QStringLiteral("the settings could not be written whole in %1")
        .arg(QDir::toNativeSeparators(scratchFolder()));
}

// The text of an INI file that holds `values`, as QSettings writes it. QSettings writes through
// QSaveFile, whose commit() in Qt 6.4 reports success after its last flush failed and leaves a
// short file, and QSettings::status() then says nothing; so the text is made in a scratch folder
// and read back before it is used.
std::variant<QByteArray, QString> iniText(const QVariantMap& values) {
    if (values.isEmpty()) {
        return QByteArray();
    }
    const QTemporaryDir scratch(scratchTemplate());
    if (!scratch.isValid()) {
        return scratch.errorString();
    }
    const QString written = scratch.filePath(QStringLiteral("written.ini"));
    {
        QSettings settings(written, QSettings::IniFormat);
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            settings.setValue(it.key(), it.value());
        }
        settings.sync();
        if (settings.status() != QSettings::NoError) {
            return notWrittenWhole();
        }
    }
    // Read back under another name: QSettings still holds what it meant to write under the first.
    QFile file(written);
    if (!file.rename(scratch.filePath(QStringLiteral("check.ini"))) || !file.open(QIODevice::ReadOnly)) {
        return file.errorString();
    }
    const QByteArray text = file.readAll();
    const QVariantMap back = valuesIn(file.fileName());
    const bool whole = back.keys() == values.keys() &&
                       std::all_of(values.keyBegin(), values.keyEnd(),
                                   [&](const QString& key) { return readsBackAs(values.value(key), back.value(key)); });
    if (!whole) {
        return notWrittenWhole();
    }
    return text;
}

// Writes the store whole: its text made and checked, then put in place.
std::optional<QString> writeStore(const QString& path, const QVariantMap& values) {
    const std::variant<QByteArray, QString> text = iniText(values);
    if (const auto* failure = std::get_if<QString>(&text)) {
        return *failure;
    }
    // As QSettings would, the folder is made when it is missing; when that fails, the write says why.
    QDir().mkpath(QFileInfo(path).absolutePath());
    return writeWholeFile(path, std::get<QByteArray>(text));
}

} // namespace

SettingsDefaults::SettingsDefaults() : SettingsDefaults(QSettings().fileName()) {}

SettingsDefaults::SettingsDefaults(const QString& iniPath)
    : m_path(iniPath), m_values(readStore(iniPath)),
      m_writes(std::make_unique<WriteBehind>(QStringLiteral("the settings file %1").arg(iniPath))) {}

SettingsDefaults::~SettingsDefaults() = default;

QVariant SettingsDefaults::value(const QString& key) const {
    return m_values.value(key);
}

std::optional<QString> SettingsDefaults::setValue(const QString& key, const QVariant& value) {
    m_values.insert(key, value);
    return sync();
}

std::optional<QString> SettingsDefaults::remove(const QString& key) {
    removeKey(key);
    return sync();
}

void SettingsDefaults::removeKey(const QString& key) {
    // QSettings reads a key as a group too: removing one removes what lies under it.
    const QString group = key + QLatin1Char('/');
    m_values.removeIf([&](QVariantMap::iterator entry) { return entry.key() == key || entry.key().startsWith(group); });
}

std::optional<QString> SettingsDefaults::removeAll() {
    m_values.clear();
    return m_writes->writeNow([path = m_path] { return removeFile(path); });
}

std::optional<QString> SettingsDefaults::sync() {
    return m_writes->writeNow([path = m_path, values = m_values] { return writeStore(path, values); });
}

QCoro::Task<std::optional<QString>> SettingsDefaults::store(QString key, QVariant value) {
    m_values.insert(key, value);
    return writeValues();
}

QCoro::Task<std::optional<QString>> SettingsDefaults::forget(QString key) {
    removeKey(key);
    return writeValues();
}

QCoro::Task<std::optional<QString>> SettingsDefaults::writeValues() {
    return m_writes->want([path = m_path, values = m_values] { return writeStore(path, values); });
}

QCoro::Task<std::optional<QString>> SettingsDefaults::forgetAll() {
    m_values.clear();
    return m_writes->want([path = m_path] { return removeFile(path); });
}

} // namespace fernholm

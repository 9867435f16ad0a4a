#include "FernholmKit/supervision/ProxyNote.h"

#include "FernholmKit/platform/FileWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace fernholm {

namespace {

// The note is a few dozen bytes; anything larger is not one.
constexpr qint64 noteLimit = 64 * 1024;

} // namespace

std::optional<ProxyNote> ProxyNote::read(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > noteLimit) {
        return std::nullopt;
    }
    const QJsonDocument document = QJsonDocument::fromJson(file.read(noteLimit));
    const QJsonObject object = document.object();
    const QJsonValue port = object.value(QLatin1String("port"));
    if (!document.isObject() || !port.isDouble() || port.toInteger(-1) < 1 || port.toInteger(-1) > 65535) {
        return std::nullopt;
    }
    ProxyNote note;
    note.port = static_cast<int>(port.toInteger());
    if (const QJsonValue service = object.value(QLatin1String("service")); service.isString()) {
        note.service = service.toString();
    }
    if (const QJsonValue parked = object.value(QLatin1String("parked")); parked.isString()) {
        note.parked = parked.toString();
    }
    return note;
}

bool ProxyNote::write(const QString& path) const {
    QJsonObject object{{QStringLiteral("port"), port}};
    if (service) {
        object.insert(QStringLiteral("service"), *service);
    }
    if (parked) {
        object.insert(QStringLiteral("parked"), *parked);
    }
    const QByteArray bytes = QJsonDocument(object).toJson(QJsonDocument::Compact);
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        return false;
    }
    return !writeWholeFile(path, bytes, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

bool ProxyNote::remove(const QString& path) {
    return QFile::remove(path) || !QFileInfo::exists(path);
}

} // namespace fernholm

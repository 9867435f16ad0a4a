/*
 * Turns a ProxyNote into compact JSON and back, and reads, replaces and removes its file. toJson
 * always writes "port" and writes "service", "parked" and "user_proxy" only when they are set.
 * fromJson insists on an object whose port lies in 1..65535, but takes each optional field only
 * when it has the right JSON type, so one bad field is dropped without losing the whole note. read
 * caps what it takes in at noteLimit, and write creates the folder before replacing the file
 * whole, readable by its owner only.
 */
#include "FernholmKit/supervision/ProxyNote.h"

#include "FernholmKit/platform/FileWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace fernholm {

namespace {

// The note is a few dozen bytes; anything larger is not one.
constexpr qint64 noteLimit = 64 * 1024;

QJsonObject serverObject(const UserProxy::Server& server) {
    return QJsonObject{{QStringLiteral("host"), server.host}, {QStringLiteral("port"), server.port}};
}

// Any port that is missing, fractional or outside 0..65535 gives a default Server, because
// toInteger(-1) yields -1 for such values. For example, {"host":"h","port":70000} gives an empty
// server. Unlike the note's own port, 0 passes here.
UserProxy::Server serverFrom(const QJsonValue& value) {
    const QJsonObject object = value.toObject();
    const qint64 port = object.value(QLatin1String("port")).toInteger(-1);
    if (!object.value(QLatin1String("host")).isString() || port < 0 || port > 65535) {
        return {};
    }
    return {object.value(QLatin1String("host")).toString(), static_cast<int>(port)};
}

} // namespace

QByteArray ProxyNote::toJson() const {
    QJsonObject object{{QStringLiteral("port"), port}};
    if (service) {
        object.insert(QStringLiteral("service"), *service);
    }
    if (parked) {
        object.insert(QStringLiteral("parked"), *parked);
    }
    if (userProxy) {
        object.insert(QStringLiteral("user_proxy"),
                      QJsonObject{{QStringLiteral("web"), serverObject(userProxy->web)},
                                  {QStringLiteral("secure_web"), serverObject(userProxy->secureWeb)},
                                  {QStringLiteral("bypass"), QJsonArray::fromStringList(userProxy->bypassDomains)}});
    }
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<ProxyNote> ProxyNote::fromJson(const QByteArray& bytes) {
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    const QJsonObject object = document.object();
    const QJsonValue port = object.value(QLatin1String("port"));
    // document.object() of a non-object is empty, so reading before the isObject check is
    // harmless. A fractional port such as 8080.5 makes toInteger(-1) return -1 and is rejected.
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
    if (const QJsonValue user = object.value(QLatin1String("user_proxy")); user.isObject()) {
        UserProxy proxy;
        proxy.web = serverFrom(user.toObject().value(QLatin1String("web")));
        proxy.secureWeb = serverFrom(user.toObject().value(QLatin1String("secure_web")));
        for (const QJsonValue& domain : user.toObject().value(QLatin1String("bypass")).toArray()) {
            if (domain.isString()) {
                proxy.bypassDomains.append(domain.toString());
            }
        }
        // A proxy for which hasServer() does not hold is left out, so the note then carries no
        // user proxy.
        if (proxy.hasServer()) {
            note.userProxy = proxy;
        }
    }
    return note;
}

std::optional<ProxyNote> ProxyNote::read(const QString& path) {
    QFile file(path);
    // A missing or unreadable file gives nothing. read(noteLimit) also caps the bytes in case the
    // file grows after the size check.
    if (!file.open(QIODevice::ReadOnly) || file.size() > noteLimit) {
        return std::nullopt;
    }
    return fromJson(file.read(noteLimit));
}

std::optional<QString> ProxyNote::write(const QString& path) const {
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        return QStringLiteral("cannot make the folder %1").arg(QFileInfo(path).absolutePath());
    }
    return writeWholeFile(path, toJson(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

bool ProxyNote::remove(const QString& path) {
    // Fails only when the removal failed and a file is still there; no file at all counts as
    // removed.
    return QFile::remove(path) || !QFileInfo::exists(path);
}

} // namespace fernholm

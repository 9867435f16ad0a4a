#include "app/support/StandInCheckout.h"
#include "support/BuildTree.h"

#include "support/ClientFixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

#include <QCoroTask>

#include <cerrno>
#include <csignal>

namespace fernholm::test {

StandInCheckout::StandInCheckout() {
    const QString python = QDir(repo()).filePath(QStringLiteral(".venv/bin/python"));
    // Invalid if the temporary folder failed, the folder could not be made or the link could not
    // be created, for example because it already exists.
    m_valid = m_folder.isValid() && QDir().mkpath(QFileInfo(python).absolutePath()) &&
              QFile::link(fernholm::test::inBuild(FERNHOLM_FAKE_GATEWAY), python);
}

Environment StandInCheckout::environment(const Environment& extra) const {
    Environment env = SidecarProcess::currentEnvironment();
    env.insert(QStringLiteral("TARVINE_REPO"), repo());
    env.insert(QStringLiteral("FAKE_GW_DUMP"), m_folder.filePath(QStringLiteral("dump.json")));
    // The test's switches are added after the two checkout variables.
    env.insert(extra);
    return env;
}

QJsonObject StandInCheckout::dump() const {
    QFile file(m_folder.filePath(QStringLiteral("dump.json")));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    // No dump yet gives an empty object, and so does unparsable JSON, because fromJson then
    // returns a null document.
    return QJsonDocument::fromJson(file.readAll()).object();
}

void StandInCheckout::forgetDump() const {
    QFile::remove(m_folder.filePath(QStringLiteral("dump.json")));
}

Result<QByteArray> gatewayExchange(const AppModel& model, const QByteArray& method, const QString& path,
                                   const QJsonObject& body) {
    // With no control token the request carries an empty one, and the fake decides how to answer.
    const GatewayClient client(model.config().port, model.controlToken().value_or(QString()), provenGate());
    const bool get = method == "GET";
    // waitFor spins the event loop until the coroutine ends; GET sends no body, and any status
    // other than 200 is an error.
    return QCoro::waitFor(
        GatewayClient::exchange(client, get ? GatewayClient::Method::get : GatewayClient::Method::post, path,
                                get ? QByteArray() : GatewayClient::compactJson(body), {200}, CancelToken()));
}

QStringList gatewayRequests(const AppModel& model) {
    const Result<QByteArray> log = gatewayExchange(model, "GET", QStringLiteral("/fake/log"));
    if (!log) {
        // The failure becomes a single entry, so a failed list comparison shows why there is no
        // log.
        return {QStringLiteral("(no log: %1)").arg(log.error().rendered())};
    }
    QStringList requests;
    for (const QJsonValue& entry : jsonObject(log.value()).value(QLatin1String("requests")).toArray()) {
        requests.append(entry.toObject().value(QLatin1String("method")).toString() + u' ' +
                        entry.toObject().value(QLatin1String("path")).toString());
    }
    return requests;
}

QJsonArray gatewayLog(const AppModel& model) {
    const Result<QByteArray> log = gatewayExchange(model, "GET", QStringLiteral("/fake/log"));
    return log ? jsonObject(log.value()).value(QLatin1String("requests")).toArray() : QJsonArray();
}

bool scriptGateway(const AppModel& model, const QString& path, const QJsonArray& replies) {
    return gatewayExchange(model, "POST", QStringLiteral("/fake/script"),
                           {{QStringLiteral("path"), path}, {QStringLiteral("replies"), replies}})
        .ok();
}

bool processExists(qint64 pid) {
    // Signal 0 only tests for the process; EPERM means it exists under another user. pid 0 or
    // below is refused because kill would then target a process group or every process.
    return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

} // namespace fernholm::test

#include "FernholmKit/supervision/SystemProxyCleaner.h"

#include "FernholmKit/async/BlockingWork.h"
#include "FernholmKit/platform/DesktopProxyTool.h"
#include "FernholmKit/platform/FileWriter.h"

#include <QCoroFuture>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QtConcurrent/QtConcurrentRun>

#include <array>

namespace fernholm {

namespace {

struct ProxyKind {
    QString read;
    QString switchOff;
    QString set;                          // the user's own server back on
    UserProxy::Server UserProxy::*server; // which of the user's servers
};

// Web first, then secure web.
const std::array<ProxyKind, 2> proxyKinds{{
    {QStringLiteral("-getwebproxy"), QStringLiteral("-setwebproxystate"), QStringLiteral("-setwebproxy"),
     &UserProxy::web},
    {QStringLiteral("-getsecurewebproxy"), QStringLiteral("-setsecurewebproxystate"),
     QStringLiteral("-setsecurewebproxy"), &UserProxy::secureWeb},
}};

QStringList nonEmptyLines(const QString& text) {
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void addOnce(QStringList& list, const QString& name) {
    if (!list.contains(name)) {
        list.append(name);
    }
}

// A list whose every element is a text, or nothing.
std::optional<QStringList> textList(const QJsonValue& value) {
    if (!value.isArray()) {
        return std::nullopt;
    }
    QStringList texts;
    for (const QJsonValue& element : value.toArray()) {
        if (!element.isString()) {
            return std::nullopt;
        }
        texts.append(element.toString());
    }
    return texts;
}

// The key-value lines of a proxy read command: split once at the first colon, spaces and tabs
// trimmed (a carriage return left on a line is not the tool's format), a later key winning.
QMap<QString, QString> proxyFields(const QString& output) {
    QMap<QString, QString> values;
    for (const QString& line : nonEmptyLines(output)) {
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        if (colon <= 0 || colon == line.size() - 1) { // fewer than two non-empty pieces
            continue;
        }
        const auto trimmed = [](QStringView piece) {
            qsizetype start = 0;
            qsizetype end = piece.size();
            const auto blank = [](QChar c) {
                return c == QLatin1Char(' ') || c == QLatin1Char('\t');
            };
            while (start < end && blank(piece.at(start))) {
                ++start;
            }
            while (end > start && blank(piece.at(end - 1))) {
                --end;
            }
            return piece.sliced(start, end - start).toString();
        };
        values.insert(trimmed(QStringView(line).left(colon)), trimmed(QStringView(line).sliced(colon + 1)));
    }
    return values;
}

// Whether a proxy read shows that proxy on, at this server.
bool shows(const QString& output, const QString& host, int port) {
    const QMap<QString, QString> values = proxyFields(output);
    return values.value(QStringLiteral("Enabled")) == QLatin1String("Yes") &&
           values.value(QStringLiteral("Server")) == host &&
           values.value(QStringLiteral("Port")) == QString::number(port);
}

// The server a proxy read shows on, or an empty one when that proxy is off.
UserProxy::Server shownServer(const QString& output) {
    const QMap<QString, QString> values = proxyFields(output);
    bool portOk = false;
    const int port = values.value(QStringLiteral("Port")).toInt(&portOk);
    if (values.value(QStringLiteral("Enabled")) != QLatin1String("Yes") ||
        values.value(QStringLiteral("Server")).isEmpty() || !portOk) {
        return {};
    }
    return {values.value(QStringLiteral("Server")), port};
}

// The bypass domains of a read, without the sentence the tool answers for an empty list (a domain
// never holds a space).
QStringList bypassDomains(const QString& output) {
    QStringList domains;
    for (const QString& line : nonEmptyLines(output)) {
        if (!line.contains(QLatin1Char(' '))) {
            domains.append(line);
        }
    }
    return domains;
}

// The services the parked file has entries for; none when it cannot be read as one.
QStringList parkedServices(const std::optional<QString>& path) {
    if (!path) {
        return {};
    }
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    return document.isObject() ? document.object().keys() : QStringList();
}

} // namespace

const SystemProxyCleaner::Runner& SystemProxyCleaner::runNetworksetup() {
    static const Runner runner = DesktopProxyTool();
    return runner;
}

std::optional<QStringList> SystemProxyCleaner::services(const std::optional<QString>& service, const QStringList& also,
                                                        const Runner& run) {
    QStringList services;
    if (service && !service->isEmpty()) {
        services.append(*service);
    }
    for (const QString& name : also) {
        if (!name.isEmpty()) {
            addOnce(services, name);
        }
    }

    const std::optional<QString> listing = run({QStringLiteral("-listallnetworkservices")});
    if (!listing) {
        return std::nullopt;
    }
    const QStringList lines = nonEmptyLines(*listing);
    for (qsizetype i = 1; i < lines.size(); ++i) { // the first line is the tool's header
        QString name = lines.at(i);
        if (name.startsWith(QLatin1Char('*'))) { // a disabled service
            name.remove(0, 1);
        }
        if (!name.isEmpty()) {
            addOnce(services, name);
        }
    }
    return services;
}

SystemProxyCleaner::Result SystemProxyCleaner::clear(const std::optional<QString>& service, int port,
                                                     const std::optional<QString>& parked,
                                                     const std::optional<UserProxy>& userProxy, const Runner& run) {
    // The services the parked settings belong to come right after the reported one: where one
    // setting goes by several names (the desktop's), the name the gateway parked under must be
    // seen still pointing, before another name for the same setting has switched it off.
    const std::optional<QStringList> names = services(service, parkedServices(parked), run);
    if (!names) {
        return Result{{}, {unreadableServices}, {}};
    }

    Result result;
    // Read whole and never pointing at the gateway in this call: the user set something else.
    QStringList changedByUser;
    for (const QString& name : *names) {
        bool readWhole = true;
        bool pointed = false;
        for (const ProxyKind& kind : proxyKinds) {
            const std::optional<QString> before = run({kind.read, name});
            if (!before) {
                readWhole = false;
                addOnce(result.stillOurs, name);
                continue;
            }
            if (!pointsAt(*before, port)) {
                continue;
            }
            pointed = true;
            const QStringList switchOff{kind.switchOff, name, QStringLiteral("off")};
            result.ran.append(switchOff);
            const std::optional<QString> switched = run(switchOff);
            const UserProxy::Server mine = userProxy ? (*userProxy).*kind.server : UserProxy::Server{};
            const bool putBack = !switched || mine.host.isEmpty() ||
                                 run({kind.set, name, mine.host, QString::number(mine.port)}).has_value();
            const std::optional<QString> after = run({kind.read, name});
            if (!switched || !after || pointsAt(*after, port)) {
                addOnce(result.stillOurs, name);
            } else if (!mine.host.isEmpty() && (!putBack || !shows(*after, mine.host, mine.port))) {
                addOnce(result.notPutBack, name);
            }
        }
        if (pointed && userProxy && userProxy->hasServer() && !userProxy->bypassDomains.isEmpty() &&
            !result.stillOurs.contains(name)) {
            const std::optional<QString> current = run({QStringLiteral("-getproxybypassdomains"), name});
            if (!current ||
                (bypassDomains(*current) != userProxy->bypassDomains &&
                 !run(QStringList{QStringLiteral("-setproxybypassdomains"), name} + userProxy->bypassDomains))) {
                addOnce(result.notPutBack, name);
            }
        }
        if (readWhole && !pointed) {
            changedByUser.append(name);
        }
    }

    if (parked) {
        restoreParked(*parked, result.stillOurs, run, changedByUser);
    }
    return result;
}

std::optional<UserProxy> SystemProxyCleaner::readUserProxy(const std::optional<QString>& service, int port,
                                                           const Runner& run) {
    const std::optional<QStringList> names = services(service, {}, run);
    if (!names || names->isEmpty()) {
        return std::nullopt;
    }
    // Where services differ, the first is the one the gateway takes over; the desktop has one.
    const QString& name = names->first();
    UserProxy proxy;
    for (const ProxyKind& kind : proxyKinds) {
        const std::optional<QString> output = run({kind.read, name});
        if (!output || pointsAt(*output, port)) {
            return std::nullopt;
        }
        proxy.*kind.server = shownServer(*output);
    }
    if (proxy.hasServer()) {
        const std::optional<QString> domains = run({QStringLiteral("-getproxybypassdomains"), name});
        if (!domains) {
            return std::nullopt;
        }
        proxy.bypassDomains = bypassDomains(*domains);
    }
    return proxy;
}

QCoro::Task<SystemProxyCleaner::Result> SystemProxyCleaner::clearAsync(std::optional<QString> service, int port,
                                                                       std::optional<QString> parked,
                                                                       std::optional<UserProxy> userProxy, Runner run) {
    // Not a coroutine itself: GCC 12 destroys a capturing lambda twice when it appears in the same
    // expression as co_await (a double free of the captured runner).
    QFuture<Result> future = QtConcurrent::run(&blockingWork(), [service, port, parked, userProxy, run] {
        return clear(service, port, parked, userProxy, run);
    });
    return awaitResult(std::move(future));
}

QCoro::Task<SystemProxyCleaner::Result> SystemProxyCleaner::awaitResult(QFuture<Result> future) {
    co_return co_await future;
}

bool SystemProxyCleaner::pointsAt(const QString& output, int port) {
    return shows(output, QStringLiteral("127.0.0.1"), port);
}

void SystemProxyCleaner::restoreParked(const QString& path, const QStringList& skipping, const Runner& run,
                                       const QStringList& dropping) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return;
    }
    const QByteArray bytes = file.readAll();
    file.close();

    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return;
    }
    QJsonObject entries = document.object();
    for (const QJsonValue& entry : entries) {
        if (!entry.isObject()) {
            return;
        }
    }

    bool removedAny = false;
    const QStringList names = entries.keys();
    for (const QString& name : names) {
        if (skipping.contains(name)) {
            continue;
        }
        if (dropping.contains(name)) {
            entries.remove(name);
            removedAny = true;
            continue;
        }
        const QJsonObject entry = entries.value(name).toObject();
        bool restored = true;

        const QJsonValue pac = entry.value(QLatin1String("pac_url"));
        if (pac.isString() && !pac.toString().isEmpty()) {
            restored = run({QStringLiteral("-setautoproxyurl"), name, pac.toString()}).has_value() && restored;
        }

        const QJsonValue wpad = entry.value(QLatin1String("wpad_on"));
        if (wpad.isBool() && wpad.toBool()) {
            restored =
                run({QStringLiteral("-setproxyautodiscovery"), name, QStringLiteral("on")}).has_value() && restored;
        }

        const std::optional<QStringList> exceptions = textList(entry.value(QLatin1String("exceptions")));
        if (exceptions && !exceptions->isEmpty()) {
            const std::optional<QString> current = run({QStringLiteral("-getproxybypassdomains"), name});
            if (!current) {
                continue;
            }
            QStringList domains = bypassDomains(*current);
            const QStringList currentDomains = domains;
            for (const QString& exception : *exceptions) {
                if (!currentDomains.contains(exception)) {
                    domains.append(exception);
                }
            }
            restored =
                run(QStringList{QStringLiteral("-setproxybypassdomains"), name} + domains).has_value() && restored;
        }

        if (restored) {
            entries.remove(name);
            removedAny = true;
        }
    }

    if (entries.isEmpty()) {
        QFile::remove(path);
        return;
    }
    if (!removedAny) {
        return;
    }
    // Owner only from the start: the new file is never readable by others. When it cannot be
    // written the old one stays whole, and its restored entries are merely put back again next time.
    if (const std::optional<QString> failure =
            writeWholeFile(path, QJsonDocument(entries).toJson(QJsonDocument::Compact),
                           QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        qWarning("The parked proxy settings %s could not be rewritten: %s", qPrintable(path), qPrintable(*failure));
    }
}

} // namespace fernholm

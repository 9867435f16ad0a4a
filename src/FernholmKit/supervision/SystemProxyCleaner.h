#pragma once

#include <QFuture>
#include <QList>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include "FernholmKit/supervision/UserProxy.h"

#include <functional>
#include <optional>

namespace fernholm {

// Switches off the system web and secure web proxies that still point at the gateway, checks
// that they are off, and puts back what the gateway replaced when it took over: the user's own
// manual proxy, noted before the launch, and the automatic settings the gateway parked. Only what
// this call found pointing at the gateway is put back: a setting the user changed meanwhile is
// the user's choice, and stays. Everything goes through the system proxy tool, reached through a
// runner, so the logic runs the same against a scripted tool. No state: every call reads the
// settings afresh.
class SystemProxyCleaner {
public:
    SystemProxyCleaner() = delete;

    // Runs the proxy tool with exactly these arguments; answers its standard output when the
    // tool could be started and exited with status 0, and nothing otherwise.
    using Runner = std::function<std::optional<QString>(const QStringList&)>;

    struct Result {
        QList<QStringList> ran; // every switch-off command issued, in order, with its arguments
        QStringList stillOurs;  // network services that may still point at the gateway, each once
        // Services whose proxy was switched off but the user's own could not be put back on.
        QStringList notPutBack;

        bool ok() const { return stillOurs.isEmpty(); }
        bool operator==(const Result&) const = default;
    };

    // What stillOurs holds when the tool cannot even list the network services.
    static inline const QString unreadableServices = QStringLiteral("(network services unreadable)");

    // This platform's tool.
    static const Runner& runNetworksetup();

    // Blocks while the tool runs, several times per network service. `service` is the one the
    // gateway reported (checked first, then those named in the parked file, then every listed one),
    // `port` its proxy port, `parked` the path of the parked settings file the gateway left,
    // `userProxy` the user's own manual proxy noted before the launch.
    static Result clear(const std::optional<QString>& service, int port, const std::optional<QString>& parked,
                        const std::optional<UserProxy>& userProxy, const Runner& run = runNetworksetup());

    // clear() on the pool for work that waits, for callers on the GUI thread.
    static QCoro::Task<Result> clearAsync(std::optional<QString> service, int port, std::optional<QString> parked,
                                          std::optional<UserProxy> userProxy, Runner run = runNetworksetup());

    // The manual proxy the settings hold now, for the note before a launch: one with no server
    // when no manual proxy is on; nothing when the settings cannot be read or still point at the
    // gateway on this port (a run that did not put them back), so that nothing is known of the
    // user's. Blocks like clear().
    static std::optional<UserProxy> readUserProxy(const std::optional<QString>& service, int port,
                                                  const Runner& run = runNetworksetup());

    // Whether the output of a proxy read command shows that proxy on and pointing at 127.0.0.1
    // on this port.
    static bool pointsAt(const QString& output, int port);

    // Puts back the parked settings of every service in neither list: restored entries leave the
    // file, which is deleted once empty. The entries of `skipping` stay; those of `dropping` (the
    // user changed that service's proxy since) leave the file without being put back.
    static void restoreParked(const QString& path, const QStringList& skipping, const Runner& run,
                              const QStringList& dropping = {});

private:
    // The given service (when not empty), then the `also` ones, then every one the tool lists, each
    // once; nothing when the tool cannot list them.
    static std::optional<QStringList> services(const std::optional<QString>& service, const QStringList& also,
                                               const Runner& run);
    static QCoro::Task<Result> awaitResult(QFuture<Result> future);
};

} // namespace fernholm

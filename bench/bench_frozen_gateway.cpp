// How long a frozen gateway (SIGSTOP) is taken for a working one, and how long it takes to be
// trusted again once it runs on (SIGCONT): the application model with its production intervals
// (a poll a second, the client's 60 s request time-out, the watch's 10 s failure window) over the
// stand-in gateway launched for real.
//   BM_FrozenGateway/limit_s:L/frozen_s:F
//     L  how long a poll may go unanswered before it counts as failed for the link: 10 (the
//        watch's failure window, as the program runs) or 3600 (a poll waits out its request's own
//        time-out, as before that limit was kept)
//     F  how long the gateway stays frozen at the least: 0 (resumed as soon as the link shows
//        checking) or 70 (past the request's time-out)
//   Counters: to_checking_s, from SIGSTOP until the link is checking ("Checking…" on screen);
//   to_protected_s, from SIGCONT until the link is trusted with a status again. Manual time: the
//   whole round. One iteration each; run by hand (about six minutes).
#include "FernholmApp/model/AppModel.h"
#include "FernholmApp/model/ProtectionStatus.h"
#include "FernholmApp/model/Supervision.h"
#include "app/support/AppModelAccess.h"
#include "support/BuildTree.h"
#include "support/MemoryDefaults.h"
#include "support/MemoryKeychain.h"
#include "support/MemoryLoginItem.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <memory>

using namespace fernholm;

namespace {

int freePort() {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

// Runs the event loop until `done` holds or the time is up; whether it held.
template <typename Done> bool waitFor(Done done, std::chrono::milliseconds limit) {
    QEventLoop loop;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (done()) {
            loop.quit();
        }
    });
    QTimer::singleShot(limit, &loop, &QEventLoop::quit);
    tick.start(5);
    if (!done()) {
        loop.exec();
    }
    return done();
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_FrozenGateway(benchmark::State& state) {
    const auto limit = std::chrono::seconds(state.range(0));
    const auto frozen = std::chrono::seconds(state.range(1));
    for (auto _ : state) {
        QTemporaryDir folder;
        const QString python = folder.filePath(QStringLiteral("repo/.venv/bin/python"));
        QDir().mkpath(QFileInfo(python).absolutePath());
        if (!QFile::link(fernholm::test::inBuild(FERNHOLM_FAKE_GATEWAY), python)) {
            state.SkipWithError("cannot place the stand-in gateway");
            return;
        }
        const QString dump = folder.filePath(QStringLiteral("dump.json"));
        Platform platform;
        platform.defaults = std::make_shared<test::MemoryDefaults>();
        platform.keychain = std::make_shared<test::MemoryKeychain>();
        Environment environment = SidecarProcess::currentEnvironment();
        environment.insert(QStringLiteral("TARVINE_REPO"), folder.filePath(QStringLiteral("repo")));
        environment.insert(QStringLiteral("FAKE_GW_DUMP"), dump);
        platform.environment = [environment] {
            return environment;
        };
        // A desktop without network services: no proxy to put back at the end.
        platform.proxyRunner = [](const QStringList& arguments) {
            return arguments == QStringList{QStringLiteral("-listallnetworkservices")}
                       ? std::optional<QString>(
                             QStringLiteral("An asterisk (*) denotes that a network service is disabled.\n"))
                       : std::optional<QString>();
        };
        platform.loginItem = std::make_shared<test::MemoryLoginItem>();
        Config config;
        config.port = freePort();
        config.pollAnswerLimit = limit;
        AppModel model(config, platform);
        model.start();
        const auto protectedNow = [&model] {
            return model.supervision().link() == SidecarLink::trusted && model.protection().status().has_value();
        };
        if (!waitFor(protectedNow, std::chrono::seconds(30))) {
            state.SkipWithError("the gateway did not come up");
            return;
        }
        // Frozen between two polls: the first, which loads the rules too, may still be under way
        // when the status is first shown, and on a busy machine already have run for a while.
        int polls = 0;
        QObject::connect(&model, test::AppModelAccess::pollEnded(), &model, [&polls] { ++polls; });
        if (!waitFor([&polls] { return polls >= 2; }, std::chrono::seconds(30))) {
            state.SkipWithError("the gateway was not polled");
            return;
        }
        QFile file(dump);
        file.open(QIODevice::ReadOnly);
        const auto pid = static_cast<pid_t>(
            QJsonDocument::fromJson(file.readAll()).object().value(QLatin1String("pid")).toInteger());

        const auto stopped = std::chrono::steady_clock::now();
        ::kill(pid, SIGSTOP);
        const bool checking =
            waitFor([&model] { return model.supervision().link() == SidecarLink::checking; }, std::chrono::minutes(3));
        const double toChecking = secondsSince(stopped);
        waitFor([] { return false; },
                std::max(std::chrono::milliseconds(0), std::chrono::duration_cast<std::chrono::milliseconds>(
                                                           frozen - (std::chrono::steady_clock::now() - stopped))));
        const auto resumed = std::chrono::steady_clock::now();
        ::kill(pid, SIGCONT);
        const bool back = waitFor(protectedNow, std::chrono::minutes(3));
        const double toProtected = secondsSince(resumed);
        model.shutdown();
        if (!checking || !back) {
            state.SkipWithError(checking ? "never trusted again" : "never checking");
            return;
        }
        state.SetIterationTime(secondsSince(stopped));
        state.counters["to_checking_s"] = toChecking;
        state.counters["to_protected_s"] = toProtected;
    }
}
BENCHMARK(BM_FrozenGateway)
    ->ArgNames({"limit_s", "frozen_s"})
    ->ArgsProduct({{10, 3600}, {0, 70}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// A poll that brings new events while the Activity page is shown, against the stand-in gateway
// launched for real (serving the replies is its process's work, never counted here). The page
// holds a full window of 200 events first; each poll then brings N new ones of T placeholders.
//   BM_PollIntoActivity/N/T  GUI-thread CPU per poll: the watch's check, the status, the events
//                 reply read and decoded, the window moved on, the page's rows brought up to date
//                 and the frame that follows (layout, deletions, repaint). N = 1 is the steady
//                 poll of a running application. `process_ms` adds every other thread (the
//                 network thread, the decoding worker); `wall_ms` is the poll's elapsed time.
//                 Goals: under 16 ms at N = 1,000; under 4 ms at N = 1.
#include "GuiFrame.h"
#include "PageBench.h"
#include "support/BuildTree.h"

#include "FernholmApp/model/ActivityFeed.h"
#include "FernholmApp/model/AppModel.h"
#include "FernholmApp/model/ProtectionStatus.h"
#include "FernholmApp/pages/activity/ActivityScreen.h"
#include "app/support/AppModelAccess.h"
#include "support/MemoryDefaults.h"
#include "support/MemoryKeychain.h"
#include "support/MemoryLoginItem.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QTimer>

#include <QCoroTask>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

using namespace fernholm;

namespace {

int freePort() {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

// The stand-in gateway where the model's runtime lookup finds it, and a model over it that polls
// once after its start and then only when told.
class Rig {
public:
    Rig() {
        const QString python = m_folder.filePath(QStringLiteral("repo/.venv/bin/python"));
        QDir().mkpath(QFileInfo(python).absolutePath());
        m_placed = QFile::link(fernholm::test::inBuild(FERNHOLM_FAKE_GATEWAY), python);

        Platform platform;
        platform.defaults = std::make_shared<test::MemoryDefaults>();
        platform.keychain = std::make_shared<test::MemoryKeychain>();
        platform.loginItem = std::make_shared<test::MemoryLoginItem>();
        Environment environment = SidecarProcess::currentEnvironment();
        environment.insert(QStringLiteral("TARVINE_REPO"), m_folder.filePath(QStringLiteral("repo")));
        platform.environment = [environment] {
            return environment;
        };
        platform.proxyRunner = [](const QStringList&) {
            return std::optional<QString>();
        };
        // The notices' clock moves a second per poll, as in a running application.
        platform.monotonicClock = [this] {
            return m_clock;
        };

        Config config;
        config.port = freePort();
        config.pollInterval = std::chrono::hours(1);
        model = std::make_unique<AppModel>(config, platform);
    }

    bool start() {
        if (!m_placed) {
            return false;
        }
        bool polled = false;
        QObject::connect(model.get(), test::AppModelAccess::pollEnded(), model.get(), [&polled] { polled = true; });
        model->start();
        QEventLoop loop;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
            if (polled) {
                loop.quit();
            }
        });
        QTimer::singleShot(std::chrono::seconds(30), &loop, &QEventLoop::quit);
        tick.start(5);
        loop.exec();
        QObject::disconnect(model.get(), test::AppModelAccess::pollEnded(), model.get(), nullptr);
        return polled && model->protection().status().has_value();
    }

    // Queues the next events reply of the gateway (set-up, not measured).
    bool queueEvents(const QByteArray& body) const {
        const GatewayClient client(model->config().port, model->controlToken().value_or(QString()),
                                   model->client().gate());
        const QJsonObject script{
            {QStringLiteral("path"), QStringLiteral("/api/events")},
            {QStringLiteral("replies"), QJsonArray{QJsonObject{{"body", QString::fromUtf8(body)}}}}};
        return QCoro::waitFor(GatewayClient::exchange(client, GatewayClient::Method::post,
                                                      QStringLiteral("/fake/script"),
                                                      GatewayClient::compactJson(script), {200}, CancelToken()))
            .ok();
    }

    void tick() { m_clock += std::chrono::seconds(1); }

    std::unique_ptr<AppModel> model;

private:
    std::chrono::steady_clock::time_point m_clock = std::chrono::steady_clock::now();
    QTemporaryDir m_folder;
    bool m_placed = false;
};

// `count` events from the `first`-th of an endless stream, seven seconds apart, each with
// `tokens` placeholders; every tenth blocked, every seventh passed unchanged (and so not listed).
QByteArray eventsPage(qint64 first, qint64 count, int tokens, qint64 cursor) {
    const QDateTime origin(QDate(2025, 3, 1), QTime(0, 0), QTimeZone::utc());
    QJsonArray events;
    for (qint64 n = first; n < first + count; ++n) {
        QJsonArray placeholders;
        for (int t = 0; t < tokens; ++t) {
            placeholders.append(QStringLiteral("[EMAIL_ADDRESS_%1]").arg(t + 1));
        }
        QJsonObject event{
            {"ts", origin.addSecs(n * 7).toString(Qt::ISODateWithMs)},
            {"surface", n % 3 == 0 ? "chatgpt_web" : "claude_web"},
            {"entities", QJsonObject{{"EMAIL_ADDRESS", tokens}}},
            {"tokens", placeholders},
            {"status", n % 10 == 0  ? "blocked"
                       : n % 7 == 0 ? "passed"
                                    : "redacted"},
            {"route", "chat"},
        };
        if (n % 10 == 0) {
            event.insert("reason", QStringLiteral("secret key number %1").arg(n));
        }
        events.append(event);
    }
    return QJsonDocument(QJsonObject{{"events", events}, {"cursor", cursor}}).toJson(QJsonDocument::Compact);
}

void BM_PollIntoActivity(benchmark::State& state) {
    const qint64 arriving = state.range(0);
    const int tokens = int(state.range(1));
    Rig rig;
    if (!rig.start()) {
        state.SkipWithError("the stand-in gateway did not come up");
        return;
    }
    AppModel& model = *rig.model;
    ActivityScreen screen(model);
    screen.setCalendar(Calendar{QTimeZone("Europe/Warsaw"), QLocale(QLocale::English)});
    screen.resize(1000, 900);
    screen.show();
    QCoreApplication::processEvents();

    // A full window to begin with.
    qint64 next = 0;
    qint64 cursor = test::AppModelAccess::cursor(model);
    if (!rig.queueEvents(eventsPage(next, 200, tokens, cursor + 200))) {
        state.SkipWithError("the gateway took no events page");
        return;
    }
    next += 200;
    cursor += 200;
    QCoro::waitFor(test::AppModelAccess::pollOnce(model));
    bench::finishFrame();
    if (test::AppModelAccess::cursor(model) != cursor) {
        state.SkipWithError("the first poll did not take its page");
        return;
    }

    double processSeconds = 0;
    double wallSeconds = 0;
    for (auto _ : state) {
        if (!rig.queueEvents(eventsPage(next, arriving, tokens, cursor + arriving))) {
            state.SkipWithError("the gateway took no events page");
            break;
        }
        next += arriving;
        cursor += arriving;
        rig.tick();
        // The set-up exchange's own reply, and its copy of the page, go before the measure.
        bench::finishFrame();

        const auto wallStart = std::chrono::steady_clock::now();
        const double processStart = bench::processCpuSeconds();
        const double threadStart = bench::threadCpuSeconds();
        QCoro::waitFor(test::AppModelAccess::pollOnce(model));
        bench::finishFrame();
        state.SetIterationTime(bench::threadCpuSeconds() - threadStart);
        processSeconds += bench::processCpuSeconds() - processStart;
        wallSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();

        if (test::AppModelAccess::cursor(model) != cursor) {
            state.SkipWithError("the poll did not take its page: the cursor stayed");
            break;
        }
    }
    state.counters["new_events"] = double(arriving);
    state.counters["tokens"] = tokens;
    state.counters["held"] = double(model.activity().recentEvents().size());
    state.counters["process_ms"] = benchmark::Counter(processSeconds * 1e3, benchmark::Counter::kAvgIterations);
    state.counters["wall_ms"] = benchmark::Counter(wallSeconds * 1e3, benchmark::Counter::kAvgIterations);
}

void pollSizes(benchmark::internal::Benchmark* b) {
    for (const int tokens : {2, 50}) {
        for (const int arriving : {1, 10, 100, 1000, 10000}) {
            b->Args({arriving, tokens});
        }
    }
}
BENCHMARK(BM_PollIntoActivity)->Apply(pollSizes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);

} // namespace

int main(int argc, char** argv) {
    return fernholm::bench::runPageBenchmarks(argc, argv);
}

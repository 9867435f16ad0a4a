// An events page as the poll decodes it, off the GUI thread: decodeEventsPage with the poll's
// window (the newest 200 events kept, every blocked one among the rest noted), for the pages a
// poll meets: 1 new event (the steady poll), 200, 1,000 and 10,000 (a backlog after a quiet spell).
//   BM_DecodeForThePoll/N  the CPU time per page on the calling thread, which is the worker's in
//                          the program (GatewayClient::events runs it on blockingWork()).
//   BM_DecodeWhole/N       every event of the page decoded and kept (json::decode<EventsPage>).
//   BM_ParseOnly/N         the JSON parse alone.
// The page holds what a busy gateway sends: several services, most events with a few detections,
// every fourth blocked with a reason (in Polish, with an emoji and a right-to-left word), a route
// and a fingerprint, and one reason that quotes a 5,000-character URL.
#include "FernholmKit/control/EventModels.h"
#include "FernholmKit/presentation/BlockNotifier.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <benchmark/benchmark.h>

using namespace fernholm;

namespace {

QByteArray eventsPage(int count) {
    static const char* surfaces[] = {"claude_web", "chatgpt_web", "gemini_web", "copilot_web", "mistral_web"};
    static const char* kinds[] = {"EMAIL_ADDRESS", "PERSON", "PHONE_NUMBER", "IBAN_CODE", "LOCATION", "PESEL"};
    static const char* statuses[] = {"redacted", "passed", "blocked", "document_redacted"};
    const QString longUrl = QStringLiteral("https://example.com/?q=") + QString(5000 - 23, QLatin1Char('a'));
    QJsonArray events;
    for (int i = 0; i < count; ++i) {
        QJsonObject entities;
        QJsonArray tokens;
        for (int k = 0; k < i % 4; ++k) {
            const QString kind = QString::fromLatin1(kinds[(i + k) % 6]);
            entities.insert(kind, 1 + (i + k) % 3);
            tokens.append(QStringLiteral("[%1_%2]").arg(kind).arg(i * 3 + k));
        }
        QJsonObject event{
            {"ts", QStringLiteral("2026-05-01T10:%1:%2.%3+02:00")
                       .arg(i / 60 % 60, 2, 10, QLatin1Char('0'))
                       .arg(i % 60, 2, 10, QLatin1Char('0'))
                       .arg(i * 7 % 1000, 3, 10, QLatin1Char('0'))},
            {"surface", QString::fromLatin1(surfaces[i % 5])},
            {"entities", entities},
            {"tokens", tokens},
            {"status", QString::fromLatin1(statuses[i % 4])},
        };
        if (i % 4 == 2) {
            event.insert("reason", i == 2 ? QStringLiteral("Żądanie zawierało adres ") + longUrl
                                          : QStringLiteral("Żądanie zawierało klucz 🔑 (מפתח) i zostało zatrzymane."));
            event.insert("route", i % 8 == 2 ? QStringLiteral("upload") : QStringLiteral("request"));
            event.insert("fingerprint", QStringLiteral("%1").arg(0x9e3779b97f4a7c15ULL * (i + 1), 16, 16));
        } else {
            event.insert("reason", QJsonValue::Null);
        }
        events.append(event);
    }
    return QJsonDocument(QJsonObject{{"events", events}, {"cursor", 4200 + count}}).toJson(QJsonDocument::Compact);
}

void sizes(benchmark::internal::Benchmark* b) {
    for (const int n : {1, 200, 1000, 10000}) {
        b->Arg(n);
    }
}

} // namespace

static void BM_DecodeForThePoll(benchmark::State& state) {
    const QByteArray body = eventsPage(static_cast<int>(state.range(0)));
    EventsWindow window;
    window.newest = 200;
    window.note = &BlockNotifier::isBlocked;
    for (auto _ : state) {
        auto result = decodeEventsPage(body, window);
        benchmark::DoNotOptimize(result);
        if (!result || result.value().events.size() != std::min<qint64>(state.range(0), 200)) {
            state.SkipWithError("decode failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * body.size());
}
BENCHMARK(BM_DecodeForThePoll)->Apply(sizes)->Unit(benchmark::kMicrosecond);

static void BM_DecodeWhole(benchmark::State& state) {
    const QByteArray body = eventsPage(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto result = json::decode<EventsPage>(body);
        benchmark::DoNotOptimize(result);
        if (!result || result.value().events.size() != state.range(0)) {
            state.SkipWithError("decode failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * body.size());
}
BENCHMARK(BM_DecodeWhole)->Apply(sizes)->Unit(benchmark::kMicrosecond);

static void BM_ParseOnly(benchmark::State& state) {
    const QByteArray body = eventsPage(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto result = json::parseObject(body);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_ParseOnly)->Apply(sizes)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();

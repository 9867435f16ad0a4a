// The detail under an opened row for a long prompt (about 20,000 characters, 400 found values):
// the record arriving in an open detail (both panels cut, marked and laid out), and the written
// panel expanded to its whole text.
#include "FernholmApp/components/activity/EventDetail.h"
#include "FernholmApp/components/activity/PromptPanel.h"
#include "FernholmApp/components/activity/PromptView.h"
#include "FernholmApp/components/activity/RedactionTable.h"
#include "FernholmApp/model/ActivityFeed.h"
#include "FernholmApp/model/AppModel.h"
#include "PageBench.h"
#include "app/support/ActivityFeedAccess.h"

#include <QAbstractButton>
#include <QApplication>

#include <benchmark/benchmark.h>

using namespace fernholm;
using namespace fernholm::bench;

namespace {

const QString reqId = QStringLiteral("2025-03-05T08:07:09Z");

// Builds 400 values and two texts of 400 lines each: for i = 1 the value is "Person Number1" and
// the token "[PERSON_NAME_1]". The same line is written into the before text with the value and
// into the after text with the token, so both panels have the same number of lines.
DetailRecord longRecord() {
    DetailRecord r;
    r.reqId = reqId;
    r.surface = QStringLiteral("chatgpt");
    r.latencyMs = 120;
    QString before;
    QString after;
    for (int i = 1; i <= 400; ++i) {
        const QString value = QStringLiteral("Person Number%1").arg(i);
        const QString token = QStringLiteral("[PERSON_NAME_%1]").arg(i);
        DetectionDetail d;
        d.entityType = QStringLiteral("PERSON");
        d.detectedBy = QStringLiteral("model");
        d.value = value;
        d.token = token;
        d.confidence = 0.9;
        r.details << d;
        const QString line = QStringLiteral("Please write a short note to %1 about the meeting.\n");
        before += line.arg(value);
        after += line.arg(token);
    }
    r.beforeText = before;
    r.afterText = after;
    return r;
}

// Delivers posted layout requests in six rounds, so a request posted while an earlier one is
// handled is also delivered, up to six levels deep.
void settle() {
    for (int i = 0; i < 6; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
}

// The open request's detail, following the feed as an open row's does.
std::unique_ptr<EventDetail> openDetail(const ActivityFeed& feed) {
    // The lambda captures the feed by reference, so the detail must be destroyed before the feed,
    // as both benchmarks do by scope.
    auto detail = std::make_unique<EventDetail>(
        [&feed](const QString& ts) { return DetailFetchState::of(feed.detailCache(), ts); }, reqId);
    // Connected with the detail as context, so the connection ends with the detail. This is how a
    // record put into the cache later reaches a detail that is already open.
    QObject::connect(&feed, &ActivityFeed::detailCacheChanged, detail.get(), &EventDetail::refresh);
    return detail;
}

struct Open {
    // Starts with an empty cache, so a new detail has nothing to show until a record is set.
    Open() : model(config(), quietPlatform()) { test::ActivityFeedAccess::setDetailCache(model.activity(), {}); }
    static Config config() {
        Config c;
        c.port = 1; // never started: nothing is sent
        return c;
    }
    AppModel model;
};

void BM_RecordArrivesInOpenDetail(benchmark::State& state) {
    Open open;
    const DetailRecord record = longRecord();
    for (auto _ : state) {
        // Untimed: an empty cache and a freshly shown, settled detail, so only the record's
        // arrival and the layout that follows are measured.
        state.PauseTiming();
        test::ActivityFeedAccess::setDetailCache(open.model.activity(), {});
        auto detail = openDetail(open.model.activity());
        detail->resize(900, 400);
        detail->show();
        settle();
        state.ResumeTiming();
        test::ActivityFeedAccess::setDetailCache(open.model.activity(), {{reqId, record}});
        settle();
        // Asking for the height at the shown width uses the laid-out result, so the layout work
        // cannot be optimized away.
        benchmark::DoNotOptimize(detail->heightForWidth(900));
    }
}
BENCHMARK(BM_RecordArrivesInOpenDetail)->Unit(benchmark::kMillisecond);

void BM_ExpandWrittenPanel(benchmark::State& state) {
    Open open;
    test::ActivityFeedAccess::setDetailCache(open.model.activity(), {{reqId, longRecord()}});
    const std::unique_ptr<EventDetail> detail = openDetail(open.model.activity());
    detail->resize(900, 400);
    detail->show();
    settle();
    // Kept across rounds because the detail lives for the whole benchmark. Each click flips the
    // panel, so the rounds alternate between expanding and folding.
    PromptPanel* written = detail->table()->promptView()->writtenPanel();
    for (auto _ : state) {
        written->toggle()->click(); // expands, then folds on the next round
        settle();
        benchmark::DoNotOptimize(detail->heightForWidth(900));
    }
}
BENCHMARK(BM_ExpandWrittenPanel)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return fernholm::bench::runPageBenchmarks(argc, argv);
}

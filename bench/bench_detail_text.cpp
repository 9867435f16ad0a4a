// A request with a long prompt in the activity page (a window of 1000 x 800): opening its row,
// which builds the detail, cuts, marks and lays out both prompt panels and paints the frame; and
// then showing the detail's "Entities" view for the first time. GUI-thread CPU per action,
// including the layout and painting of the frame it causes; the counters give the size.
#include "FernholmApp/components/activity/EventDetail.h"
#include "FernholmApp/components/activity/EventRowList.h"
#include "FernholmApp/components/activity/RedactionTable.h"
#include "FernholmApp/model/AppModel.h"
#include "FernholmApp/pages/activity/ActivityScreen.h"
#include "PageBench.h"
#include "TextFixtures.h"
#include "app/support/ActivityFeedAccess.h"

#include <QApplication>
#include <QTimeZone>

#include <memory>

using namespace fernholm;
using namespace fernholm::bench;

namespace {

const QString reqId = QStringLiteral("2025-03-05T08:07:09Z");

Config quietConfig() {
    Config c;
    c.port = 1; // never started: nothing is sent
    return c;
}

// The activity page listing one redacted request whose detail the model holds already.
struct OneRequest {
    explicit OneRequest(const DetailRecord& record) : model(quietConfig(), quietPlatform()), screen(model) {
        Event event;
        event.ts = reqId;
        event.surface = QStringLiteral("chatgpt");
        event.status = QStringLiteral("redacted");
        for (qsizetype i = 0; i < std::min<qsizetype>(record.details.size(), 6); ++i) {
            event.tokens << record.details.at(i).token;
        }
        test::ActivityFeedAccess::setRecentEvents(model.activity(), {event}, 0);
        test::ActivityFeedAccess::setDetailCache(model.activity(), {{reqId, record}});
        screen.setCalendar(Calendar{QTimeZone("Europe/Warsaw"), QLocale(QLocale::English)});
        screen.resize(1000, 800);
        screen.show();
        finishFrame();
        row = screen.groups().first().rows.first();
    }
    void toggle() {
        screen.toggle(row);
        finishFrame();
    }
    // Closing lets the folded detail go before the next opening.
    void close() {
        toggle();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    RedactionTable* table() const {
        auto* detail = qobject_cast<EventDetail*>(screen.listOfRow(row.id)->detailFor(row.id));
        return detail ? detail->table() : nullptr;
    }

    AppModel model;
    ActivityScreen screen;
    ActivityRow row;
};

void BM_OpenDetail(benchmark::State& state, Shape shape) {
    const LongPrompt prompt = longPrompt(shape, int(state.range(0)));
    OneRequest page(prompt.record(reqId));
    for (auto _ : state) {
        page.toggle();
        state.PauseTiming();
        if (!page.table()) {
            state.SkipWithError("the detail did not open");
            break;
        }
        page.close();
        state.ResumeTiming();
    }
    countSize(state, prompt);
}
BENCHMARK_CAPTURE(BM_OpenDetail, paragraphs, Shape::paragraphs)->Apply(textSizes)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenDetail, oneline, Shape::oneLine)->Apply(textSizes)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenDetail, nospaces, Shape::noSpaces)->Apply(textSizes)->Unit(benchmark::kMillisecond);

// The picker turned to "Entities" in a detail just opened: 50 to 5,000 values found in a prompt of
// 100 characters per value.
void BM_ShowEntities(benchmark::State& state) {
    const LongPrompt prompt = longPrompt(Shape::paragraphs, int(state.range(0)) * 100);
    OneRequest page(prompt.record(reqId));
    for (auto _ : state) {
        state.PauseTiming();
        page.toggle();
        RedactionTable* table = page.table();
        if (!table) {
            state.SkipWithError("the detail did not open");
            break;
        }
        state.ResumeTiming();
        table->setDetailView(DetailView::entities);
        finishFrame();
        state.PauseTiming();
        page.close();
        state.ResumeTiming();
    }
    state.counters["entries"] = double(prompt.details.size());
}
BENCHMARK(BM_ShowEntities)->Arg(50)->Arg(500)->Arg(2'000)->Arg(5'000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return fernholm::bench::runPageBenchmarks(argc, argv);
}

// A request with a long prompt in the activity page (a window of 1000 x 800): opening its row,
// which builds the detail, cuts, marks and lays out both prompt panels and paints the frame;
// "Show all" and "Show less" under either panel; one step of a window resize while both panels
// are shown whole; and showing the detail's "Entities" view for the first time. GUI-thread CPU
// per action, including the layout and painting of the frame it causes; the counters give the
// size, and for the actions that may leave layout for later, the longest turn of the event loop
// in the quarter second after the frame.
#include "FernholmApp/components/activity/EventDetail.h"
#include "FernholmApp/components/activity/EventRowList.h"
#include "FernholmApp/components/activity/PromptPanel.h"
#include "FernholmApp/components/activity/PromptView.h"
#include "FernholmApp/components/activity/RedactionTable.h"
#include "FernholmApp/components/layout/Page.h"
#include "FernholmApp/model/AppModel.h"
#include "FernholmApp/pages/activity/ActivityScreen.h"
#include "PageBench.h"
#include "TextFixtures.h"
#include "ThreadCpu.h"
#include "app/support/ActivityFeedAccess.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTimeZone>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <vector>

using namespace fernholm;
using namespace fernholm::bench;

namespace {

const QString reqId = QStringLiteral("2025-03-05T08:07:09Z");

Config quietConfig() {
    Config c;
    c.port = 1; // never started: nothing is sent
    return c;
}

// The activity page listing one redacted request whose detail the model holds already, in a window
// of 1000 x 800, or of `height` pixels.
struct OneRequest {
    explicit OneRequest(const DetailRecord& record, int height = 800)
        : model(quietConfig(), quietPlatform()), screen(model) {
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
        screen.resize(1000, height);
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
BENCHMARK_CAPTURE(BM_OpenDetail, prose, Shape::prose)->Apply(textSizes)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenDetail, prose_oneline, Shape::proseOneLine)->Apply(textSizes)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenDetail, prose_longruns, Shape::proseLongRuns)->Apply(textSizes)->Unit(benchmark::kMillisecond);

// The GUI-thread CPU of the longest turn of the event loop in the next `milliseconds`, in
// milliseconds: what work left for later holds the window up at once.
double longestTurnWithin(int milliseconds) {
    QTimer wake; // a turn at least this often, also when nothing else is due
    wake.start(2);
    QElapsedTimer waited;
    waited.start();
    double longest = 0;
    while (waited.elapsed() < milliseconds) {
        const double start = threadCpuSeconds();
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        longest = std::max(longest, threadCpuSeconds() - start);
    }
    return longest * 1000;
}

double median(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values.at(values.size() / 2);
}

enum class Side { written, received };

PromptPanel* panelOf(const OneRequest& page, Side side) {
    RedactionTable* table = page.table();
    if (!table) {
        return nullptr;
    }
    return side == Side::written ? table->promptView()->writtenPanel() : table->promptView()->receivedPanel();
}

// "Show all" under one panel of an open detail (timed, with the frame it causes); "Show less" is
// clicked between the rounds, untimed. With `showAll` false the other way round. In a window of
// 1000 x 800 the page gets its scroll bar, and so a narrower text, only when the panel is shown
// whole; `scrolling` makes it 400 high, so that the page scrolls already, as one with more
// requests than fit does.
void BM_ShowAllOrLess(benchmark::State& state, Shape shape, Side side, bool showAll, bool scrolling = false) {
    const LongPrompt prompt = longPrompt(shape, int(state.range(0)));
    OneRequest page(prompt.record(reqId), scrolling ? 400 : 800);
    page.toggle();
    if (const Page* scroller = page.screen.findChild<Page*>();
        !scroller || scroller->verticalScrollBar()->isVisible() != scrolling) {
        state.SkipWithError(scrolling ? "the page does not scroll" : "the page scrolls already");
        return;
    }
    PromptPanel* panel = panelOf(page, side);
    if (!panel || panel->toggle()->isHidden()) {
        state.SkipWithError("the panel offers no Show all");
        return;
    }
    std::vector<double> longestTurns;
    std::vector<double> clicks;
    if (!showAll) {
        panel->toggle()->click();
        finishFrame();
        longestTurnWithin(250);
    }
    for (auto _ : state) {
        const double start = threadCpuSeconds();
        panel->toggle()->click();
        clicks.push_back((threadCpuSeconds() - start) * 1000);
        finishFrame();
        state.PauseTiming();
        longestTurns.push_back(longestTurnWithin(250));
        if (panel->isExpanded() != showAll) {
            state.SkipWithError("the panel did not change");
            break;
        }
        panel->toggle()->click();
        finishFrame();
        longestTurnWithin(250);
        state.ResumeTiming();
    }
    countSize(state, prompt);
    state.counters["longest_turn_ms"] = median(longestTurns);
    // The click's own turn, before anything it left for later: what holds the window up at once.
    state.counters["click_ms"] = median(clicks);
}

void textSizesLong(benchmark::internal::Benchmark* b) {
    b->Arg(200'000)->Arg(500'000);
}

#define SHOW_ROWS(name, shape)                                                                                         \
    BENCHMARK_CAPTURE(BM_ShowAllOrLess, show_all_written_##name, shape, Side::written, true)                           \
        ->Apply(textSizesLong)                                                                                         \
        ->Unit(benchmark::kMillisecond);                                                                               \
    BENCHMARK_CAPTURE(BM_ShowAllOrLess, show_all_received_##name, shape, Side::received, true)                         \
        ->Apply(textSizesLong)                                                                                         \
        ->Unit(benchmark::kMillisecond);                                                                               \
    BENCHMARK_CAPTURE(BM_ShowAllOrLess, show_less_written_##name, shape, Side::written, false)                         \
        ->Apply(textSizesLong)                                                                                         \
        ->Unit(benchmark::kMillisecond);                                                                               \
    BENCHMARK_CAPTURE(BM_ShowAllOrLess, show_less_received_##name, shape, Side::received, false)                       \
        ->Apply(textSizesLong)                                                                                         \
        ->Unit(benchmark::kMillisecond)
SHOW_ROWS(paragraphs, Shape::paragraphs);
SHOW_ROWS(oneline, Shape::oneLine);
SHOW_ROWS(nospaces, Shape::noSpaces);
SHOW_ROWS(prose, Shape::prose);
SHOW_ROWS(prose_oneline, Shape::proseOneLine);
SHOW_ROWS(prose_longruns, Shape::proseLongRuns);
#undef SHOW_ROWS
BENCHMARK_CAPTURE(BM_ShowAllOrLess, show_all_written_prose_scrolling, Shape::prose, Side::written, true, true)
    ->Apply(textSizesLong)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ShowAllOrLess, show_all_written_prose_oneline_scrolling, Shape::proseOneLine, Side::written, true,
                  true)
    ->Apply(textSizesLong)
    ->Unit(benchmark::kMillisecond);

// The first "Show all" under what the user wrote in a detail opened a quarter of a second before,
// as a user reads its first lines and clicks (timed, with the frame it causes): the first one of a
// detail marks the values in the whole text. The detail is closed and opened again between the
// rounds, untimed.
void BM_FirstShowAll(benchmark::State& state, Shape shape) {
    const LongPrompt prompt = longPrompt(shape, int(state.range(0)));
    OneRequest page(prompt.record(reqId));
    std::vector<double> clicks;
    for (auto _ : state) {
        state.PauseTiming();
        page.toggle();
        PromptPanel* panel = panelOf(page, Side::written);
        if (!panel || panel->toggle()->isHidden()) {
            state.SkipWithError("the panel offers no Show all");
            break;
        }
        longestTurnWithin(250);
        state.ResumeTiming();
        const double start = threadCpuSeconds();
        panel->toggle()->click();
        clicks.push_back((threadCpuSeconds() - start) * 1000);
        finishFrame();
        state.PauseTiming();
        if (!panel->isExpanded()) {
            state.SkipWithError("the panel did not change");
            break;
        }
        // Shown whole again at the next opening otherwise: the view keeps what the user expanded.
        panel->toggle()->click();
        finishFrame();
        page.close();
        state.ResumeTiming();
    }
    countSize(state, prompt);
    state.counters["click_ms"] = median(clicks);
}
BENCHMARK_CAPTURE(BM_FirstShowAll, prose, Shape::prose)->Apply(textSizesLong)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FirstShowAll, prose_oneline, Shape::proseOneLine)
    ->Apply(textSizesLong)
    ->Unit(benchmark::kMillisecond);

// One step of a window resize, 10 pixels narrower or wider in turn, while both panels of the open
// detail are shown whole.
void BM_ResizeShown(benchmark::State& state, Shape shape) {
    const LongPrompt prompt = longPrompt(shape, int(state.range(0)));
    OneRequest page(prompt.record(reqId));
    page.toggle();
    for (const Side side : {Side::written, Side::received}) {
        PromptPanel* panel = panelOf(page, side);
        if (!panel || panel->toggle()->isHidden()) {
            state.SkipWithError("the panel offers no Show all");
            return;
        }
        panel->toggle()->click();
        finishFrame();
    }
    longestTurnWithin(1'000);
    std::vector<double> longestTurns;
    int step = 0;
    for (auto _ : state) {
        page.screen.resize(step++ % 2 ? 1000 : 990, 800);
        finishFrame();
        state.PauseTiming();
        longestTurns.push_back(longestTurnWithin(250));
        state.ResumeTiming();
    }
    countSize(state, prompt);
    state.counters["longest_turn_ms"] = median(longestTurns);
}
BENCHMARK_CAPTURE(BM_ResizeShown, paragraphs, Shape::paragraphs)->Apply(textSizesLong)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ResizeShown, oneline, Shape::oneLine)->Apply(textSizesLong)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ResizeShown, nospaces, Shape::noSpaces)->Apply(textSizesLong)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ResizeShown, prose, Shape::prose)->Apply(textSizesLong)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ResizeShown, prose_oneline, Shape::proseOneLine)
    ->Apply(textSizesLong)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ResizeShown, prose_longruns, Shape::proseLongRuns)
    ->Apply(textSizesLong)
    ->Unit(benchmark::kMillisecond);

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

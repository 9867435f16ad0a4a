// The redaction rules page with long lists, offscreen.
//   BM_RemoveBlocklistEntry/n  GUI-thread CPU of removing the middle entry of a blocklist of n
//                 entries with its remove button, while other edits are unsaved, and the frame
//                 that follows (the rows brought up to date, the page's relayout and Tab order,
//                 deletions, repaint). Goal: under 16 ms at n = 2,000, growing no worse than
//                 n log n.
//   BM_RebaseEdits/n  unsaved edits carried onto rules reloaded from the gateway, with n allowlist
//                 and n blocklist entries of which a tenth were added and a tenth removed.
#include "GuiFrame.h"
#include "PageBench.h"

#include "FernholmApp/components/controls/RemoveButton.h"
#include "FernholmApp/model/AppModel.h"
#include "FernholmApp/model/RedactionDraft.h"
#include "FernholmApp/pages/redaction/RedactionBlocklistCard.h"
#include "FernholmApp/pages/redaction/RedactionLists.h"
#include "FernholmApp/pages/redaction/RedactionScreen.h"
#include "FernholmKit/control/RedactionEdits.h"
#include "app/support/RedactionDraftAccess.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <memory>

using namespace fernholm;
using namespace fernholm::bench;

namespace {

// Rules with a few categories and `entries` entries in each list.
RedactionPage rules(int entries) {
    RedactionPage page;
    for (int c = 0; c < 4; ++c) {
        RedactionCategory category;
        category.key = QStringLiteral("category_%1").arg(c);
        category.display = QStringLiteral("Category %1").arg(c);
        for (int t = 0; t < 5; ++t) {
            category.types.append(RedactionType{QStringLiteral("type_%1_%2").arg(c).arg(t),
                                                QStringLiteral("Type %1").arg(t), QStringLiteral("rules"), t % 2 == 0,
                                                false});
        }
        page.categories.append(category);
    }
    for (int i = 0; i < entries; ++i) {
        page.allowlist.append(QStringLiteral("Allowed value %1").arg(i));
        page.blocklist.append(
            BlocklistEntry{QStringLiteral("Project phrase number %1").arg(i), QStringLiteral("Label %1").arg(i % 37)});
    }
    return page;
}

// Shows the page as the window shows it and lets it settle (not measured).
[[gnu::noinline]] void showPage(QWidget& page) {
    page.resize(1000, 900);
    page.show();
    QCoreApplication::processEvents();
    bench::finishFrame();
}

void BM_RemoveBlocklistEntry(benchmark::State& state) {
    const int entries = int(state.range(0));
    Config config;
    config.port = 1; // never started: nothing is sent
    AppModel model(config, quietPlatform());
    // The user is editing: one type switched already, so the unsaved-changes bar is up and
    // stays up, as it does while a list is trimmed entry by entry.
    const RedactionPage page = rules(entries);
    RedactionPage saved = page;
    saved.categories[0].types[0].enabled = !saved.categories[0].types[0].enabled;
    test::RedactionDraftAccess::setSaved(model.redactionDraft(), saved);
    test::RedactionDraftAccess::setEdited(model.redactionDraft(), page);

    RedactionScreen screen(model);
    showPage(screen);
    RedactionBlocklistCard* card = screen.lists()->blocklistCard();

    double clickSeconds = 0;
    for (auto _ : state) {
        const qsizetype middle = card->rows().size() / 2;
        RemoveButton* remove = card->rows().at(middle)->removeButton();
        const double start = bench::threadCpuSeconds();
        remove->click();
        const double clicked = bench::threadCpuSeconds();
        bench::finishFrame();
        state.SetIterationTime(bench::threadCpuSeconds() - start);
        clickSeconds += clicked - start;

        if (model.redactionDraft().edited().blocklist.size() != entries - 1) {
            state.SkipWithError("the entry was not removed");
            break;
        }
        // The list as it was, for the next removal (not measured).
        test::RedactionDraftAccess::setEdited(model.redactionDraft(), page);
        bench::finishFrame();
    }
    state.counters["entries"] = entries;
    // The part spent in the click itself; the rest of the time is the frame's queued work.
    state.counters["click_ms"] = benchmark::Counter(clickSeconds * 1e3, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_RemoveBlocklistEntry)
    ->Arg(20)
    ->Arg(100)
    ->Arg(500)
    ->Arg(2000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

void BM_RebaseEdits(benchmark::State& state) {
    const int entries = int(state.range(0));
    const RedactionPage base = rules(entries);
    RedactionPage edited = base;
    RedactionPage fresh = base;
    for (int i = 0; i < entries / 10; ++i) {
        edited.allowlist.removeAt(i * 9);
        edited.blocklist.removeAt(i * 9);
        edited.allowlist.append(QStringLiteral("Added value %1").arg(i));
        edited.blocklist.append(BlocklistEntry{QStringLiteral("Added phrase %1").arg(i), QStringLiteral("Added")});
        fresh.allowlist.append(QStringLiteral("Added elsewhere %1").arg(i));
    }
    edited.categories[0].types[1].enabled = !edited.categories[0].types[1].enabled;
    for (auto _ : state) {
        benchmark::DoNotOptimize(rebaseEdits(base, edited, fresh));
    }
    state.counters["entries"] = entries;
}
BENCHMARK(BM_RebaseEdits)->Arg(20)->Arg(100)->Arg(500)->Arg(2000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    return fernholm::bench::runPageBenchmarks(argc, argv);
}

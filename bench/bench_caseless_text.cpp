// Finding values without regard to case in long texts, as the workbench and the request detail
// mark them: prose with one value per 100 characters (English, or Polish with emoji and Hebrew),
// and a text that is one letter followed by nothing but combining marks (two classes in turn, as
// a pasted "zalgo" text has).
#include "FernholmKit/presentation/Workbench.h"
#include "FernholmKit/text/CaselessText.h"

#include <benchmark/benchmark.h>

using namespace fernholm;

namespace {

QString combiningRun(int chars) {
    QString text(QStringLiteral("a"));
    text.reserve(chars);
    for (int i = 1; i < chars; ++i) {
        text += QChar(i % 2 ? 0x0301 : 0x0323); // above (230), below (220)
    }
    return text;
}

void sizes(benchmark::internal::Benchmark* b) {
    for (int chars : {2'000, 20'000, 200'000, 500'000}) {
        b->Arg(chars);
    }
}

// Preparing the text and one search through it.
void BM_CaselessCombiningRun(benchmark::State& state) {
    const QString text = combiningRun(int(state.range(0)));
    for (auto _ : state) {
        const CaselessText folded(text);
        benchmark::DoNotOptimize(folded.find(QStringLiteral("b"), 0));
    }
    state.counters["chars"] = double(text.size());
}
BENCHMARK(BM_CaselessCombiningRun)->Apply(sizes)->Unit(benchmark::kMillisecond);

// Every value marked in a prompt of one value per 100 characters: English prose with values in
// their own case, or Polish prose with the values in capitals, an emoji every twenty sentences and
// a Hebrew word every thirty.
enum class Prose { english, polish };

void BM_HighlightValues(benchmark::State& state, Prose prose) {
    const int chars = int(state.range(0));
    QString text;
    QStringList values;
    for (int i = 0; text.size() < chars; ++i) {
        if (prose == Prose::english) {
            const QString value = QStringLiteral("Anna Nowak%1").arg(i);
            values << value;
            text += QStringLiteral("Please look over the quarterly figures and write a short summary for ") + value +
                    QStringLiteral(" today, thanks. ");
            continue;
        }
        const QString value = QStringLiteral("Łukasz Żółć%1").arg(i);
        values << value;
        text += QStringLiteral("Proszę przejrzeć dane kwartalne i napisać krótkie podsumowanie dla ") +
                value.toUpper() + QStringLiteral(" na dziś, dzięki. ");
        if (i % 20 == 0) {
            text += QStringLiteral("🙂 ");
        }
        if (i % 30 == 0) {
            text += QStringLiteral("שלום ");
        }
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(Workbench::highlighting(text, values));
    }
    state.counters["chars"] = double(text.size());
    state.counters["values"] = double(values.size());
}
BENCHMARK_CAPTURE(BM_HighlightValues, english, Prose::english)->Apply(sizes)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HighlightValues, polish, Prose::polish)->Apply(sizes)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

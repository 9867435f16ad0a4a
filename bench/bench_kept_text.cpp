// What each cache of laid-out or measured text saves: the same question asked with its answer
// kept (1) and with it not kept (0), on the GUI thread.
//   BM_LabelLayout/kept     Text::layout of a label's text (Polish with an emoji, a Hebrew word,
//                           a combining accent) at a width: what every paint and size hint of a
//                           label, pill or link asks. Not kept: a new width each time.
//   BM_LabelHeight/kept     TextLabel::heightForWidth of a two-line label that shrinks to fit:
//                           what a layout asks a label again and again. Not kept: more widths in
//                           turn than a view keeps.
//   BM_TextHeight/kept      SelectableText::heightForWidth of 2,000 characters of Polish prose at
//                           a width it is not laid out at (the text is laid out there to answer).
//   BM_ChipWord/kept        the width of a word every workbench chip shows ("Shown", a type name),
//                           as the chips share it. Not kept: measured by the font.
//   BM_LongTextLayout       Text::layout of 200,000 characters cut to three lines: never kept, and
//                           not looked for in the kept layouts either.

#include "FernholmApp/components/text/SelectableText.h"
#include "FernholmApp/components/text/TextLabel.h"
#include "FernholmApp/theme/Fonts.h"
#include "FernholmApp/theme/KeptText.h"
#include "FernholmApp/theme/TextPainting.h"
#include "PageBench.h"
#include "TextFixtures.h"

#include <QApplication>
#include <QFontMetricsF>

#include <benchmark/benchmark.h>

using namespace fernholm;

namespace {

QString labelText() {
    return QStringLiteral("Łucja Wróbel wysłała notatkę \u05E9\u05DC\u05D5\u05DD do Cafe\u0301 Gęślą ") +
           QString::fromUtf8("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD");
}

} // namespace

static void BM_LabelLayout(benchmark::State& state) {
    const bool kept = state.range(0) != 0;
    const QString text = labelText();
    const QFont font = Fonts::sans(13);
    qreal width = 160;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Text::layout(text, font, width, {2, 0, Qt::AlignLeft}));
        if (!kept) {
            width += 1.0 / 64;
        }
    }
}
BENCHMARK(BM_LabelLayout)->ArgName("kept")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

static void BM_LabelHeight(benchmark::State& state) {
    const bool kept = state.range(0) != 0;
    TextLabel label(labelText(), Fonts::sans(15), Theme::ink);
    label.setMaxLines(2);
    label.setMinimumScale(0.8);
    // In turn: two widths, or more widths than a view keeps.
    const int widths = kept ? 2 : 64;
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(label.heightForWidth(160 + i++ % widths));
    }
}
BENCHMARK(BM_LabelHeight)->ArgName("kept")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

static void BM_TextHeight(benchmark::State& state) {
    const bool kept = state.range(0) != 0;
    SelectableText text(bench::longPrompt(bench::Shape::prose, 2'000).before, Fonts::sans(14), Theme::ink);
    text.resize(500, 400);
    const int widths = kept ? 2 : 64;
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(text.heightForWidth(300 + i++ % widths));
    }
}
BENCHMARK(BM_TextHeight)->ArgName("kept")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

static void BM_ChipWord(benchmark::State& state) {
    const bool kept = state.range(0) != 0;
    const QFont font = Fonts::sans(11);
    const QString word = QStringLiteral("Numer rachunku bankowego");
    KeptText<QString, qreal> widths(Keeping::sharedBytes);
    for (auto _ : state) {
        const qreal* known = kept ? widths.find(word) : nullptr;
        if (known) {
            benchmark::DoNotOptimize(*known);
        } else {
            const qreal width = QFontMetricsF(font).horizontalAdvance(word);
            if (kept) {
                widths.keep(word, width, Keeping::textBytes(word));
            }
            benchmark::DoNotOptimize(width);
        }
    }
}
BENCHMARK(BM_ChipWord)->ArgName("kept")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

static void BM_LongTextLayout(benchmark::State& state) {
    const QString text = bench::longPrompt(bench::Shape::proseOneLine, 200'000).before;
    const QFont font = Fonts::sans(14);
    for (auto _ : state) {
        benchmark::DoNotOptimize(Text::layout(text, font, 400, {3, 0, Qt::AlignLeft}));
    }
}
BENCHMARK(BM_LongTextLayout)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return fernholm::bench::runPageBenchmarks(argc, argv);
}

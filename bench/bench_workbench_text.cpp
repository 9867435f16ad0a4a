// The prompt workbench (a window of 1200 x 900) with a long prompt: one keystroke in the prompt
// while a checked result is shown, one right after a pasted key, an emoji typed into the middle of
// a long paragraph, a check result arriving, and one wheel step in a long restored reply. GUI-thread CPU per action,
// including the layout and painting of the frame it causes; the counters give the size.
#include "FernholmApp/components/activity/AnonymizedTextView.h"
#include "FernholmApp/components/controls/PlainTextEditor.h"
#include "FernholmApp/model/AppModel.h"
#include "FernholmApp/model/Clipboard.h"
#include "FernholmApp/pages/workbench/TestScreen.h"
#include "FernholmKit/presentation/ActivityText.h"
#include "PageBench.h"
#include "TextFixtures.h"
#include "ThreadCpu.h"
#include "app/support/WorkbenchSessionAccess.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QWheelEvent>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

using namespace fernholm;
using namespace fernholm::bench;
using namespace std::chrono_literals;

namespace {

Config quietConfig() {
    Config c;
    c.port = 1; // never started: nothing is sent
    // No check comes due while the benchmark types.
    c.promptDebounce = 24h;
    c.replyDebounce = 24h;
    return c;
}

class NoClipboard : public Clipboard {
public:
    void clear() override {}
    void setText(const QString&) override {}
};

struct Workbench {
    Workbench() : model(quietConfig(), quietPlatform()), screen(model.workbench(), std::make_shared<NoClipboard>()) {
        screen.resize(1200, 900);
        screen.show();
        finishFrame();
    }
    WorkbenchSession& session() { return model.workbench(); }

    AppModel model;
    TestScreen screen;
};

// The prompt as written and its check, with one value in ten kept by the user: those come back
// unreplaced and are shown as such.
struct Checked {
    Checked(Shape shape, int chars) : prompt(longPrompt(shape, chars)) {
        result = prompt.scanResult();
        QList<DetectionDetail> replaced;
        for (qsizetype i = 0; i < prompt.details.size(); ++i) {
            const DetectionDetail& detail = prompt.details.at(i);
            if (i % 10 == 0) {
                choices.kept << detail.value;
                result.afterText.replace(detail.token, detail.value);
            } else {
                replaced << detail;
            }
        }
        result.details = replaced;
    }
    LongPrompt prompt;
    ScanResult result;
    WorkbenchChoices choices;
};

// The whole of a long text is in the view (it puts in what the window shows first).
bool wholeText(const AnonymizedTextView* view) {
    return view->shownLength() == view->joinedText().size();
}

// Everything a new result set off is done: all its chips are made and its text is laid out.
void settleResult(Workbench& bench, qsizetype chips) {
    QElapsedTimer waited;
    waited.start();
    while ((bench.screen.chips().size() < chips || !wholeText(bench.screen.resultText())) &&
           waited.elapsed() < 60'000) {
        QCoreApplication::processEvents();
    }
    bench.screen.resultText()->document()->documentLayout()->documentSize();
    finishFrame();
}

// The same, by turns of the event loop as the window would take them: the text is laid out to
// its end in the background rather than all at once on request. Returns the GUI-thread CPU time
// of the longest of those turns, in seconds.
double settleResultByTurns(Workbench& bench, qsizetype chips) {
    const QTextDocument* text = bench.screen.resultText()->document();
    const AnonymizedTextView* view = bench.screen.resultText();
    const auto laidOut = [text, view] {
        if (!wholeText(view)) {
            return false;
        }
        const QTextLayout* last = text->lastBlock().layout();
        return last && last->lineCount() > 0;
    };
    double longest = 0;
    QElapsedTimer waited;
    waited.start();
    while ((bench.screen.chips().size() < chips || !laidOut()) && waited.elapsed() < 60'000) {
        const double start = threadCpuSeconds();
        QCoreApplication::processEvents();
        longest = std::max(longest, threadCpuSeconds() - start);
    }
    settleResult(bench, chips);
    return longest;
}

qsizetype chipsOf(const LongPrompt& prompt) {
    return dedupedByToken(prompt.details).size();
}

// The prompt in the editor and its check shown whole.
void showChecked(Workbench& bench, const Checked& checked) {
    bench.session().setPromptText(checked.prompt.before);
    test::WorkbenchSessionAccess::setPromptChoices(bench.session(), checked.choices);
    test::WorkbenchSessionAccess::setScanResult(bench.session(), checked.result);
    settleResult(bench, chipsOf(checked.prompt));
}

// Keystrokes at the end of the prompt, each timed with its frame: a letter, then a backspace, so
// that the prompt keeps its size (`length`).
void typeAtTheEnd(benchmark::State& state, Workbench& bench, qsizetype length) {
    PlainTextEditor* editor = bench.screen.promptEditor();
    editor->setFocus();
    editor->moveCursor(QTextCursor::End);
    finishFrame();
    bool typed = false;
    for (auto _ : state) {
        QKeyEvent press(QEvent::KeyPress, typed ? Qt::Key_Backspace : Qt::Key_A, Qt::NoModifier,
                        typed ? QString() : QStringLiteral("a"));
        QCoreApplication::sendEvent(editor, &press);
        QKeyEvent release(QEvent::KeyRelease, typed ? Qt::Key_Backspace : Qt::Key_A, Qt::NoModifier);
        QCoreApplication::sendEvent(editor, &release);
        typed = !typed;
        finishFrame();
    }
    if (bench.session().promptText().size() < length) {
        state.SkipWithError("the keystrokes did not reach the prompt");
    }
}

void BM_KeystrokeWithResult(benchmark::State& state, Shape shape) {
    const Checked checked(shape, int(state.range(0)));
    Workbench bench;
    // The result is shown whole before the typing starts: none of its chips is still being placed.
    showChecked(bench, checked);
    if (bench.screen.chips().size() < chipsOf(checked.prompt)) {
        state.SkipWithError("the result's chips were not all placed");
        return;
    }
    typeAtTheEnd(state, bench, checked.prompt.before.size());
    countSize(state, checked.prompt);
    state.counters["kept"] = double(checked.choices.kept.size());
}
BENCHMARK_CAPTURE(BM_KeystrokeWithResult, paragraphs, Shape::paragraphs)
    ->Apply(textSizes)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_KeystrokeWithResult, oneline, Shape::oneLine)->Apply(textSizes)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_KeystrokeWithResult, nospaces, Shape::noSpaces)->Apply(textSizes)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_KeystrokeWithResult, prose, Shape::prose)->Apply(textSizes)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_KeystrokeWithResult, prose_oneline, Shape::proseOneLine)
    ->Apply(textSizes)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_KeystrokeWithResult, prose_longruns, Shape::proseLongRuns)
    ->Apply(textSizes)
    ->Unit(benchmark::kMillisecond);

// A keystroke right after a key pasted into a prompt of 20,000 characters of prose: a hex dump
// without a single break opportunity, at the end of the paragraph it was pasted into. That
// paragraph is laid out again with each keystroke; the key breaks anywhere, its words and the
// other paragraphs at their boundaries.
void BM_KeystrokeAfterPastedKey(benchmark::State& state) {
    const QString key = QStringLiteral("0123456789abcdef").repeated(int(state.range(0) / 16));
    const QString prompt = longPrompt(Shape::prose, 20'000).before + QStringLiteral("\nklucz: ") + key;
    Workbench bench;
    bench.session().setPromptText(prompt);
    typeAtTheEnd(state, bench, prompt.size());
    state.counters["key"] = double(key.size());
}
BENCHMARK(BM_KeystrokeAfterPastedKey)->Arg(5'000)->Arg(16'000)->Arg(50'000)->Unit(benchmark::kMillisecond);

// An emoji typed into the middle of a long paragraph of prose while its checked result is shown
// (timed), and taken out again with a backspace (untimed).
void BM_TypeEmoji(benchmark::State& state, Shape shape) {
    const Checked checked(shape, int(state.range(0)));
    Workbench bench;
    showChecked(bench, checked);
    PlainTextEditor* editor = bench.screen.promptEditor();
    editor->setFocus();
    QTextCursor middle(editor->document());
    middle.setPosition(editor->document()->characterCount() / 2);
    middle.movePosition(QTextCursor::StartOfWord);
    editor->setTextCursor(middle);
    finishFrame();
    const QString emoji = QStringLiteral("\U0001F600");
    for (auto _ : state) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, emoji);
        QCoreApplication::sendEvent(editor, &press);
        finishFrame();
        state.PauseTiming();
        QKeyEvent back(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
        QCoreApplication::sendEvent(editor, &back);
        finishFrame();
        state.ResumeTiming();
    }
    if (bench.session().promptText() != checked.prompt.before) {
        state.SkipWithError("the emoji did not come and go");
    }
    countSize(state, checked.prompt);
}
BENCHMARK_CAPTURE(BM_TypeEmoji, prose_oneline, Shape::proseOneLine)
    ->Arg(200'000)
    ->Arg(500'000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TypeEmoji, oneline, Shape::oneLine)->Arg(200'000)->Arg(500'000)->Unit(benchmark::kMillisecond);

// Two checks of the typed prompt take turns (their values differ), so that each one is new: the
// frame that shows a result (its text, or as much of a long one as the window shows; its first
// chips); and everything it sets off, to the last chip, the rest of the text and the end of its
// layout. The counter longest_turn_ms is the longest single turn
// of the event loop after that first frame, until the result is settled: the most that the
// chips still being placed and the rest of the text hold the window up at once. It is the median
// over the iterations, as the time is their mean: the first ones pay for cold font and glyph
// caches, in the first frame as in the turns after it.
void BM_CheckResultArrives(benchmark::State& state, Shape shape, bool settled) {
    const LongPrompt prompts[2] = {longPrompt(shape, int(state.range(0)), 0),
                                   longPrompt(shape, int(state.range(0)), 1)};
    Workbench bench;
    bench.session().setPromptText(prompts[0].before);
    finishFrame();
    int turn = 0;
    std::vector<double> longestTurns;
    for (auto _ : state) {
        const LongPrompt& prompt = prompts[turn++ % 2];
        test::WorkbenchSessionAccess::setScanResult(bench.session(), prompt.scanResult());
        if (settled) {
            settleResult(bench, chipsOf(prompt));
        } else {
            finishFrame();
            state.PauseTiming();
            longestTurns.push_back(settleResultByTurns(bench, chipsOf(prompt)));
            state.ResumeTiming();
        }
    }
    countSize(state, prompts[0]);
    if (!settled) {
        std::nth_element(longestTurns.begin(), longestTurns.begin() + longestTurns.size() / 2, longestTurns.end());
        state.counters["longest_turn_ms"] = longestTurns.empty() ? 0 : longestTurns.at(longestTurns.size() / 2) * 1000;
    }
}
BENCHMARK_CAPTURE(BM_CheckResultArrives, paragraphs, Shape::paragraphs, false)
    ->Apply(textSizes)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CheckResultArrives, oneline, Shape::oneLine, false)
    ->Apply(textSizes)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CheckResultArrives, nospaces, Shape::noSpaces, false)
    ->Apply(textSizes)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CheckResultArrives, prose, Shape::prose, false)->Apply(textSizes)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CheckResultArrives, prose_oneline, Shape::proseOneLine, false)
    ->Apply(textSizes)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CheckResultArrives, prose_longruns, Shape::proseLongRuns, false)
    ->Apply(textSizes)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CheckResultArrives, paragraphs_settled, Shape::paragraphs, true)
    ->Apply(textSizes)
    ->Unit(benchmark::kMillisecond);

// A restored reply of one line with every value put back, scrolled by one wheel step (down, then
// up again).
void BM_ScrollRestoredReply(benchmark::State& state, Shape shape) {
    const LongPrompt reply = longPrompt(shape, int(state.range(0)));
    RestoreResult result;
    result.text = reply.before;
    qsizetype from = 0;
    for (const DetectionDetail& detail : reply.details) {
        const qsizetype at = reply.before.indexOf(detail.value, from);
        result.restored.append(RestoredSpan{at, at + detail.value.size(), detail.token});
        from = at + detail.value.size();
    }
    Workbench bench;
    bench.session().setReplyText(reply.after);
    test::WorkbenchSessionAccess::setReplyResult(bench.session(), result);
    AnonymizedTextView* view = bench.screen.restoredText();
    QElapsedTimer waited;
    waited.start();
    while (!wholeText(view) && waited.elapsed() < 60'000) {
        QCoreApplication::processEvents();
    }
    finishFrame();
    if (!wholeText(view)) {
        state.SkipWithError("the reply was never shown whole");
        return;
    }
    QWidget* viewport = view->viewport();
    const QPointF at(viewport->width() / 2.0, viewport->height() / 2.0);
    int step = 0;
    for (auto _ : state) {
        const int delta = step++ % 2 ? 120 : -120;
        QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(viewport, &wheel);
        finishFrame();
    }
    countSize(state, reply);
}
BENCHMARK_CAPTURE(BM_ScrollRestoredReply, oneline, Shape::oneLine)->Apply(textSizes)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ScrollRestoredReply, nospaces, Shape::noSpaces)->Apply(textSizes)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ScrollRestoredReply, prose_oneline, Shape::proseOneLine)
    ->Apply(textSizes)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return fernholm::bench::runPageBenchmarks(argc, argv);
}

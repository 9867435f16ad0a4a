// The prompt workbench page on the real model. Most cases launch the stand-in gateway as the
// model launches it and drive the page as a user would (typing, clicking pills and chips,
// selecting text); the stand-in's log shows what reached the gateway and its scripted replies
// fail or hold back single answers. Layout cases and the pure texts need no gateway.
#include "FernholmApp/components/activity/AnonymizedTextView.h"
#include "FernholmApp/components/controls/PlainTextEditor.h"
#include "FernholmApp/components/controls/PrimaryButton.h"
#include "FernholmApp/components/controls/Spinner.h"
#include "FernholmApp/components/layout/Card.h"
#include "FernholmApp/components/layout/Page.h"
#include "FernholmApp/components/layout/PageHeader.h"
#include "FernholmApp/components/layout/Surface.h"
#include "FernholmApp/components/text/TextLabel.h"
#include "FernholmApp/model/AppModel.h"
#include "FernholmApp/model/Supervision.h"
#include "FernholmApp/pages/workbench/TestScreen.h"
#include "FernholmApp/pages/workbench/WorkbenchChip.h"
#include "FernholmApp/pages/workbench/WorkbenchChipRow.h"
#include "FernholmApp/pages/workbench/WorkbenchPill.h"
#include "FernholmApp/theme/Appearance.h"
#include "FernholmApp/theme/Fonts.h"
#include "FernholmApp/theme/Painting.h"
#include "FernholmApp/theme/Theme.h"
#include "FernholmKit/text/L10n.h"
#include "app/support/LayoutTesting.h"
#include "app/support/PixelProbes.h"
#include "app/support/RecordingClipboard.h"
#include "app/support/StandInModel.h"
#include "app/support/TestPlatform.h"
#include "app/support/ViewTesting.h"
#include "app/support/WorkbenchSessionAccess.h"
#include "support/ClientFixtures.h"
#include "support/LoopbackPort.h"

#include <QFontMetricsF>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>

using namespace fernholm;
using namespace fernholm::test;
using namespace std::chrono_literals;

namespace {

// Real launches, possibly under a sanitizer on a busy machine.
constexpr int patienceMs = 30'000;

const QString scanPath = QStringLiteral("/api/scan");
const QString restorePath = QStringLiteral("/api/restore");

// The stand-in finds e-mail addresses, IBANs and a few names ("Anna Kowalska", "John Smith", …).
const QString prompt = QStringLiteral("Write to anna@example.com about the invoice, please.");

QJsonObject delayed(int delayMs, const QString& body = {}, int status = 200) {
    return {{"delay_ms", delayMs}, {"body", body}, {"status", status}};
}

// Compact JSON as a string, for scripted replies whose body must be text rather than a nested
// object, as in hidingTheSelection.
QString jsonText(const QJsonObject& object) {
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Where the joined text of `view` holds `text` (its first occurrence).
std::pair<int, int> rangeOf(const AnonymizedTextView& view, const QString& text) {
    // indexOf gives -1 when the text is absent, which makes the pair {-1, size-1}. clickText
    // checks start before using the range. Other callers assume the text is there.
    const int start = int(view.joinedText().indexOf(text));
    return {start, start + int(text.size())};
}

// The middle of the glyphs from `start` to `end` (on one line), in viewport coordinates.
QPoint middleOf(const AnonymizedTextView& view, int start, int end) {
    // Takes the caret rectangles at both positions and averages their left edges, so the point
    // lies inside the glyphs between them. The y comes from the first caret alone, so both
    // positions must be on one visual line. Example: left edges at 80 and 140 give x = 110.
    QTextCursor a(view.document());
    a.setPosition(start);
    QTextCursor b(view.document());
    b.setPosition(end);
    const QRect left = view.cursorRect(a);
    const QRect right = view.cursorRect(b);
    return QPoint((left.left() + right.left()) / 2, left.center().y());
}

// Clicks through the viewport as a user would, so the view's own mouse handling decides what
// happens: a token toggles, plain text does nothing. QVERIFY2 returns from this helper on failure
// and names the missing text, but the calling case goes on.
void clickText(AnonymizedTextView& view, const QString& text) {
    const auto [start, end] = rangeOf(view, text);
    QVERIFY2(start >= 0, qPrintable(text));
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, middleOf(view, start, end));
}

// Sets the anchor at start and moves to end with KeepAnchor, leaving the selection a drag would
// leave. The page then reads the selection back as promptSelection, possibly widened;
// hidingTheSelection expects the whole word from a selection inside it.
void select(AnonymizedTextView& view, int start, int end) {
    QTextCursor cursor(view.document());
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    view.setTextCursor(cursor);
}

// A widget's rectangle in the coordinates of `ancestor`.
QRect rectIn(const QWidget* widget, const QWidget* ancestor) {
    // The widget's origin mapped into ancestor, paired with its own size. Cases use it to compare
    // widgets under different parents and to find a widget's pixels in an image rendered from
    // ancestor.
    return QRect(widget->mapTo(ancestor, QPoint(0, 0)), widget->size());
}

// A hand-made result for the offline cases: the before and after texts are the same, one type name
// maps "PERSON" to "Person", and the latency is as given. Entity types missing from that map get
// no name here.
ScanResult scanResult(const QString& afterText, const QList<DetectionDetail>& details, std::optional<double> latency) {
    ScanResult result;
    result.beforeText = afterText;
    result.afterText = afterText;
    result.details = details;
    result.typeNames = QMap<QString, QString>{{"PERSON", "Person"}};
    result.latencyMs = latency;
    return result;
}

// One detected value: its entity type, the original value, and the token that replaces it in the
// anonymized text.
DetectionDetail detection(const QString& type, const QString& value, const QString& token) {
    DetectionDetail d;
    d.entityType = type;
    d.value = value;
    d.token = token;
    return d;
}

} // namespace

class TestScreenTest : public QObject, public StandInModel {
    Q_OBJECT

    std::shared_ptr<RecordingClipboard> m_clipboard;
    std::unique_ptr<TestScreen> m_screen;

    // The workbench session that the page under test is bound to. Cases drive it directly
    // (restoreInPrompt, hideInPrompt, setPromptText) and read back what the page changed.
    WorkbenchSession& workbench() const { return m_model->workbench(); }

    // A model whose gateway has proven itself, and the page on it, shown at `width`.
    TestScreen& ready(int width = 900, int height = 1100) {
        // Builds a model, launches its gateway and waits up to patienceMs for supervision to
        // report ready. The QTRY macro is inside a lambda because on failure it executes a plain
        // return, which a function returning a reference cannot accept. The lambda takes that
        // return, and the case then fails when it ends.
        makeModel();
        m_model->start();
        [&] {
            QTRY_COMPARE_WITH_TIMEOUT(m_model->supervision().sidecarState(), SidecarState::ready(), patienceMs);
        }();
        return shown(width, height);
    }

    // The page on a model without a gateway.
    TestScreen& offline(int width = 900, int height = 1100) {
        // A model that is never started, so no gateway runs. Offline cases feed results through
        // WorkbenchSessionAccess or call the page's static text functions.
        m_model = std::make_unique<AppModel>(m_config, m_fakes->platform());
        return shown(width, height);
    }

    TestScreen& shown(int width, int height) {
        // The page gets the workbench and the shared recording clipboard, so copies can be checked
        // call by call. The wait for exposure sits in a lambda for the same return-type reason as
        // in ready(). It comes before settle(), so cases measure and click a page that is on
        // screen.
        m_screen = std::make_unique<TestScreen>(m_model->workbench(), m_clipboard);
        m_screen->resize(width, height);
        m_screen->show();
        [&] {
            QVERIFY(QTest::qWaitForWindowExposed(m_screen.get()));
        }();
        settle();
        return *m_screen;
    }

    bool script(const QString& path, const QList<QJsonObject>& replies) {
        QJsonArray list;
        for (const QJsonObject& reply : replies) {
            list.append(reply);
        }
        return scriptGateway(*m_model, path, list);
    }

    // The bodies of the requests the gateway received on a path, oldest first.
    QList<QJsonObject> sent(const QString& path) const {
        // Walks the whole gateway log, keeps entries for path and parses each logged body string
        // back into JSON. The log order is kept, so constLast() is the latest request, and the
        // size counts how many checks were sent.
        QList<QJsonObject> bodies;
        for (const QJsonValue& entry : gatewayLog(*m_model)) {
            if (entry.toObject().value("path").toString() == path) {
                bodies.append(jsonObject(entry.toObject().value("body").toString().toUtf8()));
            }
        }
        return bodies;
    }
    // Only the "text" field of each body. Comparing the whole list checks both what reached the
    // gateway and how many times, such as one request for "b" and none for "a".
    QStringList sentTexts(const QString& path) const {
        QStringList texts;
        for (const QJsonObject& body : sent(path)) {
            texts.append(body.value("text").toString());
        }
        return texts;
    }

    // Pastes `text` into the prompt editor as a user would and waits for its current result.
    void pasted(const QString& text) {
        // Selecting all and inserting replaces the whole text in one edit, as a paste does. The
        // wait needs the result to be current and the prompt to equal text. Otherwise a result
        // still current for the old prompt could end it before the new check started.
        m_screen->promptEditor()->setFocus();
        m_screen->promptEditor()->selectAll();
        m_screen->promptEditor()->insertPlainText(text);
        QTRY_VERIFY_WITH_TIMEOUT(workbench().promptResultIsCurrent() && workbench().promptText() == text, patienceMs);
        settle();
    }

    // Waits for the check that the last action started, such as a pill click, a chip click,
    // restoreInPrompt or hideInPrompt, and then lets the page catch up.
    void current() {
        QTRY_VERIFY_WITH_TIMEOUT(workbench().promptResultIsCurrent(), patienceMs);
        settle();
    }

    QStringList chipTexts() const {
        QStringList texts;
        for (const WorkbenchChip& chip : m_screen->chips()) {
            texts
                << QStringLiteral("%1|%2|%3").arg(chip.caption().value_or("-"), chip.shownValue(), chip.trailingText());
        }
        return texts;
    }

private Q_SLOTS:
    // Done once for the whole run, before any case.
    void initTestCase() { useBundledResources(); }

    void init() {
        QVERIFY(setUpStandIn());
        m_config.promptDebounce = 400ms;
        m_config.replyDebounce = 250ms;
        m_clipboard = std::make_shared<RecordingClipboard>();
        L10n::setLanguage(QStringLiteral("en"));
    }
    // English again after each case, because tooltip and screenshots switch the language and later
    // cases compare English captions.
    void cleanup() {
        m_screen.reset();
        tearDownStandIn();
        L10n::setLanguage(QStringLiteral("en"));
    }

    // --- Typing ---

    // Keys typed without a turn of the event loop between them, so that no wait can end while
    // typing and each key replaces the wait of the one before: one check of the whole text, and
    // only after the pause. A probe set off with the last key for half the pause fires before the
    // check could start. The editor keeps its focus and caret through the result.
    void typingIsCheckedOnceAfterThePause() {
        // A page on a live gateway, since the case counts real requests.
        TestScreen& screen = ready();
        const QString typed = QStringLiteral("Mail anna@example.co");
        // Twenty keys, so twenty "key" entries are expected and the caret ends at 20.
        QCOMPARE(typed.size(), 20);
        QStringList events;
        // Logs "check" only when scanning turns on. Together with the key and probe entries this
        // gives one ordered list of what happened.
        connect(&workbench(), &WorkbenchSession::scanningChanged, this, [&] {
            if (workbench().scanning()) {
                events << QStringLiteral("check");
            }
        });
        connect(screen.promptEditor(), &PlainTextEditor::textEdited, this, [&] { events << QStringLiteral("key"); });
        screen.promptEditor()->setFocus();
        // keyClicks sends every key before the event loop turns. Each key therefore restarts the
        // pause before any timer can fire.
        QTest::keyClicks(screen.promptEditor(), typed);
        // Started after the last key, so it fires 200 ms into the 400 ms pause, before the check.
        QTimer::singleShot(m_config.promptDebounce / 2, this, [&] { events << QStringLiteral("half the pause"); });
        QTRY_VERIFY_WITH_TIMEOUT(workbench().promptResultIsCurrent(), patienceMs);

        // Twenty keys, then the probe, then exactly one check. A check started per key, or before
        // the pause ended, would change this list.
        QCOMPARE(events, QStringList(20, QStringLiteral("key")) << "half the pause"
                                                                << "check");
        QCOMPARE(sentTexts(scanPath), QStringList{typed});
        QCOMPARE(screen.promptEditor()->text(), typed);
        QVERIFY(screen.promptEditor()->hasFocus());
        // The caret stays at the end of the typed text (position 20) once the result arrives.
        QCOMPARE(screen.promptEditor()->textCursor().position(), 20);
        QVERIFY(screen.resultText()->isVisible());
    }

    // "a" and its deletion within the pause: never sent. A later letter is checked alone, so the
    // first one's check was not merely late.
    void aLetterDeletedAtOnceIsNeverChecked() {
        // Needs the live gateway, because the point is that no request is ever sent for "a".
        TestScreen& screen = ready();
        screen.promptEditor()->setFocus();
        // Both keys fall within one pause, so its timer never fires for "a". The prompt is empty
        // again and the invitation is back at once.
        QTest::keyClick(screen.promptEditor(), Qt::Key_A);
        QTest::keyClick(screen.promptEditor(), Qt::Key_Backspace);
        QCOMPARE(workbench().promptText(), QString());
        QVERIFY(screen.emptyResultLabel()->isVisible());
        QCOMPARE(screen.emptyResultLabel()->text(), QStringLiteral("The anonymized prompt appears here as you type."));

        // A fresh letter after the empty prompt. It is checked alone after its own pause.
        QTest::keyClick(screen.promptEditor(), Qt::Key_B);
        QTRY_VERIFY_WITH_TIMEOUT(workbench().promptResultIsCurrent(), patienceMs);
        // Only "b" is in the log. A late check of "a" would show up here as a second entry.
        QCOMPARE(sentTexts(scanPath), QStringList{"b"});
    }

    // Text the model gets from elsewhere (the tour's sample) shows in the editor; what the user
    // types is not written back over itself: the caret and the undo history stay.
    void theEditorFollowsTheModelWithoutEcho() {
        // No gateway is needed: only the binding between model and editor is under test.
        TestScreen& screen = offline();
        // A change made on the model is pushed into the editor at once.
        workbench().setPromptText(QStringLiteral("Hello world"));
        QCOMPARE(screen.promptEditor()->text(), QStringLiteral("Hello world"));

        screen.promptEditor()->setFocus();
        QTextCursor cursor = screen.promptEditor()->textCursor();
        // Caret after "Hello", so the typed X gives "Hellox world". One edit signal, a caret at 6
        // and undo still available show the editor's text was not replaced by the model's copy of
        // it.
        cursor.setPosition(5);
        screen.promptEditor()->setTextCursor(cursor);
        QSignalSpy edits(screen.promptEditor(), &PlainTextEditor::textEdited);
        QTest::keyClick(screen.promptEditor(), Qt::Key_X);
        QCOMPARE(workbench().promptText(), QStringLiteral("Hellox world"));
        QCOMPARE(edits.size(), 1);
        QCOMPARE(screen.promptEditor()->textCursor().position(), 6);
        QVERIFY(screen.promptEditor()->document()->isUndoAvailable());

        // The reply editor follows the model the same way.
        workbench().setReplyText(QStringLiteral("A reply"));
        QCOMPARE(screen.replyEditor()->text(), QStringLiteral("A reply"));
    }

    // Typing changes the prompt, not the result shown for it: until the next check arrives the
    // result keeps its text (its selection and scroll position with it) and its chips, and only
    // the copy pill says the result is out of date.
    void typingLeavesTheShownResultAsItIs() {
        // Two values are found here, the e-mail and the name, so two chips are expected.
        TestScreen& screen = ready();
        pasted(prompt + QStringLiteral(" Regards, John Smith"));
        const QList<WorkbenchChip> chips = screen.chips();
        QCOMPARE(chips.size(), 2);
        AnonymizedTextView* result = screen.resultText();
        // Selects "Write" (positions 0 to 5), so the case can check that typing leaves the
        // selection in place.
        select(*result, 0, 5);
        // Counts every rebuild of the result's document. Typing alone must not cause one.
        QSignalSpy rebuilt(result->document(), &QTextDocument::contentsChanged);

        screen.promptEditor()->setFocus();
        screen.promptEditor()->moveCursor(QTextCursor::End);
        QTest::keyClicks(screen.promptEditor(), QStringLiteral(" Thanks"));
        // The keys only change the prompt. The result document is untouched and the chips compare
        // equal, until the next check arrives.
        QCOMPARE(rebuilt.count(), 0);
        QVERIFY(screen.chips() == chips);
        QCOMPARE(result->textCursor().selectedText(), QStringLiteral("Write"));
        // The only sign of a stale result while the new check is pending.
        QCOMPARE(screen.copyPill()->title(), QStringLiteral("Updating…"));

        current();
        // The new result rebuilds the view. The same two values give equal chips, and the pill
        // offers to copy again.
        QVERIFY(rebuilt.count() > 0);
        QVERIFY(result->joinedText().endsWith(QStringLiteral(" Thanks")));
        QVERIFY(screen.chips() == chips);
        QCOMPARE(screen.copyPill()->title(), QStringLiteral("Copy anonymized"));
    }

    // --- The result ---

    // A token pill shows its value to the AI; the shown (green) value hides it again; plain text
    // does nothing.
    void pillClicks() {
        // A live gateway, because pill clicks send new checks.
        TestScreen& screen = ready();
        pasted(prompt);
        // The first detection is the e-mail, so this is its token in the result text.
        const QString token = workbench().scanResult()->details.constFirst().token;
        // The number of checks so far, to show that a click on plain text sends none.
        const int checks = int(sent(scanPath).size());

        // A plain word: no choice is made and no request goes out.
        clickText(*screen.resultText(), QStringLiteral("invoice"));
        QCOMPARE(workbench().promptChoices(), WorkbenchChoices());
        QCOMPARE(int(sent(scanPath).size()), checks);

        // Clicking the token shows the value. The next request lists it under "keep", and the
        // token leaves the view.
        clickText(*screen.resultText(), token);
        current();
        QCOMPARE(sent(scanPath).constLast().value("keep").toArray(), QJsonArray{"anna@example.com"});
        QVERIFY(!screen.resultText()->joinedText().contains(token));

        // Clicking the shown value hides it again. The choices are empty, the request has no
        // "keep" key at all, and the token is back.
        clickText(*screen.resultText(), QStringLiteral("anna@example.com"));
        current();
        QCOMPARE(workbench().promptChoices(), WorkbenchChoices());
        QVERIFY(!sent(scanPath).constLast().contains("keep"));
        QVERIFY(screen.resultText()->joinedText().contains(token));
    }

    // A word selected in plain text is offered for hiding; the offer goes at once when taken, and
    // the check that follows hides it.
    void hidingTheSelection() {
        // A live gateway, because taking the offer sends a check with "hide".
        TestScreen& screen = ready();
        pasted(prompt);
        QVERIFY(screen.hintLabel()->isVisible());
        QVERIFY(!screen.selectionPill()->isVisible());

        const auto [start, end] = rangeOf(*screen.resultText(), QStringLiteral("invoice"));
        // Selects only the inside of the word ("nvoic"). The page offers the whole word "invoice".
        select(*screen.resultText(), start + 1, end - 1);
        QTRY_COMPARE(screen.promptSelection(), std::optional<QString>(QStringLiteral("invoice")));
        QVERIFY(screen.selectionPill()->isVisible());
        QVERIFY(!screen.hintLabel()->isVisible());
        QCOMPARE(screen.selectionPill()->title(), QStringLiteral("Hide “invoice”"));

        // Holds the next check back by 300 ms and finds nothing in it, so the case can see the
        // offer go before the reply lands.
        QVERIFY(script(
            scanPath,
            {delayed(300, jsonText({{"before_text", prompt}, {"after_text", prompt}, {"details", QJsonArray()}}))}));
        QTest::mouseClick(screen.selectionPill(), Qt::LeftButton);
        // The offer and its pill go as soon as the click is handled, not when the check returns.
        QCOMPARE(screen.promptSelection(), std::nullopt);
        QVERIFY(screen.hintLabel()->isVisible());
        QVERIFY(!screen.selectionPill()->isVisible());
        QVERIFY(!workbench().promptResultIsCurrent()); // the reply has not landed yet
        current();
        // The latest request asks the gateway to hide "invoice".
        QCOMPARE(sent(scanPath).constLast().value("hide").toArray(), QJsonArray{"invoice"});
    }

    // Each row selects around.mid(from, to - from). "to [" reaches into the token, " a " gives the
    // single letter "a", and ", please" from 0 to 2 gives ", ".
    void selectionWithoutCandidate_data() {
        QTest::addColumn<QString>("around");
        QTest::addColumn<int>("from"); // offsets into `around`
        QTest::addColumn<int>("to");
        QTest::newRow("touching the token") << "to [" << 0 << 4;
        QTest::newRow("one character") << " a " << 1 << 2;
        QTest::newRow("only punctuation") << ", please" << 0 << 2;
    }
    void selectionWithoutCandidate() {
        QFETCH(QString, around);
        QFETCH(int, from);
        QFETCH(int, to);
        TestScreen& screen = ready();
        pasted(QStringLiteral("Write to anna@example.com a note, please."));
        // Where around starts in the result. The later selection is made relative to this
        // position.
        const int at = int(screen.resultText()->joinedText().indexOf(around));
        QVERIFY(at >= 0);
        // A candidate first, so that the view has something to take back.
        const auto [start, end] = rangeOf(*screen.resultText(), QStringLiteral("Write"));
        // Starts from a valid offer ("Write"), so a selection that is not a candidate has
        // something to withdraw.
        select(*screen.resultText(), start, end);
        QTRY_VERIFY(screen.promptSelection());

        // The bad selection replaces the good one. The offer goes and the hint comes back.
        select(*screen.resultText(), at + from, at + to);
        QTRY_COMPARE(screen.promptSelection(), std::nullopt);
        QVERIFY(screen.hintLabel()->isVisible());
        QVERIFY(!screen.selectionPill()->isVisible());
    }

    // Blanking the prompt takes the text view away: the footer no longer offers to hide what was
    // selected in it.
    void aBlankPromptDropsTheSelection() {
        // A live gateway, so there is a real result and selection to lose.
        TestScreen& screen = ready();
        pasted(prompt);
        const auto [start, end] = rangeOf(*screen.resultText(), QStringLiteral("invoice"));
        select(*screen.resultText(), start, end);
        QTRY_VERIFY(screen.promptSelection());

        // Space over the whole text leaves a blank prompt. The result is dropped at once, with no
        // pause and no check. The selection, pills, chips and segments go with it.
        screen.promptEditor()->selectAll();
        QTest::keyClick(screen.promptEditor(), Qt::Key_Space);
        QCOMPARE(workbench().scanResult(), std::nullopt);
        QCOMPARE(screen.promptSelection(), std::nullopt);
        QVERIFY(!screen.selectionPill()->isVisible());
        QVERIFY(screen.emptyResultLabel()->isVisible());
        QVERIFY(!screen.copyPill()->isVisible());
        QVERIFY(!screen.chipsRow()->isVisible());
        QCOMPARE(screen.resultText()->segments(), QList<AnonymizedSegment>());
    }

    // Before any result: the invitation, no pills, no count, no timing. While a check runs: the
    // spinner, the previous result, a disabled copy pill.
    void noResultAndACheckUnderWay() {
        // A live gateway that has proven itself, but nothing typed yet.
        TestScreen& screen = ready();
        QVERIFY(screen.emptyResultLabel()->isVisible());
        QVERIFY(!screen.resultText()->isVisible());
        QVERIFY(!screen.copyPill()->isVisible());
        QVERIFY(!screen.resetPill()->isVisible());
        QVERIFY(!screen.foundCountLabel()->isVisible());
        QVERIFY(!screen.spinner()->isVisible());
        QVERIFY(!screen.latencyLabel()->isVisible());
        QVERIFY(!screen.chipsRow()->isVisible());
        QVERIFY(!screen.copyReplyButton()->isVisible());

        // After the first result: the timing line, a count of one value (the e-mail) and an
        // enabled copy pill.
        pasted(prompt);
        QVERIFY(screen.latencyLabel()->isVisible());
        QVERIFY(screen.latencyLabel()->text().startsWith(QStringLiteral("Checked on this computer in ")));
        QCOMPARE(screen.foundCountLabel()->text(), QStringLiteral("1 value found"));
        QCOMPARE(screen.copyPill()->title(), QStringLiteral("Copy anonymized"));
        QVERIFY(screen.copyPill()->isEnabled());
        const QList<AnonymizedSegment> shown = screen.resultText()->segments();

        // Holds the next check for 5 s, so it is still running while the case looks.
        QVERIFY(script(scanPath, {delayed(5000)}));
        screen.promptEditor()->moveCursor(QTextCursor::End);
        // The title and the disabled state change with the key itself, before the pause ends.
        QTest::keyClick(screen.promptEditor(), Qt::Key_X);
        QCOMPARE(screen.copyPill()->title(), QStringLiteral("Updating…"));
        QVERIFY(!screen.copyPill()->isEnabled());
        // Once the pause ends the check runs. The spinner replaces the timing, and the previous
        // segments stay shown.
        QTRY_VERIFY(workbench().scanning());
        QVERIFY(screen.spinner()->isVisible());
        QVERIFY(!screen.latencyLabel()->isVisible());
        QCOMPARE(screen.resultText()->segments(), shown);
        QVERIFY(screen.resultText()->isVisible());
        QCOMPARE(screen.copyPill()->title(), QStringLiteral("Updating…"));
        QVERIFY(!screen.copyPill()->isEnabled());
    }

    // A failed check: its sentence in red under the editor, the old result kept, the copy pill
    // disabled at half opacity until a check succeeds.
    void aFailedCheck() {
        // A live gateway, so the failure comes from a real scripted reply.
        TestScreen& screen = ready();
        pasted(prompt);
        const QList<AnonymizedSegment> shown = screen.resultText()->segments();
        QVERIFY(!screen.scanErrorLabel()->isVisible());
        // The next check fails with status 500 and an empty body.
        QVERIFY(script(scanPath, {delayed(0, {}, 500)}));

        screen.promptEditor()->moveCursor(QTextCursor::End);
        QTest::keyClick(screen.promptEditor(), Qt::Key_X);
        // The error arrives on the model first. settle() lets the page show it.
        QTRY_VERIFY_WITH_TIMEOUT(workbench().scanError(), patienceMs);
        settle();
        QVERIFY(screen.scanErrorLabel()->isVisible());
        QCOMPARE(screen.scanErrorLabel()->text(), QStringLiteral("Scan failed: http(500)"));
        QCOMPARE(screen.resultText()->segments(), shown);
        QCOMPARE(screen.copyPill()->title(), QStringLiteral("Copy anonymized"));
        // The pill keeps its normal title but is disabled and drawn at 0.5 opacity.
        QVERIFY(!screen.copyPill()->isEnabled());
        QCOMPARE(screen.copyPill()->drawnOpacity(), 0.5);

        // Renders in the light scheme. The error label's most distinct pixel against the surface
        // must be the theme's red, within 40.
        const QImage image = render(&screen, ColorScheme::light);
        const QRect label = rectIn(screen.scanErrorLabel(), &screen);
        FERNHOLM_COMPARE_COLOR(mostDistinct(image, label, Theme::surface.resolve(ColorScheme::light)),
                               Theme::red.resolve(ColorScheme::light), 40);
        // The pill's capsule: white at 10 %, seen at half strength on the dark card.
        const QRect pill = rectIn(screen.copyPill(), &screen);
        // Sampled 4 px inside the pill's left end, on its midline. White at alpha int(255 * 0.05)
        // = 12 is laid over the card colour, within 3.
        const QColor card = Theme::feature.resolve(ColorScheme::light);
        const QColor fill = sample(image, QPointF(pill.left() + 4, pill.center().y()));
        FERNHOLM_COMPARE_COLOR(fill, over(QColor(255, 255, 255, int(255 * 0.05)), card), 3);

        // Another key starts a check that succeeds. The error goes, and the pill is enabled again
        // at full opacity.
        QTest::keyClick(screen.promptEditor(), Qt::Key_Y);
        current();
        QVERIFY(!screen.scanErrorLabel()->isVisible());
        QVERIFY(screen.copyPill()->isEnabled());
        QCOMPARE(screen.copyPill()->drawnOpacity(), 1.0);
    }

    // --- Chips ---

    // A found value, one the user hid and one the user showed, in the order they appear; a click
    // on each sends its change.
    void chips() {
        // A live gateway, because chip clicks send new checks.
        TestScreen& screen = ready();
        pasted(QStringLiteral("Write to anna@example.com about the invoice for John Smith."));
        // One value shown and one hidden by the user. Each choice starts a check, so each is
        // waited for.
        workbench().restoreInPrompt(QStringLiteral("John Smith"));
        current();
        workbench().hideInPrompt(QStringLiteral("invoice"));
        current();

        QVERIFY(screen.chipsRow()->isVisible());
        // The chips follow the order of the text: e-mail, invoice, name. A shown value has no
        // caption and the trailing text "Shown".
        QCOMPARE(chipTexts(), (QStringList{"Email address|anna@example.com|[EMAIL_ADDRESS_1]",
                                           "Hidden by you|invoice|[HIDDEN_1]", "-|John Smith|Shown"}));
        // Two, counting the found e-mail and the hidden word. The shown name is not counted.
        QCOMPARE(screen.foundCountLabel()->text(), QStringLiteral("2 values found"));
        // A chip that will show its value carries "eye.slash". A chip that will hide it again
        // carries "eye".
        QCOMPARE(screen.chips().at(0).symbol(), QStringLiteral("eye.slash"));
        QCOMPARE(screen.chips().at(2).symbol(), QStringLiteral("eye"));
        QCOMPARE(screen.chips().at(0).toolTip(), QStringLiteral("Show “anna@example.com” to the AI"));
        QCOMPARE(screen.chips().at(2).toolTip(), QStringLiteral("Hide it again"));
        // A copy of the name's chip, kept to show that it does not change when another chip is
        // clicked.
        const WorkbenchChip shownChip = screen.chips().at(2);

        WorkbenchChipRow* row = screen.chipsRow();
        // Clicking the e-mail chip shows it. "keep" lists the earlier choice first, then the new
        // one.
        QTest::mouseClick(row, Qt::LeftButton, {}, row->chipRect(0).center());
        current();
        QCOMPARE(sent(scanPath).constLast().value("keep").toArray(), (QJsonArray{"John Smith", "anna@example.com"}));
        // The name's chip is still equal and still third.
        QVERIFY(screen.chips().at(2) == shownChip); // same item, same place

        // Clicking the name's chip hides it again. Only the e-mail stays kept, and the word stays
        // hidden.
        QTest::mouseClick(row, Qt::LeftButton, {}, row->chipRect(2).center());
        current();
        QCOMPARE(sent(scanPath).constLast().value("keep").toArray(), QJsonArray{"anna@example.com"});
        QCOMPARE(sent(scanPath).constLast().value("hide").toArray(), QJsonArray{"invoice"});
        // The name is back as a found value with its token and type caption.
        QCOMPARE(chipTexts(), (QStringList{"-|anna@example.com|Shown", "Hidden by you|invoice|[HIDDEN_1]",
                                           "Person name|John Smith|[PERSON_1]"}));

        // From the keyboard: Space on the value the user hid sends it again; the keyboard stays at
        // that place in the row, now on the next chip.
        row->setFocus(Qt::TabFocusReason);
        row->setCurrentChip(1);
        // Space acts like a click: the word is no longer hidden, and its chip goes.
        QTest::keyClick(row, Qt::Key_Space);
        current();
        QCOMPARE(sent(scanPath).constLast().value("hide").toArray(), QJsonArray{});
        QCOMPARE(chipTexts(), (QStringList{"-|anna@example.com|Shown", "Person name|John Smith|[PERSON_1]"}));
        // The current index stays 1, which now points at the name's chip. The row keeps the focus.
        QCOMPARE(row->currentChip(), 1);
        QVERIFY(row->hasFocus());
    }

    // A result of hundreds of values gets all its chips, in the order of the text, over a few
    // turns of the event loop; a new result, before they are all made or after, gets its own: the
    // chips of values that went serve the new values or go, and none is left hidden.
    void chipsOfAManyValuedResult_data() {
        // first is the earlier result, firstPlaced says whether to wait for all its chips first,
        // and second is the result that replaces it.
        QTest::addColumn<QStringList>("first");
        QTest::addColumn<bool>("firstPlaced"); // all of the first result's chips made before the second comes
        QTest::addColumn<QStringList>("second");
        // Numbered names, for example "Anna 1" … "Anna 300".
        const auto names = [](const QString& name, int count) {
            QStringList values;
            for (int i = 1; i <= count; ++i) {
                values << QStringLiteral("%1 %2").arg(name).arg(i);
            }
            return values;
        };
        // The second result arrives while the first's 300 chips are still being made.
        QTest::newRow("more values, the first still being made")
            << names(QStringLiteral("Anna"), 300) << false << names(QStringLiteral("Ewa"), 400);
        QTest::newRow("more values, the first all made")
            << names(QStringLiteral("Anna"), 100) << true << names(QStringLiteral("Ewa"), 400);
        // Fewer values, so the chips of the first result that are left over must go.
        QTest::newRow("fewer values, the first all made")
            << names(QStringLiteral("Anna"), 400) << true << names(QStringLiteral("Ewa"), 30);
        // "Bob" stays in the second result but at index 1, between new values.
        QTest::newRow("a value kept in the middle")
            << QStringList{"Anna", "Bob"} << true << QStringList{"Cyd", "Bob", "Dan"};
    }
    void chipsOfAManyValuedResult() {
        QFETCH(QStringList, first);
        QFETCH(bool, firstPlaced);
        QFETCH(QStringList, second);
        TestScreen& screen = offline();
        // One PERSON detection per value, with token [PERSON_i]. The text repeats "Write to
        // [PERSON_i]. " so the tokens appear in value order. Latency is 12 ms.
        const auto manyValued = [](const QStringList& values) {
            QList<DetectionDetail> details;
            QString text;
            for (int i = 1; i <= values.size(); ++i) {
                details << detection(QStringLiteral("PERSON"), values.at(i - 1), QStringLiteral("[PERSON_%1]").arg(i));
                text += QStringLiteral("Write to [PERSON_%1]. ").arg(i);
            }
            return scanResult(text, details, 12);
        };
        // The result is set directly on the workbench, without a gateway.
        WorkbenchSessionAccess::setScanResult(workbench(), manyValued(first));
        // When false, the second result comes right away, before all of the first's chips are
        // made.
        if (firstPlaced) {
            QTRY_COMPARE(screen.chips().size(), first.size());
        }
        WorkbenchSessionAccess::setScanResult(workbench(), manyValued(second));
        // Waits over the turns of the event loop until the second result's chips are all made.
        QTRY_COMPARE(screen.chips().size(), second.size());
        WorkbenchChipRow* row = screen.chipsRow();
        // The row grows to the height its width needs, so the last rows of chips fit inside it.
        QTRY_COMPARE(row->height(), row->heightForWidth(row->width()));
        for (int i = 0; i < second.size(); ++i) {
            // Each chip holds the second result's value at its index and lies inside the row.
            QCOMPARE(screen.chips().at(i).item().value, second.at(i));
            QVERIFY2(row->rect().contains(row->chipRect(i)), qPrintable(second.at(i)));
        }
        // The row itself holds no chips left over from the first result.
        QCOMPARE(row->chips().size(), second.size());
        QCOMPARE(screen.foundCountLabel()->text(), QStringLiteral("%1 values found").arg(second.size()));
        // In reading order: each chip after the one before it, on its row or a lower one.
        for (int i = 1; i < second.size(); ++i) {
            const QRect before = row->chipRect(i - 1);
            const QRect chip = row->chipRect(i);
            QVERIFY(chip.top() > before.top() || (chip.top() == before.top() && chip.left() > before.right()));
        }
    }

    // text is pasted, shown is a value to show afterwards (or none), and chips is the expected
    // chip count.
    void chipsRowAndCount_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("chips");
        QTest::newRow("only shown values") << "Write to John Smith"
                                           << "John Smith" << 1;
        QTest::newRow("nothing found") << "Write a poem" << QString() << 0;
    }
    // A live gateway, because showing a value goes through a check.
    void chipsRowAndCount() {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QFETCH(int, chips);
        TestScreen& screen = ready();
        pasted(text);
        if (!shown.isEmpty()) {
            workbench().restoreInPrompt(shown);
            current();
        }
        // Zero in both rows: a value shown to the AI is not counted as found.
        QCOMPARE(screen.foundCountLabel()->text(), QStringLiteral("0 values found"));
        QCOMPARE(int(screen.chips().size()), chips);
        // The row shows only when there are chips. The shown value still gets one.
        QCOMPARE(screen.chipsRow()->isVisible(), chips > 0);
    }

    // --- The reply ---

    void restoringAReply_data() {
        // Each row has a reply, with {token} standing for the prompt's token, and the line
        // expected under the restored text.
        QTest::addColumn<QString>("reply"); // "{token}" stands for the prompt's token
        QTest::addColumn<QString>("line");
        // The same token twice counts as one value put back.
        QTest::newRow("one token twice") << "Dear {token}, thanks. Regards to {token}."
                                         << "1 value put back";
        QTest::newRow("no tokens") << "Thanks, all clear."
                                   << "No tokens from your prompt were found in this reply.";
    }
    void restoringAReply() {
        QFETCH(QString, reply);
        QFETCH(QString, line);
        TestScreen& screen = ready();
        pasted(QStringLiteral("Write to John Smith"));
        // The first detection's token, which is the name's in this prompt.
        reply.replace(QStringLiteral("{token}"), workbench().scanResult()->details.constFirst().token);

        // The restore waits for the pause: a probe set off with the paste for half of it comes
        // first.
        QStringList events;
        // Logs each change of the reply result, to order it against the probe.
        connect(&workbench(), &WorkbenchSession::replyResultChanged, this, [&] { events << QStringLiteral("result"); });
        screen.replyEditor()->setFocus();
        screen.replyEditor()->insertPlainText(reply);
        // Fires 125 ms into the 250 ms reply pause, so it must come before the result.
        QTimer::singleShot(m_config.replyDebounce / 2, this, [&] { events << QStringLiteral("half the pause"); });
        QTRY_VERIFY_WITH_TIMEOUT(workbench().replyResult(), patienceMs);
        settle();
        QCOMPARE(events, (QStringList{"half the pause", "result"}));
        // One restore request with the whole reply text.
        QCOMPARE(sentTexts(restorePath), QStringList{reply});
        QCOMPARE(screen.restoredCountLabel()->text(), line);
        // The restored view shows exactly the text the gateway sent back.
        QCOMPARE(screen.restoredText()->joinedText(), workbench().replyResult()->text);
        QVERIFY(screen.restoredText()->isVisible());
        QVERIFY(screen.copyReplyButton()->isVisible());
        QCOMPARE(screen.copyReplyButton()->title(), QStringLiteral("Copy restored reply"));
        QVERIFY(!screen.copyReplyButton()->showsArrow());
    }

    void aFailedRestoreKeepsTheRestoredText() {
        // A live gateway. First a restore that succeeds, so there is restored text to keep.
        TestScreen& screen = ready();
        screen.replyEditor()->setFocus();
        screen.replyEditor()->insertPlainText(QStringLiteral("Thanks"));
        QTRY_VERIFY_WITH_TIMEOUT(workbench().replyResult(), patienceMs);
        // The next restore fails with status 500.
        QVERIFY(script(restorePath, {delayed(0, {}, 500)}));

        // "!" starts a new restore, which fails. The label is red, and the restored text stays
        // "Thanks", not "Thanks!".
        QTest::keyClick(screen.replyEditor(), Qt::Key_Exclam);
        QTRY_VERIFY_WITH_TIMEOUT(workbench().replyError(), patienceMs);
        QVERIFY(screen.replyErrorLabel()->isVisible());
        QCOMPARE(screen.replyErrorLabel()->text(), QStringLiteral("Restore failed: http(500)"));
        QCOMPARE(screen.replyErrorLabel()->color(), Theme::red);
        QVERIFY(screen.restoredText()->isVisible());
        QCOMPARE(screen.restoredText()->joinedText(), QStringLiteral("Thanks"));
    }

    // --- Copying ---

    // The prompt, then the reply within the feedback time: the tick moves to the reply button at
    // once and stays there its full time, whatever the prompt's wait does meanwhile. A probe set
    // off between the two copies, as long as the feedback, ends after the prompt's wait and before
    // the reply's.
    void copyFeedbackMovesToTheLatestCopy() {
        // A live gateway, so that both a result and a restored reply exist to copy.
        TestScreen& screen = ready();
        // A short feedback time, so the case does not wait long.
        screen.setCopyFeedback(300ms);
        pasted(QStringLiteral("Write to John Smith"));
        const QString anonymized = workbench().scanResult()->afterText;
        screen.replyEditor()->setFocus();
        screen.replyEditor()->insertPlainText(QStringLiteral("Thanks"));
        QTRY_VERIFY_WITH_TIMEOUT(workbench().replyResult(), patienceMs);
        settle();

        // A copy clears the clipboard and then sets the text. Those two calls are recorded in
        // order.
        QTest::mouseClick(screen.copyPill(), Qt::LeftButton);
        QCOMPARE(m_clipboard->calls, (QStringList{"clear", "text:" + anonymized}));
        // The page remembers which button copied last, by tag.
        QCOMPARE(screen.copied(), std::optional<QString>(TestScreen::promptTag));
        QCOMPARE(screen.copyPill()->title(), QStringLiteral("Copied ✓"));
        std::optional<QString> afterThePromptsWait = QStringLiteral("(not yet)");
        // Started right after the prompt's copy and as long as the feedback. When it fires the
        // prompt's wait is over but the reply's is not, so it must see the reply's tag.
        QTimer::singleShot(screen.copyFeedback(), this, [&] { afterThePromptsWait = screen.copied(); });

        // The tick moves to the reply button at once, and the prompt pill returns to its normal
        // title.
        QTest::mouseClick(screen.copyReplyButton(), Qt::LeftButton);
        QCOMPARE(m_clipboard->calls, (QStringList{"clear", "text:" + anonymized, "clear", "text:Thanks"}));
        QCOMPARE(screen.copyReplyButton()->title(), QStringLiteral("Copied ✓"));
        QCOMPARE(screen.copyPill()->title(), QStringLiteral("Copy anonymized"));

        // After the reply's own full wait the tick is gone, and no tag remains.
        QTRY_COMPARE_WITH_TIMEOUT(screen.copyReplyButton()->title(), QStringLiteral("Copy restored reply"), patienceMs);
        QCOMPARE(afterThePromptsWait, std::optional<QString>(TestScreen::replyTag));
        QCOMPARE(screen.copied(), std::nullopt);
    }

    // Copying twice with one tag: the first wait ends the feedback of both. A probe set off just
    // after the first copy, as long as the feedback, already finds it gone.
    void aSecondCopyRestartsNothing() {
        // No gateway: copying works without a result.
        TestScreen& screen = offline();
        screen.setCopyFeedback(300ms);
        // Called directly, as the copy pill would call it.
        screen.copy(QStringLiteral("one"), TestScreen::promptTag);
        std::optional<QString> afterTheFirstWait = QStringLiteral("(not yet)");
        // Ends together with the first copy's wait.
        QTimer::singleShot(screen.copyFeedback(), this, [&] { afterTheFirstWait = screen.copied(); });
        QCOMPARE(screen.copied(), std::optional<QString>(TestScreen::promptTag));
        // A second copy with the same tag does not restart the wait.
        screen.copy(QStringLiteral("two"), TestScreen::promptTag);
        QCOMPARE(screen.copyPill()->title(), QStringLiteral("Copied ✓"));

        QTRY_VERIFY_WITH_TIMEOUT(afterTheFirstWait != QStringLiteral("(not yet)"), patienceMs);
        // The probe already finds no tag. The first wait ended the feedback of both copies.
        QCOMPARE(afterTheFirstWait, std::nullopt);
        // Without the tick, an offline page has no current result and no error, so the pill falls
        // back to "Updating…".
        QCOMPARE(screen.copyPill()->title(), QStringLiteral("Updating…"));
        QCOMPARE(m_clipboard->calls, (QStringList{"clear", "text:one", "clear", "text:two"}));
    }

    // --- Texts ---

    void copyTitle_data() {
        // The inputs are the copied tag, whether the last check failed and whether the result is
        // current. The output is the copy pill's title.
        QTest::addColumn<std::optional<QString>>("copied");
        QTest::addColumn<bool>("scanError");
        QTest::addColumn<bool>("current");
        QTest::addColumn<QString>("title");
        const std::optional<QString> none;
        const std::optional<QString> prompt = TestScreen::promptTag;
        const std::optional<QString> reply = TestScreen::replyTag;
        // The prompt's tag shows "Copied ✓" even over a stale or failed result. A failure or a
        // current result shows "Copy anonymized". Otherwise the title is "Updating…". The reply's
        // tag does not count for this pill.
        QTest::newRow("just copied, stale") << prompt << false << false << "Copied ✓";
        QTest::newRow("just copied, failed") << prompt << true << false << "Copied ✓";
        QTest::newRow("reply copied, current") << reply << false << true << "Copy anonymized";
        QTest::newRow("failed") << none << true << false << "Copy anonymized";
        QTest::newRow("current") << none << false << true << "Copy anonymized";
        QTest::newRow("stale") << none << false << false << "Updating…";
        QTest::newRow("reply copied, stale") << reply << false << false << "Updating…";
    }
    void copyTitle() {
        QFETCH(std::optional<QString>, copied);
        QFETCH(bool, scanError);
        QFETCH(bool, current);
        QFETCH(QString, title);
        // A static function, so no page or model is needed.
        QCOMPARE(TestScreen::copyTitle(copied, scanError, current), title);
    }

    // The inputs are the language, a segment of the result text, the values the user hid and the
    // expected tooltip, if any.
    void tooltip_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<AnonymizedSegment>("segment");
        QTest::addColumn<QStringList>("hidden");
        QTest::addColumn<std::optional<QString>>("tooltip");
        const AnonymizedSegment person = AnonymizedSegment::token("[PERSON_1]", "John Smith", "PERSON");
        const AnonymizedSegment secret = AnonymizedSegment::token("[CODE_1]", "X-42", "CODE");
        // Plain text gets no tooltip.
        QTest::newRow("plain") << "en" << AnonymizedSegment::plain("Write to ") << QStringList()
                               << std::optional<QString>();
        QTest::newRow("shown") << "en" << AnonymizedSegment::restored("anna@example.com") << QStringList()
                               << std::optional<QString>("Shown to the AI — click to hide it again");
        // A token shows its value and the type's name from the map.
        QTest::newRow("token with a type name")
            << "en" << person << QStringList() << std::optional<QString>("John Smith · Person name — click to show it");
        // CODE is not in the map, so the raw type appears instead.
        QTest::newRow("token without a type name")
            << "en" << secret << QStringList() << std::optional<QString>("X-42 · CODE — click to show it");
        // "JOHN SMITH" matches "John Smith", so the hidden list is matched regardless of case. The
        // caption then says the user hid it.
        QTest::newRow("token hidden by the user")
            << "en" << person << QStringList{"JOHN SMITH"}
            << std::optional<QString>("John Smith · hidden by you — click to show it");
        QTest::newRow("Polish type name")
            << "pl" << person << QStringList()
            << std::optional<QString>("John Smith · Imię i nazwisko — kliknij, aby pokazać");
    }
    void tooltip() {
        QFETCH(QString, language);
        QFETCH(AnonymizedSegment, segment);
        QFETCH(QStringList, hidden);
        QFETCH(std::optional<QString>, tooltip);
        // Set per row. cleanup() puts English back.
        L10n::setLanguage(language);
        WorkbenchChoices choices;
        choices.hidden = hidden;
        // Only PERSON has a name, which gives the CODE row its fallback.
        const QMap<QString, QString> typeNames{{"PERSON", "Person name"}};
        QCOMPARE(TestScreen::tooltip(segment, typeNames, choices), tooltip);
    }

    // Whole milliseconds rounded half up (12.4 gives 12, 12.5 gives 13). Zero still gives a line.
    // A missing latency, NaN, infinity and 1e300 give none.
    void latency_data() {
        QTest::addColumn<std::optional<double>>("latency");
        QTest::addColumn<std::optional<QString>>("line");
        const auto line = [](const char* ms) {
            return std::optional<QString>(QStringLiteral("Checked on this computer in %1 ms").arg(QLatin1String(ms)));
        };
        QTest::newRow("12.4") << std::optional<double>(12.4) << line("12");
        QTest::newRow("12.5") << std::optional<double>(12.5) << line("13");
        QTest::newRow("0") << std::optional<double>(0.0) << line("0");
        QTest::newRow("none") << std::optional<double>() << std::optional<QString>();
        QTest::newRow("NaN") << std::optional<double>(std::nan("")) << std::optional<QString>();
        QTest::newRow("infinite") << std::optional<double>(std::numeric_limits<double>::infinity())
                                  << std::optional<QString>();
        QTest::newRow("1e300") << std::optional<double>(1e300) << std::optional<QString>();
    }
    void latency() {
        QFETCH(std::optional<double>, latency);
        QFETCH(std::optional<QString>, line);
        // A static function, so no page or model is needed.
        QCOMPARE(TestScreen::latencyText(latency), line);
    }

    // --- Layout ---

    void geometry_data() {
        QTest::addColumn<int>("width");
        QTest::newRow("900 px") << 900;
        QTest::newRow("wide") << 1500;
    }
    void geometry() {
        QFETCH(int, width);
        TestScreen& screen = offline(width, 1200);
        // One choice, so the reset pill shows next to the copy pill.
        WorkbenchSessionAccess::setPromptChoices(workbench(), WorkbenchChoices{{}, {"Anna"}}); // both pills
        WorkbenchSessionAccess::setScanResult(
            workbench(), scanResult("Write to [PERSON_1]", {detection("PERSON", "John Smith", "[PERSON_1]")}, 3));
        RestoreResult restored;
        restored.text = QStringLiteral("Dear John Smith");
        // Characters 5 to 15 of "Dear John Smith" are "John Smith", the ten characters put back
        // for [PERSON_1].
        restored.restored = {RestoredSpan{5, 15, "[PERSON_1]"}};
        WorkbenchSessionAccess::setReplyResult(workbench(), restored);
        settle();

        const QRect prompt = rectIn(screen.promptCard(), &screen);
        const QRect result = rectIn(screen.anonymizedCard(), &screen);
        // The two cards match in size and top edge. right() is inclusive, hence the -1 in the 16
        // px gap.
        QCOMPARE(prompt.width(), result.width());
        QCOMPARE(prompt.height(), result.height());
        QCOMPARE(prompt.top(), result.top());
        QCOMPARE(result.left() - prompt.right() - 1, 16);
        const QRect column = screen.page()->column()->columnRect();
        // The prompt card starts at the column's left edge. The result card ends within 2 px of
        // the column's right edge, which leaves room for rounding.
        QCOMPARE(prompt.left(), rectIn(screen.page()->content(), &screen).left() + column.left());
        QVERIFY(result.right() <= prompt.left() + column.width());
        QVERIFY(result.right() >= prompt.left() + column.width() - 2);

        // Minimum heights of the editors and the result view. The restored view is fixed at 150
        // px.
        QVERIFY(screen.promptEditor()->height() >= 230);
        QVERIFY(screen.resultText()->height() >= 200);
        QVERIFY(screen.replyEditor()->height() >= 80);
        QCOMPARE(screen.restoredText()->height(), 150);
        // The two captions stand level; the pills stay inside the card, clear of its caption
        // (beside it when there is room, else below it).
        const auto caption = [&screen](const QString& text) {
            for (TextLabel* label : screen.findChildren<TextLabel*>()) {
                if (label->text() == text) {
                    return rectIn(label, &screen);
                }
            }
            return QRect();
        };
        const QRect yours = caption(QStringLiteral("YOUR PROMPT"));
        const QRect theirs = caption(QStringLiteral("WHAT THE AI WILL SEE"));
        QVERIFY(yours.isValid() && theirs.isValid());
        QCOMPARE(yours.center().y(), theirs.center().y());
        const QRect copy = rectIn(screen.copyPill(), &screen);
        QVERIFY(result.contains(copy));
        QVERIFY(!copy.intersects(theirs));
        // The copy pill sits below the caption exactly when the page is narrower than 1000 px.
        QCOMPARE(copy.top() > theirs.bottom(), width < 1000);
        // The footer sits at the bottom of the result card.
        const QRect hint = rectIn(screen.hintLabel(), screen.anonymizedCard());
        QCOMPARE(screen.anonymizedCard()->height() - hint.bottom() - 1, 16);
        // Nothing of the page leaves its column.
        for (QWidget* part :
             {screen.cardsRow(), static_cast<QWidget*>(screen.chipsRow()), static_cast<QWidget*>(screen.replyCard())}) {
            QCOMPARE(part->width(), column.width());
        }
        saveScreenshot(render(&screen, ColorScheme::light), QStringLiteral("testscreen-geometry-%1").arg(width));
    }

    // A result with no anonymized text while choices exist: the reset pill keeps its place but
    // cannot be seen or clicked.
    void theInvisibleResetPillTakesNoClick() {
        // No gateway: the state is set directly.
        TestScreen& screen = offline();
        WorkbenchSessionAccess::setPromptChoices(workbench(), WorkbenchChoices{{}, {"x"}});
        // An empty anonymized text, with one choice made.
        WorkbenchSessionAccess::setScanResult(workbench(), scanResult(QString(), {}, 1));
        settle();
        QVERIFY(!screen.resetPill()->isVisible());
        QVERIFY(screen.copyPill()->isVisible());
        const QRect pill = rectIn(screen.resetPill(), &screen);
        const QRect copy = rectIn(screen.copyPill(), &screen);
        // The hidden reset pill still takes its width, so the copy pill stays 8 px to its right.
        QVERIFY(pill.width() > 60);
        QCOMPARE(copy.left() - pill.right() - 1, 8);

        QSignalSpy choices(&workbench(), &WorkbenchSession::promptChoicesChanged);
        const qint64 generation = workbench().promptScanGeneration();
        // Clicks the window at the hidden pill's centre. Neither the choices nor the scan
        // generation change.
        QTest::mouseClick(screen.window()->windowHandle(), Qt::LeftButton, {}, pill.center());
        QCOMPARE(choices.size(), 0);
        QCOMPARE(workbench().promptScanGeneration(), generation);

        // With text it shows and resets.
        WorkbenchSessionAccess::setScanResult(workbench(), scanResult(QStringLiteral("x"), {}, 1));
        settle();
        QVERIFY(screen.resetPill()->isVisible());
        QCOMPARE(rectIn(screen.resetPill(), &screen), pill);
        QTest::mouseClick(screen.resetPill(), Qt::LeftButton);
        QCOMPARE(workbench().promptChoices(), WorkbenchChoices());
        QCOMPARE(workbench().promptScanGeneration(), generation + 1);
    }

    // No choices: no reset pill and no room kept for it.
    void noChoicesNoResetPill() {
        // No gateway and no choices.
        TestScreen& screen = offline();
        WorkbenchSessionAccess::setScanResult(workbench(), scanResult(QStringLiteral("Hello"), {}, 1));
        settle();
        QVERIFY(!screen.resetPill()->isVisible());
        const QRect copy = rectIn(screen.copyPill(), screen.anonymizedCard());
        // The copy pill then sits 20 px from the card's right edge. The reset pill keeps no room
        // when hidden.
        QCOMPARE(screen.anonymizedCard()->width() - copy.right() - 1, 20);
        QVERIFY(!screen.resetPill()->sizePolicy().retainSizeWhenHidden());
    }

    // The fixed colours of the dark card's footer and pills, the same in both schemes.
    void footerAndPillColours_data() {
        // The same fixed colours are expected in both schemes.
        QTest::addColumn<ColorScheme>("scheme");
        QTest::newRow("light") << ColorScheme::light;
        QTest::newRow("dark") << ColorScheme::dark;
    }
    void footerAndPillColours() {
        QFETCH(ColorScheme, scheme);
        TestScreen& screen = offline();
        WorkbenchSessionAccess::setPromptChoices(workbench(), WorkbenchChoices{{}, {"Anna"}});
        WorkbenchSessionAccess::setScanResult(
            workbench(), scanResult("Write to [PERSON_1] today", {detection("PERSON", "John Smith", "[PERSON_1]")}, 3));
        settle();
        // The dark card's colour in this scheme. The expected pixels are composed over it.
        const QColor card = Theme::feature.resolve(scheme);
        QImage image = render(&screen, scheme);
        // The hint's text colour is fixed, within 10.
        FERNHOLM_COMPARE_COLOR(mostDistinct(image, rectIn(screen.hintLabel(), &screen), card), QColor(169, 168, 166),
                               10);
        const QRect reset = rectIn(screen.resetPill(), &screen);
        // The reset pill is 30 px high. Its fill is white at alpha 26 over the card, sampled 4 px
        // inside its left end, and its title is near-white.
        QCOMPARE(reset.height(), 30);
        FERNHOLM_COMPARE_COLOR(sample(image, QPointF(reset.left() + 4, reset.center().y())),
                               over(QColor(255, 255, 255, 26), card), 3);
        FERNHOLM_COMPARE_COLOR(mostDistinct(image, reset.adjusted(10, 4, -10, -4), card), QColor(250, 250, 249), 10);

        // Selecting the plain word "today" brings up the selection pill.
        const auto [start, end] = rangeOf(*screen.resultText(), QStringLiteral("today"));
        select(*screen.resultText(), start, end);
        QTRY_VERIFY(screen.selectionPill()->isVisible());
        settle();
        image = render(&screen, scheme);
        const QRect pill = rectIn(screen.selectionPill(), &screen);
        const QColor fill = Theme::onFeature.resolve(scheme);
        // The selection pill is filled with the onFeature colour near its right end, and its title
        // inside the inset area is dark.
        FERNHOLM_COMPARE_COLOR(sample(image, QPointF(pill.right() - 6, pill.center().y())), fill, 3);
        FERNHOLM_COMPARE_COLOR(mostDistinct(image, pill.adjusted(28, 4, -12, -4), fill), QColor(30, 30, 30), 10);
    }

    // Chips 6 apart in rows; a long value is cut in the middle to 220 px.
    void chipLayout() {
        // No gateway: the chips come from a result set directly.
        TestScreen& screen = offline();
        // Long enough to pass the largest width a chip value may take.
        const QString longValue = QStringLiteral("a.very.long.address.of.someone@an-unusually-long-domain.example.com");
        const ScanResult found = scanResult(
            "[PERSON_1] and [EMAIL_1]",
            {detection("PERSON", "John Smith", "[PERSON_1]"), detection("EMAIL", longValue, "[EMAIL_1]")}, 3);
        WorkbenchSessionAccess::setScanResult(workbench(), found);
        settle();
        QCOMPARE(int(screen.chips().size()), 2);
        const QRect first = screen.chipsRow()->chipRect(0);
        const QRect second = screen.chipsRow()->chipRect(1);
        // Two chips on one row, 6 px apart, starting at the row's left edge. The row lines up with
        // the cards.
        QCOMPARE(second.left() - first.right() - 1, 6);
        QCOMPARE(second.top(), first.top());
        QCOMPARE(first.left(), 0);
        QCOMPARE(rectIn(screen.chipsRow(), &screen).left(), rectIn(screen.cardsRow(), &screen).left());

        const QString shown = screen.chips().at(1).shownValue();
        // The long value is cut in the middle with U+2026, keeping its start and its end.
        QVERIFY2(shown.startsWith(QStringLiteral("a.very")) && shown.endsWith(QStringLiteral("example.com")) &&
                     shown.contains(QChar(0x2026)),
                 qPrintable(shown));
        // Measured in the chip's font (sans 12, weight 500), the cut value fits within the largest
        // value width.
        QVERIFY(QFontMetricsF(Fonts::sans(12, 500)).horizontalAdvance(shown) <= WorkbenchChip::maximumValueWidth);
        QCOMPARE(screen.chips().at(0).shownValue(), QStringLiteral("John Smith"));
    }

    // Every chip has the same ground and outline as a capsule drawn whole at its size, whatever
    // its width, scheme and pixel ratio (chips are drawn from pieces shared by all of them).
    void chipGroundAndOutline_data() {
        // Short and long values, both schemes, and pixel ratios 1, 1.5 and 2.
        QTest::addColumn<QString>("value");
        QTest::addColumn<ColorScheme>("scheme");
        QTest::addColumn<qreal>("ratio");
        const QString longValue = QStringLiteral("someone.with.a.long.address@example.com");
        QTest::newRow("short, light, 1x") << "Jo" << ColorScheme::light << 1.0;
        QTest::newRow("long, light, 1x") << longValue << ColorScheme::light << 1.0;
        QTest::newRow("short, dark, 2x") << "Jo" << ColorScheme::dark << 2.0;
        QTest::newRow("long, dark, 2x") << longValue << ColorScheme::dark << 2.0;
        QTest::newRow("long, light, 1.5x") << longValue << ColorScheme::light << 1.5;
    }
    void chipGroundAndOutline() {
        QFETCH(QString, value);
        QFETCH(ColorScheme, scheme);
        QFETCH(qreal, ratio);
        // A chip built on its own, without a page.
        const WorkbenchChip chip(WorkbenchItem{value, QStringLiteral("[PERSON_1]"), QStringLiteral("Person name")},
                                 false);
        const QSize size = chip.size();
        // Pixel size is the logical size times the ratio, rounded up (75 at 1.5 gives 113). With
        // the device pixel ratio set, both drawings use logical coordinates and start transparent.
        const auto image = [&](const std::function<void(QPainter&)>& draw) {
            QImage out(QSize(qCeil(size.width() * ratio), qCeil(size.height() * ratio)),
                       QImage::Format_ARGB32_Premultiplied);
            out.setDevicePixelRatio(ratio);
            out.fill(Qt::transparent);
            QPainter painter(&out);
            draw(painter);
            return out;
        };
        const QImage drawn = image([&](QPainter& p) { chip.paint(p, scheme, false, false); });
        // The reference: a capsule of the chip's size, filled with the surface colour and stroked
        // inside with the hairline at a radius of half its height.
        const QImage whole = image([&](QPainter& p) {
            const QRectF capsule(0, 0, size.width(), size.height());
            Paint::fill(p, Paint::capsule(capsule), Theme::surface.resolve(scheme));
            Paint::strokeInside(p, capsule, capsule.height() / 2, Theme::hairline.resolve(scheme));
        });
        // Where no glyph or symbol lies: the top and bottom bands over the whole width, and both
        // ends' outer columns.
        const int bandRows = qRound(3 * ratio);
        const int endColumns = qRound(8 * ratio);
        int compared = 0;
        for (int y = 0; y < drawn.height(); ++y) {
            for (int x = 0; x < drawn.width(); ++x) {
                const bool band = y < bandRows || y >= drawn.height() - bandRows;
                const bool end = x < endColumns || x >= drawn.width() - endColumns;
                // Only bands and ends are compared. The middle holds glyphs and symbols.
                if (!band && !end) {
                    continue;
                }
                // All four premultiplied channels. The largest difference must be at most 3.
                const QRgb got = drawn.pixel(x, y); // premultiplied, as painted
                const QRgb want = whole.pixel(x, y);
                const int worst = std::max({std::abs(qRed(got) - qRed(want)), std::abs(qGreen(got) - qGreen(want)),
                                            std::abs(qBlue(got) - qBlue(want)), std::abs(qAlpha(got) - qAlpha(want))});
                QVERIFY2(worst <= 3, qPrintable(QStringLiteral("(%1, %2): %3 instead of %4")
                                                    .arg(x)
                                                    .arg(y)
                                                    .arg(got, 8, 16, QLatin1Char('0'))
                                                    .arg(want, 8, 16, QLatin1Char('0'))));
                ++compared;
            }
        }
        // Guards against a size so small that nothing was compared.
        QVERIFY(compared > 0);
        // The outline is there at all: the top edge in the middle is not the ground.
        QVERIFY(whole.pixelColor(whole.width() / 2, 0) != whole.pixelColor(whole.width() / 2, whole.height() / 2));
    }

    // --- Screenshots for review ---

    void screenshots_data() {
        // Each language gets its own set of images.
        QTest::addColumn<QString>("language");
        QTest::newRow("English") << "en";
        QTest::newRow("Polish") << "pl";
    }
    void screenshots() {
        QFETCH(QString, language);
        L10n::setLanguage(language);
        // A taller page, so the wrapped chips and the reply fit.
        TestScreen& screen = ready(900, 1180);
        saveScreenshot(lightAndDark(&screen, 1.0), QStringLiteral("testscreen-empty-%1").arg(language));

        // Many names, e-mail addresses and IBANs, so the chips wrap over several rows.
        pasted(QStringLiteral("Hi, I'm Anna Kowalska (anna.kowalska@example.com). Draft a short letter to Jan "
                              "Kowalski, jan.kowalski@example.pl, about the transfer from PL61109010140000071219812874 "
                              "to DE89370400440532013000 for the invoice; cc Piotr Nowak, piotr.nowak@example.com."));
        // One shown and one hidden value, so every kind of chip appears.
        workbench().restoreInPrompt(QStringLiteral("Piotr Nowak"));
        current();
        workbench().hideInPrompt(QStringLiteral("invoice"));
        current();
        // The first token goes into the reply, so the restored text has a value put back.
        const QString token = workbench().scanResult()->details.constFirst().token;
        screen.replyEditor()->setFocus();
        screen.replyEditor()->insertPlainText(
            QStringLiteral("Dear %1, here is the draft you asked for. Kind regards.").arg(token));
        QTRY_VERIFY_WITH_TIMEOUT(workbench().replyResult(), patienceMs);
        settle();
        // Taller than two chips means at least three rows.
        QVERIFY(screen.chipsRow()->height() > screen.chips().constFirst().size().height() * 2); // it wraps
        saveScreenshot(lightAndDark(&screen, 1.0), QStringLiteral("testscreen-result-%1").arg(language));

        // A selection, so the error images also show the selection pill.
        const auto [start, end] = rangeOf(*screen.resultText(), QStringLiteral("letter"));
        select(*screen.resultText(), start, end);
        QTRY_VERIFY(screen.promptSelection());
        // Both the next check and the next restore fail with 500. One key in each editor starts
        // them.
        QVERIFY(script(scanPath, {delayed(0, {}, 500)}));
        QVERIFY(script(restorePath, {delayed(0, {}, 500)}));
        screen.promptEditor()->moveCursor(QTextCursor::End);
        QTest::keyClick(screen.promptEditor(), Qt::Key_X);
        screen.replyEditor()->moveCursor(QTextCursor::End);
        QTest::keyClick(screen.replyEditor(), Qt::Key_X);
        QTRY_VERIFY_WITH_TIMEOUT(workbench().scanError() && workbench().replyError(), patienceMs);
        settle();
        saveScreenshot(lightAndDark(&screen, 1.0), QStringLiteral("testscreen-error-%1").arg(language));
    }
};

// Creates the application and runs every private slot above as a case, with its _data rows.
QTEST_MAIN(TestScreenTest)
#include "tst_testscreen.moc"

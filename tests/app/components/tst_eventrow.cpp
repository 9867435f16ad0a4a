// The event row and the report link under it, on a model that never starts: what each kind of
// event shows (sentence or tokens, document symbol, colours), how a row that cannot open behaves,
// in-place updates, and what the report link asks of the model.
#include "FernholmApp/components/activity/EventRow.h"
#include "FernholmApp/components/activity/ReportBlockedButton.h"
#include "FernholmApp/components/controls/TextLink.h"
#include "FernholmApp/components/text/StatusPill.h"
#include "FernholmApp/components/text/TextLabel.h"
#include "FernholmApp/components/text/TokenChip.h"
#include "FernholmApp/components/text/TokenChipRow.h"
#include "FernholmApp/model/AppModel.h"
#include "FernholmApp/theme/Theme.h"
#include "FernholmKit/presentation/ActivityText.h"
#include "FernholmKit/text/L10n.h"
#include "app/support/TestPlatform.h"
#include "app/support/ViewTesting.h"

#include <QAccessible>
#include <QEnterEvent>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

using namespace fernholm;

namespace {

// The calendar every test row uses: Warsaw time with a US English locale, so the time checks do
// not depend on the machine's own zone or language.
const Calendar warsaw{QTimeZone("Europe/Warsaw"), QLocale(QLocale::English, QLocale::UnitedStates)};

// Builds an event with a fixed UTC time stamp, the given status and surface, and `tokens`
// placeholders numbered from 1. For example, tokens = 3 gives [PERSON_1], [PERSON_2] and
// [PERSON_3], and zero leaves the list empty.
Event anEvent(const QString& status, qsizetype tokens = 1, const QString& surface = QStringLiteral("chatgpt_web")) {
    Event e;
    e.ts = QStringLiteral("2025-03-05T08:07:09Z");
    e.surface = surface;
    e.status = status;
    for (qsizetype i = 1; i <= tokens; ++i) {
        e.tokens << QStringLiteral("[PERSON_%1]").arg(i);
    }
    return e;
}

// `frame` owns the row through Qt parenting, so `row` is a non-owning pointer that stays valid
// only while `frame` is alive.
struct Shown {
    std::unique_ptr<QWidget> frame;
    EventRow* row = nullptr;
};

// A row in a window 720 wide, laid out.
Shown shownRow(const Event& event, bool expandable = true, bool showTokens = true, std::function<void()> action = {}) {
    Shown shown;
    shown.frame = std::make_unique<QWidget>();
    auto* column = new QVBoxLayout(shown.frame.get());
    column->setContentsMargins(0, 0, 0, 0);
    // The 12 passed here is the chip font size that whatHappened expects every chip to report as
    // 12.0.
    shown.row = new EventRow(event, false, expandable, showTokens, 12, std::move(action), shown.frame.get());
    shown.row->setCalendar(warsaw);
    column->addWidget(shown.row);
    // The stretch after the row takes the spare height, so the row keeps its own height instead of
    // filling the frame.
    column->addStretch();
    // The frame is exactly as tall as the row's size hint, and 720 is the width the layout checks
    // in these tests are measured against.
    shown.frame->resize(720, shown.row->sizeHint().height());
    shown.frame->show();
    // Processing events lets the show and layout requests run, so callers read settled geometry.
    QCoreApplication::processEvents();
    return shown;
}

// The pixel of `rect` in `image` that differs most from the background colour `background`.
QColor strongestInk(const QImage& image, const QRect& rect, const QColor& background) {
    QColor best = background;
    // Starting below zero means the first pixel always replaces `best`, even when it equals the
    // background. An empty rect therefore returns the background itself, which callers read as
    // "nothing drawn".
    int bestDistance = -1;
    // `rect` is in logical pixels and the scan is in image pixels. A rect spanning x 10..21 at
    // ratio 2 scans x 20 up to, but not including, (21 + 1) × 2 = 44.
    const qreal dpr = image.devicePixelRatio();
    for (int y = qRound(rect.top() * dpr); y < qRound((rect.bottom() + 1) * dpr); ++y) {
        for (int x = qRound(rect.left() * dpr); x < qRound((rect.right() + 1) * dpr); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The distance is the sum of the absolute per-channel differences. Only a strictly
            // greater distance replaces `best`, so on a tie the first pixel found is kept.
            const int distance = std::abs(c.red() - background.red()) + std::abs(c.green() - background.green()) +
                                 std::abs(c.blue() - background.blue());
            if (distance > bestDistance) {
                bestDistance = distance;
                best = c;
            }
        }
    }
    return best;
}

// Sends a synthetic enter or leave event straight to the widget without moving the real pointer.
// The enter point (5, 5) is local, and its global position is mapped from the widget.
void hover(QWidget* widget, bool inside) {
    if (inside) {
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), widget->mapToGlobal(QPointF(5, 5)));
        QCoreApplication::sendEvent(widget, &enter);
    } else {
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(widget, &leave);
    }
}

} // namespace

class EventRowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        // Bundled resources and English are set up front because several checks compare against
        // exact English strings, such as the report link's title.
        test::useBundledResources();
        L10n::setLanguage(QStringLiteral("en"));
    }
    // Each test is put back to English because screenshots switches the language per data row.
    void cleanup() { L10n::setLanguage(QStringLiteral("en")); }

    // Each data row gives a status, a token count, whether tokens are wanted, the chips expected,
    // the overflow count text, and whether a sentence shows instead. At most four chips show: 5
    // tokens give four chips and "+1", and 6 give "+2". Blocked, unfiltered and passed rows show
    // no chips whatever their tokens, and so do rows with no tokens or with tokens turned off;
    // these fall back to a sentence.
    void whatHappened_data() {
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("tokens");
        QTest::addColumn<bool>("showTokens");
        QTest::addColumn<QStringList>("chips");
        QTest::addColumn<QString>("overflow");
        QTest::addColumn<bool>("sentence");

        // `persons` mirrors the names that anEvent generates, so the expected chips are the
        // event's first n tokens in order.
        const auto persons = [](int n) {
            QStringList list;
            for (int i = 1; i <= n; ++i) {
                list << QStringLiteral("[PERSON_%1]").arg(i);
            }
            return list;
        };
        QTest::newRow("one token") << "redacted" << 1 << true << persons(1) << "" << false;
        QTest::newRow("four tokens, no overflow") << "redacted" << 4 << true << persons(4) << "" << false;
        QTest::newRow("five tokens") << "redacted" << 5 << true << persons(4) << "+1" << false;
        QTest::newRow("six tokens") << "redacted" << 6 << true << persons(4) << "+2" << false;
        QTest::newRow("document redacted") << "document_redacted" << 2 << true << persons(2) << "" << false;
        QTest::newRow("no tokens") << "redacted" << 0 << true << QStringList() << "" << true;
        QTest::newRow("tokens not wanted") << "redacted" << 5 << false << QStringList() << "" << true;
        QTest::newRow("blocked never") << "blocked" << 3 << true << QStringList() << "" << true;
        QTest::newRow("document blocked never") << "document_blocked" << 3 << true << QStringList() << "" << true;
        QTest::newRow("unfiltered never") << "unfiltered" << 3 << true << QStringList() << "" << true;
        QTest::newRow("passed") << "passed" << 0 << true << QStringList() << "" << true;
    }
    void whatHappened() {
        QFETCH(QString, status);
        QFETCH(int, tokens);
        QFETCH(bool, showTokens);
        QFETCH(QStringList, chips);
        QFETCH(QString, overflow);
        QFETCH(bool, sentence);

        const Event event = anEvent(status, tokens);
        Shown shown = shownRow(event, true, showTokens);
        QStringList shownTokens;
        // Every chip the row reports must be visible and use the size passed in by shownRow, and
        // together they must match the table in order.
        for (TokenChip* chip : shown.row->shownChips()) {
            QVERIFY(chip->isVisible());
            QCOMPARE(chip->fontSize(), 12.0);
            shownTokens << chip->token();
        }
        QCOMPARE(shownTokens, chips);
        QCOMPARE(shown.row->overflowText(), overflow);
        if (!overflow.isEmpty()) {
            // The count is never squeezed away by the chips before it.
            QWidget* label = nullptr;
            // The count label is found among all text labels by its text. Its width must equal its
            // size hint width, meaning layout gave it its full width.
            for (auto* text : shown.row->findChildren<TextLabel*>()) {
                if (text->text() == overflow) {
                    label = text;
                }
            }
            QVERIFY(label && label->isVisible());
            QCOMPARE(label->width(), label->sizeHint().width());
        }
        // A sentence exists exactly when the table says so. Its text must equal activitySentence
        // for the same event, and a width over 100 shows it was given room rather than collapsed.
        QCOMPARE(shown.row->sentence() != nullptr, sentence);
        if (sentence) {
            QCOMPARE(shown.row->sentence()->text(), activitySentence(event));
            QVERIFY(shown.row->sentence()->isVisible());
            QVERIFY(shown.row->sentence()->width() > 100);
        }
        // The pill kind follows pillKind of the status in every row, whether chips or a sentence
        // are shown.
        QCOMPARE(shown.row->pill()->kind(), pillKind(status));
    }

    void documentSymbolComesFirst_data() {
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("document");
        QTest::newRow("document redacted") << "document_redacted" << true;
        QTest::newRow("document blocked") << "document_blocked" << true;
        QTest::newRow("redacted") << "redacted" << false;
        QTest::newRow("blocked") << "blocked" << false;
    }
    void documentSymbolComesFirst() {
        QFETCH(QString, status);
        QFETCH(bool, document);
        // Two tokens are used, so the document-redacted row shows chips and the symbol is found
        // beside them, while document-blocked shows a sentence.
        Shown shown = shownRow(anEvent(status, 2));
        QCOMPARE(shown.row->showsDocumentIcon(), document);
        if (!document) {
            return;
        }
        // The symbol sits left of whatever follows it, and it is drawn.
        const QList<TokenChip*> chips = shown.row->shownChips();
        // The widget the symbol must precede is the chips' cell (the first chip's parent) when
        // chips show, and the sentence otherwise. The symbol is then searched for among that
        // widget's siblings.
        QWidget* next = chips.isEmpty() ? static_cast<QWidget*>(shown.row->sentence()) : chips.first()->parentWidget();
        QVERIFY(next);
        QWidget* symbol = nullptr;
        for (QWidget* child : next->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            // A visible sibling left of that widget and exactly 12 wide counts as the symbol. If
            // several match, the last one wins.
            if (child->isVisible() && child->x() < next->x() && child->width() == 12) {
                symbol = child;
            }
        }
        QVERIFY(symbol);
        const QImage image = test::render(shown.row, ColorScheme::light);
        const QColor background = Theme::background.resolve(ColorScheme::light);
        const QRect box(symbol->mapTo(shown.row, QPoint()), symbol->size());
        // Finding any pixel in the symbol's box that differs from the light background proves the
        // symbol is painted, not merely laid out.
        QVERIFY(strongestInk(image, box, background) != background);
    }

    // The sentence of a passed request is dimmed; every other kind is in ink.
    void sentenceColour_data() {
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("dimmed");
        QTest::newRow("passed") << "passed" << true;
        QTest::newRow("redacted") << "redacted" << false;
        QTest::newRow("blocked") << "blocked" << false;
        QTest::newRow("unfiltered") << "unfiltered" << false;
    }
    void sentenceColour() {
        QFETCH(QString, status);
        QFETCH(bool, dimmed);
        for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
            // Tokens are turned off, so even a redacted row shows a sentence. A fresh row is built
            // for each scheme.
            Shown shown = shownRow(anEvent(status, 1), true, false);
            TextLabel* sentence = shown.row->sentence();
            QVERIFY(sentence);
            const QImage image = test::render(shown.row, scheme);
            const QColor background = Theme::background.resolve(scheme);
            const QRect box(sentence->mapTo(shown.row, QPoint()), sentence->size());
            const QColor ink = strongestInk(image, box, background);
            const QColor expected = (dimmed ? Theme::dim : Theme::ink).resolve(scheme);
            const QColor other = (dimmed ? Theme::ink : Theme::dim).resolve(scheme);
            // The strongest ink must be within 24 of the expected colour and not within 24 of the
            // other one, so the test fails if dim and ink render alike.
            FERNHOLM_COMPARE_COLOR(ink, expected, 24);
            QVERIFY(!test::near(ink, other, 24));
        }
    }

    // A time stamp that could not be read shows its own eight characters, whole.
    void unreadTimeShowsWhole() {
        Event event = anEvent(QStringLiteral("redacted"), 1);
        // This time stamp cannot be parsed as one; the row is expected to show just "08:05:33"
        // from it.
        event.ts = QStringLiteral("sobota 5 V 08:05:33 czasu lokalnego");
        Shown shown = shownRow(event);
        QCOMPARE(shown.row->timeLabel()->shownLines(), QStringList{QStringLiteral("08:05:33")});
        QVERIFY(!shown.row->timeLabel()->isTruncated());
        // Wider than the 44 a parsed time gets in timeAndDestination, so this label grows to fit
        // rather than being cut at the fixed width.
        QVERIFY(shown.row->timeLabel()->width() > 44);
    }

    void timeAndDestination() {
        Shown shown = shownRow(anEvent(QStringLiteral("redacted"), 1, QStringLiteral("claude_web")));
        QCOMPARE(shown.row->timeLabel()->text(), QStringLiteral("09:07")); // Warsaw is UTC+1 in March
        // A parsed time gets a fixed 44-wide column.
        QCOMPARE(shown.row->timeLabel()->width(), 44);
        QCOMPARE(shown.row->destinationLabel()->text(), destinationLabel(QStringLiteral("claude_web")));
        // The destination label's right edge must stay within 184 pixels of the row's left edge,
        // the sum of the four constants.
        QVERIFY(shown.row->destinationLabel()->mapTo(shown.row, QPoint()).x() +
                    shown.row->destinationLabel()->width() <=
                20 + 44 + 16 + 104);
    }

    // A row that cannot open is disabled: no chevron, no hover fill, and a click does nothing.
    void expandable_data() {
        QTest::addColumn<bool>("expandable");
        QTest::newRow("expandable") << true;
        QTest::newRow("not expandable") << false;
    }
    void expandable() {
        QFETCH(bool, expandable);
        int clicks = 0;
        // The action only counts calls, and `clicks` is captured by reference so the test can read
        // the total afterwards.
        Shown shown = shownRow(anEvent(QStringLiteral("redacted"), 1), expandable, true, [&clicks] { ++clicks; });
        QCOMPARE(shown.row->isEnabled(), expandable);
        QCOMPARE(shown.row->chevron()->isVisible(), expandable);
        QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(shown.row);
        // The accessible state reports expandable only for a row that can open. Expanded follows
        // setExpanded only on such a row, so a disabled row never reports itself open.
        QCOMPARE(bool(spoken->state().expandable), expandable);
        QVERIFY(!spoken->state().expanded);
        shown.row->setExpanded(true);
        QCOMPARE(bool(spoken->state().expanded), expandable);
        shown.row->setExpanded(false);

        // The hover fill covers the padding at the row's left edge.
        const QPointF probe(6, shown.row->height() / 2.0);
        const QColor background = Theme::background.resolve(ColorScheme::light);
        hover(shown.row, false); // the offscreen pointer may start over the window
        FERNHOLM_COMPARE_COLOR(test::sample(test::render(shown.row, ColorScheme::light), probe), background, 2);
        hover(shown.row, true);
        const QColor hovered = test::sample(test::render(shown.row, ColorScheme::light), probe);
        // Hovering an expandable row fills it with the inset colour, while a disabled row keeps
        // the plain background.
        FERNHOLM_COMPARE_COLOR(hovered, expandable ? Theme::inset.resolve(ColorScheme::light) : background, 2);
        hover(shown.row, false);
        FERNHOLM_COMPARE_COLOR(test::sample(test::render(shown.row, ColorScheme::light), probe), background, 2);

        QTest::mouseClick(shown.row, Qt::LeftButton);
        QTest::mouseClick(shown.row->pill(), Qt::LeftButton); // a click on a cell is a click on the row
        // On an expandable row, both the click on the row and the click on its pill reach the
        // action, two in all. A disabled row runs neither.
        QCOMPARE(clicks, expandable ? 2 : 0);
    }

    // The chevron points down while closed (its ink widest at the top) and up while open.
    void chevronTurnsWhenOpen() {
        Shown shown = shownRow(anEvent(QStringLiteral("redacted"), 1));
        QWidget* chevron = shown.row->chevron();
        const auto pointsDown = [chevron] {
            // The chevron is rendered at scale 4 so that the per-row ink widths differ by clearly
            // more than a pixel.
            const QImage image = test::render(chevron, ColorScheme::light, 4.0, false);
            QList<int> spans; // the width of the ink in each row that has ink
            for (int y = 0; y < image.height(); ++y) {
                int left = image.width();
                int right = -1;
                for (int x = 0; x < image.width(); ++x) {
                    // Only pixels above half opacity count as ink, which leaves antialiased
                    // fringes out of the widths.
                    if (image.pixelColor(x, y).alpha() > 128) {
                        left = std::min(left, x);
                        right = std::max(right, x);
                    }
                }
                if (right >= 0) {
                    spans << right - left;
                }
            }
            // "Down" means the top ink row is more than 8 pixels wider than the bottom one; for
            // example, spans of 40 at the top and 6 at the bottom. Turned up, the top is the
            // narrow end and the test fails. With no ink at all, the chevron does not count as
            // pointing down.
            return !spans.isEmpty() && spans.first() > spans.last() + 8;
        };
        QVERIFY(pointsDown());
        shown.row->setExpanded(true);
        QVERIFY(!pointsDown());
        shown.row->setExpanded(false);
        QVERIFY(pointsDown());
    }

    // A row kept by identity takes a newer event in place: the same widgets, the new content.
    void takesANewEventInPlace() {
        int clicks = 0;
        Shown shown = shownRow(anEvent(QStringLiteral("redacted"), 5), true, true, [&clicks] { ++clicks; });
        EventRow* row = shown.row;
        StatusPill* pill = row->pill();
        // The row is hovered before the update, so the check that hover state survives setEvent is
        // meaningful.
        hover(row, true);
        // The new event differs in status, token count and surface, so every part of the row has
        // to change.
        row->setEvent(anEvent(QStringLiteral("passed"), 0, QStringLiteral("gemini_web")));
        QCOMPARE(shown.row, row);
        // The same pill object now reports passed, which shows setEvent updates the existing
        // widgets rather than rebuilding them.
        QCOMPARE(row->pill(), pill);
        QCOMPARE(pill->kind(), PillKind::passed);
        QVERIFY(row->shownChips().isEmpty());
        QCOMPARE(row->overflowText(), QString());
        QVERIFY(row->sentence());
        QCOMPARE(row->destinationLabel()->text(), destinationLabel(QStringLiteral("gemini_web")));
        QVERIFY(row->isHovering());

        row->setExpandable(false);
        // setExpandable(false) disables the row and hides the chevron. Re-enabling and expanding
        // brings the chevron back, and one click then reaches the action exactly once.
        QVERIFY(!row->isEnabled());
        QVERIFY(!row->chevron()->isVisible());
        row->setExpandable(true);
        row->setExpanded(true);
        QVERIFY(row->chevron()->isVisible());
        QTest::mouseClick(row, Qt::LeftButton);
        QCOMPARE(clicks, 1);
    }

    // A long sentence stays on one line and is cut at its end; the pill keeps its width.
    void longSentenceIsCut() {
        // A blocked event with no tokens shows a sentence built from its reason. Repeating the
        // phrase 20 times gives a 380-character reason, far wider than a 520-wide row.
        Event event = anEvent(QStringLiteral("blocked"), 0);
        event.reason = QStringLiteral("a very long reason ").repeated(20);
        Shown shown = shownRow(event);
        shown.frame->resize(520, shown.frame->height());
        QCoreApplication::processEvents();
        TextLabel* sentence = shown.row->sentence();
        QVERIFY(sentence);
        QVERIFY(sentence->isTruncated());
        // A height equal to the minimum hint height is how the test checks the sentence stays on a
        // single line.
        QCOMPARE(sentence->height(), sentence->minimumSizeHint().height());
        QCOMPARE(shown.row->pill()->width(), shown.row->pill()->sizeHint().width());
        // The pill must end at least 20 pixels inside the row's right edge.
        QVERIFY(shown.row->pill()->geometry().right() <= shown.row->width() - 20);
    }

    // Long placeholders in a narrow row: the row keeps its width, every chip stays inside its
    // cell and shrinks to a legible width and no further, what does not fit goes into the count,
    // which is never cut, and the status pill keeps its place; with room, the first four are whole.
    void longTokensShrinkInsideTheRow_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("tokens");
        QTest::addColumn<bool>("allWhole");
        // The widths go from roomy (1400) down to narrow. The 2000-token row tests a long token
        // list in a narrow row.
        QTest::newRow("narrow") << 640 << 5 << false;
        QTest::newRow("narrower") << 520 << 5 << false;
        QTest::newRow("wide") << 1400 << 5 << true;
        QTest::newRow("2,000 tokens, narrow") << 560 << 2000 << false;
    }

    void longTokensShrinkInsideTheRow() {
        QFETCH(int, width);
        QFETCH(int, tokens);
        QFETCH(bool, allWhole);
        Event event = anEvent(QStringLiteral("redacted"), 0);
        // Tokens named "[PERSON_NAME_n]" are longer than anEvent's, which forces chips to shrink
        // in the narrow rows.
        for (int i = 1; i <= tokens; ++i) {
            event.tokens << QStringLiteral("[PERSON_NAME_%1]").arg(i);
        }
        Shown shown = shownRow(event);
        shown.frame->resize(width, shown.frame->height());
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        EventRow* row = shown.row;
        QCOMPARE(row->width(), width);
        const QList<TokenChip*> chips = row->shownChips();
        QVERIFY(!chips.isEmpty());
        if (allWhole) {
            QCOMPARE(chips.size(), 4);
        }
        // The count covers every token without a chip. With 2000 tokens and, say, three chips
        // shown, it reads "+1997"; at 1400 wide, five tokens give four chips and "+1".
        QCOMPARE(row->overflowText(), QStringLiteral("+%1").arg(tokens - chips.size()));
        bool someCut = false;
        for (TokenChip* chip : chips) {
            const QWidget* cell = chip->parentWidget();
            // Each chip must lie wholly inside its parent cell: starting at or after 0 and ending
            // before the cell's width.
            QVERIFY(chip->x() >= 0 && chip->geometry().right() < cell->width());
            QVERIFY2(chip->width() >= chip->legibleWidth(),
                     qPrintable(QStringLiteral("%1 of %2").arg(chip->width()).arg(chip->legibleWidth())));
            // A chip narrower than its size hint counts as cut.
            someCut = someCut || chip->width() < chip->sizeHint().width();
        }
        // A narrow row must either cut a chip or show fewer than four, and a wide row must do
        // neither.
        QCOMPARE(someCut || chips.size() < 4, !allWhole);
        // The count label comes from the row's TokenChipRow child. It must not be truncated and
        // must end inside its parent.
        const auto* count = row->findChild<TokenChipRow*>()->countLabel();
        QVERIFY(!count->isTruncated());
        QVERIFY(count->geometry().right() < count->parentWidget()->width());
        QCOMPARE(row->pill()->width(), row->pill()->sizeHint().width());
        QVERIFY(row->pill()->geometry().right() <= row->width() - 20);
        // Each data row saves a light and dark screenshot named after its data tag.
        test::saveScreenshot(test::lightAndDark(shown.frame.get()),
                             QStringLiteral("eventrow-long-tokens-") + QString::fromLatin1(QTest::currentDataTag()));
    }

    // Only the two blocked statuses offer the report link. An unrecognised status word is treated
    // like the statuses that do not offer it.
    void reportLink_data() {
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("offered");
        QTest::newRow("blocked") << "blocked" << true;
        QTest::newRow("document blocked") << "document_blocked" << true;
        QTest::newRow("redacted") << "redacted" << false;
        QTest::newRow("document redacted") << "document_redacted" << false;
        QTest::newRow("passed") << "passed" << false;
        QTest::newRow("unfiltered") << "unfiltered" << false;
        QTest::newRow("unknown word") << "weird" << false;
    }
    void reportLink() {
        QFETCH(QString, status);
        QFETCH(bool, offered);
        test::TestPlatform fakes;
        // A model built on the fake platform, so reporting can be checked through issueRequest
        // without real services.
        AppModel model(test::quickConfig(), fakes.platform());
        QWidget frame;
        auto* column = new QVBoxLayout(&frame);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        // Fixed 30-high widgets above and below with zero spacing mean the lower widget's y minus
        // 30 is exactly the space the link takes.
        auto* above = new QWidget(&frame);
        above->setFixedHeight(30);
        column->addWidget(above);
        Event event = anEvent(status, 1);
        auto* link = new ReportBlockedButton(
            event, [&model](const QString& ts, const QString& category) { model.reportProblem(ts, category); }, &frame);
        column->addWidget(link);
        auto* below = new QWidget(&frame);
        below->setFixedHeight(30);
        column->addWidget(below);
        column->addStretch();
        frame.resize(600, 200);
        frame.show();
        QCoreApplication::processEvents();

        QCOMPARE(link->isVisible(), offered);
        // Hidden, it takes no space; shown, it stands 80 in and leaves 12 under the text.
        QCOMPARE(below->y() - 30, offered ? link->link()->height() + 12 : 0);
        if (!offered) {
            // When the link is hidden, nothing has been reported yet.
            QVERIFY(!model.issueRequest());
            return;
        }
        QCOMPARE(link->link()->title(), QStringLiteral("This shouldn't be blocked"));
        QCOMPARE(link->link()->mapTo(&frame, QPoint()).x(), 80);
        QVERIFY(link->link()->isUnderlined());
        QTest::mouseClick(link->link(), Qt::LeftButton);
        QVERIFY(model.issueRequest());
        // The request names the event by its time stamp and carries the category wrongly_blocked.
        QCOMPARE(model.issueRequest()->row, std::optional<QString>(event.ts));
        QCOMPARE(model.issueRequest()->category, QStringLiteral("wrongly_blocked"));

        // Another event in place: a passed one hides the link again.
        link->setEvent(anEvent(QStringLiteral("passed")));
        QCoreApplication::processEvents();
        QVERIFY(!link->isVisible());
        // Activating the layout makes it recompute now, so the lower widget returning to y 30
        // shows that the hidden link takes no space again.
        frame.layout()->activate();
        QCOMPARE(below->y(), 30);
    }

    void screenshots_data() {
        QTest::addColumn<QString>("language");
        QTest::newRow("en") << "en";
        QTest::newRow("pl") << "pl";
    }
    void screenshots() {
        QFETCH(QString, language);
        // Switching the language here is undone by cleanup after each data row.
        L10n::setLanguage(language);
        QWidget frame;
        auto* column = new QVBoxLayout(&frame);
        column->setContentsMargins(0, 8, 0, 8);
        column->setSpacing(0);
        Event document = anEvent(QStringLiteral("document_redacted"), 2, QStringLiteral("claude_web"));
        Event blocked = anEvent(QStringLiteral("blocked"), 0, QStringLiteral("gemini_web"));
        blocked.reason = QStringLiteral("credit card number");
        // Six rows cover each status, alternating expandable and not. The blocked row gets a
        // reason so its sentence has text.
        const QList<std::pair<Event, bool>> rows{
            {anEvent(QStringLiteral("redacted"), 6), true},
            {anEvent(QStringLiteral("redacted"), 2), false},
            {document, true},
            {anEvent(QStringLiteral("passed"), 0, QStringLiteral("perplexity")), false},
            {blocked, true},
            {anEvent(QStringLiteral("unfiltered"), 0), false},
        };
        EventRow* hovered = nullptr;
        for (const auto& [event, expandable] : rows) {
            // Rows are built with an empty action because the screenshot needs no clicks.
            auto* row = new EventRow(event, false, expandable, true, 12, {}, &frame);
            row->setCalendar(warsaw);
            column->addWidget(row);
            // Each row is followed by its report link; per reportLink, only the blocked row's link
            // shows.
            column->addWidget(new ReportBlockedButton(
                event, [](const QString&, const QString&) {}, &frame));
            // The first expandable row is opened here and hovered after showing, so the screenshot
            // includes both the open chevron and the hover fill.
            if (!hovered && expandable) {
                hovered = row;
                row->setExpanded(true);
            }
        }
        frame.resize(720, frame.sizeHint().height());
        frame.show();
        QCoreApplication::processEvents();
        hover(hovered, true);
        // The test fails if saveScreenshot returns an empty result.
        QVERIFY(!test::saveScreenshot(test::lightAndDark(&frame), QStringLiteral("eventrow-") + language).isEmpty());
    }
};

// QTEST_MAIN supplies a main that creates the application and runs each private slot as a test.
QTEST_MAIN(EventRowTest)
#include "tst_eventrow.moc"

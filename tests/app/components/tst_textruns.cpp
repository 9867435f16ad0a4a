/*
 * Tests a label that draws text as runs, each in its own font and colour and cut with an ellipsis
 * after a cap of lines, then a preview helper, then a selectable text's line spacing and width
 * cap. The preview helper works out how much of a long text to lay out, and it cuts segment lists
 * without splitting placeholders, restored values, surrogate pairs or \r\n. The helpers in the
 * anonymous namespace measure shown lines in the fonts the runs use. They also turn a line count
 * into the pixel height heightForWidth must report, and flatten segments to tagged strings so a
 * whole list compares in one QCOMPARE.
 */
#include "FernholmApp/components/text/RunsLabel.h"
#include "FernholmApp/components/text/SelectableText.h"
#include "FernholmApp/components/text/TextPreview.h"
#include "FernholmApp/theme/Fonts.h"
#include "FernholmApp/theme/TextPainting.h"
#include "FernholmApp/theme/Theme.h"
#include "app/support/PixelProbes.h"
#include "app/support/ViewTesting.h"

#include <QAccessible>
#include <QTest>
#include <QVBoxLayout>

#include <cmath>

using namespace fernholm;

namespace {

const QChar ellipsis(0x2026);

// The title in weight 600 ink and the body in weight 400 dim, both size 13; lineWidth assumes
// exactly these fonts.
QList<RunsLabel::Run> titleAndBody(const QString& title, const QString& body) {
    return {{title, Fonts::sans(13, 600), Theme::ink}, {body, Fonts::sans(13, 400), Theme::dim}};
}

// The width of a shown line: the title in its bold font where the line starts with it.
qreal lineWidth(const QString& line, const QString& title) {
    const QFontMetricsF bold(Fonts::sans(13, 600));
    const QFontMetricsF regular(Fonts::sans(13, 400));
    // Only a line beginning with the title measures that prefix in bold; any wrapped continuation
    // is measured wholly in the regular font.
    if (line.startsWith(title)) {
        return bold.horizontalAdvance(title) + regular.horizontalAdvance(line.mid(title.size()));
    }
    return regular.horizontalAdvance(line);
}

int linesHigh(int count, const QFont& font, qreal spacing = 0) {
    // The 1e-6 keeps a product that is whole in theory but a hair above it in floating point from
    // rounding up a pixel: with a line height of 17 and two lines, 34.0000001 becomes 34, not 35.
    return int(std::ceil(count * Text::lineHeight(font) + (count - 1) * spacing - 1e-6));
}

// "p:text", "r:text" or "t:text" per segment.
QStringList kinds(const QList<AnonymizedSegment>& segments) {
    QStringList out;
    for (const AnonymizedSegment& s : segments) {
        // Plain is tested first, so any non-plain segment that is not a token is tagged as
        // restored.
        const char* kind = s.kind == AnonymizedSegment::Kind::plain ? "p:" : s.isToken() ? "t:" : "r:";
        out << QLatin1String(kind) + s.text;
    }
    return out;
}

} // namespace

// Registers the segment type so QTest data columns can hold lists of it.
Q_DECLARE_METATYPE(fernholm::AnonymizedSegment)

// Text in runs of their own fonts and colours, cut after a number of lines; the selectable
// text's line spacing and width cap.
class TextRunsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { test::useBundledResources(); }

    void runsWrapAndCut_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("body");
        QTest::addColumn<int>("maxLines");
        QTest::addColumn<int>("width");
        // A negative count is a lower bound; the test swaps in the actual count so the height
        // check uses it.
        QTest::addColumn<int>("lines"); // -n: at least n
        QTest::addColumn<bool>("cut");
        const QString longBody = QStringLiteral(" — the quick brown fox jumps over the lazy dog again and again and "
                                                "again until the line has to break somewhere");
        QTest::newRow("fits") << "Title"
                              << " — short" << 2 << 400 << 1 << false;
        // A cap of 0 leaves the line count unlimited.
        QTest::newRow("wraps, uncapped") << "Title" << longBody << 0 << 200 << -3 << false;
        QTest::newRow("cut after two") << "Title" << longBody << 2 << 200 << 2 << true;
        QTest::newRow("one line") << "Title" << longBody << 1 << 200 << 1 << true;
        QTest::newRow("line break in the body") << "Title"
                                                << " — first\nsecond\nthird" << 2 << 400 << 2 << true;
        // Two hundred x's offer no break point, so the label must break inside the word.
        QTest::newRow("unbreakable word")
            << "Title" << QStringLiteral(" — ") + QString(200, QLatin1Char('x')) << 2 << 200 << 2 << true;
        // An empty body still yields one line holding the title, uncut.
        QTest::newRow("empty body") << "Title"
                                    << "" << 2 << 200 << 1 << false;
    }

    void runsWrapAndCut() {
        QFETCH(QString, title);
        QFETCH(QString, body);
        QFETCH(int, maxLines);
        QFETCH(int, width);
        QFETCH(int, lines);
        QFETCH(bool, cut);
        RunsLabel label;
        label.setRuns(titleAndBody(title, body));
        label.setMaxLines(maxLines);
        const QStringList shown = label.shownLines(width);
        if (lines < 0) {
            QVERIFY(shown.size() >= -lines);
            lines = int(shown.size());
        }
        QCOMPARE(shown.size(), lines);
        QCOMPARE(label.isTruncated(width), cut);
        // The title is never dropped, even when the text is cut.
        QVERIFY(shown.first().startsWith(title));
        QCOMPARE(shown.last().endsWith(ellipsis), cut);
        // The expected height uses Fonts::sans(13) with its default weight, over the shown lines
        // only.
        QCOMPARE(label.heightForWidth(width), linesHigh(lines, Fonts::sans(13)));
        for (const QString& line : shown) {
            // Half a pixel of slack for fractional advances.
            QVERIFY2(lineWidth(line, title) <= width + 0.5, qPrintable(line));
        }
        if (cut) {
            // The cut line is filled: no space before the ellipsis, and little room left after it.
            const QString last = shown.last().chopped(1);
            QVERIFY(!last.endsWith(QLatin1Char(' ')));
            // A cut forced by an explicit newline may leave the last line short, so the fill check
            // only applies without one; at width 200 the line must exceed 160.
            if (!body.contains(QLatin1Char('\n'))) {
                QVERIFY2(lineWidth(shown.last(), title) > width - 40, qPrintable(shown.last()));
            }
        }
    }

    // Each run in its own colour; the ellipsis in the colour of the run it cuts.
    void runColours() {
        RunsLabel label;
        // Wide W glyphs in 150 pixels force a one-line cut inside the body.
        label.setRuns(titleAndBody(QStringLiteral("WWWW"), QStringLiteral(" WWWW WWWW WWWW WWWW WWWW WWWW")));
        label.setMaxLines(1);
        label.resize(150, label.heightForWidth(150));
        QVERIFY(label.isTruncated(150));
        const QColor background = Theme::background.resolve(ColorScheme::light);
        const QImage image = test::render(&label, ColorScheme::light, 2);
        // The first probe covers only the bold title; the second starts 8 pixels past it to skip
        // the glyph edges where the runs meet.
        const qreal title = QFontMetricsF(Fonts::sans(13, 600)).horizontalAdvance(QStringLiteral("WWWW"));
        FERNHOLM_COMPARE_COLOR(test::mostDistinct(image, QRectF(0, 0, title, label.height()), background),
                               Theme::ink.resolve(ColorScheme::light), 40);
        FERNHOLM_COMPARE_COLOR(test::mostDistinct(image, QRectF(title + 8, 0, 40, label.height()), background),
                               Theme::dim.resolve(ColorScheme::light), 40);
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&label);
        QVERIFY(accessible);
        QCOMPARE(accessible->role(), QAccessible::StaticText);
        // Assistive tools read the whole text, not the cut lines.
        QCOMPARE(accessible->text(QAccessible::Name), label.text());
    }

    // How much of a long text a view showing its first lines lays out: its own lines up to one
    // past the cap, and no more than that many lines of 4-pixel glyphs.
    void previewLength_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("length");
        QTest::newRow("a short text whole") << "one\ntwo" << 12 << 300 << 7;
        // Two lines fit the cap, and the length runs to the end of the third: "a\n" 2 + "bb\n" 3 +
        // "ccc\n" 4 = 9.
        QTest::newRow("up to the end of the line after the cap") << "a\nbb\nccc\ndddd\n" << 2 << 1000 << 9;
        // Each \r\n counts as one break: "a\r\n" 3 + "b\r\n" 3 = 6, the capped line plus one.
        QTest::newRow("\\r\\n is one line break") << "a\r\nb\r\nc\r\nd" << 1 << 1000 << 6;
        QTest::newRow("a long line: three lines of 4-pixel glyphs") << QString(10'000, u'x') << 2 << 100 << 81;
        QTest::newRow("no width") << QString(100, u'x') << 0 << 0 << 2;
    }
    void previewLength() {
        QFETCH(QString, text);
        QFETCH(int, lines);
        QFETCH(int, width);
        QFETCH(int, length);
        QCOMPARE(TextPreview::length(text, lines, width), length);
    }

    void previewCut_data() {
        QTest::addColumn<QList<AnonymizedSegment>>("segments");
        QTest::addColumn<int>("length");
        QTest::addColumn<QStringList>("expected");
        using S = AnonymizedSegment;
        QTest::newRow("inside plain text") << QList<S>{S::plain("hello world")} << 5 << QStringList{"p:hello"};
        QTest::newRow("at a boundary") << QList<S>{S::plain("ab"), S::plain("cd")} << 2 << QStringList{"p:ab"};
        // A cut at 4 lands inside the token, which starts at 2, so the token is kept whole and the
        // plain text after it is dropped.
        QTest::newRow("a placeholder stays whole")
            << QList<S>{S::plain("ab"), S::token("[PERSON_1]", "Ann", "PERSON"), S::plain("cd")} << 4
            << QStringList{"p:ab", "t:[PERSON_1]"};
        QTest::newRow("a restored value stays whole")
            << QList<S>{S::restored("Anna Nowak")} << 2 << QStringList{"r:Anna Nowak"};
        // Position 2 falls between the two halves of the emoji, so both are kept, three UTF-16
        // units in all.
        QTest::newRow("a surrogate pair stays whole")
            << QList<S>{S::plain(QStringLiteral("a\U0001F600b"))} << 2 << QStringList{QStringLiteral("p:a\U0001F600")};
        // Position 2 falls between \r and \n, so the pair is kept together.
        QTest::newRow("\\r\\n stays whole") << QList<S>{S::plain("a\r\nb")} << 2 << QStringList{"p:a\r\n"};
        QTest::newRow("nothing") << QList<S>{S::plain("ab")} << 0 << QStringList{};
        // A length past the end returns every segment unchanged.
        QTest::newRow("more than there is") << QList<S>{S::plain("ab")} << 10 << QStringList{"p:ab"};
    }
    void previewCut() {
        QFETCH(QList<AnonymizedSegment>, segments);
        QFETCH(int, length);
        QFETCH(QStringList, expected);
        QCOMPARE(kinds(TextPreview::cut(segments, length)), expected);
    }

    // Extra space between lines, none after the last one.
    void selectableLineSpacing_data() {
        QTest::addColumn<qreal>("spacing");
        QTest::newRow("none") << 0.0;
        QTest::newRow("2") << 2.0;
        QTest::newRow("3") << 3.0;
    }

    void selectableLineSpacing() {
        QFETCH(qreal, spacing);
        const QFont font = Fonts::sans(15);
        SelectableText one(QStringLiteral("One line"), font, Theme::ink);
        SelectableText three(QStringLiteral("First\nSecond\nThird"), font, Theme::ink);
        one.setLineSpacing(spacing);
        three.setLineSpacing(spacing);
        // Reference heights come from fresh objects with no spacing set.
        const int plainOne = SelectableText(QStringLiteral("One line"), font, Theme::ink).heightForWidth(300);
        const int plainThree =
            SelectableText(QStringLiteral("First\nSecond\nThird"), font, Theme::ink).heightForWidth(300);
        QCOMPARE(one.heightForWidth(300), plainOne);
        // Three lines have two gaps between them; one pixel of slack covers rounding.
        QVERIFY(std::abs(three.heightForWidth(300) - (plainThree + 2 * spacing)) <= 1);
        // Kept when the text changes.
        three.setText(QStringLiteral("A\nB\nC"));
        QVERIFY(std::abs(three.heightForWidth(300) - (plainThree + 2 * spacing)) <= 1);
    }

    // A maximum width caps the width the height is measured at.
    void selectableHeightAtItsMaximumWidth() {
        const QString text = QStringLiteral("The gateway stopped answering while the request was checked, so nothing "
                                            "was sent. The gateway stopped answering while the request was checked.");
        SelectableText capped(text, Fonts::sans(15), Theme::ink);
        capped.setMaximumWidth(300);
        SelectableText free(text, Fonts::sans(15), Theme::ink);
        // Capped at 300, a height asked for 800 is the same as the uncapped height at 300.
        QCOMPARE(capped.heightForWidth(800), free.heightForWidth(300));
        // The text wraps onto more lines at 300 than at 800, so the cap is visible in the height.
        QVERIFY(capped.heightForWidth(800) > free.heightForWidth(800));
    }
};

QTEST_MAIN(TextRunsTest)
#include "tst_textruns.moc"

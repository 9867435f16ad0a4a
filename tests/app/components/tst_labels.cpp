/*
 * Qt Test suite for the app's text and layout widgets: token chips, status pills, provider logos
 * and tiles, section labels, wrapping text labels, chip rows, page headers, row dividers, version
 * strings and token text. Each `_data` slot builds rows that QTest feeds, one at a time, to the
 * slot of the same name through QFETCH. Size hints are checked against values computed separately
 * from Fonts and Text, and widgets are rendered in light and dark schemes so sampled pixels can be
 * compared with Theme colours. Language and BrandFonts resource roots are shared global state:
 * some tests change them, and cleanup puts back English and the bundled resources after every run.
 */
#include "FernholmApp/components/layout/FlowLayout.h"
#include "FernholmApp/components/layout/PageHeader.h"
#include "FernholmApp/components/layout/RowDivider.h"
#include "FernholmApp/components/text/ProviderLogo.h"
#include "FernholmApp/components/text/SectionLabel.h"
#include "FernholmApp/components/text/StatusPill.h"
#include "FernholmApp/components/text/TextLabel.h"
#include "FernholmApp/components/text/TokenChip.h"
#include "FernholmApp/components/text/TokenChipRow.h"
#include "FernholmApp/components/text/TokenText.h"
#include "FernholmApp/model/AppVersion.h"
#include "FernholmApp/theme/BrandFonts.h"
#include "FernholmApp/theme/Fonts.h"
#include "FernholmApp/theme/TextPainting.h"
#include "FernholmApp/theme/Theme.h"
#include "FernholmKit/Version.h"
#include "FernholmKit/text/L10n.h"
#include "app/support/LayoutTesting.h"
#include "app/support/ViewTesting.h"
#include "support/BuildTree.h"

#include <QAccessible>
#include <QFontDatabase>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

using namespace fernholm;

// Registering these types lets QTest::addColumn and QFETCH carry them in QVariant, so the code
// would not compile without them. Colours travel as pointers to Theme's ThemeColor objects, so
// each row can be resolved later for either scheme.
Q_DECLARE_METATYPE(fernholm::PillKind)
Q_DECLARE_METATYPE(const fernholm::ThemeColor*)
Q_DECLARE_METATYPE(std::optional<fernholm::KnownProvider>)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// Whether any pixel of the image is within `tolerance` of `color`.
bool showsColour(const QImage& image, const QColor& color, int tolerance = 10) {
    // Scans in row-major order and stops at the first pixel that test::near accepts. A miss costs
    // one comparison per pixel, for example 360 × 100 = 36,000 on a screenshot sheet.
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (test::near(image.pixelColor(x, y), color, tolerance)) {
                return true;
            }
        }
    }
    // An image with zero width or height never enters the loops, so it reports false.
    return false;
}

// The widget is sized to its own hint before rendering, so coordinates worked out from its padding
// and metrics land where the tests expect them.
QImage renderAtHint(QWidget* widget, ColorScheme scheme) {
    widget->resize(widget->sizeHint());
    return test::render(widget, scheme);
}

// Lays several small widgets out side by side on one sheet for the screenshots.
QImage sheetOf(const QList<QWidget*>& widgets, int columns = 4) {
    // The sheet lives on the stack. Widgets added to its layouts are reparented to it and are
    // destroyed with it on return, which is why screenshot allocates them with new and never
    // deletes them.
    QWidget sheet;
    auto* grid = new QVBoxLayout(&sheet);
    grid->setContentsMargins(16, 16, 16, 16);
    grid->setSpacing(12);
    QHBoxLayout* row = nullptr;
    for (int i = 0; i < widgets.size(); ++i) {
        // A new row starts at every multiple of `columns`. With 4 columns and 13 widgets, rows
        // start at indices 0, 4, 8 and 12 and hold 4, 4, 4 and 1 widgets.
        if (i % columns == 0) {
            row = new QHBoxLayout;
            row->setSpacing(12);
            grid->addLayout(row);
        }
        // `row` is never null here, because index 0 always creates the first row.
        row->addWidget(widgets.at(i), 0, Qt::AlignLeft | Qt::AlignVCenter);
    }
    // Only the last row gets a trailing stretch. `row` stays null for an empty list, so this check
    // avoids dereferencing it.
    if (row) {
        row->addStretch(1);
    }
    // expandedTo takes the larger of each dimension: the width is at least 360 and the height is
    // the hint's, since 0 never raises it.
    sheet.resize(sheet.sizeHint().expandedTo(QSize(360, 0)));
    // The sheet is shown and settled before capture, so its layouts have run and the children have
    // their final geometry.
    sheet.show();
    test::settle();
    return test::lightAndDark(&sheet);
}

} // namespace

// QTest runs the private slots in declaration order. initTestCase runs once before all of them,
// and cleanup runs after each test function and after each of its data rows.
class LabelsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Sets the baseline that every test assumes: bundled resources and English text.
    void initTestCase() {
        test::useBundledResources();
        L10n::setLanguage(QStringLiteral("en"));
    }

    // Undoes what statusPill, tokenText, providerMarks and providerTiles change. Without it, later
    // tests would see Polish strings or fixture images; providerLetters, for example, expects no
    // marks.
    void cleanup() {
        L10n::setLanguage(QStringLiteral("en"));
        test::useBundledResources();
    }

    // The rows pin two metric steps. Sizes 10 and 11 get padding 6 × 2 and radius 5, while 11.5
    // and 13 get 8 × 3 and radius 6.
    void tokenChipMetrics_data() {
        QTest::addColumn<qreal>("size");
        QTest::addColumn<qreal>("paddingH");
        QTest::addColumn<qreal>("paddingV");
        QTest::addColumn<qreal>("radius");
        QTest::newRow("10: small") << 10.0 << 6.0 << 2.0 << 5.0;
        QTest::newRow("11: small") << 11.0 << 6.0 << 2.0 << 5.0;
        QTest::newRow("11.5: large") << 11.5 << 8.0 << 3.0 << 6.0;
        QTest::newRow("13: large") << 13.0 << 8.0 << 3.0 << 6.0;
    }

    void tokenChipMetrics() {
        QFETCH(qreal, size);
        QFETCH(qreal, paddingH);
        QFETCH(qreal, paddingV);
        QFETCH(qreal, radius);
        const QString token = QStringLiteral("[PERSON_1]");
        TokenChip chip(token, size);
        // The chip is asked for the metrics of the same size it was built with, and all three
        // fields must match the row exactly.
        QCOMPARE(chip.metrics(size), (TokenChip::Metrics{paddingH, paddingV, radius}));
        QCOMPARE(chip.font().family(), QStringLiteral("Roboto Mono"));
        const QFont font = Fonts::mono(size, 400);
        // The text is measured on one line with unbounded width in the same mono font. For
        // example, 80.3 px of text with padding 6 gives a hint width of ceil(92.3) = 93.
        const qreal text = Text::size(token, font, QWIDGETSIZE_MAX, {1, 0, Qt::AlignLeft}).width();
        QCOMPARE(chip.sizeHint(),
                 QSize(int(std::ceil(text + 2 * paddingH)), int(std::ceil(Text::lineHeight(font) + 2 * paddingV))));

        for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
            const QImage image = renderAtHint(&chip, scheme);
            // Half the horizontal padding sits inside the fill but left of the glyphs. At size 10
            // that is x = 3 at mid-height, which should show only the chip background.
            FERNHOLM_COMPARE_COLOR(test::sample(image, {paddingH / 2, chip.height() / 2.0}),
                                   Theme::tokenChipBg.resolve(scheme), 1);
            // The extreme corner shows the page background, so the rounded radius of 5 or 6 leaves
            // it unpainted.
            FERNHOLM_COMPARE_COLOR(test::sample(image, {0.25, 0.25}), Theme::background.resolve(scheme), 2);
            // The token ink must appear somewhere in the image, within the default tolerance of
            // 10.
            QVERIFY(showsColour(image, Theme::tokenChip.resolve(scheme)));
        }
    }

    // Each row pairs a pill kind and a language with the expected label, plus pointers to its ink
    // and fill Theme colours.
    void statusPill_data() {
        QTest::addColumn<PillKind>("kind");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("text");
        QTest::addColumn<const ThemeColor*>("ink");
        QTest::addColumn<const ThemeColor*>("fill");
        QTest::newRow("redacted") << PillKind::redacted << "en"
                                  << "Redacted" << &Theme::green << &Theme::greenBg;
        QTest::newRow("passed") << PillKind::passed << "en"
                                << "Passed" << &Theme::dim << &Theme::neutralBg;
        QTest::newRow("blocked") << PillKind::blocked << "en"
                                 << "Blocked" << &Theme::red << &Theme::redBg;
        QTest::newRow("unfiltered") << PillKind::unfiltered << "en"
                                    << "Not inspected" << &Theme::warningInk << &Theme::warningIconBg;
        QTest::newRow("redacted, Polish") << PillKind::redacted << "pl"
                                          << "Ukryto dane" << &Theme::green << &Theme::greenBg;
        QTest::newRow("passed, Polish") << PillKind::passed << "pl"
                                        << "Bez zmian" << &Theme::dim << &Theme::neutralBg;
        QTest::newRow("blocked, Polish") << PillKind::blocked << "pl"
                                         << "Zablokowano" << &Theme::red << &Theme::redBg;
        QTest::newRow("unfiltered, Polish") << PillKind::unfiltered << "pl"
                                            << "Nie sprawdzono" << &Theme::warningInk << &Theme::warningIconBg;
    }

    void statusPill() {
        QFETCH(PillKind, kind);
        QFETCH(QString, language);
        QFETCH(QString, text);
        QFETCH(const ThemeColor*, ink);
        QFETCH(const ThemeColor*, fill);
        // The language is set before the pill is built, so the text is looked up in that language.
        // cleanup restores English afterwards.
        L10n::setLanguage(language);
        StatusPill pill(kind);
        QCOMPARE(pill.text(), text);
        const QFont font = Fonts::sans(12, 600);
        // The height is line height + 8, and subtracting 1e-6 stops an exact integer from rounding
        // up. A line height of 16.0 gives 24 rather than 25, while 16.2 gives 25.
        QCOMPARE(pill.sizeHint().height(), int(std::ceil(Text::lineHeight(font) + 8 - 1e-6)));
        // The width must be at least the text width plus 20. The comparison is ≥, so the pill may
        // add more.
        QVERIFY(pill.sizeHint().width() >= Text::size(text, font, QWIDGETSIZE_MAX, {1, 0, Qt::AlignLeft}).width() + 20);
        // A Fixed horizontal policy keeps the pill at its hint width inside layouts.
        QCOMPARE(pill.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
        for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
            const QImage image = renderAtHint(&pill, scheme);
            const QColor background = Theme::background.resolve(scheme);
            // The top-centre sample at y = 1.5 lies inside the capsule. It is compared with the
            // fill laid over the page background through test::over.
            FERNHOLM_COMPARE_COLOR(test::sample(image, {pill.width() / 2.0, 1.5}),
                                   test::over(fill->resolve(scheme), background), 2);
            FERNHOLM_COMPARE_COLOR(test::sample(image, {0.5, 0.5}), background, 2); // a capsule's corner
            // On failure, the label text is printed so the failing row can be identified.
            QVERIFY2(showsColour(image, ink->resolve(scheme)), qPrintable(text));
        }
    }

    // The pill changes in place, to the new kind's text and size.
    void statusPillUpdates() {
        // This runs in English, set by initTestCase and cleanup, so the longer "Not inspected"
        // must widen the hint beyond the "Passed" one.
        StatusPill pill(PillKind::passed);
        const QSize passed = pill.sizeHint();
        pill.setKind(PillKind::unfiltered);
        QCOMPARE(pill.text(), QStringLiteral("Not inspected"));
        QVERIFY(pill.sizeHint().width() > passed.width());
    }

    // Matching ignores letter case and accepts several aliases for each of the three known
    // providers. The "a near miss" and "empty" rows show that an alias with an unlisted suffix, or
    // an empty name, gives no provider.
    void knownProviders_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<std::optional<KnownProvider>>("provider");
        QTest::newRow("OpenAI") << "OpenAI" << std::optional(KnownProvider::chatgpt);
        QTest::newRow("openai") << "openai" << std::optional(KnownProvider::chatgpt);
        QTest::newRow("OPENAI") << "OPENAI" << std::optional(KnownProvider::chatgpt);
        QTest::newRow("chatgpt_web") << "chatgpt_web" << std::optional(KnownProvider::chatgpt);
        QTest::newRow("anthropic") << "anthropic" << std::optional(KnownProvider::claude);
        QTest::newRow("claude_web") << "claude_web" << std::optional(KnownProvider::claude);
        QTest::newRow("Claude") << "Claude" << std::optional(KnownProvider::claude);
        QTest::newRow("google") << "google" << std::optional(KnownProvider::gemini);
        QTest::newRow("gemini_api") << "gemini_api" << std::optional(KnownProvider::gemini);
        QTest::newRow("another id") << "mistral" << std::optional<KnownProvider>();
        QTest::newRow("a near miss") << "openai_web" << std::optional<KnownProvider>();
        QTest::newRow("empty") << "" << std::optional<KnownProvider>();
    }

    void knownProviders() {
        QFETCH(QString, name);
        QFETCH(std::optional<KnownProvider>, provider);
        QCOMPARE(knownProvider(name), provider);
    }

    // No provider's image ships: every logo shows the provider's initial. With images in place
    // (fixtures here), the known ones show theirs.
    void providerMarks_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("image"); // accessible name of the mark, empty for none
        QTest::newRow("OpenAI") << "OpenAI"
                                << "ChatGPT";
        QTest::newRow("anthropic") << "anthropic"
                                   << "Claude";
        QTest::newRow("google") << "google"
                                << "Gemini";
        QTest::newRow("claude_web") << "claude_web"
                                    << "Claude";
        QTest::newRow("another id") << "mistral"
                                    << "";
    }

    // First confirms that the bundled resources hold no mark for any name. It then points
    // BrandFonts at the fixture directory, followed by the real resources, and asks again. cleanup
    // resets the roots.
    void providerMarks() {
        QFETCH(QString, name);
        QFETCH(QString, image);
        QVERIFY(!providerMark(name).has_value());
        BrandFonts::setResourceRoots(QStringList{fernholm::test::inSource(FERNHOLM_TEST_DATA "/brand"),
                                                 fernholm::test::inSource(FERNHOLM_RESOURCES)});
        const auto mark = providerMark(name);
        // A mark exists exactly when the row names one. "mistral" expects none even with the
        // fixtures present.
        QCOMPARE(mark.has_value(), !image.isEmpty());
        if (mark) {
            // The mark's accessible name, not the id passed in, is what identifies which
            // provider's image was found.
            QCOMPARE(mark->accessibleName(), image);
        }
    }

    // The letter is the name's first grapheme, uppercased. A flag keeps both code points, a joined
    // emoji keeps the whole sequence, and a base letter keeps its combining accent. A known id
    // with no image shows its provider's initial rather than its own, as in "openai" giving "C".
    void providerLetters_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("letter");
        QTest::newRow("an id without a mark") << "mistral"
                                              << "M";
        QTest::newRow("a known id, no image shipped") << "openai"
                                                      << "C";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("a flag") << QStringLiteral("\U0001F1F5\U0001F1F1 bank")
                                << QStringLiteral("\U0001F1F5\U0001F1F1");
        QTest::newRow("a joined emoji") << QStringLiteral("\U0001F469\u200D\U0001F4BB dev")
                                        << QStringLiteral("\U0001F469\u200D\U0001F4BB");
        QTest::newRow("a letter and its accent") << QStringLiteral("e\u0301tude") << QStringLiteral("E\u0301");
    }

    void providerLetters() {
        QFETCH(QString, name);
        QFETCH(QString, letter);
        // Built at 40 px, so the hint must be 40 × 40.
        ProviderLogo logo(name, 40);
        QVERIFY(!logo.hasMark());
        QCOMPARE(logo.letter(), letter);
        QCOMPARE(logo.sizeHint(), QSize(40, 40));
        const QImage image = test::render(&logo, ColorScheme::light);
        // A tolerance of 40 allows for antialiased glyph edges that never reach the exact ink
        // colour.
        const bool inked = showsColour(image, Theme::ink.resolve(ColorScheme::light), 40);
        // Only letters are required to be inked. For the flag and emoji rows, at(0) is a
        // surrogate, not a letter, so their coloured glyphs are not checked against the ink.
        if (letter.isEmpty()) {
            QVERIFY(!inked);
        } else if (letter.at(0).isLetter()) {
            QVERIFY(inked);
        }
    }

    // Tiles are 40 px. Letter logos get 20 and image marks 22, which is 0.55 × 40.
    void providerTiles_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("withImages");
        QTest::addColumn<qreal>("logoSize");
        QTest::newRow("letter") << "mistral" << false << 20.0;
        QTest::newRow("known id, no image") << "openai" << false << 20.0;
        QTest::newRow("template mark") << "openai" << true << 22.0;
        QTest::newRow("coloured mark") << "anthropic" << true << 22.0;
    }

    void providerTiles() {
        QFETCH(QString, name);
        QFETCH(bool, withImages);
        QFETCH(qreal, logoSize);
        // Only the image rows point BrandFonts at the fixtures, so the letter rows run against the
        // bundled resources.
        if (withImages) {
            BrandFonts::setResourceRoots(QStringList{fernholm::test::inSource(FERNHOLM_TEST_DATA "/brand"),
                                                     fernholm::test::inSource(FERNHOLM_RESOURCES)});
        }
        ProviderTile tile(name, 40, Theme::tile);
        QCOMPARE(tile.logo()->logoSize(), logoSize);
        QCOMPARE(tile.sizeHint(), QSize(40, 40));
        // test::render is called directly rather than renderAtHint, so the tile is sized
        // explicitly first.
        tile.resize(40, 40);
        for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
            const QImage image = test::render(&tile, scheme);
            // The half-pixel corner shows the page background, so the tile's corner is rounded
            // away.
            FERNHOLM_COMPARE_COLOR(test::sample(image, {0.5, 0.5}), Theme::background.resolve(scheme), 2);
            // Near the left edge at mid-height, the sample is inside the tile but left of the
            // logo, so it should show the tile fill.
            FERNHOLM_COMPARE_COLOR(test::sample(image, {4, 20}), Theme::tile.resolve(scheme), 1);
            if (withImages && name == QLatin1String("openai")) {
                // The template disc in ink, at 0.55 of the tile.
                FERNHOLM_COMPARE_COLOR(test::sample(image, {20, 20}), Theme::ink.resolve(scheme), 2);
                // The samples at y = 12 and y = 7 bracket the disc's top edge: one lies inside the
                // ink and the other above it on the tile. This proves the mark is drawn at 22 px
                // rather than filling the tile.
                FERNHOLM_COMPARE_COLOR(test::sample(image, {20, 12}), Theme::ink.resolve(scheme), 2);
                FERNHOLM_COMPARE_COLOR(test::sample(image, {20, 7}), Theme::tile.resolve(scheme), 1);
            } else if (withImages) {
                // A coloured mark keeps its own colour, with the same RGB expected in both
                // schemes.
                FERNHOLM_COMPARE_COLOR(test::sample(image, {20, 20}), QColor(0x20, 0x60, 0xC0), 2);
            }
        }
    }

    // Uppercasing uses full case mapping, so one letter can become two, as in ß to SS, and the
    // shown text can be longer than the source. Polish letters with diacritics must keep their
    // marks.
    void sectionLabel_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain") << "Experimental"
                               << "EXPERIMENTAL";
        QTest::newRow("full case mapping") << QStringLiteral("straße") << QStringLiteral("STRASSE");
        QTest::newRow("Polish") << QStringLiteral("Źródła żądań") << QStringLiteral("ŹRÓDŁA ŻĄDAŃ");
    }

    void sectionLabel() {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        SectionLabel label(text);
        QCOMPARE(label.text(), shown);
        QVERIFY(label.isHeading());
        // 0.96 is checked within 1/64 px because QFont stores spacing in that unit.
        QVERIFY(qAbs(label.font().letterSpacing() - 0.96) <= 1.0 / 64); // QFont keeps 1/64 px
        QCOMPARE(label.font().pixelSize(), 12);
        // setText applies the same uppercasing as the constructor, not only the initial text.
        label.setText(text + QStringLiteral(" x"));
        QCOMPARE(label.text(), shown + QStringLiteral(" X"));
        // Read as written: a screen reader may spell out capitals.
        QCOMPARE(QAccessible::queryAccessibleInterface(&label)->text(QAccessible::Name), text + QStringLiteral(" x"));
    }

    // A label of two lines with a minimum scale shrinks to fit one line first, and only then
    // wraps, at the smallest size and between words; a word wider than the line is cut, never
    // broken.
    void shrinksThenBreaksBetweenWords_data() {
        // The rows take widths from the natural width at 13 px. With natural = 120: natural + 1
        // fits unscaled; ceil(108) needs a scale of 0.9, which is at least 0.8, so it stays on one
        // shrunk line; ceil(84) would need 0.7, so it wraps to two lines at the smallest size.
        QTest::addColumn<QString>("text");
        QTest::addColumn<qreal>("width");
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("shrunk");
        QTest::addColumn<bool>("cut");
        const QString label = QStringLiteral("zablokowane żądania");
        const QFont font = Fonts::sans(13, 400);
        // A width of 1e6 acts as unbounded, so the text is measured on a single line.
        const qreal natural = Text::size(label, font, 1e6).width();
        QTest::newRow("fits") << label << natural + 1 << 1 << false << false;
        QTest::newRow("fits at 0.9") << label << std::ceil(natural * 0.9) << 1 << true << false;
        QTest::newRow("two lines, between words") << label << std::ceil(natural * 0.7) << 2 << true << false;
        // Mixes an emoji and a right-to-left word, so the between-words rule is checked across
        // scripts and directions.
        const QString mixed = QStringLiteral("chronione 🛡️ חסומות");
        QTest::newRow("emoji and a right-to-left word")
            << mixed << std::ceil(Text::size(mixed, font, 1e6).width() * 0.7) << 2 << true << false;
        QTest::newRow("a word wider than the line")
            << QStringLiteral("zastąpionych wartości") << 40.0 << 2 << true << true;
    }
    void shrinksThenBreaksBetweenWords() {
        QFETCH(QString, text);
        QFETCH(qreal, width);
        QFETCH(int, lines);
        QFETCH(bool, shrunk);
        QFETCH(bool, cut);
        TextLabel label(text, Fonts::sans(13, 400), Theme::dim);
        // Allows two lines, a scale down to 0.8, and breaks only between words.
        label.setMaxLines(2);
        label.setMinimumScale(0.8);
        label.setBetweenWordsOnly(true);
        // The height comes from heightForWidth so the label lays itself out at exactly this width.
        // int() truncates the width, which is why the rows add 1 or use ceil to keep the fit.
        label.resize(int(width), label.heightForWidth(int(width)));
        const QStringList shown = label.shownLines();
        QCOMPARE(int(shown.size()), lines);
        QCOMPARE(label.isTruncated(), cut);
        // QFontInfo gives integer pixel sizes for the resolved fonts. A drawn size below the full
        // size means the label shrank, and it must never fall under 0.8 × full.
        const int full = QFontInfo(label.font()).pixelSize();
        const int drawn = QFontInfo(label.shownFont()).pixelSize();
        QCOMPARE(drawn < full, shrunk);
        QVERIFY(drawn >= 0.8 * full);
        if (!cut) {
            // Joining with single spaces rebuilds the source only if every break replaced exactly
            // one space.
            QCOMPARE(shown.join(u' '), text); // every break falls between two words
        }
        // The height is the line count times the shown font's line height, with the same 1e-6
        // guard against rounding an exact value up.
        QCOMPARE(label.height(), int(std::ceil(lines * Text::lineHeight(label.shownFont()) - 1e-6)));
    }

    // Chips keep a legible width; as many of them as fit stand before the count of the rest,
    // which is never cut. Each row is the row's width and how many tokens there are in all.
    void tokenChipRow_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("total");
        QTest::newRow("room for all") << 600 << 4;
        QTest::newRow("room for all, a count") << 600 << 7;
        QTest::newRow("squeezed") << 200 << 4;
        QTest::newRow("2,000 tokens, narrow") << 150 << 2000;
        QTest::newRow("only the count") << 40 << 2000;
    }
    void tokenChipRow() {
        QFETCH(int, width);
        QFETCH(int, total);
        QWidget window;
        // The gap of 6 is the one added in the final check, and the chip size of 12 matches the
        // probe chip built there.
        auto* row = new TokenChipRow(12, Fonts::sans(12), Theme::dim, 6, &window);
        QStringList tokens{QStringLiteral("[PERSON_1]"), QStringLiteral("[EMAIL_ADDRESS_1]"),
                           QStringLiteral("[PL_PESEL_1]"), QStringLiteral("[PERSON_2]")};
        // At most four token strings are passed, while `total` can be larger. The rest exist only
        // in the count.
        row->setTokens(tokens.mid(0, std::min(total, 4)), total);
        row->resize(width, row->sizeHint().height());
        window.show();
        const QList<TokenChip*> chips = row->shownChips();
        int used = 0;
        for (const TokenChip* chip : chips) {
            // A shown chip may be squeezed below its hint, but never below its legible width.
            QVERIFY(chip->width() >= chip->legibleWidth());
            QVERIFY(chip->width() <= chip->sizeHint().width());
            // QRect::right is inclusive, so right() + 1 is the first free column after the chip.
            used = chip->geometry().right() + 1;
        }
        // For example, a total of 2000 with 4 chips shown leaves 1996 hidden, which should read
        // "+1996". With nothing hidden, the count text is empty.
        const int hidden = total - int(chips.size());
        QCOMPARE(row->countText(), hidden > 0 ? QStringLiteral("+%1").arg(hidden) : QString());
        if (hidden > 0) {
            // The count is never cut and always sits at its hint width. Chips give way to it
            // instead.
            QVERIFY(!row->countLabel()->isTruncated());
            QCOMPARE(row->countLabel()->width(), row->countLabel()->sizeHint().width());
            used = row->countLabel()->geometry().right() + 1;
        }
        // Everything must fit inside the row. The empty-chips case is exempt because the count
        // alone, as in "+2000" at 40 px, may be wider than the row.
        QVERIFY(used <= width || chips.isEmpty());
        // No more chips could have stood there at their legible width.
        if (chips.size() < std::min(total, 4)) {
            const TokenChip next(tokens[chips.size()], 12);
            QVERIFY(used + 6 + next.legibleWidth() > width);
        }
    }

    // The rows cover no tracking, positive tracking of 0.66 and 0.96, and negative tightening of
    // −1.05.
    void naturalWidthKeepsOneLine_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qreal>("tracking");
        QTest::newRow("untracked") << "The description as it will be sent" << 0.0;
        QTest::newRow("tracked caption") << "THE DESCRIPTION AS IT WILL BE SENT" << 0.66;
        QTest::newRow("tracked, Polish") << QStringLiteral("OPIS W TAKIEJ POSTACI, W JAKIEJ ZOSTANIE WYSŁANY") << 0.96;
        QTest::newRow("tightened title") << "Report a problem" << -1.05;
    }

    // A wrapping label given exactly its natural width (as a layout gives a label placed with an
    // alignment) keeps its text on one line, letter spacing or not.
    void naturalWidthKeepsOneLine() {
        QFETCH(QString, text);
        QFETCH(qreal, tracking);
        TextLabel label(text, Fonts::tracked(Fonts::sans(11, 600), tracking), Theme::ink);
        const QSize natural = label.sizeHint();
        // At the hint width, the wrapping label must report the hint height, which the next line
        // requires to be a single line.
        QCOMPARE(label.heightForWidth(natural.width()), natural.height());
        QCOMPARE(natural.height(), int(std::ceil(Text::lineHeight(label.font()) - 1e-6)));
    }

    // Without a subtitle only the title shows; with one, the subtitle wraps at its full height.
    void pageHeaderSubtitle() {
        PageHeader alone(QStringLiteral("Activity"));
        // The height comes from heightForWidth(600), so the header is given exactly the height it
        // asks for.
        alone.resize(600, alone.heightForWidth(600));
        alone.show();
        test::settle();
        QVERIFY(!alone.subtitleLabel()->isVisible());
        // With the subtitle hidden, the header is exactly as tall as its title, which is one line
        // of the title font.
        QCOMPARE(alone.height(), alone.titleLabel()->height());
        QCOMPARE(alone.titleLabel()->height(), int(std::ceil(Text::lineHeight(Theme::titleFont()) - 1e-6)));

        // At 300 px this subtitle must wrap to more than two lines, which exercises its
        // height-for-width.
        const QString longText = QStringLiteral("Everything Tarvine hid or blocked before it reached an AI chat, "
                                                "newest first, kept only on this computer.");
        PageHeader header(QStringLiteral("Activity"), longText);
        header.resize(300, header.heightForWidth(300));
        header.show();
        test::settle();
        TextLabel* subtitle = header.subtitleLabel();
        QVERIFY(subtitle->isVisible());
        // The subtitle's height equals what it needs at its actual width, so the header did not
        // clip it.
        QCOMPARE(subtitle->height(), subtitle->heightForWidth(subtitle->width()));
        QVERIFY(subtitle->height() > 2 * Text::lineHeight(subtitle->font()));
        // bottom() + 1 is the first row under the title, so the subtitle starts 6 px below it.
        QCOMPARE(subtitle->geometry().top(), header.titleLabel()->geometry().bottom() + 1 + 6);
        QCOMPARE(subtitle->geometry().bottom(), header.height() - 1);
        QCOMPARE(subtitle->font().pixelSize(), 14);
    }

    // The title keeps its whole size beside the trailing view while both fit; when they do
    // not, the trailing view wraps under the texts and the title takes the whole width. Only a
    // header too narrow for the title alone shrinks it, to 70 %, before cutting it.
    void pageHeaderTitle_data() {
        // The title is drawn at 40 px with a floor of 28, which is 70 %. The widths step down:
        // beside a 60 px swatch, then wrapped under it, then shrunk alone, then cut.
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("wraps");
        QTest::addColumn<bool>("shrunk");
        QTest::addColumn<bool>("cut");
        QTest::newRow("fits beside") << "Activity" << 676 << false << false << false;
        QTest::newRow("wraps the trailing view") << "Protection settings" << 376 << true << false << false;
        QTest::newRow("shrinks when alone too wide") << "Protection settings" << 300 << true << true << false;
        QTest::newRow("cut at 70 %") << "Protection settings and more" << 200 << true << true << true;
    }

    void pageHeaderTitle() {
        QFETCH(QString, title);
        QFETCH(int, width);
        QFETCH(bool, wraps);
        QFETCH(bool, shrunk);
        QFETCH(bool, cut);
        auto* trailing = new test::Swatch(Theme::ink, QSize(60, 30));
        PageHeader header(title, std::nullopt, trailing);
        header.resize(width, header.heightForWidth(width));
        header.show();
        test::settle();
        const TextLabel* label = header.titleLabel();
        // wrapsAt reports the decision for a width, and it must agree with the layout actually
        // applied at that width.
        QCOMPARE(header.wrapsAt(width), wraps);
        const int size = label->shownFont().pixelSize();
        // Any size below 40 counts as shrunk, and 28 = 0.7 × 40 is the lowest allowed.
        QCOMPARE(size < 40, shrunk);
        QVERIFY(size >= 28);
        QCOMPARE(label->isTruncated(), cut);
        QVERIFY(label->isHeading());
        QCOMPARE(header.height(), header.heightForWidth(width));
        if (wraps) {
            // Under the title at the leading edge; the title has the whole width.
            QCOMPARE(label->width(), width);
            QCOMPARE(trailing->geometry().left(), 0);
            // The swatch sits wrappedSpacing below the title's last pixel row and reaches the
            // header's bottom edge.
            QCOMPARE(trailing->geometry().top(), label->geometry().bottom() + 1 + PageHeader::wrappedSpacing);
            QCOMPARE(trailing->geometry().bottom(), header.height() - 1);
        } else {
            // At the far side, on the bottom edge, 16 from the title.
            QCOMPARE(label->width(), width - 60 - 16);
            QCOMPARE(trailing->geometry().right(), header.width() - 1);
            QCOMPARE(trailing->geometry().bottom(), header.height() - 1);
        }
    }

    // A long subtitle beside a control would be squeezed into a narrow column: the control
    // wraps under it instead, and the subtitle keeps the header's width.
    void pageHeaderSubtitleIsNeverSqueezed() {
        // Beside a 300 px control at a width of 560, this long subtitle would get only a narrow
        // column, so the header must wrap instead.
        const QString subtitle = QStringLiteral("Wszystko, co Tarvine ukrył lub zablokował, zanim trafiło do czatu AI, "
                                                "od najnowszych, przechowywane tylko na tym komputerze.");
        auto* trailing = new test::Swatch(Theme::ink, QSize(300, 40));
        PageHeader header(QStringLiteral("Aktywność"), subtitle, trailing);
        header.resize(560, header.heightForWidth(560));
        header.show();
        test::settle();
        QVERIFY(header.wrapsAt(560));
        QCOMPARE(header.subtitleLabel()->width(), 560);
        QVERIFY(!header.titleLabel()->isTruncated());
        // At the full width the subtitle takes no more than three lines, with 1 px allowed for
        // rounding.
        QVERIFY(header.subtitleLabel()->height() <= 3 * Text::lineHeight(header.subtitleLabel()->font()) + 1);
        QVERIFY(trailing->geometry().top() > header.subtitleLabel()->geometry().bottom());

        // The same header is widened to 1000 px. Its layout is recomputed, and the control returns
        // beside the texts with its right edge on column 999.
        header.resize(1000, header.heightForWidth(1000));
        test::settle();
        QVERIFY(!header.wrapsAt(1000));
        QCOMPARE(trailing->geometry().right(), 999);
    }

    void rowDivider() {
        QWidget holder;
        auto* layout = new QVBoxLayout(&holder);
        layout->setContentsMargins(0, 10, 0, 10);
        auto* divider = new RowDivider;
        layout->addWidget(divider);
        // 10 + 1 + 10 = 21, so the margins leave the divider exactly one pixel row at y = 10.
        holder.resize(200, 21);
        holder.show();
        test::settle();
        QCOMPARE(divider->geometry(), QRect(0, 10, 200, 1));
        for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
            const QImage image = test::render(&holder, scheme);
            const QColor background = Theme::background.resolve(scheme);
            // y = 10.5 is the centre of the divider's row and shows the line colour laid over the
            // background. y = 9.5 is the row above, and must equal the background with zero
            // tolerance, so nothing bleeds upward.
            FERNHOLM_COMPARE_COLOR(test::sample(image, {100, 10.5}),
                                   test::over(Theme::line.resolve(scheme), background), 1);
            FERNHOLM_COMPARE_COLOR(test::sample(image, {100, 9.5}), background, 0);
        }
    }

    // Whitespace-only and empty configured values both give no version, while a real value passes
    // through unchanged.
    void versions_data() {
        QTest::addColumn<QString>("configured");
        QTest::addColumn<std::optional<QString>>("version");
        QTest::newRow("a version") << "0.1.0" << std::optional<QString>(QStringLiteral("0.1.0"));
        QTest::newRow("none") << "" << std::optional<QString>();
        QTest::newRow("blank") << "  " << std::optional<QString>();
    }

    void versions() {
        QFETCH(QString, configured);
        QFETCH(std::optional<QString>, version);
        QCOMPARE(versionFrom(configured), version);
    }

    void appVersionIsTheProjectVersion() {
        // The reported version must equal the string macro supplied to the build.
        QCOMPARE(appVersion(), std::optional<QString>(QStringLiteral(FERNHOLM_APP_VERSION)));
        QVERIFY(appVersion().has_value());
    }

    // Tokens are shown as they are, in any language, in the token colour, also in the fallback face,
    // which is asked for as monospace: proportional faces registered beside the system's must not
    // take its place.
    void tokenText_data() {
        // The rows use the bundled face, the fallback face, and the fallback face with two
        // proportional faces registered.
        QTest::addColumn<bool>("bundledFonts");
        QTest::addColumn<QStringList>("proportionalFaces");
        QTest::newRow("shipped face") << true << QStringList();
        QTest::newRow("fallback face") << false << QStringList();
        QTest::newRow("fallback face, proportional faces registered")
            << false << QStringList{"DMSans_400Regular.ttf", "Spectral_500Medium.ttf"};
    }

    void tokenText() {
        QFETCH(bool, bundledFonts);
        QFETCH(QStringList, proportionalFaces);
        // Pointing the roots only at an empty temporary directory hides the bundled fonts and
        // forces the fallback. The directory is removed when the test returns, and cleanup resets
        // the roots.
        QTemporaryDir empty;
        if (!bundledFonts) {
            BrandFonts::setResourceRoots(QStringList{empty.path()});
        }
        QList<int> registered;
        // The guard unregisters the added fonts on every exit, including an early return from a
        // failed QVERIFY, so later tests never see them.
        const auto unregister = qScopeGuard([&registered] {
            for (const int id : registered) {
                QFontDatabase::removeApplicationFont(id);
            }
        });
        for (const QString& face : proportionalFaces) {
            const int id =
                QFontDatabase::addApplicationFont(fernholm::test::inSource(FERNHOLM_RESOURCES "/Fonts/") + face);
            QVERIFY2(id >= 0, qPrintable(face));
            // Each registered face must itself be proportional, otherwise the third row would not
            // prove that such faces are passed over.
            QVERIFY(!QFontDatabase::isFixedPitch(QFontDatabase::applicationFontFamilies(id).value(0)));
            registered.append(id);
        }
        // Polish is set to show that the token text stays exactly as given whatever the language.
        L10n::setLanguage(QStringLiteral("pl"));
        const QString token = QStringLiteral("[EMAIL_ADDRESS_2]");
        TokenText text(token, 14);
        QCOMPARE(text.text(), token);
        // The expected family is the bundled mono one, or otherwise the system's fixed font.
        const QString family =
            bundledFonts ? QStringLiteral("Roboto Mono") : QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
        QCOMPARE(text.font().family(), family);
        QCOMPARE(text.font().pixelSize(), 14);
        // QFontInfo checks the face that actually matched rather than the requested one, and a
        // failure names that face.
        QVERIFY2(QFontInfo(text.font()).fixedPitch(), qPrintable(QFontInfo(text.font()).family()));
        if (!bundledFonts) {
            // The fallback must request a Monospace style hint, so font matching prefers a
            // fixed-pitch face.
            QCOMPARE(text.font().styleHint(), QFont::Monospace);
        }
        for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
            QVERIFY(showsColour(renderAtHint(&text, scheme), Theme::token.resolve(scheme)));
        }

        TokenArrow arrow(14);
        QCOMPARE(arrow.text(), QStringLiteral("→"));
        QVERIFY(showsColour(renderAtHint(&arrow, ColorScheme::light), Theme::token.resolve(ColorScheme::light)));
    }

    // Each language builds 13 widgets, so sheetOf lays them in rows of 4, 4, 4 and 1. They are
    // created fresh on each pass because sheetOf destroys them with its sheet.
    void screenshot() {
        for (const QString& language : {QStringLiteral("en"), QStringLiteral("pl")}) {
            L10n::setLanguage(language);
            QList<QWidget*> widgets;
            widgets << new TokenChip(QStringLiteral("[PERSON_1]"), 11)
                    << new TokenChip(QStringLiteral("[IBAN_2]"), 11.5)
                    << new TokenChip(QStringLiteral("[EMAIL_ADDRESS_12]"), 13)
                    << new TokenText(QStringLiteral("[PHONE_3]"), 13);
            for (PillKind kind : {PillKind::redacted, PillKind::passed, PillKind::blocked, PillKind::unfiltered}) {
                widgets << new StatusPill(kind);
            }
            widgets << new ProviderTile(QStringLiteral("claude_web"), 36, Theme::tile)
                    << new ProviderTile(QStringLiteral("mistral"), 36, Theme::surface)
                    << new ProviderLogo(QStringLiteral("perplexity"), 24) << new TokenArrow(14);
            widgets << new SectionLabel(language == QLatin1String("pl") ? QStringLiteral("Eksperymentalne")
                                                                        : QStringLiteral("Experimental"));
            // saveScreenshot must return a non-empty value for the captured sheet, named "labels"
            // or "labels-pl".
            QVERIFY(!test::saveScreenshot(sheetOf(widgets), language == QLatin1String("pl")
                                                                ? QStringLiteral("labels-pl")
                                                                : QStringLiteral("labels"))
                         .isEmpty());
        }
    }
};

// QTEST_MAIN supplies main(), creating the application object the widgets need and running every
// slot of LabelsTest.
QTEST_MAIN(LabelsTest)
#include "tst_labels.moc"

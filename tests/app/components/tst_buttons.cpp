/*
 * Tests the pill-shaped PrimaryButton styles, PopoverRow and TextLink by rendering each widget,
 * probing its pixels in the light and dark schemes, and driving it with synthetic mouse, key and
 * accessibility actions. Each data-driven slot reads its rows from the `_data` slot of the same
 * name. The helpers give the colour a widget is rendered on, find where a label's ink starts, and
 * fake pointer enter and leave. The last slot lays every style and state out on one sheet and
 * saves light and dark screenshots of it, once in English and once in Polish.
 */
#include "FernholmApp/components/controls/PillButtonStyle.h"
#include "FernholmApp/components/controls/PrimaryButton.h"
#include "FernholmApp/components/controls/TextLink.h"
#include "FernholmApp/components/text/TextLabel.h"
#include "FernholmApp/shell/tray/PopoverRow.h"
#include "FernholmApp/theme/Fonts.h"
#include "FernholmApp/theme/Theme.h"
#include "app/support/PixelProbes.h"
#include "app/support/ViewTesting.h"

#include <QAccessible>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QSignalSpy>
#include <QTest>

#include <optional>

using namespace fernholm;
using Style = PrimaryButton::Style;

// These declarations let QTest::addColumn and QFETCH store the style, theme colours and optionals
// in data rows; without them the columns would not compile.
Q_DECLARE_METATYPE(fernholm::PrimaryButton::Style)
Q_DECLARE_METATYPE(fernholm::ThemeColor)
Q_DECLARE_METATYPE(std::optional<fernholm::ThemeColor>)
Q_DECLARE_METATYPE(std::optional<bool>)

namespace {

// The colour every rendered widget sits on. Expected colours are built on it: translucent fills
// are composited over it, and it stands in for the inside of styles that have no fill.
QColor backdrop(ColorScheme scheme) {
    return Theme::background.resolve(scheme);
}

// The first column from `fromX` on whose middle band (±4 px around the capsule's centre line)
// something is drawn on `fill`; -1 when none.
qreal firstInkColumn(const QImage& image, qreal fromX, qreal toX, qreal centreY, const QColor& fill) {
    // Scans half-pixel columns 8 px tall, centred on the capsule's middle, with a tolerance of 40
    // against `fill`. For a primary button scanned from x = 3 with padding 18, the first inked
    // column should fall between 18 and 20.5.
    for (qreal x = fromX; x < toX; x += 0.5) {
        if (test::hasInk(image, QRectF(x, centreY - 4, 0.5, 8), fill, 40)) {
            return x;
        }
    }
    // The -1 result can never pass the padding check in styleTable, because every padding there is
    // at least 14.
    return -1;
}

// Builds an enter event at local (5, 5), with that point mapped to global for both screen
// positions, and sends it synchronously, so the widget is hovering at the next render without a
// real pointer.
void sendEnter(QWidget* widget) {
    QEnterEvent enter(QPointF(5, 5), widget->mapToGlobal(QPointF(5, 5)), widget->mapToGlobal(QPointF(5, 5)));
    QCoreApplication::sendEvent(widget, &enter);
}

// A plain Leave event, sent synchronously, clears the hover that sendEnter set.
void sendLeave(QWidget* widget) {
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(widget, &leave);
}

} // namespace

// A Qt Test object: each private slot is one test, initTestCase runs once before them, and each
// `name_data` slot supplies the rows QFETCH reads in `name`.
class ButtonsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { test::useBundledResources(); }

    void styleTable_data() {
        QTest::addColumn<Style>("style");
        QTest::addColumn<int>("height");
        QTest::addColumn<qreal>("padding");
        QTest::addColumn<int>("fontSize");
        QTest::addColumn<ThemeColor>("foreground");
        QTest::addColumn<std::optional<ThemeColor>>("fill");
        QTest::addColumn<std::optional<ThemeColor>>("border");
        const std::optional<ThemeColor> none;
        const ThemeColor nearBlack = Theme::fixed(0x1E1E1E);
        // Columns per row: height, horizontal padding, label pixel size, label colour, optional
        // fill and optional border. An empty optional means the backdrop or the inside shows
        // through unchanged.
        QTest::newRow("primary") << Style::primary << 40 << 18.0 << 14 << Theme::onAccent
                                 << std::optional(Theme::accent) << none;
        QTest::newRow("large") << Style::large << 48 << 22.0 << 15 << Theme::onAccent << std::optional(Theme::accent)
                               << none;
        QTest::newRow("secondary") << Style::secondary << 40 << 18.0 << 14 << Theme::ink << none
                                   << std::optional(Theme::ink.opacity(0.25));
        QTest::newRow("destructive") << Style::destructive << 40 << 18.0 << 14 << Theme::red << none
                                     << std::optional(Theme::red.opacity(0.55));
        QTest::newRow("small") << Style::small << 32 << 14.0 << 13 << Theme::onAccent << std::optional(Theme::accent)
                               << none;
        QTest::newRow("smallOutline") << Style::smallOutline << 32 << 14.0 << 13 << Theme::ink << none
                                      << std::optional(Theme::ink.opacity(0.25));
        QTest::newRow("smallSand") << Style::smallSand << 32 << 14.0 << 13 << Theme::ink << std::optional(Theme::muted)
                                   << none;
        QTest::newRow("smallWhite") << Style::smallWhite << 32 << 14.0 << 13 << Theme::ink
                                    << std::optional(Theme::noticeIconBg) << none;
        // The same near-black on near-white in both schemes.
        QTest::newRow("light") << Style::light << 36 << 16.0 << 13 << nearBlack << std::optional(Theme::fixed(0xFAFAF9))
                               << none;
    }

    // Height, padding, label size and colours of each style, read from the pixels in both schemes.
    void styleTable() {
        QFETCH(Style, style);
        QFETCH(int, height);
        QFETCH(qreal, padding);
        QFETCH(int, fontSize);
        QFETCH(ThemeColor, foreground);
        QFETCH(std::optional<ThemeColor>, fill);
        QFETCH(std::optional<ThemeColor>, border);

        PrimaryButton button(QStringLiteral("HH"), style);
        // Turning the arrow off leaves the width as exactly the label plus two paddings. The arrow
        // test shows that primary and large would otherwise draw one by default.
        button.setArrow(false);
        button.resize(button.sizeHint());
        QCOMPARE(button.sizeHint().height(), height);
        QCOMPARE(button.sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
        const QFont font = PillButtonStyle::font(style);
        QCOMPARE(font.pixelSize(), fontSize);
        QCOMPARE(font.weight(), QFont::Medium);
        // Weight 500 matches the QFont::Medium checked just above. For primary, the hint must be
        // within 1 px of this advance plus 36 (twice 18).
        const qreal text = QFontMetricsF(Fonts::sans(fontSize, 500)).horizontalAdvance(QStringLiteral("HH"));
        QVERIFY2(qAbs(button.sizeHint().width() - (text + 2 * padding)) < 1.0,
                 qPrintable(QStringLiteral("width %1 for a label of %2").arg(button.sizeHint().width()).arg(text)));

        for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
            const QImage image = test::render(&button, scheme);
            // A filled style is its fill over the backdrop, and an unfilled one is the backdrop
            // itself. The sample sits 6 px in on the centre line, inside the rounded end: for a 40
            // px button the curve meets x = 0 only at y = 20.
            const QColor inside = fill ? test::over(fill->resolve(scheme), backdrop(scheme)) : backdrop(scheme);
            FERNHOLM_COMPARE_COLOR(test::sample(image, QPointF(6, height / 2.0)), inside, 2);
            // The border is composited over the inside colour. It is sampled a quarter pixel below
            // the top edge, halfway along, where only the border line is drawn.
            const QColor edge = border ? test::over(border->resolve(scheme), inside) : inside;
            FERNHOLM_COMPARE_COLOR(test::sample(image, QPointF(button.width() / 2.0, 0.25)), edge, 3);

            // The label starts one padding in (plus the H's own side bearing), in the style's colour.
            const qreal first = firstInkColumn(image, 3, button.width() - 3, height / 2.0, inside);
            // The window runs from padding to padding plus 2.5, which allows for the H's side
            // bearing and the half-pixel scan step.
            QVERIFY2(first >= padding && first <= padding + 2.5,
                     qPrintable(QStringLiteral("label starts at %1, padding %2").arg(first).arg(padding)));
            // mostDistinct picks the colour in the label's box that differs most from the inside.
            // The tolerance of 16 absorbs antialiasing at the glyph edges.
            const QColor label = test::mostDistinct(image, QRectF(padding, 0, text, height), inside);
            FERNHOLM_COMPARE_COLOR(label, foreground.resolve(scheme), 16);
        }
    }

    // An absent optional means the style's default: secondary and small hide the arrow, while
    // primary and large show it. An explicit true or false overrides the default either way.
    void arrow_data() {
        QTest::addColumn<Style>("style");
        QTest::addColumn<std::optional<bool>>("arrow");
        QTest::addColumn<bool>("shown");
        const std::optional<bool> absent;
        QTest::newRow("secondary, absent") << Style::secondary << absent << false;
        QTest::newRow("secondary, true") << Style::secondary << std::optional(true) << true;
        QTest::newRow("large, false") << Style::large << std::optional(false) << false;
        QTest::newRow("large, absent") << Style::large << absent << true;
        QTest::newRow("primary, absent") << Style::primary << absent << true;
        QTest::newRow("small, absent") << Style::small << absent << false;
    }

    void arrow() {
        QFETCH(Style, style);
        QFETCH(std::optional<bool>, arrow);
        QFETCH(bool, shown);
        const QString title = QStringLiteral("Go");
        PrimaryButton button(title, style);
        // Passing the absent optional leaves the style's default in place. Passing true or false
        // forces the arrow on or off.
        button.setArrow(arrow);
        button.resize(button.sizeHint());
        QCOMPARE(button.showsArrow(), shown);

        const auto look = PillButtonStyle::look(style);
        const qreal text = QFontMetricsF(PillButtonStyle::font(style)).horizontalAdvance(title);
        const QImage image = test::render(&button, ColorScheme::light);
        const QColor inside = look.fill ? look.fill->resolve(ColorScheme::light) : backdrop(ColorScheme::light);
        // Right of the title: the arrow, or nothing but the capsule.
        const QRectF afterTitle(look.padding + text + 3, look.height / 2 - 6,
                                button.width() - 4 - (look.padding + text + 3), 12);
        // The probe starts 3 px past the end of the title and stops 4 px before the right edge, 12
        // px tall around the centre line. Any ink there can only be the arrow.
        QCOMPARE(test::hasInk(image, afterTitle, inside, 40), shown);

        // The arrow is decoration: the button is one accessible element named by its title.
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&button);
        QVERIFY(accessible);
        QCOMPARE(accessible->role(), QAccessible::Button);
        QCOMPARE(accessible->text(QAccessible::Name), title);
        QCOMPARE(accessible->childCount(), 0);
    }

    void titleIsPlainText() {
        // In QAbstractButton text an ampersand marks a mnemonic. The title, the accessible name
        // and the empty shortcut here all show that it stays a literal character.
        PrimaryButton button(QStringLiteral("Save & quit"), Style::secondary);
        QCOMPARE(button.title(), QStringLiteral("Save & quit"));
        QCOMPARE(QAccessible::queryAccessibleInterface(&button)->text(QAccessible::Name),
                 QStringLiteral("Save & quit"));
        QVERIFY(button.shortcut().isEmpty());
    }

    void disabledIgnoresClicksAndShowsTranslucent() {
        PrimaryButton button(QStringLiteral("Turn on"), Style::primary);
        button.resize(button.sizeHint());
        // The button is disabled before the spy is attached and before any input arrives, so every
        // press, click and key below meets a disabled button.
        button.setEnabled(false);
        QSignalSpy clicked(&button, &QAbstractButton::clicked);
        const QPoint centre = button.rect().center();

        QTest::mousePress(&button, Qt::LeftButton, {}, centre);
        QVERIFY(!button.isDown());
        button.setDown(true); // not even when forced: a disabled button never shows its pressed look
        const QImage image = test::render(&button, ColorScheme::light);
        // A disabled primary button draws its accent at 40 % over the backdrop, sampled 6 px in at
        // mid height.
        const QColor translucent =
            test::over(Theme::accent.opacity(0.4).resolve(ColorScheme::light), backdrop(ColorScheme::light));
        FERNHOLM_COMPARE_COLOR(test::sample(image, QPointF(6, 20)), translucent, 2);
        button.setDown(false);
        // The release, a full click and the Space key must each produce no click at all, so the
        // count stays 0.
        QTest::mouseRelease(&button, Qt::LeftButton, {}, centre);
        QTest::mouseClick(&button, Qt::LeftButton, {}, centre);
        QTest::keyClick(&button, Qt::Key_Space);
        QCOMPARE(clicked.count(), 0);
    }

    void pressedShowsAtThreeQuarters() {
        PrimaryButton button(QStringLiteral("Turn on"), Style::primary);
        button.resize(button.sizeHint());
        QSignalSpy clicked(&button, &QAbstractButton::clicked);
        const QPoint centre = button.rect().center();
        const QColor back = backdrop(ColorScheme::dark);

        // While held down, the dark-scheme fill is the accent at 75 % over the backdrop. After
        // release there is exactly one click and the full accent again.
        QTest::mousePress(&button, Qt::LeftButton, {}, centre);
        QVERIFY(button.isDown());
        QImage image = test::render(&button, ColorScheme::dark);
        FERNHOLM_COMPARE_COLOR(test::sample(image, QPointF(6, 20)),
                               test::over(Theme::accent.opacity(0.75).resolve(ColorScheme::dark), back), 2);
        QTest::mouseRelease(&button, Qt::LeftButton, {}, centre);
        QCOMPARE(clicked.count(), 1);
        image = test::render(&button, ColorScheme::dark);
        FERNHOLM_COMPARE_COLOR(test::sample(image, QPointF(6, 20)), Theme::accent.resolve(ColorScheme::dark), 2);
    }

    // Outside the capsule's rounded ends is outside the button.
    void cornersMissTheButton() {
        PrimaryButton button(QStringLiteral("Turn on"), Style::primary);
        button.resize(button.sizeHint());
        QSignalSpy clicked(&button, &QAbstractButton::clicked);
        // (1, 1) lies in the square corner outside the rounded end of a 40 px capsule, so it gets
        // no click. (2, 20) is on the centre line, where the curve reaches x = 0, so it counts.
        QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(1, 1));
        QCOMPARE(clicked.count(), 0);
        QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(2, 20));
        QCOMPARE(clicked.count(), 1);
    }

    void longTitleIsCutToOneLine() {
        QWidget holder;
        auto* layout = new QHBoxLayout(&holder);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* button = new PrimaryButton(
            QStringLiteral("Send the report with the whole log and the last request attached"), Style::secondary);
        layout->addWidget(button);
        // The 180 px holder is far narrower than the title. activate() applies the geometry at
        // once, with no wait on the event loop.
        holder.resize(180, 120);
        layout->activate();

        // The height stays at secondary's fixed 40 rather than growing to wrap the text.
        QCOMPARE(button->height(), 40);
        QVERIFY(button->width() <= 180);
        // A minimum hint below 180 is what lets the layout shrink the button instead of
        // overflowing.
        QVERIFY(button->minimumSizeHint().width() < 180);
        const QImage image = test::render(button, ColorScheme::light);
        const QColor back = backdrop(ColorScheme::light);
        // Text right up to the padding, and nothing in it or beyond the capsule's height.
        QVERIFY(test::hasInk(image, QRectF(18, 10, button->width() - 36, 20), back));
        // The last 17 px at mid height, which is the padding minus one, must be empty, so the cut
        // text stops before the padding.
        QVERIFY(!test::hasInk(image, QRectF(button->width() - 17, 14, 13, 12), back, 40));
        // Nothing may be drawn in the band from y = 2 to y = 8, above the text line, so the text
        // never spills onto a second line.
        QVERIFY(!test::hasInk(image, QRectF(20, 2, button->width() - 40, 6), back, 40));
    }

    void popoverRowHighlight() {
        // The string passed in becomes the row's accessible name, as checked at the end. The
        // stretch keeps the right side empty, so the probe at (200, 18) sees only the row's own
        // fill.
        PopoverRow row(QStringLiteral("Open the window"));
        auto* content = new QHBoxLayout(&row);
        content->setContentsMargins(10, 8, 10, 8);
        content->addWidget(new TextLabel(QStringLiteral("Open"), Fonts::sans(13), Theme::ink, &row));
        content->addStretch(1);
        row.resize(220, 36);
        QSignalSpy clicked(&row, &QAbstractButton::clicked);
        const QPointF probe(200, 18);

        for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
            const QColor back = backdrop(scheme);
            // The highlighted look is the surface colour at 70 % over the backdrop.
            const QColor lit = test::over(Theme::surface.opacity(0.7).resolve(scheme), back);
            FERNHOLM_COMPARE_COLOR(test::sample(test::render(&row, scheme), probe), back, 1);

            sendEnter(&row);
            QVERIFY(row.isHovering());
            QImage image = test::render(&row, scheme);
            FERNHOLM_COMPARE_COLOR(test::sample(image, probe), lit, 2);
            FERNHOLM_COMPARE_COLOR(test::sample(image, QPointF(1, 1)), back, 1); // rounded corner
            sendLeave(&row);
            FERNHOLM_COMPARE_COLOR(test::sample(test::render(&row, scheme), probe), back, 1);

            // Pressed from the keyboard, without the pointer over it.
            QTest::keyPress(&row, Qt::Key_Space);
            // Space pressed with no hover must still light the row and set it down. Releasing it
            // clicks and clears the light.
            QVERIFY(row.isDown());
            FERNHOLM_COMPARE_COLOR(test::sample(test::render(&row, scheme), probe), lit, 2);
            QTest::keyRelease(&row, Qt::Key_Space);
            FERNHOLM_COMPARE_COLOR(test::sample(test::render(&row, scheme), probe), back, 1);
        }
        // Two clicks, one per scheme, both from the Space release. Entering and leaving never
        // click.
        QCOMPARE(clicked.count(), 2);

        // A click on the content is a click on the row.
        QWidget* label = row.findChild<TextLabel*>();
        // The click lands on the child label, yet the row emits clicked, so content never swallows
        // a click.
        QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(3, 3));
        QCOMPARE(clicked.count(), 3);
        QCOMPARE(QAccessible::queryAccessibleInterface(&row)->text(QAccessible::Name),
                 QStringLiteral("Open the window"));
    }

    void textLinkRunsItsAction() {
        // The arguments are the text, the colour, the pixel size and the underline flag;
        // textLinkLook checks the last two through linkFont and the pixels.
        TextLink link(QStringLiteral("Report a problem"), Theme::red, 12, false);
        link.resize(link.sizeHint());
        QSignalSpy clicked(&link, &QAbstractButton::clicked);
        QTest::mouseClick(&link, Qt::LeftButton, {}, link.rect().center());
        QCOMPARE(clicked.count(), 1);
        QTest::keyClick(&link, Qt::Key_Space);
        QCOMPARE(clicked.count(), 2);

        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&link);
        QCOMPARE(accessible->role(), QAccessible::Link);
        QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Report a problem"));
        // The accessibility press action emits clicked just like a mouse click or Space, which
        // makes three in all.
        accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(clicked.count(), 3);
    }

    void textLinkLook_data() {
        QTest::addColumn<bool>("underline");
        QTest::addColumn<ColorScheme>("scheme");
        QTest::newRow("underlined, light") << true << ColorScheme::light;
        QTest::newRow("plain, light") << false << ColorScheme::light;
        QTest::newRow("underlined, dark") << true << ColorScheme::dark;
        QTest::newRow("plain, dark") << false << ColorScheme::dark;
    }

    void textLinkLook() {
        QFETCH(bool, underline);
        QFETCH(ColorScheme, scheme);
        // The six-space run leaves a gap with no glyphs. The probe x is the advance of "ab" plus
        // three spaces, which lands in the middle of that run.
        const QString title = QStringLiteral("ab      cd");
        TextLink link(title, Theme::dim, 13, underline);
        link.resize(link.sizeHint());
        QCOMPARE(link.linkFont().pixelSize(), 13);
        QCOMPARE(link.linkFont().weight(), QFont::Normal);
        const QImage image = test::render(&link, scheme);
        const QColor back = backdrop(scheme);
        // Under the run of spaces only an underline can be drawn.
        const qreal gap = QFontMetricsF(link.linkFont()).horizontalAdvance(QStringLiteral("ab   "));
        // A 1 px column, full height, has ink only where an underline crosses the gap.
        QCOMPARE(test::hasInk(image, QRectF(gap, 0, 1, link.height()), back), underline);
        FERNHOLM_COMPARE_COLOR(test::mostDistinct(image, QRectF(0, 0, gap, link.height()), back),
                               Theme::dim.resolve(scheme), 16);
    }

    void screenshots() {
        // The sheet is built twice, once with English titles and once with Polish, saved as
        // controls-buttons and controls-buttons-pl.
        for (const bool polish : {false, true}) {
            QWidget sheet;
            sheet.setAutoFillBackground(false);
            auto* grid = new QGridLayout(&sheet);
            grid->setContentsMargins(16, 16, 16, 16);
            grid->setHorizontalSpacing(12);
            grid->setVerticalSpacing(10);
            const QList<std::pair<Style, QString>> styles{
                {Style::primary, QStringLiteral("primary")},     {Style::large, QStringLiteral("large")},
                {Style::secondary, QStringLiteral("secondary")}, {Style::destructive, QStringLiteral("destructive")},
                {Style::small, QStringLiteral("small")},         {Style::smallOutline, QStringLiteral("smallOutline")},
                {Style::smallSand, QStringLiteral("smallSand")}, {Style::smallWhite, QStringLiteral("smallWhite")},
                {Style::light, QStringLiteral("light")},
            };
            const QString title = polish ? QStringLiteral("Włącz ochronę") : QStringLiteral("Turn on protection");
            const QString longTitle = polish ? QStringLiteral("Wyślij zgłoszenie z całym dziennikiem zdarzeń")
                                             : QStringLiteral("Send the report with the whole event log");
            int row = 0;
            for (const auto& [style, name] : styles) {
                auto* caption = new TextLabel(name, Fonts::sans(12), Theme::faint, &sheet);
                // The caption is held to one line so that long style names cannot make the grid
                // rows taller.
                caption->setMaxLines(1);
                grid->addWidget(caption, row, 0);
                grid->addWidget(new PrimaryButton(title, style, &sheet), row, 1);
                auto* arrow =
                    new PrimaryButton(polish ? QStringLiteral("Dalej") : QStringLiteral("Continue"), style, &sheet);
                arrow->setArrow(true);
                grid->addWidget(arrow, row, 2);
                auto* pressed =
                    new PrimaryButton(polish ? QStringLiteral("Wciśnięty") : QStringLiteral("Pressed"), style, &sheet);
                // setDown forces the pressed look with no mouse involved. Row 3 of each style
                // therefore shows it statically.
                pressed->setDown(true);
                grid->addWidget(pressed, row, 3);
                auto* disabled =
                    new PrimaryButton(polish ? QStringLiteral("Wyłączony") : QStringLiteral("Disabled"), style, &sheet);
                disabled->setEnabled(false);
                grid->addWidget(disabled, row, 4);
                ++row;
            }
            auto* cut = new PrimaryButton(longTitle, Style::secondary, &sheet);
            // A maximum width of 200 forces the long title to be cut, as in
            // longTitleIsCutToOneLine.
            cut->setMaximumWidth(200);
            grid->addWidget(cut, row, 1, 1, 2, Qt::AlignLeft);
            auto* focused =
                new PrimaryButton(polish ? QStringLiteral("Fokus z klawiatury") : QStringLiteral("Keyboard focus"),
                                  Style::secondary, &sheet);
            grid->addWidget(focused, row, 3, 1, 2, Qt::AlignLeft);
            ++row;

            auto* menuRow = new PopoverRow(QStringLiteral("row"), &sheet);
            auto* content = new QHBoxLayout(menuRow);
            content->setContentsMargins(10, 8, 10, 8);
            content->addWidget(new TextLabel(polish ? QStringLiteral("Otwórz okno (najechany)")
                                                    : QStringLiteral("Open the window (hovered)"),
                                             Fonts::sans(13), Theme::ink, menuRow));
            // Hover is faked before the row is placed, so the screenshot shows its highlight.
            sendEnter(menuRow);
            grid->addWidget(menuRow, row, 1, 1, 2);
            auto* links = new QWidget(&sheet);
            auto* linkRow = new QHBoxLayout(links);
            linkRow->setContentsMargins(0, 0, 0, 0);
            linkRow->addWidget(
                new TextLink(polish ? QStringLiteral("Zgłoś problem") : QStringLiteral("Report a problem"), Theme::dim,
                             12, true, links));
            linkRow->addWidget(
                new TextLink(polish ? QStringLiteral("Więcej szczegółów") : QStringLiteral("More details"), Theme::red,
                             13, false, links));
            grid->addWidget(links, row, 3, 1, 2, Qt::AlignLeft);

            sheet.resize(sheet.sizeHint());
            sheet.show();
            // The window must be exposed and active before focus is given, or no focus ring is
            // drawn.
            QVERIFY(QTest::qWaitForWindowExposed(&sheet));
            sheet.activateWindow();
            focused->setFocus(Qt::TabFocusReason);
            // Tab as the focus reason, together with WA_KeyboardFocusChange, draws the focus as
            // keyboard navigation would, with its ring showing.
            sheet.setAttribute(Qt::WA_KeyboardFocusChange);
            const QString name = polish ? QStringLiteral("controls-buttons-pl") : QStringLiteral("controls-buttons");
            // saveScreenshot returns the path it wrote, and an empty result fails the test.
            QVERIFY(!test::saveScreenshot(test::lightAndDark(&sheet), name).isEmpty());
        }
    }
};

// QTEST_MAIN supplies main(). The moc include is needed because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(ButtonsTest)
#include "tst_buttons.moc"

/*
 * Tests for the layout surfaces: cards, panels, scrolling pages and their columns, checked by
 * geometry, by rendered pixels, by on-screen grabs and by tab order. Holder gives each test a
 * top-level window that is shown only after its children are placed, because layouts act only on
 * shown widgets. Pixel checks render the window with test::render in a chosen colour scheme, then
 * sample logical points, often a quarter pixel inside an edge, so the sample hits the outline or
 * the antialiased corner. hasBlendBetween tells a smooth corner from a hard mask. cleanup resets
 * the language after every test, so the Polish gallery pass cannot leak into later tests.
 */
#include "FernholmApp/components/controls/ScrollBar.h"
#include "FernholmApp/components/layout/Card.h"
#include "FernholmApp/components/layout/FlowLayout.h"
#include "FernholmApp/components/layout/Page.h"
#include "FernholmApp/components/layout/PageHeader.h"
#include "FernholmApp/components/layout/Panel.h"
#include "FernholmApp/components/layout/RowDivider.h"
#include "FernholmApp/components/text/ProviderLogo.h"
#include "FernholmApp/components/text/SectionLabel.h"
#include "FernholmApp/components/text/StatusPill.h"
#include "FernholmApp/components/text/TextLabel.h"
#include "FernholmApp/components/text/TokenChip.h"
#include "FernholmApp/theme/Fonts.h"
#include "FernholmApp/theme/Theme.h"
#include "FernholmKit/text/L10n.h"
#include "app/support/LayoutTesting.h"
#include "app/support/ViewTesting.h"

#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

using namespace fernholm;

// These registrations let CardStyle and ColorScheme be QTest columns and be read with QFETCH.
Q_DECLARE_METATYPE(fernholm::CardStyle)
Q_DECLARE_METATYPE(fernholm::ColorScheme)

namespace {

// A top-level widget to place children in; show() it once they are there (layouts act on shown
// widgets).
struct Holder {
    // The window is a plain member, so every widget parented to it is deleted when the Holder goes
    // out of scope.
    QWidget window;
    explicit Holder(QSize size) { window.resize(size); }
    void show() {
        window.show();
        test::settle();
    }
};

// Resolves a theme colour in a scheme that a data row chooses, instead of the scheme of the app at
// run time.
QColor resolve(const ThemeColor& color, ColorScheme scheme) {
    return color.resolve(scheme);
}

// Whether some pixel on the straight line from `from` to `to` (logical points, sampled at device
// pixels) lies clearly between colours a and b: an antialiased edge rather than a hard step.
bool hasBlendBetween(const QImage& image, QPointF from, QPointF to, const QColor& a, const QColor& b) {
    // With 64 steps the loop takes 65 samples, both ends included, evenly spaced along the
    // segment.
    const int steps = 64;
    for (int i = 0; i <= steps; ++i) {
        const QPointF p = from + (to - from) * (qreal(i) / steps);
        const QColor c = test::sample(image, p);
        // Samples within 12 of either end colour count as one side of the edge, and invalid
        // samples fall outside the image; both are skipped. Only a clearly mixed colour can pass.
        if (!c.isValid() || test::near(c, a, 12) || test::near(c, b, 12)) {
            continue;
        }
        // Each channel must lie between the two colours, with 2 of slack. For example, with black
        // and a grey of 100, a pixel of 50 in every channel passes; a pixel that is red only
        // fails, because green and blue are not near 50.
        const auto between = [](int x, int lo, int hi) {
            return x >= std::min(lo, hi) - 2 && x <= std::max(lo, hi) + 2;
        };
        if (between(c.red(), a.red(), b.red()) && between(c.green(), a.green(), b.green()) &&
            between(c.blue(), a.blue(), b.blue())) {
            return true;
        }
    }
    return false;
}

} // namespace

class SurfacesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        test::useBundledResources();
        L10n::setLanguage(QStringLiteral("en"));
    }

    void cleanup() { L10n::setLanguage(QStringLiteral("en")); }

    // Only surface cards are outlined; every style fills its shape.
    void cardStyles_data() {
        QTest::addColumn<CardStyle>("style");
        QTest::addColumn<ColorScheme>("scheme");
        QTest::addColumn<QColor>("fill");
        QTest::addColumn<bool>("outlined");
        // Every style is checked in both schemes, so colours that differ only in dark mode are
        // covered.
        for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
            const char* name = scheme == ColorScheme::light ? "light" : "dark";
            QTest::addRow("surface, %s", name)
                << CardStyle::surface << scheme << resolve(Theme::surface, scheme) << true;
            QTest::addRow("muted, %s", name) << CardStyle::muted << scheme << resolve(Theme::muted, scheme) << false;
            // The feature fill follows the window, though its content is drawn dark.
            QTest::addRow("feature, %s", name)
                << CardStyle::feature << scheme << resolve(Theme::feature, scheme) << false;
        }
    }

    void cardStyles() {
        QFETCH(CardStyle, style);
        QFETCH(ColorScheme, scheme);
        QFETCH(QColor, fill);
        QFETCH(bool, outlined);
        Holder holder(QSize(240, 140));
        auto* card = new Card(style, Theme::cardPadding, &holder.window);
        card->setGeometry(20, 20, 200, 100);
        // Rendering with an explicit scheme keeps the expected colours, resolved for that same
        // scheme, independent of the system appearance.
        const QImage image = test::render(&holder.window, scheme);

        FERNHOLM_COMPARE_COLOR(test::sample(image, {120, 70}), fill, 2);
        // The card spans y 20 to 120, so 20.25 and 119.75 fall just inside its top and bottom
        // edges. The outline, where one exists, is drawn there over the fill.
        const QColor edge = test::sample(image, {120, 20.25});
        const QColor expectedEdge = outlined ? test::over(Theme::cardEdge.resolve(scheme), fill) : fill;
        FERNHOLM_COMPARE_COLOR(edge, expectedEdge, 2);
        // The same edge colour is expected at the bottom as at the top: the outline, or the plain
        // fill when there is none.
        FERNHOLM_COMPARE_COLOR(test::sample(image, {120, 119.75}), expectedEdge, 2);
        // Outside the rounded corner lies the window.
        FERNHOLM_COMPARE_COLOR(test::sample(image, {20.5, 20.5}), Theme::background.resolve(scheme), 2);
        QVERIFY(!card->coversCorners()); // padding keeps the content off the corners
    }

    // A surface card whose content reaches its edge: the outline lies over the content's outer
    // band and the corners show, antialiased, whatever lies behind the card.
    void paddingZeroClipsContent_data() {
        QTest::addColumn<QString>("behind");
        QTest::addColumn<ColorScheme>("scheme");
        for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
            const char* name = scheme == ColorScheme::light ? "light" : "dark";
            QTest::addRow("on the window, %s", name) << QStringLiteral("window") << scheme;
            QTest::addRow("on a sand surface, %s", name) << QStringLiteral("sand") << scheme;
            QTest::addRow("on a panel, %s", name) << QStringLiteral("panel") << scheme;
            QTest::addRow("on a filled widget, %s", name) << QStringLiteral("filled") << scheme;
            QTest::addRow("on a translucent fill, %s", name) << QStringLiteral("translucent") << scheme;
        }
    }

    void paddingZeroClipsContent() {
        QFETCH(QString, behind);
        QFETCH(ColorScheme, scheme);
        Holder holder(QSize(300, 200));
        QWidget* host = &holder.window;
        // behindColour is whatever the test expects to show through the clipped corners. Each
        // branch below replaces the host and this colour together.
        QColor behindColour = Theme::background.resolve(scheme);
        if (behind == QLatin1String("sand")) {
            auto* sand = sandSurface(Theme::cardRadius, host);
            sand->setGeometry(0, 0, 300, 200);
            host = sand;
            behindColour = Theme::muted.resolve(scheme);
        } else if (behind == QLatin1String("panel")) {
            auto* panel = new Panel(host);
            panel->setGeometry(0, 0, 300, 200);
            auto* page = new QWidget;
            panel->setContent(page);
            host = page;
            behindColour = Theme::panel.resolve(scheme);
        } else if (behind == QLatin1String("filled")) {
            auto* filled = new QWidget(host);
            filled->setGeometry(0, 0, 300, 200);
            filled->setAutoFillBackground(true);
            QPalette palette = filled->palette();
            palette.setColor(QPalette::Window, QColor(0x33, 0x66, 0x99));
            filled->setPalette(palette);
            host = filled;
            behindColour = QColor(0x33, 0x66, 0x99);
        } else if (behind == QLatin1String("translucent")) {
            // This Surface fills with a translucent red, so the corner shows that red composited
            // over the window background, not the red alone.
            auto* chip = new Surface(Surface::Look{0, Theme::redBg, std::nullopt, false}, host);
            chip->setGeometry(0, 0, 300, 200);
            host = chip;
            behindColour = test::over(Theme::redBg.resolve(scheme), Theme::background.resolve(scheme));
        }
        // With padding 0 the content reaches the card's edges. That is the case in which the card
        // must cover its own corners.
        auto* card = new Card(CardStyle::surface, 0, host);
        // Content added after the card was made still lies under the cover.
        auto* content = new test::Swatch(Theme::green);
        card->body()->addWidget(content);
        card->setGeometry(40, 40, 200, 100);
        holder.show();
        QVERIFY(card->coversCorners());
        // With no padding the content fills the whole card.
        QCOMPARE(content->geometry(), QRect(0, 0, 200, 100));

        const QImage image = test::render(&holder.window, scheme);
        // The result is not asserted here; the files are for people to look at, with one per
        // behind kind and scheme.
        test::saveScreenshot(image, QStringLiteral("surfaces-clip-") + behind +
                                        (scheme == ColorScheme::dark ? QStringLiteral("-dark") : QString()));
        // Samples are taken relative to the card's top-left in window coordinates, so nested hosts
        // do not shift them.
        const QPoint origin = card->mapTo(&holder.window, QPoint(0, 0));
        const auto at = [&](qreal x, qreal y) {
            return test::sample(image, QPointF(origin) + QPointF(x, y));
        };
        const QColor green = Theme::green.resolve(scheme);

        FERNHOLM_COMPARE_COLOR(at(100, 50), green, 2);
        const QColor outlined = test::over(Theme::cardEdge.resolve(scheme), green);
        // All four sides show the outline over the content, not over a fill, because the content
        // runs to the edge.
        FERNHOLM_COMPARE_COLOR(at(100, 0.25), outlined, 2);
        FERNHOLM_COMPARE_COLOR(at(0.25, 50), outlined, 2);
        FERNHOLM_COMPARE_COLOR(at(199.75, 50), outlined, 2);
        FERNHOLM_COMPARE_COLOR(at(100, 99.75), outlined, 2);
        // Half a pixel inside each corner lies outside the rounded shape, so it must show whatever
        // is behind the card, not the content or the outline.
        for (const QPointF corner :
             {QPointF(0.5, 0.5), QPointF(199.5, 0.5), QPointF(0.5, 99.5), QPointF(199.5, 99.5)}) {
            FERNHOLM_COMPARE_COLOR(at(corner.x(), corner.y()), behindColour, 2);
        }
        // Smooth, not a stepped mask: the curve blends the two.
        QVERIFY(hasBlendBetween(image, QPointF(origin) + QPointF(1, 1), QPointF(origin) + QPointF(12, 12), behindColour,
                                green));
    }

    // The same on screen: the window's own painting, also after the content alone repaints.
    void paddingZeroOnScreen() {
        Holder holder(QSize(300, 200));
        auto* panel = new Panel(&holder.window);
        panel->setGeometry(0, 0, 300, 200);
        auto* page = new QWidget;
        panel->setContent(page);
        auto* card = new Card(CardStyle::surface, 0, page);
        auto* content = new test::Swatch(Theme::green);
        card->body()->addWidget(content);
        card->setGeometry(40, 40, 200, 100);
        holder.show();
        QVERIFY(QTest::qWaitForWindowExposed(&holder.window));
        // This test reads pixels from the screen, so colours come from the scheme currently in
        // effect, not from a chosen one.
        const ColorScheme scheme = Appearance::instance().scheme();
        const QColor behind = Theme::panel.resolve(scheme);
        // grabWindow reads what the window actually painted on screen, not a fresh render of it.
        const auto grab = [&] {
            return holder.window.screen()->grabWindow(holder.window.winId()).toImage();
        };
        const QPoint origin = card->mapTo(&holder.window, QPoint(0, 0));
        QImage image = grab();
        // Point (1, 1) from the card's corner lies outside its rounding and must show the panel's
        // colour.
        FERNHOLM_COMPARE_COLOR(image.pixelColor(origin + QPoint(1, 1)), behind, 2);
        FERNHOLM_COMPARE_COLOR(image.pixelColor(origin + QPoint(100, 50)), Theme::green.resolve(scheme), 2);
        // Only the content repaints. The corners must stay covered even though the card itself
        // receives no paint event.
        content->update();
        QCoreApplication::processEvents();
        image = grab();
        FERNHOLM_COMPARE_COLOR(image.pixelColor(origin + QPoint(1, 1)), behind, 2);
        // The bottom-right corner is also checked after the repaint, at (198, 98) within the 200
        // by 100 card.
        FERNHOLM_COMPARE_COLOR(image.pixelColor(origin + QPoint(198, 98)), behind, 2);
    }

    // A window grabbed while a new panel waits to be shown (a page replaced, then a screenshot
    // before the next turn of the event loop) sends the panel its first resize from inside the
    // grab; once shown, the panel still rounds its corners.
    void aPanelFirstSizedDuringAGrabRoundsItsCorners() {
        Holder holder(QSize(300, 200));
        auto* layout = new QVBoxLayout(&holder.window);
        layout->setContentsMargins(0, 0, 0, 0);
        holder.show();
        // The panel is added after the window is shown and before the event loop runs, so it has
        // not yet been sized or shown.
        auto* panel = new Panel;
        panel->setContent(new test::Swatch(Theme::green));
        layout->addWidget(panel);
        // Grabbing now forces the panel's first resize from inside the grab, the order this test
        // exists for.
        holder.window.grab();
        test::settle();
        QVERIFY(panel->isVisible());
        // The panel's surface must still cover its corners after a first resize that happened
        // inside a grab.
        QVERIFY(panel->surface()->coversCorners());
        // The background is resolved for this window's own scheme, so the check holds in either
        // appearance.
        const QColor behind = Theme::background.on(&holder.window);
        const QPoint corner = panel->surface()->mapTo(&holder.window, QPoint(1, 1));
        FERNHOLM_COMPARE_COLOR(holder.window.grab().toImage().pixelColor(corner), behind, 2);
        QVERIFY(QTest::qWaitForWindowExposed(&holder.window));
        // The same corner is checked in an off-screen grab and in the real on-screen image.
        const QImage shown = holder.window.screen()->grabWindow(holder.window.winId()).toImage();
        FERNHOLM_COMPARE_COLOR(shown.pixelColor(corner), behind, 2);
    }

    // The cover comes and goes with the padding, in place.
    void coverFollowsPadding() {
        Holder holder(QSize(300, 200));
        auto* card = new Card(CardStyle::surface, 0, &holder.window);
        card->body()->addWidget(new test::Swatch(Theme::green));
        card->setGeometry(40, 40, 200, 100);
        holder.show();
        // The check happens in place: the same card switches the cover on and off as its padding
        // changes, with no rebuild.
        QVERIFY(card->coversCorners());
        card->setPadding(Theme::cardPadding);
        test::settle();
        QVERIFY(!card->coversCorners());
        // Rows flush at the sides but inset at the top still reach the corners.
        card->body()->setContentsMargins(0, 6, 0, 6);
        // Body margins of 0 at the sides and 6 at the top and bottom still put content against the
        // rounded corners, so the cover returns.
        test::settle();
        QVERIFY(card->coversCorners());
        // A muted card never clips.
        auto* muted = new Card(CardStyle::muted, 0, &holder.window);
        // The muted card is added after the Holder was shown, so it needs its own show call.
        muted->setGeometry(0, 0, 100, 50);
        muted->show();
        test::settle();
        QVERIFY(!muted->coversCorners());
    }

    void featureCardDrawsContentDark() {
        Holder holder(QSize(240, 140));
        auto* card = new Card(CardStyle::feature, Theme::cardPadding, &holder.window);
        auto* ink = new test::Swatch(Theme::ink);
        auto* label = new TextLabel(QStringLiteral("Dark"), Fonts::sans(13), Theme::ink);
        card->body()->addWidget(ink);
        card->body()->addWidget(label);
        card->setGeometry(20, 20, 200, 100);
        holder.show();
        // The label sits in a feature card, so it reports the dark scheme even though the window
        // is rendered light.
        QCOMPARE(Appearance::schemeOf(label), ColorScheme::dark);
        const QImage image = test::render(&holder.window, ColorScheme::light);
        const QPoint inkAt = ink->mapTo(&holder.window, ink->rect().center());
        // The tolerance is 0: the ink swatch must come out as exactly this colour, the feature
        // card's dark-scheme ink, while the whole window is rendered light.
        FERNHOLM_COMPARE_COLOR(test::sample(image, inkAt), QColor(0xFA, 0xFA, 0xF9), 0);
        FERNHOLM_COMPARE_COLOR(test::sample(image, {22 + 100, 118}), QColor(0x1E, 0x1E, 0x1E), 0);
    }

    // The column is at most 980 wide and centred; narrower pages shrink it.
    void pageColumn_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<QRect>("section");
        // At 1200 wide the 980 column is centred: (1200 − 980) / 2 = 110 on each side. The section
        // starts 40 from the top.
        QTest::newRow("wide") << 1200 << QRect(110, 40, 980, 100);
        QTest::newRow("exactly the column and its padding") << 1076 << QRect(48, 40, 980, 100);
        // At 600 wide the side padding of 48 stays and the column shrinks: 600 − 2 × 48 = 504. At
        // 1076 wide, 980 + 2 × 48, both rules give x 48.
        QTest::newRow("narrow") << 600 << QRect(48, 40, 504, 100);
    }

    void pageColumn() {
        QFETCH(int, width);
        QFETCH(QRect, section);
        // Page is a scroll area here, which is why its scroll bars are checked; both must stay
        // hidden because one short section fits.
        Page page;
        auto* first = new test::Swatch(Theme::surface, QSize(200, 100));
        auto* narrow = new test::Swatch(Theme::surface, QSize(120, 30));
        page.addWidget(first);
        page.addWidget(narrow, Qt::AlignLeft);
        page.resize(width, 500);
        page.show();
        test::settle();
        QCOMPARE(first->geometry(), section);
        // A section added with an alignment keeps its width, at the leading edge.
        QCOMPARE(narrow->geometry(), QRect(section.left(), section.bottom() + 1 + 24, 120, 30));
        // The scroll bars are checked too, so that a column wider than the viewport would fail.
        QVERIFY(!page.verticalScrollBar()->isVisible());
        QVERIFY(!page.horizontalScrollBar()->isVisible());
    }

    // Taller content scrolls, both paddings included; changes in place keep the position.
    void pageScrolls() {
        Page page;
        QList<test::Swatch*> sections;
        for (int i = 0; i < 3; ++i) {
            sections << new test::Swatch(Theme::surface, QSize(200, 300));
            page.addWidget(sections.last());
        }
        page.resize(800, 400);
        page.show();
        test::settle();
        // The content height is the top padding, three sections, two gaps and the bottom padding:
        // 40 + 900 + 48 + 36 = 1024.
        const int content = 40 + 3 * 300 + 2 * 24 + 36;
        QCOMPARE(page.content()->height(), content);
        QCOMPARE(page.verticalScrollBar()->maximum(), content - page.viewport()->height());
        // The thumb travels the bar less its end insets, off the panel's rounded corners.
        auto* bar = qobject_cast<ScrollBar*>(page.verticalScrollBar());
        QVERIFY(bar);
        // The thumb starts after the top inset when the value is 0. An inset of at least 12 keeps
        // it off the panel's rounded corners.
        QCOMPARE(bar->thumbRect().top(), bar->endInset());
        QVERIFY(bar->endInset() >= 12);
        page.verticalScrollBar()->setValue(page.verticalScrollBar()->maximum());
        test::settle();
        // At the maximum, the last section's bottom plus the 36 bottom padding reaches exactly the
        // viewport's bottom.
        QCOMPARE(sections.last()->mapTo(&page, QPoint(0, 300)).y() + 36, page.viewport()->height());
        // At the maximum, the thumb ends at the bar height less the inset, within half a pixel.
        QVERIFY(qAbs(bar->thumbRect().bottom() - (bar->height() - bar->endInset())) < 0.5);

        page.verticalScrollBar()->setValue(200);
        // Growing the first section by 200 must not move the scroll position, which was set to 200
        // just before.
        sections.first()->setHint(QSize(200, 500));
        test::settle();
        QCOMPARE(page.content()->height(), content + 200);
        QCOMPARE(page.verticalScrollBar()->value(), 200);
        // Hiding the middle section takes away its 300 and one of the two 24 gaps. The value stays
        // at 200 because it is still within range.
        sections.at(1)->hide();
        test::settle();
        QCOMPARE(page.content()->height(), content + 200 - 300 - 24);
        QCOMPARE(page.verticalScrollBar()->value(), 200);
    }

    // Tab goes through a page's controls in reading order after every kind of edit: one taken
    // away, one made later and put in the middle (new widgets join the end of the window's focus
    // chain), one moved to the top, one made while hidden and shown later in the middle.
    void pageTabOrderFollowsEdits_data() {
        QTest::addColumn<QString>("edit");
        QTest::newRow("removed") << QStringLiteral("remove");
        QTest::newRow("made later, put in the middle") << QStringLiteral("insert");
        QTest::newRow("moved to the top") << QStringLiteral("move");
        QTest::newRow("shown in the middle") << QStringLiteral("show");
        // Hundreds of hidden controls stand in the focus chain between the stops, as chips being
        // made a few at a time do.
        QTest::newRow("made after hundreds of hidden ones") << QStringLiteral("crowd");
    }
    void pageTabOrderFollowsEdits() {
        QFETCH(QString, edit);
        Page page;
        auto* column = new QWidget;
        auto* rows = new QVBoxLayout(column);
        QList<QWidget*> controls;
        // Six buttons in a column are the tab stops. controls keeps their expected reading order
        // as each edit is mirrored into it.
        for (int i = 0; i < 6; ++i) {
            controls << new QPushButton(QString::number(i));
            rows->addWidget(controls.last());
        }
        auto* late = new QPushButton(QStringLiteral("late"));
        // For "show", late is made hidden and put in the layout before the page is shown, so it
        // takes its place in the window's focus chain while hidden.
        if (edit == QLatin1String("show")) {
            late->hide();
            rows->insertWidget(2, late);
        }
        page.addWidget(column);
        page.resize(400, 600);
        page.show();
        page.activateWindow();
        // Key clicks move focus only in an active window, so the test waits for activation before
        // any edit.
        QVERIFY(QTest::qWaitForWindowActive(&page));
        test::settle();

        if (edit == QLatin1String("remove")) {
            // takeAt drops the button from the expected order, and delete removes it from the
            // layout and from the focus chain.
            delete controls.takeAt(2);
        } else if (edit == QLatin1String("crowd")) {
            // The 300 hidden buttons are children of column, so they join the focus chain before
            // the new late button. That button then has to reach its place past all of them.
            for (int i = 0; i < 300; ++i) {
                auto* hidden = new QPushButton(column);
                hidden->hide();
            }
            // The first late button is deleted before it joins any layout, and a new one is made
            // after the crowd.
            delete late;
            late = new QPushButton(QStringLiteral("late"));
            rows->insertWidget(3, late);
            controls.insert(3, late);
        } else if (edit == QLatin1String("insert")) {
            rows->insertWidget(3, late);
            controls.insert(3, late);
        } else if (edit == QLatin1String("move")) {
            // The button is removed from the layout first, so that the second insert moves it
            // instead of adding it twice.
            rows->removeWidget(controls.at(4));
            rows->insertWidget(0, controls.at(4));
            controls.move(4, 0);
        } else {
            late->show();
            controls.insert(2, late);
        }
        test::settle();

        // Focus starts on the first expected control. Each Tab must then reach the next one in
        // reading order.
        controls.first()->setFocus(Qt::TabFocusReason);
        QStringList reached{static_cast<QPushButton*>(controls.first())->text()};
        for (qsizetype i = 1; i < controls.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            auto* focus = qobject_cast<QPushButton*>(QApplication::focusWidget());
            // A focus that lands on something other than a push button records "?", so the
            // comparison fails with a readable list.
            reached << (focus ? focus->text() : QStringLiteral("?"));
        }
        QStringList expected;
        for (QWidget* control : std::as_const(controls)) {
            expected << static_cast<QPushButton*>(control)->text();
        }
        QCOMPARE(reached, expected);
        // In "remove" and "move" late was never put in the layout, has no parent and must be
        // deleted here. In the other cases column owns it.
        if (edit != QLatin1String("insert") && edit != QLatin1String("show") && edit != QLatin1String("crowd")) {
            delete late;
        }
    }

    // Wrapping text and flowing chips take more rows in a narrower window; the scroll range follows.
    void pageReflows() {
        Page page;
        auto* card = new Card;
        // Six repeats make the text wrap over several lines at both widths, so the narrower window
        // must add rows.
        const QString words = QStringLiteral("Pasted text stays on this computer; only placeholders reach the chat. ");
        auto* text = new TextLabel(words.repeated(6), Fonts::sans(14), Theme::ink);
        card->body()->addWidget(text);
        auto* chips = new FlowLayout(8);
        for (int i = 0; i < 12; ++i) {
            chips->addWidget(new TokenChip(QStringLiteral("[PERSON_%1]").arg(i + 1), 12));
        }
        card->body()->addLayout(chips);
        page.addWidget(card);
        page.resize(1100, 300);
        page.show();
        test::settle();
        // The wide heights are recorded before the resize, so the narrow ones can be compared
        // against them.
        const int wideText = text->height();
        const int wideContent = page.content()->height();
        QCOMPARE(text->height(), text->heightForWidth(text->width()));

        // Only the width changes, so any growth in height comes from the text wrapping again and
        // the chips flowing onto more rows.
        page.resize(500, 300);
        test::settle();
        QVERIFY(text->height() > wideText);
        QCOMPARE(text->height(), text->heightForWidth(text->width()));
        QVERIFY(page.content()->height() > wideContent);
        QCOMPARE(page.verticalScrollBar()->maximum(), page.content()->height() - page.viewport()->height());
        // Everything still lies inside the card.
        for (QWidget* chip : card->findChildren<TokenChip*>()) {
            // Every chip and the text must stay inside the card after reflowing; none may spill
            // past its edge.
            QVERIFY(card->rect().contains(chip->geometry()));
        }
        QVERIFY(card->rect().contains(text->geometry()));
    }

    // 12 of space above, below and trailing; none leading. The corners are clipped over content.
    void panel_data() {
        QTest::addColumn<ColorScheme>("scheme");
        QTest::newRow("light") << ColorScheme::light;
        QTest::newRow("dark") << ColorScheme::dark;
    }

    void panel() {
        QFETCH(ColorScheme, scheme);
        Panel panel;
        auto* top = new test::Swatch(Theme::amber, QSize(100, 30));
        auto* content = new test::Swatch(Theme::green);
        panel.setTop(top);
        panel.setContent(content);
        panel.resize(400, 300);
        panel.show();
        test::settle();
        // The surface gets 12 above and below and 12 trailing, none leading: 400 − 12 = 388 wide
        // and 300 − 24 = 276 tall, from y 12.
        QCOMPARE(panel.surface()->geometry(), QRect(0, 12, 388, 276));
        QCOMPARE(top->geometry(), QRect(0, 0, 388, 30));
        QCOMPARE(content->geometry(), QRect(0, 30, 388, 246));
        QVERIFY(panel.surface()->coversCorners());

        const QImage image = test::render(&panel, scheme);
        const QColor background = Theme::background.resolve(scheme);
        // The margins around the surface show the window background at the top, bottom and right
        // edges.
        FERNHOLM_COMPARE_COLOR(test::sample(image, {200, 6}), background, 1);
        FERNHOLM_COMPARE_COLOR(test::sample(image, {200, 294}), background, 1);
        FERNHOLM_COMPARE_COLOR(test::sample(image, {394, 150}), background, 1);
        // The panel's outline is the line colour at 60% opacity, drawn over the green content at
        // the left edge.
        const QColor outline = Theme::line.opacity(0.6).resolve(scheme);
        FERNHOLM_COMPARE_COLOR(test::sample(image, {0.25, 150}), test::over(outline, Theme::green.resolve(scheme)), 2);
        // Half a pixel inside the surface's top-left and bottom-right corners lies outside the
        // rounding and shows the background.
        FERNHOLM_COMPARE_COLOR(test::sample(image, {0.5, 12.5}), background, 2);
        FERNHOLM_COMPARE_COLOR(test::sample(image, {387.5, 287.5}), background, 2);

        // Without a top, the content takes its room.
        top->hide();
        // When the top widget is hidden, the content grows to take its 30 pixels.
        test::settle();
        QCOMPARE(content->geometry(), QRect(0, 0, 388, 276));
        // Replacing the content deletes the previous one.
        QPointer<QWidget> previous = content;
        // The old content must be deleted as soon as setContent returns, with no wait on the event
        // loop.
        panel.setContent(new test::Swatch(Theme::red));
        QVERIFY(previous.isNull());
    }

    // A page as the screens build it, in a panel: for people to look at.
    void gallery() {
        // The gallery is built once per language. cleanup() sets English again after this test.
        for (const QString& language : {QStringLiteral("en"), QStringLiteral("pl")}) {
            L10n::setLanguage(language);
            const bool polish = language == QLatin1String("pl");
            Panel panel;
            auto* page = new Page;
            page->addWidget(
                new PageHeader(polish ? QStringLiteral("Aktywność") : QStringLiteral("Activity"),
                               polish ? QStringLiteral("Co Tarvine ukrył lub zablokował w ostatnich zapytaniach.")
                                      : QStringLiteral("What Tarvine hid or blocked in recent requests."),
                               new StatusPill(PillKind::redacted)));

            // The pills sit in a FlowLayout, so they wrap when the panel is narrow.
            auto* pills = new QWidget;
            auto* pillRow = new FlowLayout(8, pills);
            for (PillKind kind : {PillKind::redacted, PillKind::passed, PillKind::blocked, PillKind::unfiltered}) {
                pillRow->addWidget(new StatusPill(kind));
            }
            page->addWidget(pills);

            page->addWidget(new SectionLabel(polish ? QStringLiteral("Dziś") : QStringLiteral("Today")));
            // The list card has padding 0, so its rows reach its edges and the card clips their
            // corners. Row dividers go between the rows, never before the first.
            auto* list = new Card(CardStyle::surface, 0);
            for (int i = 0; i < 3; ++i) {
                if (i > 0) {
                    list->body()->addWidget(new RowDivider);
                }
                auto* row = new QWidget;
                auto* rowLayout = new QHBoxLayout(row);
                rowLayout->setContentsMargins(20, 14, 20, 14);
                rowLayout->setSpacing(12);
                rowLayout->addWidget(new ProviderTile(i == 0 ? QStringLiteral("claude_web") : QStringLiteral("mistral"),
                                                      32, Theme::tile));
                auto* name = new TextLabel(i == 0 ? QStringLiteral("Claude") : QStringLiteral("Mistral"),
                                           Fonts::sans(14, 500), Theme::ink);
                name->setMaxLines(1);
                rowLayout->addWidget(name, 1);
                rowLayout->addWidget(new TokenChip(QStringLiteral("[EMAIL_%1]").arg(i + 1), 11));
                rowLayout->addWidget(new StatusPill(i == 2 ? PillKind::blocked : PillKind::redacted));
                list->body()->addWidget(row);
            }
            // The swatch in the selected colour stands for a hovered row at the list's bottom
            // edge, to show how it meets the clipped corners.
            auto* hovered = new test::Swatch(Theme::selected, QSize(10, 44));
            list->body()->addWidget(new RowDivider);
            list->body()->addWidget(hovered);
            page->addWidget(list);

            auto* cards = new QWidget;
            auto* cardRow = new QHBoxLayout(cards);
            cardRow->setContentsMargins(0, 0, 0, 0);
            cardRow->setSpacing(16);
            // One card of each style is shown side by side, each given an equal stretch of the
            // row.
            for (CardStyle style : {CardStyle::surface, CardStyle::muted, CardStyle::feature}) {
                auto* card = new Card(style);
                card->body()->setSpacing(6);
                card->body()->addWidget(
                    TextLabel::sectionTitle(polish ? QStringLiteral("Karta") : QStringLiteral("Card")));
                card->body()->addWidget(
                    new TextLabel(polish ? QStringLiteral("Tekst w karcie zawija się do jej szerokości.")
                                         : QStringLiteral("Text in a card wraps to its width."),
                                  Fonts::sans(13), Theme::dim));
                cardRow->addWidget(card, 1);
            }
            page->addWidget(cards);
            panel.setContent(page);
            // The panel is resized and settled before the capture, so the page is laid out at this
            // size.
            panel.resize(760, 640);
            panel.show();
            test::settle();
            // lightAndDark captures the panel in both schemes. An empty return from saveScreenshot
            // fails the test.
            QVERIFY(!test::saveScreenshot(test::lightAndDark(&panel),
                                          polish ? QStringLiteral("surfaces-page-pl") : QStringLiteral("surfaces-page"))
                         .isEmpty());
        }
    }
};

QTEST_MAIN(SurfacesTest)
#include "tst_surfaces.moc"

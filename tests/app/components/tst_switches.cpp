/*
 * Exercises the VSwitch toggle and the SegmentedControl picker as widgets: their sizes, rendered
 * pixels, mouse, keyboard and accessible input, localized accessible values and the knob
 * animation. The switch tests check that a click, Space or the accessible Toggle action only emits
 * toggleRequested with the opposite value, and that the shown value changes only through setOn,
 * which bindToItself calls for the caller. The segment tests check padding and widths against font
 * metrics, the ink capsule under the selection, and that activated fires on every user press, even
 * on the selected segment, but not on setSelection. Pixels come from rendering a control in a
 * colour scheme and sampling points. cleanup restores English and turns Motion off after each
 * test, so tests that change them do not leak into later ones.
 */
#include "FernholmApp/components/controls/Motion.h"
#include "FernholmApp/components/controls/SegmentedControl.h"
#include "FernholmApp/components/controls/VSwitch.h"
#include "FernholmApp/components/text/TextLabel.h"
#include "FernholmApp/theme/Fonts.h"
#include "FernholmApp/theme/Theme.h"
#include "FernholmKit/text/L10n.h"
#include "app/support/PixelProbes.h"
#include "app/support/ViewTesting.h"

#include <QAccessible>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QSignalSpy>
#include <QTest>

#include <cmath>

using namespace fernholm;

// Data columns carry these enum types, and QTest::addColumn needs them declared as metatypes.
Q_DECLARE_METATYPE(fernholm::VSwitch::Size)
Q_DECLARE_METATYPE(fernholm::ColorScheme)

namespace {

// Colour of the page behind a control; the tests expect it at pixels outside a capsule's rounded
// ends.
QColor backdrop(ColorScheme scheme) {
    return Theme::background.resolve(scheme);
}

// Option values for the segmented control; activated hands them back, and tests read them with
// value<Tab>(), which needs the declaration below the namespace.
enum class Tab { activity, rules, studio };

// Three options in the order activity, rules, studio; tests index segments 0 to 2 and read their
// expected labels from this list by calling it again.
QList<SegmentedControl::Option> tabs() {
    return {{QVariant::fromValue(Tab::activity), QStringLiteral("Activity")},
            {QVariant::fromValue(Tab::rules), QStringLiteral("Rules")},
            {QVariant::fromValue(Tab::studio), QStringLiteral("Studio")}};
}

// The caller's side of the switch: writes back what the switch asks for.
void bindToItself(VSwitch* control) {
    // Each request is applied at once through setOn, so a click flips the shown value; without
    // this connection the switch keeps showing its old value.
    QObject::connect(control, &VSwitch::toggleRequested, control, &VSwitch::setOn);
}

} // namespace

Q_DECLARE_METATYPE(Tab)

class SwitchesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { test::useBundledResources(); }
    // Runs after every test function and data row, including one that fails partway:
    // switchAccessibility changes the language and knobSlides turns Motion on.
    void cleanup() {
        L10n::setLanguage(QStringLiteral("en"));
        Motion::setEnabled(false);
    }

    // Per size: track size in pixels, knob diameter, and the gap between the track edge and the
    // knob. For hero, 4 + 32 + 4 = 40 fills the track height; regular gives 3 + 22 + 3 = 28 and
    // small 3 + 20 + 3 = 26.
    void switchGeometry_data() {
        QTest::addColumn<VSwitch::Size>("size");
        QTest::addColumn<QSize>("track");
        QTest::addColumn<qreal>("knob");
        QTest::addColumn<qreal>("inset");
        QTest::newRow("hero") << VSwitch::Size::hero << QSize(72, 40) << 32.0 << 4.0;
        QTest::newRow("regular") << VSwitch::Size::regular << QSize(48, 28) << 22.0 << 3.0;
        QTest::newRow("small") << VSwitch::Size::small << QSize(44, 26) << 20.0 << 3.0;
    }

    // Track and knob geometry of each size, and the knob found at the end the value says.
    void switchGeometry() {
        QFETCH(VSwitch::Size, size);
        QFETCH(QSize, track);
        QFETCH(qreal, knob);
        QFETCH(qreal, inset);
        // Live is the track colour when on and heroOffTrack when off, as the pixel checks below
        // expect.
        VSwitch control(size, Theme::live, Theme::heroOffTrack, QStringLiteral("Protection"));
        QCOMPARE(control.sizeHint(), track);
        // Fixed in both directions, so a layout cannot stretch the switch away from its hint.
        QCOMPARE(control.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
        QCOMPARE(control.sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
        control.resize(control.sizeHint());
        // Once resized to its hint, the track fills the whole widget.
        QCOMPARE(control.trackRect(), QRectF(QPointF(0, 0), QSizeF(track)));

        // Knob squares at each end. For hero, leading is (4, 4, 32, 32) and trailing starts at x =
        // 72 - 4 - 32 = 36.
        const QRectF leading(inset, inset, knob, knob);
        const QRectF trailing(track.width() - inset - knob, inset, knob, knob);
        // A new switch is off, so the knob starts at the leading end.
        QCOMPARE(control.knobRect(), leading);
        for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
            for (const bool on : {false, true}) {
                // The knob rect is checked straight after setOn, so the move has to be immediate
                // here.
                control.setOn(on);
                QCOMPARE(control.knobRect(), on ? trailing : leading);
                const QImage image = test::render(&control, scheme);
                const QColor trackColor = (on ? Theme::live : Theme::heroOffTrack).resolve(scheme);
                const QRectF knobAt = on ? trailing : leading;
                const QRectF emptyEnd = on ? leading : trailing;
                // In both schemes the knob is white, and the end it left uncovered shows the track
                // colour of the current value.
                FERNHOLM_COMPARE_COLOR(test::sample(image, knobAt.center()), QColor(Qt::white), 1);
                FERNHOLM_COMPARE_COLOR(test::sample(image, emptyEnd.center()), trackColor, 1);
                // Outside the capsule's rounded ends: the page.
                FERNHOLM_COMPARE_COLOR(test::sample(image, QPointF(0.5, 0.5)), backdrop(scheme), 2);
            }
        }
    }

    // The knob casts a soft shadow below it onto the track.
    void knobShadow() {
        // Off and in light scheme, so the knob sits at the leading end over heroOffTrack.
        VSwitch control(VSwitch::Size::hero, Theme::live, Theme::heroOffTrack);
        control.resize(control.sizeHint());
        const QImage image = test::render(&control, ColorScheme::light);
        const QRectF knob = control.knobRect();
        const QColor track = Theme::heroOffTrack.resolve(ColorScheme::light);
        // Samples 1.25 px below and above the knob on its vertical centre line. Below must be more
        // than 2 lightness darker than the bare track and darker than above, which shows the
        // shadow falls downward.
        const QColor below = test::sample(image, QPointF(knob.center().x(), knob.bottom() + 1.25));
        const QColor above = test::sample(image, QPointF(knob.center().x(), knob.top() - 1.25));
        QVERIFY2(below.lightness() < track.lightness() - 2, qPrintable(test::describe(below)));
        QVERIFY2(below.lightness() < above.lightness(), qPrintable(test::describe(above)));
    }

    // The switch only asks: a click or Space emits toggleRequested with the negated value and
    // leaves isOn unchanged until someone calls setOn.
    void clickAsksForTheOtherValue() {
        VSwitch control(VSwitch::Size::regular);
        control.resize(control.sizeHint());
        QSignalSpy requested(&control, &VSwitch::toggleRequested);

        // A click at the centre while off gives one request, for true.
        QTest::mouseClick(&control, Qt::LeftButton, {}, control.rect().center());
        QCOMPARE(requested.count(), 1);
        QCOMPARE(requested.last().at(0).toBool(), true);
        QVERIFY(!control.isOn()); // it shows what the caller sets, and nothing was set
        QCOMPARE(control.knobPosition(), 0.0);

        control.setOn(true);
        // Space while on asks for false, and the switch still stays on.
        QTest::keyClick(&control, Qt::Key_Space);
        QCOMPARE(requested.count(), 2);
        QCOMPARE(requested.last().at(0).toBool(), false);
        QVERIFY(control.isOn());

        // A click beside the capsule's rounded end misses it.
        QTest::mouseClick(&control, Qt::LeftButton, {}, QPoint(1, 1));
        // The corner point (1, 1) lies outside the rounded end, so the count stays at 2.
        QCOMPARE(requested.count(), 2);

        // Now wired to itself: the click asks for false and setOn applies it. The widget was never
        // shown, so the knob is at 0 right away.
        bindToItself(&control);
        QTest::mouseClick(&control, Qt::LeftButton, {}, control.rect().center());
        QVERIFY(!control.isOn());
        QCOMPARE(control.knobPosition(), 0.0);
    }

    void disabledSwitchIgnoresClicks() {
        // Disabled and on: mouse, Space and the accessible Toggle action all emit nothing, and the
        // switch keeps its state.
        VSwitch control(VSwitch::Size::hero, Theme::switchOn, Theme::switchOff, QStringLiteral("Protection"));
        control.resize(control.sizeHint());
        control.setOn(true);
        control.setEnabled(false);
        QSignalSpy requested(&control, &VSwitch::toggleRequested);
        QTest::mouseClick(&control, Qt::LeftButton, {}, control.rect().center());
        QTest::keyClick(&control, Qt::Key_Space);
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&control);
        accessible->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        QCOMPARE(requested.count(), 0);
        QVERIFY(control.isOn());

        const QImage image = test::render(&control, ColorScheme::light);
        const QColor back = backdrop(ColorScheme::light);
        // The leading hero knob square from the geometry table. With the switch on, this end shows
        // the track, drawn at 55 % opacity over the page.
        const QRectF leading(4, 4, 32, 32);
        FERNHOLM_COMPARE_COLOR(test::sample(image, leading.center()),
                               test::over(Theme::switchOn.opacity(0.55).resolve(ColorScheme::light), back), 2);
        // The knob seen through the same glass: white at 55 %, no shadow showing through it.
        FERNHOLM_COMPARE_COLOR(test::sample(image, control.knobRect().center()),
                               test::over(QColor::fromRgbF(1, 1, 1, 0.55f), back), 2);
    }

    // Each language with the switch both enabled and disabled; on and off are the expected
    // accessible Value strings for that language.
    void switchAccessibility_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("on");
        QTest::addColumn<QString>("off");
        QTest::newRow("English") << QStringLiteral("en") << true << QStringLiteral("On") << QStringLiteral("Off");
        QTest::newRow("English, disabled")
            << QStringLiteral("en") << false << QStringLiteral("On") << QStringLiteral("Off");
        QTest::newRow("Polish") << QStringLiteral("pl") << true << QStringLiteral("Włączone")
                                << QStringLiteral("Wyłączone");
        QTest::newRow("Polish, disabled")
            << QStringLiteral("pl") << false << QStringLiteral("Włączone") << QStringLiteral("Wyłączone");
    }

    void switchAccessibility() {
        QFETCH(QString, language);
        QFETCH(bool, enabled);
        QFETCH(QString, on);
        QFETCH(QString, off);
        // The language is set before the switch is built, and cleanup sets English again
        // afterwards.
        L10n::setLanguage(language);
        VSwitch control(VSwitch::Size::regular, Theme::switchOn, Theme::switchOff, QStringLiteral("Open at login"));
        control.setEnabled(enabled);
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&control);
        QVERIFY(accessible);
        // Exposed as a checkable CheckBox whose Name is the constructor's label and whose Value is
        // the localized word for off.
        QCOMPARE(accessible->role(), QAccessible::CheckBox);
        QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Open at login"));
        QCOMPARE(accessible->text(QAccessible::Value), off);
        QVERIFY(accessible->state().checkable);
        QVERIFY(!accessible->state().checked);
        // Only the disabled flag follows setEnabled; name, value and checked are expected to be
        // the same either way.
        QCOMPARE(accessible->state().disabled, !enabled);
        // setOn updates Value and checked on the same interface, with no new query.
        control.setOn(true);
        QCOMPARE(accessible->text(QAccessible::Value), on);
        QVERIFY(accessible->state().checked);
    }

    // An assistive technology flips the switch through its "Toggle" action, which asks like a click.
    void toggleAction() {
        VSwitch control(VSwitch::Size::small, Theme::switchOn, Theme::switchOff, QStringLiteral("Send reports"));
        // Without this binding the action would only emit a request, and isOn would stay false.
        bindToItself(&control);
        QAccessibleActionInterface* actions = QAccessible::queryAccessibleInterface(&control)->actionInterface();
        QVERIFY(actions);
        QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::toggleAction()));
        // Two Toggle actions take the switch from off to on and back, each applied through the
        // binding.
        actions->doAction(QAccessibleActionInterface::toggleAction());
        QVERIFY(control.isOn());
        actions->doAction(QAccessibleActionInterface::toggleAction());
        QVERIFY(!control.isOn());
    }

    // The knob slides when the switch is on screen and animations are on; it is at its end at
    // once when hidden.
    void knobSlides() {
        // Motion is on for this test only; cleanup turns it off again if a check fails first.
        Motion::setEnabled(true);
        // Never shown, so setOn puts the knob at 1 at once even with Motion on.
        VSwitch hidden(VSwitch::Size::regular);
        hidden.setOn(true);
        QCOMPARE(hidden.knobPosition(), 1.0);

        QWidget window;
        auto* shown = new VSwitch(VSwitch::Size::regular, Theme::switchOn, Theme::switchOff, QString(), &window);
        window.show();
        // The window must be exposed before setOn, because the slide runs only for a switch on
        // screen.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        shown->setOn(true);
        QVERIFY(shown->isOn());
        // Right after setOn the value is already on but the knob has not moved. QTRY_COMPARE runs
        // the event loop until the animation reaches the end or times out.
        QCOMPARE(shown->knobPosition(), 0.0); // on its way
        QTRY_COMPARE(shown->knobPosition(), 1.0);
        shown->setOn(false);
        QTRY_COMPARE(shown->knobPosition(), 0.0);
        // With Motion off, the knob jumps even though the switch is shown.
        Motion::setEnabled(false);
        shown->setOn(true);
        QCOMPARE(shown->knobPosition(), 1.0);
    }

    // Segment height against the expected side padding: 32 gives 14 and 33 gives 18, so the
    // padding widens just above a height of 32.
    void segmentWidths_data() {
        QTest::addColumn<qreal>("height");
        QTest::addColumn<qreal>("padding");
        QTest::newRow("32: narrow padding") << 32.0 << 14.0;
        QTest::newRow("33: wide padding") << 33.0 << 18.0;
    }

    void segmentWidths() {
        QFETCH(qreal, height);
        QFETCH(qreal, padding);
        // Built from the options, a segment height, a font size of 13 and the track colour.
        SegmentedControl control(tabs(), height, 13, Theme::muted);
        // Rules is selected, so segment 1's label is measured at weight 600 and the others at 500.
        control.setSelection(QVariant::fromValue(Tab::rules));
        QCOMPARE(control.segmentPadding(), padding);

        // The first segment starts 4 in from the track's left edge, and each later one starts 4
        // past the previous segment's right edge.
        qreal x = 4;
        const QList<QWidget*> segments = control.segments();
        QCOMPARE(segments.size(), 3);
        for (int i = 0; i < 3; ++i) {
            const QFont font = Fonts::sans(13, i == 1 ? 600 : 500);
            const qreal label = QFontMetricsF(font).horizontalAdvance(tabs()[i].label);
            const QRectF rect = control.segmentRect(i);
            QCOMPARE(rect.left(), x);
            QCOMPARE(rect.top(), 4.0);
            QCOMPARE(rect.height(), height);
            // The width is the label advance plus padding on both sides, rounded up by less than
            // 1. For example, a 40.3 label with padding 14 allows widths in [68.3, 69.3).
            QVERIFY2(
                rect.width() >= label + 2 * padding && rect.width() < label + 2 * padding + 1,
                qPrintable(
                    QStringLiteral("segment %1 is %2 wide for a label of %3").arg(i).arg(rect.width()).arg(label)));
            // Each segment widget sits exactly on its segmentRect.
            QCOMPARE(QRectF(segments[i]->geometry()), rect);
            x = rect.right() + 4;
        }
        // Its ideal size, fixed: 4 of track around the segments.
        QCOMPARE(control.size(), QSize(int(std::ceil(x)), int(std::ceil(height + 8))));
        QCOMPARE(control.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);

        // In a wide layout it keeps that size.
        QWidget holder;
        auto* layout = new QHBoxLayout(&holder);
        layout->addWidget(&control);
        // At 800 wide, the holder would stretch any widget that could grow; activate applies the
        // layout now rather than on a later event loop pass.
        holder.resize(800, 200);
        layout->activate();
        QCOMPARE(control.size(), control.sizeHint());
        // Detached before the function ends: holder is declared after control, so it is destroyed
        // first and would otherwise delete the stack-allocated control.
        layout->removeWidget(&control);
        control.setParent(nullptr);
    }

    // Both track colours in both schemes; each row also saves a screenshot named after its data
    // tag.
    void segmentLook_data() {
        QTest::addColumn<ColorScheme>("scheme");
        QTest::addColumn<bool>("tileTrack");
        QTest::newRow("muted-light") << ColorScheme::light << false;
        QTest::newRow("muted-dark") << ColorScheme::dark << false;
        QTest::newRow("tile-light") << ColorScheme::light << true;
        QTest::newRow("tile-dark") << ColorScheme::dark << true;
    }

    // The selected segment stands on an ink capsule with its label in the surface colour; the
    // others are dim labels on the track. The selection is plain to see: the capsule's pixels
    // stand at least 3:1 against the track's.
    void segmentLook() {
        QFETCH(ColorScheme, scheme);
        QFETCH(bool, tileTrack);
        const ThemeColor trackColor = tileTrack ? Theme::tile : Theme::muted;
        // Activity (index 0) is selected, and segment 2 serves as an unselected one to compare
        // against.
        SegmentedControl control(tabs(), 32, 13, trackColor);
        control.setSelection(QVariant::fromValue(Tab::activity));
        const QImage image = test::render(&control, scheme);
        test::saveScreenshot(image, QStringLiteral("segmented-") + QString::fromLatin1(QTest::currentDataTag()));
        const QColor track = trackColor.resolve(scheme);
        const QRectF selected = control.segmentRect(0);
        const QRectF other = control.segmentRect(2);
        // Beside the label, inside the segment's rounded end.
        const QColor thumbPixel = test::sample(image, QPointF(selected.left() + 8, selected.center().y()));
        // The same offset into an unselected segment finds the bare track.
        const QColor trackPixel = test::sample(image, QPointF(other.left() + 8, other.center().y()));
        FERNHOLM_COMPARE_COLOR(thumbPixel, Theme::ink.resolve(scheme), 2);
        FERNHOLM_COMPARE_COLOR(trackPixel, track, 2);
        // The two sampled pixels must reach a contrast ratio of at least 3.
        const qreal contrast = test::contrastRatio(thumbPixel, trackPixel);
        QVERIFY2(contrast >= 3.0, qPrintable(QStringLiteral("thumb against track %1:1").arg(contrast, 0, 'f', 2)));
        // Inside each segment, inset 12 from the sides and 6 from the top and bottom, the pixel
        // that test::mostDistinct finds against the fill should be the label colour: surface on
        // the selected capsule and dim on the track. The wider tolerance of 16 is used for these
        // label checks.
        FERNHOLM_COMPARE_COLOR(test::mostDistinct(image, selected.adjusted(12, 6, -12, -6), thumbPixel),
                               Theme::surface.resolve(scheme), 16);
        FERNHOLM_COMPARE_COLOR(test::mostDistinct(image, other.adjusted(12, 6, -12, -6), track),
                               Theme::dim.resolve(scheme), 16);
        // The track's capsule ends, and the page outside them.
        FERNHOLM_COMPARE_COLOR(test::sample(image, QPointF(0.5, 0.5)), backdrop(scheme), 2);
        // At x = 2, halfway down, the point lies inside the track's rounded end but before the
        // first segment at 4, so the track colour shows.
        FERNHOLM_COMPARE_COLOR(test::sample(image, QPointF(2, control.height() / 2.0)), track, 2);
    }

    // A value matching no option selects nothing: the index is -1 and every segment shows bare
    // track.
    void valueOutsideTheOptions() {
        SegmentedControl control(tabs(), 32, 13, Theme::muted);
        control.setSelection(QStringLiteral("settings"));
        QCOMPARE(control.selectedIndex(), -1);
        const QColor track = Theme::muted.resolve(ColorScheme::light);
        QImage image = test::render(&control, ColorScheme::light);
        for (int i = 0; i < 3; ++i) {
            const QRectF rect = control.segmentRect(i);
            FERNHOLM_COMPARE_COLOR(test::sample(image, QPointF(rect.left() + 8, rect.center().y())), track, 2);
        }

        QSignalSpy activated(&control, &SegmentedControl::activated);
        // A click at the centre of segment 2's widget emits activated with that option's value and
        // selects it, so its capsule now shows ink.
        QTest::mouseClick(control.segments()[2], Qt::LeftButton, {}, control.segments()[2]->rect().center());
        QCOMPARE(activated.count(), 1);
        QCOMPARE(activated.last().at(0).value<Tab>(), Tab::studio);
        QCOMPARE(control.selectedIndex(), 2);
        image = test::render(&control, ColorScheme::light);
        const QRectF rect = control.segmentRect(2);
        FERNHOLM_COMPARE_COLOR(test::sample(image, QPointF(rect.left() + 8, rect.center().y())),
                               Theme::ink.resolve(ColorScheme::light), 2);
    }

    // activated fires on every user press, including repeats on the segment already selected and
    // Space on it, and each one carries that segment's value.
    void clickOnTheSelectedSegmentWritesAgain() {
        SegmentedControl control(tabs(), 32, 13, Theme::muted);
        control.setSelection(QVariant::fromValue(Tab::rules));
        QSignalSpy activated(&control, &SegmentedControl::activated);
        QWidget* rules = control.segments()[1];
        QTest::mouseClick(rules, Qt::LeftButton, {}, rules->rect().center());
        QTest::mouseClick(rules, Qt::LeftButton, {}, rules->rect().center());
        QTest::keyClick(rules, Qt::Key_Space);
        QCOMPARE(activated.count(), 3);
        for (const auto& arguments : activated) {
            QCOMPARE(arguments.at(0).value<Tab>(), Tab::rules);
        }
        // Setting the value from outside is no click.
        control.setSelection(QVariant::fromValue(Tab::activity));
        QCOMPARE(activated.count(), 3);
        QCOMPARE(control.selectedIndex(), 0);
    }

    void segmentAccessibility() {
        SegmentedControl control(tabs(), 32, 13, Theme::muted);
        control.setAccessibleName(QStringLiteral("Section"));
        control.setSelection(QVariant::fromValue(Tab::rules));
        // A Grouping named by setAccessibleName, with one RadioButton child per option in order;
        // only the selection is checked.
        QAccessibleInterface* group = QAccessible::queryAccessibleInterface(&control);
        QCOMPARE(group->role(), QAccessible::Grouping);
        QCOMPARE(group->text(QAccessible::Name), QStringLiteral("Section"));
        QCOMPARE(group->childCount(), 3);
        for (int i = 0; i < 3; ++i) {
            QAccessibleInterface* segment = group->child(i);
            QCOMPARE(segment->role(), QAccessible::RadioButton);
            QCOMPARE(segment->text(QAccessible::Name), tabs()[i].label);
            QVERIFY(segment->state().checkable);
            QCOMPARE(bool(segment->state().checked), i == 1);
        }
        QSignalSpy activated(&control, &SegmentedControl::activated);
        // The press action on child 2 acts like a click: one activated, and the checked state
        // moves from rules to studio.
        group->child(2)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(activated.count(), 1);
        QVERIFY(group->child(2)->state().checked);
        QVERIFY(!group->child(1)->state().checked);
    }

    void screenshots() {
        // Builds two sheets, one with English labels and one with Polish labels, and saves each
        // through test::lightAndDark.
        for (const bool polish : {false, true}) {
            QWidget sheet;
            auto* grid = new QGridLayout(&sheet);
            grid->setContentsMargins(16, 16, 16, 16);
            grid->setHorizontalSpacing(14);
            grid->setVerticalSpacing(12);
            int row = 0;
            // One row per switch size: a caption, then four switches in the order enabled off,
            // enabled on, disabled off, disabled on.
            const QList<std::pair<VSwitch::Size, QString>> sizes{{VSwitch::Size::hero, QStringLiteral("hero")},
                                                                 {VSwitch::Size::regular, QStringLiteral("regular")},
                                                                 {VSwitch::Size::small, QStringLiteral("small")}};
            for (const auto& [size, name] : sizes) {
                const bool hero = size == VSwitch::Size::hero;
                auto* caption = new TextLabel(name, Fonts::sans(12), Theme::faint, &sheet);
                caption->setMaxLines(1);
                grid->addWidget(caption, row, 0);
                int column = 1;
                for (const bool enabled : {true, false}) {
                    for (const bool on : {false, true}) {
                        // Hero uses the live and heroOffTrack colours and the other sizes use
                        // switchOn and switchOff, as in the tests above.
                        auto* control = new VSwitch(size, hero ? Theme::live : Theme::switchOn,
                                                    hero ? Theme::heroOffTrack : Theme::switchOff, name, &sheet);
                        control->setOn(on);
                        control->setEnabled(enabled);
                        grid->addWidget(control, row, column++);
                    }
                }
                ++row;
            }
            // Plain int values here, so setSelection(1) below picks the second option.
            const QList<SegmentedControl::Option> options =
                polish ? QList<SegmentedControl::Option>{{0, QStringLiteral("Wszystko")},
                                                         {1, QStringLiteral("Zablokowane")},
                                                         {2, QStringLiteral("Zanonimizowane")}}
                       : QList<SegmentedControl::Option>{{0, QStringLiteral("All")},
                                                         {1, QStringLiteral("Blocked")},
                                                         {2, QStringLiteral("Anonymized")}};
            // Three height and font-size pairs, each on its own row spanning columns 1 to 4 with
            // option 1 selected.
            for (const auto& [height, fontSize] :
                 {std::pair{28.0, 12.0}, std::pair{32.0, 13.0}, std::pair{36.0, 14.0}}) {
                auto* picker = new SegmentedControl(options, height, fontSize, Theme::muted, &sheet);
                picker->setSelection(1);
                grid->addWidget(picker, row++, 1, 1, 4, Qt::AlignLeft);
            }
            auto* none = new SegmentedControl(options, 32, 13, Theme::muted, &sheet); // selects none
            grid->addWidget(none, row++, 1, 1, 4, Qt::AlignLeft);
            // Sized to its hint, so every row fits before it is rendered.
            sheet.resize(sheet.sizeHint());
            const QString name = polish ? QStringLiteral("controls-switches-pl") : QStringLiteral("controls-switches");
            // An empty result from saveScreenshot fails the test.
            QVERIFY(!test::saveScreenshot(test::lightAndDark(&sheet), name).isEmpty());
        }
    }
};

// Creates the application and runs each private slot in turn; the moc include supplies the
// Q_OBJECT code for this class, which is defined in the .cpp file.
QTEST_MAIN(SwitchesTest)
#include "tst_switches.moc"

// Every text and control colour of the theme against each surface it is drawn on, computed from
// the tokens by the WCAG formula, with the window light and dark: text reads at 4.5:1 or more;
// what alone shows where a control is and which state it is in (a switch's track, the edge of a
// field or a check box, a focus ring) at 3:1. A surface drawn in a scheme of its own (a dark
// feature card, the critical cards, the tray panel's cards, the hero drawn as the window's
// opposite) is resolved in that scheme, and so is what is drawn on it.

#include "FernholmApp/components/controls/PillButtonStyle.h"
#include "FernholmApp/theme/Theme.h"
#include "app/support/PixelProbes.h"
#include "app/support/ViewTesting.h"

#include <QTest>

using namespace fernholm;

namespace {

// The scheme a layer is drawn in, for a window in a given scheme.
enum class Drawn { window, opposite, light, dark };

struct Layer {
    ThemeColor color;
    Drawn drawn = Drawn::window;
};

ColorScheme schemeFor(Drawn drawn, ColorScheme window) {
    switch (drawn) {
    case Drawn::window:
        return window;
    case Drawn::opposite:
        return window == ColorScheme::light ? ColorScheme::dark : ColorScheme::light;
    case Drawn::light:
        return ColorScheme::light;
    case Drawn::dark:
        return ColorScheme::dark;
    }
    return window;
}

constexpr double text = 4.5;
constexpr double control = 3.0;

// White, as the sidebar's badge and the switch's knob are drawn.
constexpr ThemeColor white = Theme::fixed(0xFFFFFF);
// The tray panel's cards: the same near-black in both schemes.
constexpr ThemeColor trayCard = Theme::fixed(0x1E1E1E);

struct Case {
    QString name;
    Layer foreground;
    QList<Layer> surfaces; // from the bottom up; translucent ones are laid over what is below
    double minimum;
};

QList<Case> cases() {
    using D = Drawn;
    QList<Case> all;
    const auto add = [&all](const char* name, Layer foreground, QList<Layer> surfaces, double minimum) {
        all.append(Case{QString::fromUtf8(name), foreground, std::move(surfaces), minimum});
    };
    // Text of the pages, on the window's surfaces.
    const QList<std::pair<const char*, ThemeColor>> surfaces{
        {"panel", Theme::panel},        {"surface", Theme::surface}, {"sidebar", Theme::sidebar},
        {"inset", Theme::inset},        {"muted", Theme::muted},     {"sidebarCard", Theme::sidebarCard},
        {"warningBg", Theme::warningBg}};
    const QList<std::pair<const char*, ThemeColor>> inks{
        {"ink", Theme::ink}, {"dim", Theme::dim}, {"faint", Theme::faint}};
    for (const auto& [surfaceName, surface] : surfaces) {
        for (const auto& [inkName, ink] : inks) {
            all.append(
                Case{QStringLiteral("%1 on %2").arg(inkName, surfaceName), {ink}, {{Theme::panel}, {surface}}, text});
        }
    }
    // The tile holds logos, the allowlist's pills and a segmented track: no captions.
    add("ink on tile", {Theme::ink}, {{Theme::muted}, {Theme::tile}}, text);
    add("dim on tile", {Theme::dim}, {{Theme::muted}, {Theme::tile}}, text);
    add("warningInk on warningBg", {Theme::warningInk}, {{Theme::panel}, {Theme::warningBg}}, text);
    add("warningInk on the tray panel", {Theme::warningInk}, {{Theme::muted}}, text);
    add("token on surface", {Theme::token}, {{Theme::surface}}, text);
    add("tokenChip on tokenChipBg", {Theme::tokenChip}, {{Theme::surface}, {Theme::tokenChipBg}}, text);
    add("mark text", {Theme::ink}, {{Theme::surface}, {Theme::mark}}, text);
    // Placeholders as text: the entities table on its sand card, and the checked texts, where a
    // placeholder and a restored value stand on a tint of their own colour: the reply on a card,
    // the prompt on the dark feature card.
    add("token on muted", {Theme::token}, {{Theme::panel}, {Theme::muted}}, text);
    add("token on inset", {Theme::token}, {{Theme::panel}, {Theme::inset}}, text);
    add("token on its tint", {Theme::token}, {{Theme::surface}, {Theme::token.opacity(0.12)}}, text);
    add("restored value on its tint", {Theme::green}, {{Theme::surface}, {Theme::green.opacity(0.14)}}, text);
    add("token on its tint inside feature", {Theme::token, D::dark},
        {{Theme::feature}, {Theme::token.opacity(0.12), D::dark}}, text);
    add("restored value on its tint inside feature", {Theme::green, D::dark},
        {{Theme::feature}, {Theme::green.opacity(0.14), D::dark}}, text);
    // The problem report's preview, a feature card: its error line and the text as it is sent.
    add("critical inside feature", {Theme::critical, D::dark}, {{Theme::feature}}, text);
    add("tokenChip inside feature", {Theme::tokenChip, D::dark}, {{Theme::feature}}, text);

    // Pills.
    add("passed pill", {Theme::dim}, {{Theme::surface}, {Theme::neutralBg}}, text);
    add("redacted pill", {Theme::green}, {{Theme::surface}, {Theme::greenBg}}, text);
    add("blocked pill", {Theme::red}, {{Theme::surface}, {Theme::redBg}}, text);
    add("warning pill", {Theme::warningInk}, {{Theme::surface}, {Theme::warningIconBg}}, text);
    add("error banner", {Theme::red}, {{Theme::panel}, {Theme::redBg}}, text);

    // The hero and the current setup step, drawn as the window's opposite.
    add("heroInk on hero", {Theme::heroInk}, {{Theme::hero}}, text);
    add("heroDim on hero", {Theme::heroDim}, {{Theme::hero}}, text);
    add("provider chip on hero", {Theme::heroInk}, {{Theme::hero}, {Theme::heroChip}}, text);
    add("Turn off on hero", {Theme::red, D::opposite}, {{Theme::hero}}, text);
    add("step button", {Theme::hero}, {{Theme::heroInk}}, text);

    // Feature cards, forced dark, on their own fill.
    add("onFeature on feature", {Theme::onFeature, D::dark}, {{Theme::feature}}, text);
    add("onFeatureDim on feature", {Theme::onFeatureDim, D::dark}, {{Theme::feature}}, text);
    add("featureHint on feature", {Theme::featureHint, D::dark}, {{Theme::feature}}, text);
    add("ink inside feature", {Theme::ink, D::dark}, {{Theme::feature}}, text);
    add("dim inside feature", {Theme::dim, D::dark}, {{Theme::feature}}, text);
    add("feature pill", {Theme::onFeature, D::dark}, {{Theme::feature}, {Theme::featureControl, D::dark}}, text);

    // The critical cards.
    add("onFeature on criticalCard", {Theme::onFeature}, {{Theme::criticalCard}}, text);
    add("onFeatureDim on criticalCard", {Theme::onFeatureDim}, {{Theme::criticalCard}}, text);
    add("critical kicker", {Theme::critical}, {{Theme::criticalCard}}, text);
    add("outline button on criticalCard", {Theme::ink, D::dark}, {{Theme::criticalCard}}, text);
    add("capsule on criticalCard", {Theme::inverseInk}, {{Theme::onFeature}}, text);

    // The tray panel's cards and rows.
    add("onFeature on the tray's card", {Theme::onFeature}, {{trayCard}}, text);
    add("onFeatureDim on the tray's card", {Theme::onFeatureDim}, {{trayCard}}, text);
    add("tray row hover", {Theme::faint}, {{Theme::muted}, {Theme::surface.opacity(0.7)}}, text);

    // The sidebar's badge.
    add("critical badge", {white}, {{Theme::red, D::light}}, text);
    add("amber badge", {white}, {{Theme::badgeAmber}}, text);

    // Labelled buttons, each style on its fill, or on the surfaces it stands on when it has none.
    for (const PrimaryButton::Style style :
         {PrimaryButton::Style::primary, PrimaryButton::Style::large, PrimaryButton::Style::secondary,
          PrimaryButton::Style::destructive, PrimaryButton::Style::small, PrimaryButton::Style::smallOutline,
          PrimaryButton::Style::smallSand, PrimaryButton::Style::smallWhite, PrimaryButton::Style::light}) {
        const PillButtonStyle::Look look = PillButtonStyle::look(style);
        const QString name = QStringLiteral("button style %1").arg(int(style));
        if (look.fill) {
            all.append(Case{name, {look.foreground}, {{Theme::surface}, {*look.fill}}, text});
        } else {
            for (const auto& [surfaceName, surface] : surfaces) {
                all.append(Case{name + QStringLiteral(" on ") + QLatin1String(surfaceName),
                                {look.foreground},
                                {{Theme::panel}, {surface}},
                                text});
            }
        }
    }
    // The segmented control: the chosen label on its ink capsule, the others on the track.
    add("segment chosen", {Theme::surface}, {{Theme::ink}}, text);
    add("segment on muted", {Theme::dim}, {{Theme::surface}, {Theme::muted}}, text);

    // Controls: what alone shows them and their state.
    for (const auto& [surfaceName, surface] : QList<std::pair<const char*, ThemeColor>>{
             {"surface", Theme::surface}, {"inset", Theme::inset}, {"panel", Theme::panel}}) {
        const QString on = QStringLiteral(" on ") + QLatin1String(surfaceName);
        all.append(Case{QStringLiteral("switch off") + on, {Theme::switchOff}, {{surface}}, control});
        all.append(Case{QStringLiteral("switch on") + on, {Theme::switchOn}, {{surface}}, control});
        all.append(Case{QStringLiteral("field edge") + on, {Theme::fieldEdge}, {{surface}}, control});
        all.append(Case{QStringLiteral("focus ring") + on, {Theme::ink}, {{surface}}, control});
    }
    add("check box ticked", {Theme::accent}, {{Theme::surface}}, control);
    add("hero switch off", {Theme::heroOffTrack}, {{Theme::hero}}, control);
    add("hero switch on", {Theme::live}, {{Theme::hero}}, control);
    add("segment capsule on muted", {Theme::ink}, {{Theme::surface}, {Theme::muted}}, control);
    add("done setup step's tick", {white}, {{Theme::switchOn}}, control);
    return all;
}

QColor composite(const QList<Layer>& layers, ColorScheme window) {
    QColor result = Theme::background.resolve(window);
    for (const Layer& layer : layers) {
        result = test::over(layer.color.resolve(schemeFor(layer.drawn, window)), result);
    }
    return result;
}

} // namespace

class ContrastTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void contrast_data() {
        QTest::addColumn<QColor>("foreground");
        QTest::addColumn<QColor>("background");
        QTest::addColumn<double>("minimum");
        for (const ColorScheme window : {ColorScheme::light, ColorScheme::dark}) {
            for (const Case& c : cases()) {
                QTest::newRow(qPrintable(
                    QStringLiteral("%1, %2 window")
                        .arg(c.name, window == ColorScheme::light ? QStringLiteral("light") : QStringLiteral("dark"))))
                    << c.foreground.color.resolve(schemeFor(c.foreground.drawn, window))
                    << composite(c.surfaces, window) << c.minimum;
            }
        }
    }

    void contrast() {
        QFETCH(QColor, foreground);
        QFETCH(QColor, background);
        QFETCH(double, minimum);
        const double ratio = test::contrastRatio(test::over(foreground, background), background);
        QVERIFY2(ratio >= minimum, qPrintable(QStringLiteral("%1 on %2 reads %3:1, below %4:1")
                                                  .arg(test::describe(foreground), test::describe(background))
                                                  .arg(ratio, 0, 'f', 2)
                                                  .arg(minimum)));
    }

    // The formula itself, on the ends of its scale and a translucent colour.
    void formula() {
        QCOMPARE(test::contrastRatio(Qt::black, Qt::white), 21.0);
        QCOMPARE(test::contrastRatio(Qt::white, Qt::white), 1.0);
        QColor half(Qt::black);
        half.setAlphaF(0.5);
        const double ratio = test::contrastRatio(test::over(half, Qt::white), Qt::white);
        QVERIFY2(ratio > 3.9 && ratio < 4.1, qPrintable(QString::number(ratio))); // #808080 on white
    }
};

QTEST_MAIN(ContrastTest)
#include "tst_contrast.moc"

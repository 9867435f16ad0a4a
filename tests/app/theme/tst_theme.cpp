/*
 * Exercises the theme layer: fixed per-scheme colour values, alias identity, layout constants,
 * per-widget scheme forcing, the rule that picks light or dark from the app setting, desktop
 * preference and palette, live following of a desktop source, repaints on change, and the title
 * label fonts with their fallback. Every test shares the Appearance singleton, so init() resets it
 * before each one: it detaches any source, clears the setting and the portal value, and installs a
 * light palette. Swatch resolves its colour against itself at paint time, so rendered pixels show
 * which scheme reached each widget. ScriptedScheme plays the desktop, and PaintCounter records
 * repaints.
 */
#include "FernholmApp/components/text/TextLabel.h"
#include "FernholmApp/theme/Appearance.h"
#include "FernholmApp/theme/BrandFonts.h"
#include "FernholmApp/theme/Fonts.h"
#include "FernholmApp/theme/Theme.h"
#include "FernholmKit/platform/ColorSchemePortal.h"
#include "app/support/ViewTesting.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace fernholm;

// These declarations let the data tables carry a colour pointer and the scheme enum through
// addColumn and QFETCH.
Q_DECLARE_METATYPE(const fernholm::ThemeColor*)
Q_DECLARE_METATYPE(fernholm::ColorScheme)

namespace {

// Fills itself with one theme colour.
class Swatch : public QWidget {
public:
    // Keeps the ThemeColor itself rather than a resolved QColor, so each paint picks the value for
    // whatever scheme applies to this widget at that moment.
    Swatch(const ThemeColor& color, QWidget* parent = nullptr) : QWidget(parent), m_color(color) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // Resolving on this widget lets forced ancestors decide the colour; forcedSubtree checks
        // the resulting pixels.
        painter.fillRect(rect(), m_color.on(this));
    }

private:
    ThemeColor m_color;
};

// Counts its paints.
class PaintCounter : public QWidget {
public:
    // Public so a test can read it directly; it counts every paint, including the first one after
    // the window is shown.
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

// A desktop preference that the test sets.
class ScriptedScheme final : public ColorSchemeSource {
public:
    // Stays nullopt until assigned; nullopt stands for a desktop that states no preference, like
    // the "absent" rows.
    std::optional<uint> colorScheme() const override { return value; }
    void set(std::optional<uint> next) {
        value = next;
        // Emits even when the value is unchanged, so followsTheDesktop can check that Appearance
        // drops repeated values itself.
        Q_EMIT colorSchemeChanged();
    }
    std::optional<uint> value;
};

// Only the Window role changes, which is what the palette fallback reads. Flushing posted events
// delivers the palette change before returning, so the next scheme() call already sees it.
void setPaletteWindow(const QColor& window) {
    QPalette palette = QGuiApplication::palette();
    palette.setColor(QPalette::Window, window);
    QApplication::setPalette(palette);
    QCoreApplication::sendPostedEvents();
}

// QFont keeps letter spacing in 1/64 px.
bool sameTracking(qreal actual, qreal expected) {
    // Allows one 1/64 px step of rounding: -0.44 is stored as -28/64 = -0.4375, a difference of
    // 0.0025.
    return qAbs(actual - expected) <= 1.0 / 64;
}

// Light and dark palette windows; they decide the scheme only when neither the setting nor the
// portal does.
const QColor lightWindow(0xEF, 0xEF, 0xEF);
const QColor darkWindow(0x30, 0x30, 0x30);

} // namespace

class ThemeTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Also called at the end of titlesWithoutTheDisplayFace to restore the font roots that test
    // redirects.
    void initTestCase() { test::useBundledResources(); }

    void init() {
        // Detaches any source a previous test followed, so no later desktop signal can change the
        // scheme.
        Appearance::instance().follow(nullptr);
        Appearance::instance().setAppAppearance(QString());
        Appearance::instance().setPortalScheme(std::nullopt);
        setPaletteWindow(lightWindow);
        // Fails here if the reset does not bring the singleton back to light, rather than in a
        // later assertion.
        QCOMPARE(Appearance::instance().scheme(), ColorScheme::light);
    }

    void spotChecks_data() {
        // A pointer column, so each row names one of Theme's static colour objects.
        QTest::addColumn<const ThemeColor*>("color");
        QTest::addColumn<ColorScheme>("scheme");
        QTest::addColumn<QColor>("expected");
        // Builds the expected colour from RGB plus a fractional alpha; for example rgba(0x1E1E1E,
        // 0.07) stores alpha 18/255 ≈ 0.0706.
        const auto rgba = [](quint32 rgb, double alpha) {
            QColor c = QColor::fromRgb(rgb);
            c.setAlphaF(float(alpha));
            return c;
        };
        const auto light = ColorScheme::light;
        const auto dark = ColorScheme::dark;
        QTest::newRow("cardEdge light") << &Theme::cardEdge << light << rgba(0x1E1E1E, 0.07);
        QTest::newRow("cardEdge dark") << &Theme::cardEdge << dark << rgba(0xFFFFFF, 0.06);
        QTest::newRow("line light") << &Theme::line << light << rgba(0x1E1E1E, 0.08);
        QTest::newRow("line dark") << &Theme::line << dark << rgba(0xFFFFFF, 0.08);
        QTest::newRow("ink light") << &Theme::ink << light << rgba(0x1E1E1E, 1);
        QTest::newRow("ink dark") << &Theme::ink << dark << rgba(0xFAFAF9, 1);
        QTest::newRow("heroChip light") << &Theme::heroChip << light << rgba(0xFFFFFF, 0.08);
        QTest::newRow("heroChip dark") << &Theme::heroChip << dark << rgba(0x1E1E1E, 0.07);
        QTest::newRow("criticalEdge light") << &Theme::criticalEdge << light << rgba(0xEF7676, 0.35);
        QTest::newRow("criticalEdge dark") << &Theme::criticalEdge << dark << rgba(0xEF7676, 0.35);
        QTest::newRow("warningEdge light") << &Theme::warningEdge << light << rgba(0xE09A0D, 0.32);
        QTest::newRow("warningEdge dark") << &Theme::warningEdge << dark << rgba(0xE09A0D, 0.32);
        QTest::newRow("warningIconBg light") << &Theme::warningIconBg << light << rgba(0xE09A0D, 0.18);
        QTest::newRow("warningIconBg dark") << &Theme::warningIconBg << dark << rgba(0xE09A0D, 0.18);
        QTest::newRow("critical light") << &Theme::critical << light << rgba(0xEF7676, 1);
        QTest::newRow("critical dark") << &Theme::critical << dark << rgba(0xEF7676, 1);
        QTest::newRow("tokenChip light") << &Theme::tokenChip << light << rgba(0xE09A0D, 1);
        QTest::newRow("tokenChip dark") << &Theme::tokenChip << dark << rgba(0xE09A0D, 1);
        QTest::newRow("redBg light") << &Theme::redBg << light << rgba(0xB51515, 0.09);
        QTest::newRow("redBg dark") << &Theme::redBg << dark << rgba(0xEF7676, 0.12);
        QTest::newRow("feature light") << &Theme::feature << light << rgba(0x1E1E1E, 1);
        QTest::newRow("feature dark") << &Theme::feature << dark << rgba(0x101010, 1);
    }

    void spotChecks() {
        QFETCH(const ThemeColor*, color);
        QFETCH(ColorScheme, scheme);
        QFETCH(QColor, expected);
        // Resolves against an explicit scheme, independent of any widget or of the current app
        // scheme.
        const QColor resolved = color->resolve(scheme);
        // RGB is compared exactly with alpha masked out. Alpha gets 0.002 of slack because 8-bit
        // storage can be off by up to 1/510 ≈ 0.00196.
        QCOMPARE(resolved.rgb() & 0xFFFFFF, expected.rgb() & 0xFFFFFF);
        QVERIFY2(qAbs(resolved.alphaF() - expected.alphaF()) < 0.002,
                 qPrintable(QStringLiteral("alpha %1, expected %2").arg(resolved.alphaF()).arg(expected.alphaF())));
    }

    void aliasesAreTheirTargets() {
        // Compares addresses, so each alias must be the same object as its target, not merely an
        // equal copy.
        QCOMPARE(&Theme::accent, &Theme::ink);
        QCOMPARE(&Theme::sidebar, &Theme::background);
        QCOMPARE(&Theme::hairline, &Theme::line);
    }

    void metrics() {
        const QList<qreal> values{Theme::pagePaddingH, Theme::pagePaddingTop,  Theme::pagePadding,
                                  Theme::sectionGap,   Theme::contentMaxWidth, Theme::sidebarWidth,
                                  Theme::panelRadius,  Theme::cardRadius,      Theme::cardPadding,
                                  Theme::bannerRadius, Theme::rowRadius,       Theme::fieldRadius};
        // Pairs by position with the list above; reordering one list without the other mismatches
        // every value.
        QCOMPARE(values, (QList<qreal>{48, 40, 36, 24, 980, 232, 24, 20, 20, 14, 12, 12}));
    }

    void forcedSubtree() {
        // The 60×20 window is split three ways: plain covers x 0–20, the dark-forced card covers x
        // 20–60, and inside the card, inCard and the light-forced lightInside each take 20 px.
        QWidget window;
        window.resize(60, 20);
        auto* plain = new Swatch(Theme::ink, &window);
        plain->setGeometry(0, 0, 20, 20);
        auto* card = new QWidget(&window);
        card->setGeometry(20, 0, 40, 20);
        Appearance::force(card, ColorScheme::dark);
        auto* inCard = new Swatch(Theme::ink, card);
        inCard->setGeometry(0, 0, 20, 20);
        auto* lightInside = new QWidget(card);
        lightInside->setGeometry(20, 0, 20, 20);
        Appearance::force(lightInside, ColorScheme::light);
        auto* inLight = new Swatch(Theme::ink, lightInside);
        inLight->resize(20, 20);

        // plain has no forced ancestor, so it follows the app scheme, which init left light.
        QCOMPARE(Theme::ink.on(plain), QColor(0x1E, 0x1E, 0x1E));
        QCOMPARE(Theme::ink.on(inCard), QColor(0xFA, 0xFA, 0xF9));
        // The nearer forcing wins: lightInside's light overrides the card's dark for inLight.
        QCOMPARE(Theme::ink.on(inLight), QColor(0x1E, 0x1E, 0x1E));
        // With no widget, the app scheme decides.
        QCOMPARE(Theme::ink.on(nullptr), QColor(0x1E, 0x1E, 0x1E));

        // The colours reach the pixels: the window is painted light, the card dark.
        QWidget* root = &window;
        QImage image(root->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            // render() paints offscreen, so the window never has to be shown.
            root->render(&painter);
        }
        // Zero tolerance works because ink is opaque; x = 10, 30 and 50 sample plain, inCard and
        // inLight.
        FERNHOLM_COMPARE_COLOR(image.pixelColor(10, 10), QColor(0x1E, 0x1E, 0x1E), 0);
        FERNHOLM_COMPARE_COLOR(image.pixelColor(30, 10), QColor(0xFA, 0xFA, 0xF9), 0);
        FERNHOLM_COMPARE_COLOR(image.pixelColor(50, 10), QColor(0x1E, 0x1E, 0x1E), 0);

        // The window going dark leaves the card dark and its light island light.
        Appearance::instance().setAppAppearance(QStringLiteral("dark"));
        // Only plain moves with the app; the two forced subtrees keep their own schemes.
        QCOMPARE(Theme::ink.on(plain), QColor(0xFA, 0xFA, 0xF9));
        QCOMPARE(Theme::ink.on(inCard), QColor(0xFA, 0xFA, 0xF9));
        QCOMPARE(Theme::ink.on(inLight), QColor(0x1E, 0x1E, 0x1E));

        // Passing nullopt removes the forcing, so inCard follows the app again once it is back to
        // light.
        Appearance::force(card, std::nullopt);
        Appearance::instance().setAppAppearance(QStringLiteral("light"));
        QCOMPARE(Theme::ink.on(inCard), QColor(0x1E, 0x1E, 0x1E));
    }

    // A control marked opposite takes the scheme opposite to the one around it: the window's, or
    // that of a forced ancestor; and it follows the window's changes.
    void oppositeSubtree() {
        QWidget window;
        auto* hero = new QWidget(&window);
        auto* button = new Swatch(Theme::red, hero);
        // button flips whatever scheme surrounds it, and its children inherit the flipped scheme.
        Appearance::forceOpposite(button);
        auto* inside = new Swatch(Theme::red, button);
        auto* card = new QWidget(&window);
        Appearance::force(card, ColorScheme::dark);
        auto* onCard = new Swatch(Theme::red, card);
        Appearance::forceOpposite(onCard);

        const QColor lightRed(0xB5, 0x15, 0x15);
        const QColor darkRed(0xEF, 0x76, 0x76);
        QVERIFY(Appearance::isOpposite(button));
        QCOMPARE(Theme::red.on(hero), lightRed);
        QCOMPARE(Theme::red.on(button), darkRed);
        QCOMPARE(Theme::red.on(inside), darkRed);
        // onCard sits in a dark-forced card, so opposite yields light even though the window is
        // light.
        QCOMPARE(Theme::red.on(onCard), lightRed);

        Appearance::instance().setAppAppearance(QStringLiteral("dark"));
        QCOMPARE(Theme::red.on(hero), darkRed);
        QCOMPARE(Theme::red.on(button), lightRed);
        QCOMPARE(Theme::red.on(onCard), lightRed); // the card stays dark whatever the window
        Appearance::instance().setAppAppearance(QStringLiteral("light"));

        // Passing false clears the mark, so inside falls back to the surrounding light scheme.
        Appearance::forceOpposite(button, false);
        QVERIFY(!Appearance::isOpposite(button));
        QCOMPARE(Theme::red.on(inside), lightRed);
    }

    void appearance_data() {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<std::optional<uint>>("portal");
        QTest::addColumn<QColor>("window");
        QTest::addColumn<ColorScheme>("expected");
        const std::optional<uint> absent;
        const auto light = ColorScheme::light;
        const auto dark = ColorScheme::dark;
        // One Row gives two test rows, one per palette. "light" and "dark" always win. "system"
        // and the empty setting behave alike: portal 1 means dark, portal 2 means light, and 0,
        // absent or an unknown 7 fall back to the palette. "Dark" is not recognised and acts like
        // "system".
        struct Row {
            const char* setting;
            std::optional<uint> portal;
            // Only a row label, since an optional has no text form for the name.
            const char* portalName;
            ColorScheme onLightPalette;
            ColorScheme onDarkPalette;
        };
        const Row rows[] = {
            {"light", 1u, "1", light, light},
            {"light", 2u, "2", light, light},
            {"light", 0u, "0", light, light},
            {"light", absent, "absent", light, light},
            {"dark", 1u, "1", dark, dark},
            {"dark", 2u, "2", dark, dark},
            {"dark", 0u, "0", dark, dark},
            {"dark", absent, "absent", dark, dark},
            {"system", 1u, "1", dark, dark},
            {"system", 2u, "2", light, light},
            {"system", 0u, "0", light, dark},
            {"system", absent, "absent", light, dark},
            {"", 1u, "1", dark, dark},
            {"", 2u, "2", light, light},
            {"", 0u, "0", light, dark},
            {"", absent, "absent", light, dark},
            {"system", 7u, "unknown 7", light, dark},
            {"Dark", 2u, "2", light, light}, // settings are exact words
        };
        for (const Row& row : rows) {
            const QString name = QStringLiteral("setting '%1', portal %2")
                                     .arg(QLatin1String(row.setting), QLatin1String(row.portalName));
            QTest::newRow(qPrintable(name + QStringLiteral(", light palette")))
                << QString::fromLatin1(row.setting) << row.portal << lightWindow << row.onLightPalette;
            QTest::newRow(qPrintable(name + QStringLiteral(", dark palette")))
                << QString::fromLatin1(row.setting) << row.portal << darkWindow << row.onDarkPalette;
        }
    }

    void appearance() {
        QFETCH(QString, setting);
        QFETCH(std::optional<uint>, portal);
        QFETCH(QColor, window);
        QFETCH(ColorScheme, expected);
        // Checks the pure decision first, then the same inputs through the singleton.
        QCOMPARE(resolveColorScheme(setting, portal, window), expected);

        // The same through the live object, the palette reaching it as a change event.
        Appearance& appearance = Appearance::instance();
        ScriptedScheme desktop;
        // Assigned without a signal, so Appearance must read the value when it attaches or
        // recomputes.
        desktop.value = portal;
        appearance.follow(&desktop);
        appearance.setAppAppearance(setting);
        setPaletteWindow(window);
        QCOMPARE(appearance.scheme(), expected);
    }

    void followsTheDesktop() {
        Appearance& appearance = Appearance::instance();
        ScriptedScheme desktop;
        appearance.setAppAppearance(QStringLiteral("system"));
        appearance.follow(&desktop);
        // Created after follow(), so attaching to the source is not counted.
        QSignalSpy changes(&appearance, &Appearance::schemeChanged);

        // Before this, the setting is "system", the source says nothing and the palette is light,
        // so the scheme starts light. Value 1 turns it dark, which is the first signal.
        desktop.set(1u);
        QCOMPARE(appearance.scheme(), ColorScheme::dark);
        desktop.set(1u); // no change, no signal
        // Light again, the second signal; the repeated 1 before it added none.
        desktop.set(2u);
        QCOMPARE(appearance.scheme(), ColorScheme::light);
        QCOMPARE(changes.size(), 2);

        // The user's own choice wins over the desktop's.
        appearance.setAppAppearance(QStringLiteral("dark"));
        // Portal 2 alone would mean light, but the explicit "dark" setting decides.
        desktop.set(2u);
        QCOMPARE(appearance.scheme(), ColorScheme::dark);

        // A source that goes away leaves the last value, and no dangling pointer.
        appearance.setAppAppearance(QStringLiteral("system"));
        {
            // It carries value 1, so while followed the scheme is dark; it is destroyed at the
            // closing brace.
            ScriptedScheme shortLived;
            shortLived.value = 1u;
            appearance.follow(&shortLived);
        }
        QCOMPARE(appearance.scheme(), ColorScheme::dark);
        // Sets the portal value directly, without any source object.
        appearance.setPortalScheme(2u);
        QCOMPARE(appearance.scheme(), ColorScheme::light);
    }

    void aChangeRepaintsEveryWindow() {
        PaintCounter first;
        PaintCounter second;
        first.resize(40, 40);
        second.resize(40, 40);
        first.show();
        second.show();
        // Both top-level windows must be exposed before their paint counts mean anything.
        QVERIFY(QTest::qWaitForWindowExposed(&first));
        QVERIFY(QTest::qWaitForWindowExposed(&second));
        // Waits for the first paints, which can arrive after exposure, so the baselines include
        // them.
        QTRY_VERIFY(first.paints > 0 && second.paints > 0);
        const int firstBefore = first.paints;
        const int secondBefore = second.paints;

        Appearance::instance().setAppAppearance(QStringLiteral("dark"));
        // One scheme change must repaint every top-level window, not just the active one.
        QTRY_VERIFY(first.paints > firstBefore);
        QTRY_VERIFY(second.paints > secondBefore);
    }

    void titles_data() {
        QTest::addColumn<bool>("section");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("size");
        QTest::addColumn<qreal>("tracking");
        QTest::newRow("page title") << false << QStringLiteral("Activity") << 40 << -1.6;
        // The empty-text rows show that size and tracking do not depend on the text.
        QTest::newRow("empty page title") << false << QString() << 40 << -1.6;
        QTest::newRow("section title") << true << QStringLiteral("Recent") << 22 << -0.44;
        QTest::newRow("empty section title") << true << QString() << 22 << -0.44;
    }

    void titles() {
        QFETCH(bool, section);
        QFETCH(QString, text);
        QFETCH(int, size);
        QFETCH(qreal, tracking);
        // The labels have no parent, so the unique_ptr owns and deletes them.
        std::unique_ptr<TextLabel> label(section ? TextLabel::sectionTitle(text) : TextLabel::title(text));
        QCOMPARE(label->text(), text);
        // QFontInfo reports the family actually matched, so this fails if Spectral did not load,
        // not only if it was never requested.
        QCOMPARE(QFontInfo(label->font()).family(), QStringLiteral("Spectral"));
        QCOMPARE(label->font().pixelSize(), size);
        QCOMPARE(label->font().letterSpacingType(), QFont::AbsoluteSpacing);
        QVERIFY(sameTracking(label->font().letterSpacing(), tracking));
        // Compares the ThemeColor, so the label keeps the theme colour rather than a fixed QColor.
        QCOMPARE(label->color(), Theme::ink);
    }

    void titlesWithoutTheDisplayFace() {
        QTemporaryDir empty;
        // The root contains a Fonts folder with no files in it, so the display face cannot load.
        QVERIFY(QDir(empty.path()).mkpath(QStringLiteral("Fonts")));
        BrandFonts::setResourceRoots(QStringList{empty.path()});
        const QString system = QFontInfo(QFontDatabase::systemFont(QFontDatabase::GeneralFont)).family();

        // Both labels are built while the roots point at the empty folder; the roots are restored
        // before the checks, so later tests get the display face again.
        std::unique_ptr<TextLabel> title(TextLabel::title(QString()));
        std::unique_ptr<TextLabel> section(TextLabel::sectionTitle(QStringLiteral("Recent")));
        test::useBundledResources();

        for (TextLabel* label : {title.get(), section.get()}) {
            // Fallback: the system general font at Medium weight, with the same size and tracking
            // as the display face.
            QCOMPARE(QFontInfo(label->font()).family(), system);
            QCOMPARE(label->font().weight(), QFont::Medium);
            QCOMPARE(label->color(), Theme::ink);
        }
        QCOMPARE(title->font().pixelSize(), 40);
        QVERIFY(sameTracking(title->font().letterSpacing(), -1.6));
        QCOMPARE(section->font().pixelSize(), 22);
        QVERIFY(sameTracking(section->font().letterSpacing(), -0.44));
    }

    void titleScreenshot() {
        QWidget sheet;
        sheet.resize(420, 120);
        // Text outside Latin-1 exercises glyphs beyond ASCII in both title styles.
        auto* title = TextLabel::title(QStringLiteral("Aktywność → Activity"), &sheet);
        title->setGeometry(16, 12, 400, 52);
        auto* section = TextLabel::sectionTitle(QStringLiteral("Zażółć gęślą jaźń"), &sheet);
        section->setGeometry(16, 70, 400, 32);
        const QImage image = test::lightAndDark(&sheet);
        // The assertion requires only a non-empty return from saveScreenshot.
        QVERIFY(!test::saveScreenshot(image, QStringLiteral("theme-titles")).isEmpty());
        // Ink lands on the page: some pixel of the title's first letter is near-black in light.
        const QImage light = test::render(&sheet, ColorScheme::light);
        bool inked = false;
        // Scans x 16–59 and y 20–59 inside the title's 16,12 400×52 box and stops at the first
        // pixel within 40 of ink.
        for (int x = 16; x < 60 && !inked; ++x) {
            for (int y = 20; y < 60 && !inked; ++y) {
                inked = test::near(test::sample(light, QPointF(x + 0.25, y + 0.25)), QColor(0x1E, 0x1E, 0x1E), 40);
            }
        }
        QVERIFY(inked);
    }
};

// Provides the application object that palettes, fonts and widgets need; the moc include is
// required because ThemeTest is declared in this .cpp.
QTEST_MAIN(ThemeTest)
#include "tst_theme.moc"

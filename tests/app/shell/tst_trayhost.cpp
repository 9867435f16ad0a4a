// The tray host without a real tray: the icon it picks, its menu, its panel window.
#include "FernholmApp/model/AlertsModel.h"
#include "FernholmApp/model/AppModel.h"
#include "FernholmApp/shell/TrayWiring.h"
#include "FernholmApp/shell/tray/MenuBarPopover.h"
#include "FernholmApp/shell/tray/PopoverRow.h"
#include "FernholmApp/shell/tray/TrayHost.h"
#include "FernholmApp/shell/tray/TrayPanelWindow.h"
#include "FernholmApp/theme/BrandFonts.h"
#include "FernholmKit/text/L10n.h"
#include "app/support/AppModelAccess.h"
#include "app/support/LayoutTesting.h"
#include "app/support/TestPlatform.h"
#include "app/support/ViewTesting.h"
#include "support/StatusFixtures.h"

#include <QAction>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

using namespace fernholm;
using namespace fernholm::test;

// These declarations let the types be used as QTest data columns and be read back with QFETCH.
Q_DECLARE_METATYPE(std::optional<fernholm::Status>)
Q_DECLARE_METATYPE(fernholm::TraySymbol)
Q_DECLARE_METATYPE(fernholm::AlertLayout)
Q_DECLARE_METATYPE(fernholm::ProtectionSummary)
Q_DECLARE_METATYPE(fernholm::SidecarLink)

namespace {

// A Status with protection on plus a finding of kind "bypass". The sidebar reads it as
// needsAttention, and the tray shows markOff.
std::optional<Status> partly() {
    Status s = status(Protection::on, true);
    s.browserBypass = findingsOfKinds({QStringLiteral("bypass")});
    return s;
}

// Only the level varies; the fixed id and title are enough to fill an AlertLayout bucket.
AppAlert alertOf(AlertLevel level) {
    AppAlert alert;
    alert.id = QStringLiteral("some_alert");
    alert.level = level;
    alert.title = QStringLiteral("Something");
    return alert;
}

// Builds a real AppModel over the fake platform. The three TrayHost hooks count opening the
// window, checking a prompt and quitting; the fourth hook is left empty. tray is declared after
// model, so it is destroyed first, before the model its parts came from.
struct Host {
    Host() {
        model = std::make_unique<AppModel>(quickConfig(), fakes.platform());
        tray = std::make_unique<TrayHost>(
            trayParts(*model), TrayHost::Hooks{[this] { ++windows; }, [this] { ++prompts; }, [this] { ++quits; }, {}});
    }
    // Skips separators so that the positions in this list match menuAction's indices.
    QStringList menuTexts() const {
        QStringList texts;
        for (QAction* action : tray->menu()->actions()) {
            if (!action->isSeparator()) {
                texts << action->text();
            }
        }
        return texts;
    }
    // Uses the same filtering as menuTexts, so indices 0 to 2 pick the entries "Open", "Check" and
    // "Quit".
    QAction* menuAction(int index) const {
        QList<QAction*> actions;
        for (QAction* action : tray->menu()->actions()) {
            if (!action->isSeparator()) {
                actions << action;
            }
        }
        return actions.at(index);
    }

    TestPlatform fakes;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<TrayHost> tray;
    int windows = 0;
    int prompts = 0;
    int quits = 0;
};

// Whether the image has opaque pixels that stand out against `background`.
bool standsOut(const QImage& icon, const QColor& background) {
    // Composites the icon over the given background, then counts pixels whose lightness differs
    // from it by more than 120. On white (lightness 255) a pixel needs lightness below 135; on
    // 0x202020 (lightness 32) it needs lightness above 152. For a 22-pixel-wide icon, at least 22
    // such pixels are required.
    QImage over(icon.size(), QImage::Format_ARGB32_Premultiplied);
    over.fill(background);
    {
        QPainter p(&over);
        p.drawImage(0, 0, icon);
    }
    int contrasting = 0;
    for (int y = 0; y < over.height(); ++y) {
        for (int x = 0; x < over.width(); ++x) {
            const QColor c = over.pixelColor(x, y);
            if (std::abs(c.lightness() - background.lightness()) > 120) {
                ++contrasting;
            }
        }
    }
    return contrasting >= over.width(); // at least a line's worth of pixels
}

} // namespace

class TrayHostTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        useBundledResources();
        L10n::setLanguage(QStringLiteral("en"));
    }
    // Repeats the setup after every test function: symbol() points the resource roots at an empty
    // directory, and retranslate() switches to Polish.
    void cleanup() {
        useBundledResources();
        L10n::setLanguage(QStringLiteral("en"));
    }

    // What each summary of the sidebar shows in the tray: the protected mark only with protection
    // on and nothing critical; a critical alert makes the off mark whatever the gateway says.
    void symbol_data() {
        QTest::addColumn<AlertLayout>("layout");
        QTest::addColumn<std::optional<Status>>("status");
        QTest::addColumn<SidecarLink>("link");
        QTest::addColumn<bool>("imagesShipped");
        QTest::addColumn<ProtectionSummary>("summary");
        QTest::addColumn<TraySymbol>("symbol");
        const std::optional<Status> on = status(Protection::on, true);
        const std::optional<Status> off = status(Protection::off);
        AlertLayout critical;
        critical.critical = {alertOf(AlertLevel::critical)};
        AlertLayout warning;
        warning.warnings = {alertOf(AlertLevel::warning)};
        const AlertLayout none;
        // Returns the reference so the << chain fills that same row.
        const auto row = [](const char* name) -> QTestData& {
            return QTest::newRow(name);
        };

        row("protected") << none << on << SidecarLink::trusted << true << ProtectionSummary::protected_
                         << TraySymbol::mark;
        row("not protected: a critical alert while the gateway says on")
            << critical << on << SidecarLink::trusted << true << ProtectionSummary::notProtected << TraySymbol::markOff;
        row("not protected: protection failed")
            << none << std::optional<Status>(status(Protection::error)) << SidecarLink::trusted << true
            << ProtectionSummary::notProtected << TraySymbol::markOff;
        row("not protected: the gateway stopped") << critical << std::optional<Status>() << SidecarLink::stopped << true
                                                  << ProtectionSummary::notProtected << TraySymbol::markOff;
        // needsAttention does not fix the symbol on its own. A warning with protection on keeps
        // the mark, while a browser bypass or a warning while paused gives markOff.
        row("needs attention: a warning while on")
            << warning << on << SidecarLink::trusted << true << ProtectionSummary::needsAttention << TraySymbol::mark;
        row("needs attention: a browser goes round it") << none << partly() << SidecarLink::trusted << true
                                                        << ProtectionSummary::needsAttention << TraySymbol::markOff;
        row("needs attention: a warning while paused") << warning << off << SidecarLink::trusted << true
                                                       << ProtectionSummary::needsAttention << TraySymbol::markOff;
        row("paused") << none << off << SidecarLink::trusted << true << ProtectionSummary::paused
                      << TraySymbol::markOff;
        row("paused: no status yet") << none << std::optional<Status>() << SidecarLink::trusted << true
                                     << ProtectionSummary::paused << TraySymbol::markOff;
        row("checking: protection starts")
            << none << std::optional<Status>(status(Protection::starting)) << SidecarLink::trusted << true
            << ProtectionSummary::checking << TraySymbol::markOff;
        row("checking: the gateway is proven again")
            << none << on << SidecarLink::checking << true << ProtectionSummary::checking << TraySymbol::markOff;
        row("checking: the gateway restarts")
            << none << on << SidecarLink::restarting << true << ProtectionSummary::checking << TraySymbol::markOff;
        // When no images are shipped, glyph symbols replace the marks: onGlyph for protected and
        // offGlyph for not protected.
        row("protected, no images") << none << on << SidecarLink::trusted << false << ProtectionSummary::protected_
                                    << TraySymbol::onGlyph;
        row("not protected, no images") << critical << on << SidecarLink::trusted << false
                                        << ProtectionSummary::notProtected << TraySymbol::offGlyph;
    }
    void symbol() {
        QFETCH(AlertLayout, layout);
        QFETCH(std::optional<Status>, status);
        QFETCH(SidecarLink, link);
        QFETCH(bool, imagesShipped);
        QFETCH(ProtectionSummary, summary);
        QFETCH(TraySymbol, symbol);
        // An empty temporary directory used as the only resource root stands in for no shipped
        // images. It lives until the function returns.
        QTemporaryDir empty;
        if (!imagesShipped) {
            BrandFonts::setResourceRoots(QStringList{empty.path()});
        }
        // The row's premise: the sidebar shows this summary for these parts.
        QCOMPARE(protectionSummary(layout, protectionUIState(status, link, false)), summary);
        // The symbol is derived from the same layout, status and link as the summary checked just
        // above.
        QCOMPARE(TrayHost::symbol(layout, status, link, false), symbol);
        // Whatever is drawn reads on a light panel and on a dark one.
        const QImage icon = TrayHost::icon(symbol).pixmap(QSize(22, 22)).toImage();
        QCOMPARE(icon.size(), QSize(22, 22));
        QVERIFY(standsOut(icon, Qt::white));
        QVERIFY(standsOut(icon, QColor(0x20, 0x20, 0x20)));
        // The screenshot name uses the symbol's integer value, with a "glyph" prefix when no
        // images were shipped.
        saveScreenshot(TrayHost::icon(symbol).pixmap(QSize(64, 64)).toImage(),
                       QString::fromLatin1(imagesShipped ? "tray-icon-%1" : "tray-icon-glyph-%1").arg(int(symbol)));
    }

    // The icon follows the model as the sidebar does: the gateway's "on" shows the protected mark
    // until a critical alert says otherwise, and the link counts.
    void iconFollowsWhatTheSidebarSays() {
        Host h;
        // A fresh model with no status yet shows markOff, matching the "paused: no status yet"
        // row.
        QCOMPARE(h.tray->currentSymbol(), TraySymbol::markOff);
        test::AppModelAccess::setStatus(*h.model, status(Protection::on, true));
        QCOMPARE(h.tray->currentSymbol(), TraySymbol::mark);

        // A critical degraded condition: the window reads "Not protected", and so does the tray.
        Status certificateGone = status(Protection::on, true);
        certificateGone.degraded =
            QList<Degraded>{degraded(QStringLiteral("ca_untrusted"), QStringLiteral("critical"))};
        test::AppModelAccess::setStatus(*h.model, certificateGone);
        // Checks the premise first: the sidebar's own summary for this status reads notProtected.
        QCOMPARE(protectionSummary(h.model->alerts().layout(false),
                                   protectionUIState(h.model->protection().status(), SidecarLink::trusted, false)),
                 ProtectionSummary::notProtected);
        QCOMPARE(h.tray->currentSymbol(), TraySymbol::markOff);

        test::AppModelAccess::setStatus(*h.model, status(Protection::on, true));
        QCOMPARE(h.tray->currentSymbol(), TraySymbol::mark);
        // The gateway's status says on, but it is no longer known to be ours.
        test::AppModelAccess::setLink(*h.model, SidecarLink::checking);
        QCOMPARE(h.tray->currentSymbol(), TraySymbol::markOff);
        test::AppModelAccess::setLink(*h.model, SidecarLink::trusted);
        QCOMPARE(h.tray->currentSymbol(), TraySymbol::mark);
        test::AppModelAccess::setStatus(*h.model, partly());
        QCOMPARE(h.tray->currentSymbol(), TraySymbol::markOff);
        // The tooltip begins with the app name on a line of its own.
        QVERIFY(h.tray->trayIcon()->toolTip().startsWith(QStringLiteral("Tarvine\n")));
    }

    void theIconIsSetOnlyWhenItsImageChanges() {
        Host h;
        // The cache key identifies the QIcon object, so an unchanged key shows the tray did not
        // receive a new icon.
        const qint64 off = h.tray->trayIcon()->icon().cacheKey();
        // Telemetry and fields the icon does not show: the tray keeps the icon it has.
        Status busy = status(Protection::off);
        // Ten polls change only uptimeS and memoryMb, which the icon does not show, so the key
        // must stay the same on every one.
        for (int poll = 1; poll <= 10; ++poll) {
            busy.uptimeS = poll;
            busy.memoryMb = 100.0 + poll;
            test::AppModelAccess::setStatus(*h.model, busy);
            QCOMPARE(h.tray->trayIcon()->icon().cacheKey(), off);
        }
        test::AppModelAccess::setStatus(*h.model, status(Protection::on, true));
        const qint64 on = h.tray->trayIcon()->icon().cacheKey();
        QVERIFY(on != off);
        test::AppModelAccess::setStatus(*h.model, partly());
        // The bypass turns the symbol to markOff, so a new icon must be set.
        QVERIFY(h.tray->trayIcon()->icon().cacheKey() != on);
        QCOMPARE(h.tray->currentSymbol(), TraySymbol::markOff);
    }

    void contextMenu() {
        Host h;
        // Three entries in this order, with separators excluded. Triggering each one once must
        // call only its own hook, once.
        QCOMPARE(h.menuTexts(), (QStringList{"Open Tarvine", "Check a prompt", "Quit"}));
        QCOMPARE(h.tray->trayIcon()->contextMenu(), h.tray->menu());
        h.menuAction(0)->trigger();
        h.menuAction(1)->trigger();
        h.menuAction(2)->trigger();
        QCOMPARE(h.windows, 1);
        QCOMPARE(h.prompts, 1);
        QCOMPARE(h.quits, 1);
    }

    void retranslate() {
        Host h;
        // Sets an off status first so the tooltip carries the protection-off message that is
        // compared after the switch.
        test::AppModelAccess::setStatus(*h.model, status(Protection::off));
        const QString english = h.tray->trayIcon()->toolTip();
        L10n::setLanguage(QStringLiteral("pl"));
        // Changing the language alone is not checked; retranslate() is called explicitly before
        // the menu and tooltip are compared.
        h.tray->retranslate();
        QCOMPARE(h.menuTexts(), (QStringList{"Otwórz Tarvine", "Sprawdź prompt", "Zakończ"}));
        QCOMPARE(h.tray->trayIcon()->toolTip(), QStringLiteral("Tarvine\nOchrona jest wyłączona"));
        QVERIFY(h.tray->trayIcon()->toolTip() != english);
        // The tray must still use the same menu object after retranslating.
        QCOMPARE(h.tray->trayIcon()->contextMenu(), h.tray->menu());
        // The panel is built again in the new language, and still works.
        h.tray->showPanel();
        QVERIFY(h.tray->isPanelVisible());
        // The first panel row carries the translated text. Clicking it runs the window hook and
        // hides the panel.
        QCOMPARE(h.tray->panel()->actionRows().first()->accessibleName(), QStringLiteral("Otwórz Tarvine"));
        QTest::mouseClick(h.tray->panel()->actionRows().first(), Qt::LeftButton);
        QCOMPARE(h.windows, 1);
        QVERIFY(!h.tray->isPanelVisible());
    }

    // The panel's entries act on the press, as a menu's do: the window comes forward on the
    // strength of the press, which is what some compositors grant an activation for. The release
    // that follows does nothing more.
    void thePanelsEntriesActOnThePress_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("windows");
        QTest::addColumn<int>("quits");
        // Both the open row and the check-a-prompt row are expected to run the window hook, and
        // only the quit row the quit hook. The prompts counter is not checked here.
        QTest::newRow("Open Tarvine") << 0 << 1 << 0;
        QTest::newRow("Check a prompt") << 1 << 1 << 0;
        QTest::newRow("Quit") << 2 << 0 << 1;
    }
    void thePanelsEntriesActOnThePress() {
        QFETCH(int, row);
        QFETCH(int, windows);
        QFETCH(int, quits);
        Host h;
        h.tray->showPanel();
        PopoverRow* entry = h.tray->panel()->actionRows().at(row);
        // Counts are read right after the press, then again after the release, which must change
        // nothing. (40, 18) is a point inside the row.
        QTest::mousePress(entry, Qt::LeftButton, {}, QPoint(40, 18));
        QCOMPARE(h.windows, windows);
        QCOMPARE(h.quits, quits);
        QTest::mouseRelease(entry, Qt::LeftButton, {}, QPoint(40, 18));
        QCOMPARE(h.windows, windows);
        QCOMPARE(h.quits, quits);
        QVERIFY(!h.tray->isPanelVisible());
    }

    void panelWindow() {
        Host h;
        QVERIFY(!h.tray->isPanelVisible());
        h.tray->togglePanel();
        QVERIFY(h.tray->isPanelVisible());
        QWidget* window = h.tray->panelWindow();
        // The panel is a frameless tool window exactly MenuBarPopover::panelWidth wide.
        QVERIFY(window->windowFlags().testFlag(Qt::Tool));
        QVERIFY(window->windowFlags().testFlag(Qt::FramelessWindowHint));
        QCOMPARE(window->width(), MenuBarPopover::panelWidth);
        // Without an icon geometry (no tray here) it still lies on the screen.
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        // The failure message prints the window's position and size.
        QVERIFY2(screen.contains(window->geometry()), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                                     .arg(window->x())
                                                                     .arg(window->y())
                                                                     .arg(window->width())
                                                                     .arg(window->height())));
        // Escape hides the panel, and two toggles in a row bring it back to hidden.
        QTest::keyClick(window, Qt::Key_Escape);
        QVERIFY(!h.tray->isPanelVisible());
        h.tray->togglePanel();
        QVERIFY(h.tray->isPanelVisible());
        h.tray->togglePanel();
        QVERIFY(!h.tray->isPanelVisible());
    }

    // The panel's window has rounded corners: cut to the outline where the window system may not
    // compose translucent windows, transparent with a shadow round the panel where it does.
    void panelWindowShape_data() {
        QTest::addColumn<bool>("translucent");
        QTest::newRow("shape cut to the outline") << false;
        QTest::newRow("translucent, with a shadow") << true;
    }
    void panelWindowShape() {
        QFETCH(bool, translucent);
        // The panel window is built directly with the translucency choice, and a 200x120 swatch is
        // placed in its layout.
        TrayPanelWindow window(translucent, {});
        auto* panel = new Swatch(Theme::muted, QSize(200, 120));
        window.layout()->addWidget(panel);
        window.show();
        settle();
        // A translucent window grows by shadowMargin on every side: with margin m it measures (200
        // + 2m) x (120 + 2m), and the panel starts at (m, m).
        const int margin = translucent ? TrayPanelWindow::shadowMargin : 0;
        QCOMPARE(window.size(), QSize(200 + 2 * margin, 120 + 2 * margin));
        QCOMPARE(window.panelRect(), QRect(margin, margin, 200, 120));
        const QRect box = window.panelRect();
        if (!translucent) {
            QVERIFY(window.mask().contains(box.center()));
            // The top-centre point is inside the mask, so only the corners are cut and not the
            // whole top edge.
            QVERIFY(window.mask().contains(QPoint(box.center().x(), box.top())));
            for (const QPoint corner : {box.topLeft(), box.topRight(), box.bottomLeft(), box.bottomRight()}) {
                QVERIFY2(!window.mask().contains(corner),
                         qPrintable(QStringLiteral("%1,%2").arg(corner.x()).arg(corner.y())));
            }
            return;
        }
        QVERIFY(window.testAttribute(Qt::WA_TranslucentBackground));
        // A translucent window has no mask; its corners come from transparency instead.
        QVERIFY(window.mask().isEmpty());
        const QImage image = window.grab().toImage();
        const auto alphaAt = [&](QPoint p) {
            return image.pixelColor(p).alpha();
        };
        // Nothing at the window's corners; a shadow beside the panel and, deeper, below it.
        QCOMPARE(alphaAt(QPoint(0, 0)), 0);
        // Samples taken 2 px right of the panel and 2 px below it: the shadow below must be deeper
        // than the one beside.
        const int beside = alphaAt(QPoint(box.right() + 2, box.center().y()));
        const int below = alphaAt(QPoint(box.center().x(), box.bottom() + 2));
        QVERIFY2(beside > 0 && below > beside,
                 qPrintable(QStringLiteral("beside %1, below %2").arg(beside).arg(below)));
        // The shadow is black (red 0), and it has faded to fully transparent by the window's
        // bottom edge.
        QCOMPARE(image.pixelColor(QPoint(box.center().x(), box.bottom() + 2)).red(), 0);
        QCOMPARE(alphaAt(QPoint(box.center().x(), window.height() - 1)), 0);
    }

    void quitFromThePanelHidesItFirst() {
        Host h;
        h.tray->showPanel();
        // The last row is Quit: it runs the quit hook once, and the panel ends up hidden.
        QTest::mouseClick(h.tray->panel()->actionRows().last(), Qt::LeftButton);
        QCOMPARE(h.quits, 1);
        QVERIFY(!h.tray->isPanelVisible());
    }
};

QTEST_MAIN(TrayHostTest)
#include "tst_trayhost.moc"

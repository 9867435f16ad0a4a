// The home page on a model that never starts: the test sets the model's state and watches what
// the page shows and which actions it calls. Where an action must reach a gateway (providers,
// request detail) a loopback server stands in for it and records what arrives.
#include "FernholmApp/components/activity/EventDetail.h"
#include "FernholmApp/components/activity/EventRowList.h"
#include "FernholmApp/components/activity/RedactionTable.h"
#include "FernholmApp/components/activity/ReportBlockedButton.h"
#include "FernholmApp/components/activity/StatusWidgets.h"
#include "FernholmApp/components/alerts/CriticalAlertViews.h"
#include "FernholmApp/components/alerts/MoreAlertsLine.h"
#include "FernholmApp/components/alerts/WarningAlertViews.h"
#include "FernholmApp/components/controls/PrimaryButton.h"
#include "FernholmApp/components/controls/TextLink.h"
#include "FernholmApp/components/controls/VSwitch.h"
#include "FernholmApp/components/layout/Page.h"
#include "FernholmApp/components/layout/Surface.h"
#include "FernholmApp/components/text/SectionLabel.h"
#include "FernholmApp/components/text/TextLabel.h"
#include "FernholmApp/model/AppModel.h"
#include "FernholmApp/model/Supervision.h"
#include "FernholmApp/pages/home/HomeCounters.h"
#include "FernholmApp/pages/home/HomeScreen.h"
#include "FernholmApp/theme/Theme.h"
#include "FernholmKit/text/L10n.h"
#include "app/support/ActivityFeedAccess.h"
#include "app/support/AppModelAccess.h"
#include "app/support/PixelProbes.h"
#include "app/support/TestPlatform.h"
#include "app/support/ViewTesting.h"
#include "support/StatusFixtures.h"
#include "support/TestHttpServer.h"

#include <QAccessible>
#include <QApplication>
#include <QGuiApplication>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace fernholm;
using namespace fernholm::test;

// Each test builds a Home fixture: a model with fake platform services, its link set to trusted,
// and a HomeScreen whose two navigation callbacks only count their calls. The test then drives the
// model through the test::AppModelAccess and ActivityFeedAccess setters and reads back what the
// page shows: label texts, widget visibility, focus, the accessibility tree, or rendered pixels.
// Data-driven tests pair a _data slot that builds rows with a slot that fetches them by column
// name; these two metatype declarations let SidecarLink and std::optional<Status> travel as
// columns. Tests that need another language set it before building Home, and cleanup puts English
// back.
Q_DECLARE_METATYPE(fernholm::SidecarLink)
Q_DECLARE_METATYPE(std::optional<fernholm::Status>)

namespace {

// Builds one event whose time encodes its position as minutes after midnight on 5 March. Each
// event carries one PERSON token and a PERSON entity count of 1.
Event anEvent(int position, const QString& status) {
    Event e;
    // Hour is position / 60 and minute is position % 60, both zero-padded. For example, 61 gives
    // "2025-03-05T01:01:00Z" and 600 gives "10:00:00Z". Positions from 1440 on would give an hour
    // of 24 or more.
    e.ts = QStringLiteral("2025-03-05T%1:%2:00Z")
               .arg(position / 60, 2, 10, QLatin1Char('0'))
               .arg(position % 60, 2, 10, QLatin1Char('0'));
    e.surface = QStringLiteral("chatgpt");
    e.status = status;
    e.tokens = {QStringLiteral("[PERSON_1]")};
    e.entities = {{QStringLiteral("PERSON"), 1}};
    return e;
}

// The title and body embed the id: id "ca" gives the title "Alert ca". Every alert built here
// carries the retryProtection action.
AppAlert alertOf(const QString& id, AlertLevel level) {
    AppAlert a;
    a.id = id;
    a.level = level;
    a.title = QStringLiteral("Alert %1").arg(id);
    a.body = QStringLiteral("What happened with %1.").arg(id);
    a.action = AlertAction::retryProtection();
    return a;
}

// The page's four counters come from this status as "14", "12", "340", "2". The first is the sum
// of the entity counts (PERSON 9 + EMAIL 5), then redacted, passed and blocked.
Status onStatus() {
    Status s = status(Protection::on, true);
    s.counters.redacted = 12;
    s.counters.passed = 340;
    s.counters.blocked = 2;
    s.counters.entities = {{QStringLiteral("PERSON"), 9}, {QStringLiteral("EMAIL"), 5}};
    return s;
}

// A model that never starts and its home page in a window of its own. With a server, the
// model's client believes a gateway listens on the server's port.
struct Home {
    // With no server the config gets port 0. The screen is built last because it takes the model
    // by reference.
    explicit Home(TestHttpServer* server = nullptr, const AlertLayout& layout = AlertLayout::empty) {
        model = std::make_unique<AppModel>(quickConfig(server ? server->port() : 0), fakes.platform());
        if (server) {
            model->client().gate()->proven(Clock::now());
        }
        // The link is set before the screen exists, so the page starts in the trusted state. Tests
        // that want another link set it afterwards and rely on the page following the change.
        test::AppModelAccess::setLink(*model, SidecarLink::trusted);
        screen = std::make_unique<HomeScreen>(
            *model, layout, [this] { ++activity; }, [this] { ++providers; });
        // The focus tests shrink this to 900×640 before showing.
        screen->resize(900, 1300);
    }
    // QVERIFY inside this helper returns only from show(). A window that is never exposed records
    // a failure, but the calling test carries on.
    void show() {
        screen->show();
        QVERIFY(QTest::qWaitForWindowExposed(screen.get()));
    }

    // Members are destroyed in reverse order. So the screen goes before the model it references,
    // and the model goes before the fake platform it was given.
    TestPlatform fakes;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<HomeScreen> screen;
    // Calls of the "all activity" callback. navigationLinks expects exactly one.
    int activity = 0;
    // Calls of the "manage providers" callback, counted the same way.
    int providers = 0;
};

// Reads the stat values in the page's order, to compare against four-element lists such as the
// dashes or the numbers from onStatus().
QStringList counters(const HomeScreen& screen) {
    QStringList values;
    for (const TextLabel* label : screen.statValues()) {
        values << label->text();
    }
    return values;
}

} // namespace

class HomeScreenTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs once for the whole run. cleanup() resets the language after each test, because several
    // tests switch to Polish.
    void initTestCase() {
        useBundledResources();
        L10n::setLanguage(QStringLiteral("en"));
    }
    void cleanup() { L10n::setLanguage(QStringLiteral("en")); }

    // Each row sets a link, an optional status and the stuck flag, then names the expected
    // eyebrow, headline, four counter texts, and whether "Turn off" shows in place of the switch.
    void heroFollowsTheLink_data() {
        QTest::addColumn<SidecarLink>("link");
        QTest::addColumn<std::optional<Status>>("status");
        QTest::addColumn<bool>("stuck");
        QTest::addColumn<QString>("eyebrow");
        QTest::addColumn<QString>("headline");
        QTest::addColumn<QStringList>("counters");
        QTest::addColumn<bool>("turnOff");
        // checking and restarting show dashes and "Turn off" even when a status exists. stopped
        // shows dashes whether or not the proxy is stuck.
        const std::optional<Status> none;
        const std::optional<Status> on = onStatus();
        // One em dash per counter, for states where the page shows no numbers.
        const QStringList dashes(4, QStringLiteral("—"));
        // The same four numbers derived in onStatus().
        const QStringList numbers{"14", "12", "340", "2"};
        QTest::newRow("checking") << SidecarLink::checking << on << false << "CHECKING…"
                                  << "Protection is starting…" << dashes << true;
        QTest::newRow("restarting") << SidecarLink::restarting << none << false << "CHECKING…"
                                    << "Protection is starting…" << dashes << true;
        QTest::newRow("stopped, proxy stuck") << SidecarLink::stopped << on << true << "PAUSED"
                                              << "Protection is paused" << dashes << false;
        QTest::newRow("stopped") << SidecarLink::stopped << none << false << "PAUSED"
                                 << "Protection is paused" << dashes << false;
        // A trusted link with no status, or with an error status, shows zeros rather than dashes.
        QTest::newRow("trusted, no status") << SidecarLink::trusted << none << false << "PAUSED"
                                            << "Protection is paused" << QStringList(4, QStringLiteral("0")) << false;
        QTest::newRow("trusted, on") << SidecarLink::trusted << on << false << "PROTECTED"
                                     << "Your chats are protected" << numbers << false;
        Status partial = onStatus();
        // A bypass finding changes only the eyebrow; the headline and the counters stay as for
        // "trusted, on".
        partial.browserBypass = findingsOfKinds({QStringLiteral("bypass")});
        QTest::newRow("trusted, partly") << SidecarLink::trusted << std::optional<Status>(partial) << false
                                         << "PARTLY PROTECTED"
                                         << "Your chats are protected" << numbers << false;
        Status checking = onStatus();
        // A "checking" finding changes both eyebrow and headline, yet the counters still show the
        // numbers.
        checking.browserBypass = findingsOfKinds({QStringLiteral("checking")});
        QTest::newRow("trusted, browsers checked")
            << SidecarLink::trusted << std::optional<Status>(checking) << false << "CHECKING…"
            << "Checking browsers…" << numbers << false;
        QTest::newRow("trusted, starting")
            << SidecarLink::trusted << std::optional<Status>(status(Protection::starting)) << false << "CHECKING…"
            << "Protection is starting…" << dashes << false;
        QTest::newRow("trusted, error") << SidecarLink::trusted << std::optional<Status>(status(Protection::error))
                                        << false << "PAUSED"
                                        << "Protection is paused" << QStringList(4, QStringLiteral("0")) << false;
    }
    // The page is never shown here, and no event loop runs between the setters and the checks. So
    // the page must update before each setter returns. The link is set last.
    void heroFollowsTheLink() {
        QFETCH(SidecarLink, link);
        QFETCH(std::optional<Status>, status);
        QFETCH(bool, stuck);
        Home home;
        test::AppModelAccess::setStatus(*home.model, status);
        test::AppModelAccess::setProxyStuck(*home.model, stuck);
        test::AppModelAccess::setLink(*home.model, link);
        QFETCH(QString, eyebrow);
        QFETCH(QString, headline);
        QFETCH(QStringList, counters);
        QFETCH(bool, turnOff);
        const HomeScreen& screen = *home.screen;
        QCOMPARE(screen.eyebrowLabel()->text(), eyebrow);
        QCOMPARE(screen.headlineLabel()->text(), headline);
        // The global qualifier is needed because the fetched local QStringList named counters
        // hides the helper function.
        QCOMPARE(::counters(screen), counters);
        // isVisibleTo checks visibility relative to the screen, so it works while the window is
        // still hidden.
        QCOMPARE(screen.turnOffButton()->isVisibleTo(home.screen.get()), turnOff);
        QCOMPARE(screen.heroSwitch()->isVisibleTo(home.screen.get()), !turnOff);
    }

    // The switch state, its label and the explanation text all follow the status when it goes from
    // on to off, without the page being shown.
    void explanationAndSwitchFollowOn() {
        Home home;
        test::AppModelAccess::setStatus(*home.model, onStatus());
        QVERIFY(home.screen->heroSwitch()->isOn());
        QVERIFY(home.screen->explanationLabel()->text().startsWith(QLatin1String("Names, ID numbers")));
        QCOMPARE(home.screen->heroSwitch()->label(), QStringLiteral("Pause protection"));
        test::AppModelAccess::setStatus(*home.model, status(Protection::off));
        QVERIFY(!home.screen->heroSwitch()->isOn());
        QVERIFY(home.screen->explanationLabel()->text().startsWith(QLatin1String("What you send")));
        QCOMPARE(home.screen->heroSwitch()->label(), QStringLiteral("Turn protection on"));
    }

    // With no entity counts, the first counter is their sum over nothing: "0", not a dash.
    void emptyEntitiesCountZero() {
        Home home;
        Status s = onStatus();
        s.counters.entities.clear();
        test::AppModelAccess::setStatus(*home.model, s);
        QCOMPARE(home.screen->statValues().first()->text(), QStringLiteral("0"));
    }

    // Each label agrees with its number, and assistive technology reads the row as one element
    // whose name is built from the same words.
    void countersAgreeWithTheirNumbers_data() {
        // Each row gives a language and four counts, and the sentence expected both from the
        // visible labels and as the accessible name. The Polish rows cover the plural forms for 1,
        // for 22/3/4/2, and for 12/5/112/0. In these rows 22 and 12 take different forms.
        QTest::addColumn<QString>("language");
        QTest::addColumn<qint64>("replaced");
        QTest::addColumn<qint64>("redacted");
        QTest::addColumn<qint64>("passed");
        QTest::addColumn<qint64>("blocked");
        QTest::addColumn<QString>("spoken");

        QTest::newRow("en") << "en" << qint64(1) << qint64(2) << qint64(5) << qint64(0)
                            << "1 value replaced, 2 messages redacted, 5 passed unchanged, 0 blocked";
        QTest::newRow("pl one") << "pl" << qint64(1) << qint64(1) << qint64(1) << qint64(1)
                                << "1 zastąpiona wartość, 1 zmieniona wiadomość, 1 bez zmian, 1 zablokowane żądanie";
        QTest::newRow("pl few") << "pl" << qint64(22) << qint64(3) << qint64(4) << qint64(2)
                                << "22 zastąpione wartości, 3 zmienione wiadomości, 4 bez zmian, "
                                   "2 zablokowane żądania";
        QTest::newRow("pl many") << "pl" << qint64(12) << qint64(5) << qint64(112) << qint64(0)
                                 << "12 zastąpionych wartości, 5 zmienionych wiadomości, 112 bez zmian, "
                                    "0 zablokowanych żądań";
    }
    void countersAgreeWithTheirNumbers() {
        QFETCH(QString, language);
        QFETCH(qint64, replaced);
        QFETCH(qint64, redacted);
        QFETCH(qint64, passed);
        QFETCH(qint64, blocked);
        QFETCH(QString, spoken);
        // Set before Home is built, so the page's texts come out in this language.
        L10n::setLanguage(language);
        Home home;
        Status s = status(Protection::on, true);
        s.counters.entities = {{QStringLiteral("PERSON"), replaced}};
        s.counters.redacted = redacted;
        s.counters.passed = passed;
        s.counters.blocked = blocked;
        test::AppModelAccess::setStatus(*home.model, s);
        home.show();

        // Rebuilds the sentence as value, space, label for each counter, joined with ", ".
        // statValues and statLabels are read by the same index, so they must match in length and
        // order.
        QStringList shown;
        for (qsizetype i = 0; i < home.screen->statValues().size(); ++i) {
            shown << home.screen->statValues().at(i)->text() + u' ' + home.screen->statLabels().at(i)->text();
        }
        QCOMPARE(shown.join(QStringLiteral(", ")), spoken);

        // The counters widget must expose one accessible element with the whole sentence as its
        // name and no children, so a reader meets the numbers only through it.
        QAccessibleInterface* row = QAccessible::queryAccessibleInterface(home.screen->counters());
        QVERIFY(row);
        QCOMPARE(row->text(QAccessible::Name), spoken);
        QCOMPARE(row->childCount(), 0);
        // The row is reached from the page like any element, and its labels are not.
        QAccessibleInterface* stats = QAccessible::queryAccessibleInterface(home.screen->statsRow());
        QVERIFY(stats);
        // Breadth-first walk over every accessible node under the stats row. takeFirst makes it
        // visit level by level.
        QList<QAccessibleInterface*> pending{stats};
        int rows = 0;
        while (!pending.isEmpty()) {
            QAccessibleInterface* node = pending.takeFirst();
            // Any node whose name holds the first label's text, "value replaced" in English, fails
            // the test unless it is the counters element itself.
            QVERIFY2(!node->text(QAccessible::Name).contains(home.screen->statLabels().first()->text()) || node == row,
                     qPrintable(node->text(QAccessible::Name)));
            rows += node == row ? 1 : 0;
            for (int i = 0; i < node->childCount(); ++i) {
                pending << node->child(i);
            }
        }
        // The counters element must be reached exactly once from the stats row.
        QCOMPARE(rows, 1);

        // A new count renames the one element.
        s.counters.redacted = redacted + 1;
        // The same interface pointer must report a new name after the count changes, and still
        // have no children. The element is renamed in place, not replaced.
        test::AppModelAccess::setStatus(*home.model, s);
        QVERIFY(row->text(QAccessible::Name) != spoken);
        QCOMPARE(row->childCount(), 0);
    }

    // Even though the status has numbers, the restarting link dashes every counter. The first
    // label takes the form the data above shows for 12, and the spoken text starts with the dash.
    void countersDashedWhileStarting() {
        L10n::setLanguage(QStringLiteral("pl"));
        Home home;
        test::AppModelAccess::setStatus(*home.model, onStatus());
        test::AppModelAccess::setLink(*home.model, SidecarLink::restarting);
        QCOMPARE(counters(*home.screen), QStringList(4, QStringLiteral("—")));
        QCOMPARE(home.screen->statLabels().first()->text(), QStringLiteral("zastąpionych wartości"));
        QVERIFY(home.screen->counters()->spoken().startsWith(QStringLiteral("— zastąpionych wartości, ")));
    }

    // The switch is enabled only with a status that is not starting and a model that is not busy.
    // off and error count as usable.
    void switchEnabled_data() {
        QTest::addColumn<std::optional<Status>>("status");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("no status") << std::optional<Status>() << false << false;
        QTest::newRow("starting") << std::optional<Status>(status(Protection::starting)) << false << false;
        QTest::newRow("busy") << std::optional<Status>(onStatus()) << true << false;
        QTest::newRow("on") << std::optional<Status>(onStatus()) << false << true;
        QTest::newRow("off") << std::optional<Status>(status(Protection::off)) << false << true;
        QTest::newRow("error") << std::optional<Status>(status(Protection::error)) << false << true;
    }
    void switchEnabled() {
        QFETCH(std::optional<Status>, status);
        QFETCH(bool, busy);
        Home home;
        // Status first, then busy: the last row needs both in place before the check.
        test::AppModelAccess::setStatus(*home.model, status);
        test::AppModelAccess::setBusy(*home.model, busy);
        QFETCH(bool, enabled);
        QCOMPARE(home.screen->heroSwitch()->isEnabled(), enabled);
    }

    void switchTogglesProtection() {
        Home home;
        test::AppModelAccess::setStatus(*home.model, status(Protection::off));
        home.show();
        // The spy must exist before the click, since the signal is sent during it. Only the fact
        // that it fired is checked, not the busy value.
        QSignalSpy busy(&home.model->supervision(), &Supervision::busyChanged);
        QTest::mouseClick(home.screen->heroSwitch(), Qt::LeftButton);
        // toggleProtection() marks the model busy before it asks the gateway.
        QVERIFY(!busy.isEmpty());
    }

    void turnOffForcesAStop() {
        Home home;
        test::AppModelAccess::setLink(*home.model, SidecarLink::checking);
        home.show();
        QTest::mouseClick(home.screen->turnOffButton(), Qt::LeftButton);
        // The stop may land after the click returns, so QTRY_COMPARE polls until the link reads
        // stopped or the default timeout runs out.
        QTRY_COMPARE(home.model->supervision().link(), SidecarLink::stopped);
    }

    // The page's own report link makes a request with no row and the category "other". A blocked
    // row's link instead names its request id and "wrongly_blocked".
    void reportAProblem() {
        Home home;
        home.show();
        QTest::mouseClick(home.screen->reportLink(), Qt::LeftButton);
        QVERIFY(home.model->issueRequest());
        QCOMPARE(home.model->issueRequest()->row, std::nullopt);
        QCOMPARE(home.model->issueRequest()->category, QStringLiteral("other"));
    }

    void navigationLinks() {
        Home home;
        home.show();
        // Each link must call only its own callback, once per click.
        QTest::mouseClick(home.screen->allActivityLink(), Qt::LeftButton);
        QTest::mouseClick(home.screen->manageProvidersLink(), Qt::LeftButton);
        QCOMPARE(home.activity, 1);
        QCOMPARE(home.providers, 1);
    }

    void criticalAlertReplacesTheHero_data() {
        QTest::addColumn<bool>("withWarning");
        QTest::newRow("critical only") << false;
        QTest::newRow("critical and a warning") << true;
    }
    void criticalAlertReplacesTheHero() {
        QFETCH(bool, withWarning);
        Home home;
        test::AppModelAccess::setStatus(*home.model, onStatus());
        home.show();
        // Before any alert, a point 12 px inside the bottom-right corner of the stats row shows
        // the plain surface colour, within a tolerance of 3.
        const QImage before = render(home.screen.get(), ColorScheme::light, 1.0);
        const QRect statsBefore =
            QRect(home.screen->statsRow()->mapTo(home.screen.get(), QPoint()), home.screen->statsRow()->size());
        // Stepping 12 px in keeps the probe off the row's edge and its rounded corner.
        const QPoint probeBefore = statsBefore.bottomRight() - QPoint(12, 12);
        FERNHOLM_COMPARE_COLOR(sample(before, probeBefore), Theme::surface.resolve(ColorScheme::light), 3);

        AlertLayout layout;
        layout.critical = {alertOf(QStringLiteral("ca"), AlertLevel::critical)};
        if (withWarning) {
            layout.warnings = {alertOf(QStringLiteral("w"), AlertLevel::warning)};
        }
        home.screen->setAlertLayout(layout);
        // A critical alert brings the critical block in and hides the hero. The "also needs
        // attention" label and the alerts section show only when a warning comes with it.
        QVERIFY(home.screen->criticalHero());
        QVERIFY(home.screen->criticalHero()->isVisible());
        QVERIFY(!home.screen->hero()->isVisible());
        QCOMPARE(home.screen->alsoNeedsAttentionLabel()->isVisible(), withWarning);
        QCOMPARE(home.screen->alertsSection()->isVisible(), withWarning);

        const QImage after = render(home.screen.get(), ColorScheme::light, 1.0);
        // The probe is recomputed after the layout change, since the stats row can move once the
        // hero is replaced.
        const QRect stats =
            QRect(home.screen->statsRow()->mapTo(home.screen.get(), QPoint()), home.screen->statsRow()->size());
        const QPoint probe = stats.bottomRight() - QPoint(12, 12);
        // The expected colour is the surface at 60% opacity composited over the page background:
        // the stats row is drawn faded under a critical alert.
        const QColor faded = over(Theme::surface.opacity(0.6).resolve(ColorScheme::light),
                                  Theme::background.resolve(ColorScheme::light));
        FERNHOLM_COMPARE_COLOR(sample(after, probe), faded, 4);
        saveScreenshot(lightAndDark(home.screen.get()),
                       withWarning ? QStringLiteral("home-critical-and-warning") : QStringLiteral("home-critical"));

        // With no critical alert, criticalHero() returns null rather than a hidden block, and the
        // hero shows again.
        home.screen->setAlertLayout(AlertLayout::empty);
        QVERIFY(!home.screen->criticalHero());
        QVERIFY(home.screen->hero()->isVisible());
    }

    // The switch had the focus: the critical block that takes the hero's place keeps it, the page
    // stays where it was, and the hero takes it back when the critical alert goes.
    void focusStaysWhereTheHeroWas() {
        Home home;
        test::AppModelAccess::setStatus(*home.model, onStatus());
        // The smaller window is set before showing. The scroll value is captured after showing and
        // must not change when the hero is swapped.
        home.screen->resize(900, 640);
        home.show();
        home.screen->activateWindow();
        // Keyboard focus only settles in an active window, so the test waits for activation before
        // setting focus.
        QVERIFY(QTest::qWaitForWindowActive(home.screen.get()));
        home.screen->heroSwitch()->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), home.screen->heroSwitch());
        const QScrollBar* scroll = home.screen->page()->verticalScrollBar();
        const int scrolled = scroll->value();

        AlertLayout layout;
        layout.critical = {alertOf(QStringLiteral("ca"), AlertLevel::critical)};
        home.screen->setAlertLayout(layout);
        // Focus moves to the critical block within setAlertLayout itself. processEvents then runs
        // posted work before the scroll position is compared.
        QCOMPARE(QApplication::focusWidget(), home.screen->criticalHero());
        QCoreApplication::processEvents();
        QCOMPARE(scroll->value(), scrolled);

        home.screen->setAlertLayout(AlertLayout::empty);
        // When the critical alert goes, focus returns to the hero, not to the switch that held it
        // first.
        QCOMPARE(QApplication::focusWidget(), home.screen->hero());
        QCoreApplication::processEvents();
        QCOMPARE(scroll->value(), scrolled);
    }

    // The switch and "Turn off" take each other's place, and the focus with it, never the link
    // after them; a switch that cannot be used yet leaves it with the hero until it can.
    void focusGoesWithTheHeroControl() {
        Home home;
        test::AppModelAccess::setStatus(*home.model, onStatus());
        home.screen->resize(900, 640);
        home.show();
        home.screen->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(home.screen.get()));
        home.screen->heroSwitch()->setFocus(Qt::TabFocusReason);

        // A checking link hides the switch, and the focus moves to "Turn off" at once.
        test::AppModelAccess::setLink(*home.model, SidecarLink::checking);
        QVERIFY(home.screen->heroSwitch()->isHidden());
        QCOMPARE(QApplication::focusWidget(), home.screen->turnOffButton());
        test::AppModelAccess::setLink(*home.model, SidecarLink::trusted);
        QCOMPARE(QApplication::focusWidget(), home.screen->heroSwitch());

        // Clearing the status while "Turn off" holds focus means the switch comes back disabled
        // when the link returns to trusted. A switch with no status is disabled, so focus parks on
        // the hero.
        test::AppModelAccess::setLink(*home.model, SidecarLink::checking);
        test::AppModelAccess::setStatus(*home.model, std::nullopt); // the gateway has not answered yet
        test::AppModelAccess::setLink(*home.model, SidecarLink::trusted);
        QVERIFY(!home.screen->heroSwitch()->isEnabled());
        QCOMPARE(QApplication::focusWidget(), home.screen->hero());
        // Once a status arrives the switch becomes usable, and the focus moves on to it.
        test::AppModelAccess::setStatus(*home.model, onStatus());
        QCOMPARE(QApplication::focusWidget(), home.screen->heroSwitch());
    }

    // The hero is drawn as the window's opposite, and so is the red of its "Turn off" button:
    // the label reads on the hero in either scheme.
    void turnOffReadsOnTheHero_data() {
        QTest::addColumn<QString>("appearance");
        QTest::newRow("light") << QStringLiteral("light");
        QTest::newRow("dark") << QStringLiteral("dark");
    }
    void turnOffReadsOnTheHero() {
        QFETCH(QString, appearance);
        Home home;
        test::AppModelAccess::setLink(*home.model, SidecarLink::checking);
        home.show();
        QVERIFY(home.screen->turnOffButton()->isVisible());
        // The forced appearance applies to the colours read through on(widget). It is set back
        // before the verdict, so a failing QVERIFY2, which returns from the test, still leaves it
        // restored.
        Appearance::instance().setAppAppearance(appearance);
        const QColor label = Theme::red.on(home.screen->turnOffButton());
        const QColor hero = Theme::hero.on(home.screen->hero());
        Appearance::instance().setAppAppearance(QString());
        // 4.5:1 is the WCAG AA contrast minimum for normal-size text.
        const double ratio = contrastRatio(label, hero);
        QVERIFY2(ratio >= 4.5,
                 qPrintable(QStringLiteral("%1 on %2: %3:1").arg(describe(label), describe(hero)).arg(ratio)));
    }

    void alertCardsAreKeptById() {
        Home home;
        AlertLayout layout;
        // Two warnings plus one more counted in moreWarnings show the "more alerts" line. Without
        // a critical alert, the "also needs attention" label stays hidden.
        layout.warnings = {alertOf(QStringLiteral("a"), AlertLevel::warning),
                           alertOf(QStringLiteral("b"), AlertLevel::warning)};
        layout.moreWarnings = 1;
        AppAlert notice = alertOf(QStringLiteral("n"), AlertLevel::notice);
        notice.page = AppTab::providers; // shown here whatever its page
        layout.notice = notice;
        home.screen->setAlertLayout(layout);
        home.show();
        AlertCard* b = home.screen->alertCardFor(QStringLiteral("b"));
        QVERIFY(b);
        QVERIFY(home.screen->alertCardFor(QStringLiteral("n")));
        QVERIFY(home.screen->moreAlertsLine()->isVisible());
        QVERIFY(!home.screen->alsoNeedsAttentionLabel()->isVisible());

        // Dropping "a" and retitling "b" must keep b's card object and update its text in place.
        // a's card is gone, and the more line hides when moreWarnings reaches 0.
        layout.warnings.removeFirst();
        layout.warnings.first().title = QStringLiteral("Changed");
        layout.moreWarnings = 0;
        home.screen->setAlertLayout(layout);
        QCOMPARE(home.screen->alertCardFor(QStringLiteral("b")), b);
        QCOMPARE(b->titleLabel()->text(), QStringLiteral("Changed"));
        QVERIFY(!home.screen->alertCardFor(QStringLiteral("a")));
        QVERIFY(!home.screen->moreAlertsLine()->isVisible());
    }

    void privateWindowNotesShow() {
        Home home;
        Status s = onStatus();
        // One incognito finding gives one visible note row and shows the alerts section. A status
        // without findings empties the notes and hides the section again.
        s.browserBypass = findingsOfKinds({QStringLiteral("incognito")});
        test::AppModelAccess::setStatus(*home.model, s);
        home.show();
        QCOMPARE(home.screen->noteRows().size(), 1);
        QVERIFY(home.screen->noteRows().first()->isVisible());
        QVERIFY(home.screen->alertsSection()->isVisible());
        test::AppModelAccess::setStatus(*home.model, onStatus());
        QVERIFY(home.screen->noteRows().isEmpty());
        QVERIFY(!home.screen->alertsSection()->isVisible());
    }

    void chipsForEnabledStableProviders() {
        Home home;
        // Chips appear for ChatGPT (enabled, fourth value none) and Le Chat (enabled, false).
        // Claude is disabled and Gemini's fourth value is true, so neither gets one.
        test::AppModelAccess::setProviders(*home.model, {provider("chatgpt", "ChatGPT", true, std::nullopt),
                                                         provider("claude", "Claude", false, std::nullopt),
                                                         provider("gemini", "Gemini", true, true),
                                                         provider("mistral", "Le Chat", true, false)});
        QStringList names;
        for (const ProviderChip* chip : home.screen->providerChips()) {
            names << chip->displayName();
        }
        QCOMPARE(names, (QStringList{"ChatGPT", "Le Chat"}));
        ProviderChip* kept = home.screen->providerChips().first();
        // A new list that still holds chatgpt keeps the same chip object and drops the rest.
        test::AppModelAccess::setProviders(*home.model, {provider("chatgpt", "ChatGPT", true, false)});
        QCOMPARE(home.screen->providerChips(), QList<ProviderChip*>{kept});
    }

    void recentShowsTheLastListedEvents() {
        Home home;
        QList<Event> events;
        for (int i = 0; i < 200; ++i) {
            events << anEvent(i, QStringLiteral("passed"));
        }
        events[10].status = QStringLiteral("redacted");
        events[150].status = QStringLiteral("blocked");
        events[199].status = QStringLiteral("document_redacted");
        // An event's id is the offset plus its index. With offset 40, indices 10, 150 and 199
        // become ids 50, 190 and 239. The passed events are not listed, and the rows come newest
        // first.
        ActivityFeedAccess::setRecentEvents(home.model->activity(), events, 40);
        QList<qint64> ids;
        for (const ActivityRow& row : home.screen->recentList()->rows()) {
            ids << row.id;
        }
        QCOMPARE(ids, (QList<qint64>{239, 190, 50}));
        QVERIFY(!home.screen->recentEmptyLabel()->isVisibleTo(home.screen.get()));
    }

    void recentEmptyText_data() {
        QTest::addColumn<Protection>("protection");
        QTest::addColumn<QString>("text");
        QTest::newRow("on") << Protection::on << "No traffic yet.";
        QTest::newRow("off")
            << Protection::off
            << "Turn it on and personal information will be removed from what you send to AI chatbots.";
    }
    void recentEmptyText() {
        QFETCH(Protection, protection);
        Home home;
        test::AppModelAccess::setStatus(*home.model, status(protection, true));
        // Only passed and unfiltered events, so the recent list has nothing to show. The empty
        // label's text depends on whether protection is on.
        ActivityFeedAccess::setRecentEvents(
            home.model->activity(), {anEvent(1, QStringLiteral("passed")), anEvent(2, QStringLiteral("unfiltered"))},
            0);
        QFETCH(QString, text);
        QCOMPARE(home.screen->recentEmptyLabel()->text(), text);
        QVERIFY(home.screen->recentEmptyLabel()->isVisibleTo(home.screen.get()));
        QVERIFY(!home.screen->recentList()->isVisibleTo(home.screen.get()));
    }

    // The recent list's open detail follows the model's fetched details, and the link under a
    // blocked row opens the model's problem report for it.
    void anOpenRecentRowFollowsTheFetchedDetailAndReports() {
        Home home;
        // Rows are newest first, so the blocked event at index 1 heads the list.
        ActivityFeedAccess::setRecentEvents(
            home.model->activity(), {anEvent(0, QStringLiteral("redacted")), anEvent(1, QStringLiteral("blocked"))}, 0);
        home.show();
        EventRowList* recent = home.screen->recentList();
        const ActivityRow blocked = recent->rows().first();
        QCOMPARE(blocked.event.status, QStringLiteral("blocked"));
        QTest::mouseClick(recent->eventRowFor(blocked.id), Qt::LeftButton);
        // Opening a row creates its detail at once. Filling the model's detail cache under the
        // event's timestamp, which is the reqId, then moves the detail's table to the loaded state
        // for that record.
        auto* detail = qobject_cast<EventDetail*>(recent->detailFor(blocked.id));
        QVERIFY(detail);
        DetailRecord record;
        record.reqId = blocked.event.ts;
        record.ts = blocked.event.ts;
        record.surface = QStringLiteral("chatgpt");
        record.reason = QStringLiteral("secret");
        ActivityFeedAccess::setDetailCache(home.model->activity(), {{record.reqId, record}});
        QCOMPARE(detail->table()->state(), DetailFetchState::loaded(record));

        auto* report = recent->itemFor(blocked.id)->findChild<ReportBlockedButton*>();
        QVERIFY(report && report->isOffered());
        // The report link under a blocked row records an issue request carrying that row's request
        // id and "wrongly_blocked".
        QTest::mouseClick(report->link(), Qt::LeftButton);
        QVERIFY(home.model->issueRequest());
        QCOMPARE(home.model->issueRequest()->row, std::optional<QString>(record.reqId));
        QCOMPARE(home.model->issueRequest()->category, QStringLiteral("wrongly_blocked"));
    }

    void openRecentRowSurvivesTrimming() {
        TestHttpServer server;
        QVERIFY(server.listen());
        // With a server, opening a row sends a real detail request, which the server records.
        Home home(&server);
        QList<Event> events;
        for (int i = 0; i < 6; ++i) {
            events << anEvent(i, QStringLiteral("redacted"));
        }
        ActivityFeedAccess::setRecentEvents(home.model->activity(), events, 0);
        home.show();
        const ActivityRow newest = home.screen->recentList()->rows().first();
        // Six events at offset 0 take ids 0 to 5, and the newest, id 5, leads.
        QCOMPARE(newest.id, 5);
        QTest::mouseClick(home.screen->recentList()->eventRowFor(5), Qt::LeftButton);
        QVERIFY(home.screen->recentList()->isOpen(5));
        QTRY_COMPARE(server.requests("/api/detail").size(), 1);
        // The request id is the event's timestamp, percent-encoded, so "2025-03-05T00:05:00Z" goes
        // out with its colons as %3A.
        QCOMPARE(server.requests("/api/detail").first().query,
                 QByteArray("req_id=") + QUrl::toPercentEncoding(newest.event.ts));

        // Two old events dropped, one new one: the open row keeps its id and its place in the list.
        QList<Event> trimmed = events.mid(2);
        trimmed << anEvent(7, QStringLiteral("passed"));
        // Offset 2 numbers the five kept events 2 to 6. Original index 5 is now index 3, so it
        // keeps id 5, and the new event takes id 6.
        ActivityFeedAccess::setRecentEvents(home.model->activity(), trimmed, 2);
        QVERIFY(home.screen->recentList()->isOpen(5));
        // The page's own set of expanded ids must hold exactly the one open row after the trim.
        QCOMPARE(home.screen->expanded(), QSet<qint64>{5});
        for (const ActivityRow& row : home.screen->recentList()->rows()) {
            QCOMPARE(home.screen->recentList()->isOpen(row.id), row.id == 5);
        }
    }

    void loginItemReadOnShowAndActivation() {
        Home home;
        // stateReads counts how often the page's model asked the fake login item for its state.
        const int before = home.fakes.loginItem->stateReads;
        home.fakes.loginItem->current = LoginItemState::enabled;
        home.show();
        QVERIFY(home.model->loginItem().isOn);
        home.fakes.loginItem->current = LoginItemState::notRegistered;
        // The application's state signal is emitted by hand to stand for activation. The model
        // must reread the state and take up the new value.
        Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
        QVERIFY(!home.model->loginItem().isOn);
        const int reads = home.fakes.loginItem->stateReads;
        QVERIFY(reads >= before + 2);
        // Going inactive must not read the state again, so the count stays where activation left
        // it.
        Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
        QCOMPARE(home.fakes.loginItem->stateReads, reads);
    }

    void providersLoadedOnceOnFirstShow() {
        TestHttpServer server;
        QVERIFY(server.listen());
        // The scripted reply lists one enabled provider, so a successful load gives exactly one
        // chip.
        server.setReply("/api/providers",
                        ScriptedReply::json(R"({"providers":[{"name":"claude","display_name":"Claude",)"
                                            R"("kind":"chat","hosts":[],"enabled":true}]})"));
        Home home(&server);
        // Building the page must not fetch providers; only showing it does.
        QVERIFY(server.requests("/api/providers").isEmpty());
        home.show();
        QTRY_COMPARE(home.screen->providerChips().size(), 1);
        home.screen->hide();
        home.screen->show();
        // A second request, if one were sent, gets 50 ms to arrive before the count is checked.
        QTest::qWait(50);
        QCOMPARE(server.requests("/api/providers").size(), 1);
    }

    // The status dot's own 10 px start at the headline's edge, its halo reaching past it, and
    // the status text follows 10 px after the dot.
    void heroDotLinesUpWithTheHeadline() {
        Home home;
        test::AppModelAccess::setStatus(*home.model, onStatus());
        home.show();
        QApplication::processEvents();
        Surface* hero = home.screen->hero();
        const QRect headline(home.screen->headlineLabel()->mapTo(hero, QPoint(0, 0)),
                             home.screen->headlineLabel()->size());
        const QRectF dotBox(home.screen->stateDot()->mapTo(hero, QPoint(0, 0)), home.screen->stateDot()->size());
        // The dot's widget is wider than the dot to leave room for its halo. The dot itself is 10
        // px wide and centred, so its left edge is the centre minus 5.
        const qreal dotLeft = dotBox.center().x() - 5;
        QCOMPARE(dotLeft, qreal(headline.left()));
        const QRect eyebrow(home.screen->eyebrowLabel()->mapTo(hero, QPoint(0, 0)),
                            home.screen->eyebrowLabel()->size());
        // The eyebrow text starts after the 10 px dot and a 10 px gap: headline left + 20.
        QCOMPARE(eyebrow.left(), headline.left() + 10 + 10);
        // The halo shows just outside the headline's edge, on the hero's own fill.
        const QImage image = render(hero, ColorScheme::light);
        const QColor fill = Theme::hero.resolve(ColorScheme::light);
        // A pixel 2.5 px left of the headline's edge, on the dot's centre line, must differ from
        // the hero fill by more than 4. That pixel is the halo.
        const QColor halo = sample(image, QPointF(headline.left() - 2.5, dotBox.center().y()));
        QVERIFY2(!near(halo, fill, 4), qPrintable(describe(halo)));
    }

    // "Recent" and "All activity →" stand on one baseline: the lowest ink of "R" and of "A".
    void recentHeaderSharesABaseline() {
        Home home;
        home.show();
        QApplication::processEvents();
        QWidget* header = home.screen->allActivityLink()->parentWidget();
        const QImage image = render(header, ColorScheme::light);
        const QColor background = Theme::background.resolve(ColorScheme::light);
        // Scans one-pixel rows from the bottom up and returns the first row with ink against the
        // background at threshold 60, or -1 if there is none.
        const auto lowestInk = [&](const QRect& area) {
            for (int y = area.bottom(); y >= area.top(); --y) {
                if (hasInk(image, QRectF(area.left(), y, area.width(), 1), background, 60)) {
                    return y;
                }
            }
            return -1;
        };
        TextLabel* title = nullptr;
        // The title is found by its English text, which holds because the language is English
        // whenever this test runs.
        for (TextLabel* label : header->findChildren<TextLabel*>()) {
            if (label->text() == QStringLiteral("Recent")) {
                title = label;
            }
        }
        QVERIFY(title);
        TextLink* link = home.screen->allActivityLink();
        // Narrow strips cover only the first letter: 12 px for the title's "R" and 7 px for the
        // link's "A". This keeps descenders later in the text out of the scan.
        const int titleBase = lowestInk(QRect(title->x(), 0, 12, header->height()));
        const int linkBase = lowestInk(QRect(link->x(), 0, 7, header->height()));
        QVERIFY(titleBase > 0 && linkBase > 0);
        // A difference of one pixel is allowed between the two baselines.
        QVERIFY2(qAbs(titleBase - linkBase) <= 1, qPrintable(QStringLiteral("%1 vs %2").arg(titleBase).arg(linkBase)));
    }

    // "Manage providers →" is a 32 px high button: a click in its padding, away from the text,
    // opens the providers.
    void manageProvidersReactsOnTheWholeButton_data() {
        QTest::addColumn<QPoint>("offset");
        QTest::newRow("top-left corner") << QPoint(1, 1);
        QTest::newRow("bottom-right corner") << QPoint(-2, -2);
    }

    void manageProvidersReactsOnTheWholeButton() {
        QFETCH(QPoint, offset);
        Home home;
        home.show();
        TextLink* link = home.screen->manageProvidersLink();
        QCOMPARE(link->height(), 32);
        // A negative offset counts from the bottom-right corner: (-2, -2) becomes (width - 2,
        // height - 2).
        const QPoint at = offset.x() >= 0 ? offset : QPoint(link->width(), link->height()) + offset;
        QTest::mouseClick(link, Qt::LeftButton, {}, at);
        QCOMPARE(home.providers, 1);
    }

    void screenshots_data() {
        QTest::addColumn<SidecarLink>("link");
        QTest::addColumn<std::optional<Status>>("status");
        QTest::addColumn<QString>("language");
        Status partial = onStatus();
        partial.browserBypass = findingsOfKinds({QStringLiteral("bypass"), QStringLiteral("incognito")});
        // Each data tag doubles as the screenshot's file name through currentDataTag().
        QTest::newRow("home-on") << SidecarLink::trusted << std::optional<Status>(onStatus()) << "en";
        QTest::newRow("home-on-pl") << SidecarLink::trusted << std::optional<Status>(onStatus()) << "pl";
        QTest::newRow("home-off") << SidecarLink::trusted << std::optional<Status>(status(Protection::off)) << "en";
        QTest::newRow("home-checking") << SidecarLink::checking << std::optional<Status>() << "en";
        QTest::newRow("home-partial") << SidecarLink::trusted << std::optional<Status>(partial) << "en";
        QTest::newRow("home-stopped-pl") << SidecarLink::stopped << std::optional<Status>() << "pl";
    }
    void screenshots() {
        QFETCH(SidecarLink, link);
        QFETCH(std::optional<Status>, status);
        QFETCH(QString, language);
        L10n::setLanguage(language);
        Home home;
        test::AppModelAccess::setProviders(*home.model, {provider("chatgpt", "ChatGPT", true, std::nullopt),
                                                         provider("claude", "Claude", true, std::nullopt),
                                                         provider("gemini", "Gemini", true, false)});
        test::AppModelAccess::setStatus(*home.model, status);
        test::AppModelAccess::setLink(*home.model, link);
        QList<Event> events;
        for (int i = 0; i < 8; ++i) {
            // Positions 600 to 607 give times from 10:00 to 10:07, and every third event is
            // blocked. Each event carries a PERSON and an EMAIL token.
            Event e = anEvent(600 + i, i % 3 == 0 ? QStringLiteral("blocked") : QStringLiteral("redacted"));
            e.tokens = {QStringLiteral("[PERSON_1]"), QStringLiteral("[EMAIL_1]")};
            events << e;
        }
        ActivityFeedAccess::setRecentEvents(home.model->activity(), events, 0);
        home.show();
        // The test fails when saveScreenshot returns an empty result.
        QVERIFY(
            !saveScreenshot(lightAndDark(home.screen.get()), QString::fromLatin1(QTest::currentDataTag())).isEmpty());
    }
};

QTEST_MAIN(HomeScreenTest)
#include "tst_homescreen.moc"

/*
 * Tests the rules that turn application state into alerts and the code that arranges and labels
 * them. appAlerts() reads AlertInputs (gateway status, sidecar link state, stuck-proxy flag, an
 * error line with its detail and source, the setup-page flag and a leftover-proxy finding) and
 * returns an ordered list of AppAlert. arrangeAlerts() splits such a list into critical alerts, a
 * capped run of shown warnings ordered by sighting time, a count of the rest and one notice,
 * leaving out snoozed non-critical ids. protectionSummary() and label() reduce a layout and UI
 * state to a headline. Texts come from L10n, so cleanup() resets the language after every test.
 */
#include "FernholmKit/presentation/Alerts.h"
#include "FernholmKit/presentation/BrowserNotices.h"
#include "FernholmKit/text/L10n.h"

#include "support/StatusFixtures.h"
#include "support/ViewStatePrinters.h"

#include <QTest>

using namespace fernholm;
using namespace fernholm::test;
using namespace std::chrono_literals;

using Alerts = QList<AppAlert>;
using OptAction = std::optional<AlertAction>;
using OptLevel = std::optional<AlertLevel>;

namespace fernholm {
// Lets QTest print ProtectionSummary values in failure messages; the array is indexed by the
// enum's integer value, so its order must match the enumerators, and qstrdup hands QTest a heap
// copy it frees itself.
inline char* toString(ProtectionSummary summary) {
    static const char* const names[] = {"notProtected", "needsAttention", "protected", "paused", "checking"};
    return qstrdup(names[static_cast<int>(summary)]);
}
} // namespace fernholm

namespace {

// Builds a degraded banner with English title and body; with no title given the title becomes the
// code plus " title", so tests can tell which banner supplied the text.
Degraded banner(const QString& code, const QString& severity, const QString& title = {}) {
    Degraded d = degraded(code, severity);
    d.title = {{QStringLiteral("en"), title.isEmpty() ? code + QStringLiteral(" title") : title}};
    d.body = {{QStringLiteral("en"), code + QStringLiteral(" body")}};
    return d;
}

// A status that would raise something under every status-derived rule.
Status busyStatus() {
    // Has two banners, a "rules-only" detector, a bypassing browser and an unsupported app with an
    // https manage link, so every status-driven rule has something to report.
    Status s = status(Protection::on);
    s.degraded = QList<Degraded>{banner("proxy_gated", "critical"), banner("rules_cleared", "warning")};
    s.detector = QStringLiteral("rules-only");
    BrowserFinding app = finding("unsupported_app", "ChatGPT Classic", "app");
    app.manage = QStringLiteral("https://chatgpt.com/download");
    s.browserBypass = QList<BrowserFinding>{finding("bypass", "Chrome", "p1"), app};
    return s;
}

// The parameter order differs from the field order: proxyStuck is the fifth argument but the third
// field of the aggregate initialiser.
AlertInputs inputs(std::optional<Status> s, SidecarLink link, std::optional<QString> appError = std::nullopt,
                   std::optional<QString> detail = std::nullopt, bool proxyStuck = false, bool onSetup = false) {
    return AlertInputs{std::move(s), link, proxyStuck, std::move(appError), std::move(detail), onSetup};
}

// Marks the error line as coming from a user action rather than from starting the gateway; the
// rules below show this lowers it to a warning in some link states.
AlertInputs actionFailed(AlertInputs in) {
    in.appErrorSource = AppErrorSource::action;
    return in;
}

// "critical:proxy_stuck", ... in list order.
QStringList summary(const Alerts& alerts) {
    QStringList out;
    for (const AppAlert& a : alerts) {
        // Indexed by the level's integer value, which the levels test pins to notice 0, warning 1,
        // critical 2.
        static const char* const levels[] = {"notice", "warning", "critical"};
        out.append(QString::fromLatin1(levels[static_cast<int>(a.level)]) + u':' + a.id);
    }
    return out;
}

// Makes a bare alert of any level, titled by its id, for the arrangement tests, which look only at
// id and level.
AppAlert make(const QString& id, AlertLevel level) {
    return AppAlert{id, level, id, QString(), std::nullopt, std::nullopt, std::nullopt};
}

QStringList ids(const Alerts& alerts) {
    QStringList out;
    for (const AppAlert& a : alerts) {
        out.append(a.id);
    }
    return out;
}

} // namespace

class AlertsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Tests switch L10n's language, which is global, so resetting it after each test keeps English
    // text for the tests that follow.
    void cleanup() { L10n::setLanguage(QStringLiteral("en")); }

    void rules_data() {
        QTest::addColumn<AlertInputs>("in");
        QTest::addColumn<QStringList>("expected");

        const Status busy = busyStatus();
        // While the link is checking or restarting, the held status raises nothing, not even its
        // critical banner.
        QTest::newRow("checking hides the status") << inputs(busy, SidecarLink::checking) << QStringList{};
        QTest::newRow("restarting hides the status") << inputs(busy, SidecarLink::restarting) << QStringList{};
        // Once stopped, the status is ignored and only the gateway's own critical alert remains.
        QTest::newRow("stopped hides the status")
            << inputs(busy, SidecarLink::stopped) << QStringList{"critical:sidecar_stopped"};
        // A stuck proxy takes the place of the plain stopped alert rather than being added beside
        // it.
        QTest::newRow("stuck proxy") << inputs(busy, SidecarLink::stopped, std::nullopt, "trace", true)
                                     << QStringList{"critical:proxy_stuck"};
        // With no status at all, an error line next to the stuck proxy is critical and listed
        // after it.
        QTest::newRow("stuck proxy and an error line")
            << inputs(std::nullopt, SidecarLink::stopped, "boom", std::nullopt, true)
            << QStringList{"critical:proxy_stuck", "critical:app_error"};
        QTest::newRow("stopped with an error line") << inputs(busy, SidecarLink::stopped, "boom", "trace")
                                                    << QStringList{"critical:sidecar_stopped", "critical:app_error"};
        // With no status yet, the error line is critical even though the link is trusted.
        QTest::newRow("no status yet, error line")
            << inputs(std::nullopt, SidecarLink::trusted, "boom") << QStringList{"critical:app_error"};
        QTest::newRow("checking without status, error line")
            << inputs(std::nullopt, SidecarLink::checking, "boom") << QStringList{"critical:app_error"};
        // A status held through the check lowers the same error line to a warning.
        QTest::newRow("checking with a held status, error line")
            << inputs(busy, SidecarLink::checking, "boom") << QStringList{"warning:app_error"};
        // An action's failure outlives its gateway; it is never why the gateway could not start.
        QTest::newRow("stopped, an action's failure")
            << actionFailed(inputs(std::nullopt, SidecarLink::stopped, "Redaction save failed: http(500)"))
            << QStringList{"critical:sidecar_stopped", "warning:app_error"};
        // Unlike the stopped row above, restarting adds no gateway alert; only the action's
        // warning remains.
        QTest::newRow("restarting, an action's failure")
            << actionFailed(inputs(std::nullopt, SidecarLink::restarting, "Redaction save failed: http(500)"))
            << QStringList{"warning:app_error"};
        QTest::newRow("no status yet, an action's failure")
            << actionFailed(inputs(std::nullopt, SidecarLink::trusted, "Toggle failed: unverified"))
            << QStringList{"warning:app_error"};
        QTest::newRow("trusted, an action's failure")
            << actionFailed(inputs(status(Protection::on), SidecarLink::trusted, "Toggle failed: unverified"))
            << QStringList{"warning:app_error"};
        // An empty error line counts as no error line.
        QTest::newRow("empty error line")
            << inputs(std::nullopt, SidecarLink::stopped, "", "trace") << QStringList{"critical:sidecar_stopped"};
        QTest::newRow("nothing at all") << inputs(std::nullopt, SidecarLink::trusted) << QStringList{};

        // A proxy the last run left pointing at its gateway, as this start found it.
        AlertInputs cleared = inputs(busy, SidecarLink::trusted);
        // The cleared-leftover notice is listed first, ahead of critical alerts; list order here
        // is not sorted by level.
        cleared.leftoverProxy = LeftoverProxy::cleared;
        // Status alerts run in a fixed order: critical banners, warning banners, the rules-only
        // model, then one alert per bypassing browser and per unsupported app.
        QTest::newRow("a leftover proxy switched off")
            << cleared
            << QStringList{"notice:proxy_left_cleared", "critical:proxy_gated",     "warning:rules_cleared",
                           "warning:model_rules_only",  "warning:bypass:bypass:p1", "warning:app:unsupported_app:app"};
        AlertInputs stillOn = inputs(std::nullopt, SidecarLink::stopped);
        stillOn.leftoverProxy = LeftoverProxy::stillOn;
        QTest::newRow("a leftover proxy still on, gateway stopped")
            << stillOn << QStringList{"critical:sidecar_stopped", "warning:proxy_left_on"};

        // Beside a trusted status, the error line is a warning placed after the banners and before
        // the model alert.
        QTest::newRow("trusted, everything")
            << inputs(busy, SidecarLink::trusted, "boom")
            << QStringList{"critical:proxy_gated",     "warning:rules_cleared",    "warning:app_error",
                           "warning:model_rules_only", "warning:bypass:bypass:p1", "warning:app:unsupported_app:app"};

        Status failed = status(Protection::error);
        failed.error = QStringLiteral("port in use");
        // The severity "Critical" with a capital letter does not match "critical", so banner x is
        // treated as a warning.
        failed.degraded = QList<Degraded>{banner("old_root_trusted", "warning"), banner("no_data_key", "critical"),
                                          banner("sysproxy_unknown", "warning"), banner("x", "Critical")};
        // Critical banners come before the protection error, and warning banners follow in their
        // given order.
        QTest::newRow("critical banner, protection error, warnings")
            << inputs(failed, SidecarLink::trusted)
            << QStringList{"critical:no_data_key", "critical:protection_error", "warning:old_root_trusted",
                           "warning:sysproxy_unknown", "warning:x"};

        Status setup = status(Protection::on, false);
        setup.degraded = QList<Degraded>{banner("ca_untrusted", "critical"), banner("ca_renewal", "warning"),
                                         banner("old_root_needs_admin", "warning")};
        // On the setup page the certificate banners ca_untrusted and ca_renewal are left out,
        // while old_root_needs_admin still shows.
        QTest::newRow("on the setup page")
            << inputs(setup, SidecarLink::trusted, std::nullopt, std::nullopt, false, true)
            << QStringList{"warning:old_root_needs_admin"};
        QTest::newRow("off the setup page")
            << inputs(setup, SidecarLink::trusted)
            << QStringList{"critical:ca_untrusted", "warning:ca_renewal", "warning:old_root_needs_admin"};

        Status browsers = status(Protection::on);
        browsers.degraded = QList<Degraded>{banner("browser_bypass", "warning")};
        // Only "bypass" findings give alerts here; "checking" and "incognito" give none, and the
        // alert id joins the kind with the finding's third argument, which is empty for the last
        // one.
        browsers.browserBypass = QList<BrowserFinding>{finding("checking"), finding("bypass", "Chrome", "Default"),
                                                       finding("incognito", "Edge", "e"), finding("bypass", "Arc")};
        // Once per-browser bypass alerts exist, the general browser_bypass banner is dropped.
        QTest::newRow("bypassing browsers") << inputs(browsers, SidecarLink::trusted)
                                            << QStringList{"warning:bypass:bypass:Default", "warning:bypass:bypass:"};

        Status checkingBrowsers = browsers;
        checkingBrowsers.browserBypass = QList<BrowserFinding>{finding("checking"), finding("unsupported_app")};
        // With no bypass findings the banner stays, and the unsupported app still gets its own
        // alert with an empty suffix.
        QTest::newRow("browsers still being checked")
            << inputs(checkingBrowsers, SidecarLink::trusted)
            << QStringList{"warning:browser_bypass", "warning:app:unsupported_app:"};

        Status unconfirmed = browsers;
        // When protected_ is false, bypass findings raise nothing and only the banner is left.
        unconfirmed.protected_ = false;
        QTest::newRow("bypass findings while not in force")
            << inputs(unconfirmed, SidecarLink::trusted) << QStringList{"warning:browser_bypass"};

        Status appsOff = checkingBrowsers;
        appsOff.protection = Protection::off;
        // Unsupported-app alerts need protection on; with it off only the banner remains.
        QTest::newRow("apps only while on")
            << inputs(appsOff, SidecarLink::trusted) << QStringList{"warning:browser_bypass"};
    }

    void rules() {
        QFETCH(AlertInputs, in);
        QFETCH(QStringList, expected);
        const Alerts alerts = appAlerts(in);
        QCOMPARE(summary(alerts), expected);
        // No rule sets a page on its alerts.
        for (const AppAlert& a : alerts) {
            QVERIFY(!a.page);
        }
    }

    void stoppedAlertsAndTheirButtons_data() {
        QTest::addColumn<std::optional<QString>>("detail");
        QTest::addColumn<OptAction>("secondary");
        // Only a non-empty detail adds the copy-details button; an empty string is treated like no
        // detail.
        QTest::newRow("detail") << std::optional<QString>("Traceback…") << OptAction(AlertAction::copyAppError());
        QTest::newRow("empty detail") << std::optional<QString>("") << OptAction();
        QTest::newRow("no detail") << std::optional<QString>() << OptAction();
    }

    void stoppedAlertsAndTheirButtons() {
        QFETCH(std::optional<QString>, detail);
        QFETCH(OptAction, secondary);

        const Alerts alerts = appAlerts(inputs(std::nullopt, SidecarLink::stopped, "Sidecar exited", detail));
        QCOMPARE(alerts.size(), 2);
        QCOMPARE(alerts[0].title, QStringLiteral("Tarvine stopped — protection is off"));
        QCOMPARE(alerts[0].body,
                 QStringLiteral("What you send to AI chats goes out unchanged until Tarvine runs again."));
        QCOMPARE(alerts[0].action, OptAction(AlertAction::restartSidecar()));
        QCOMPARE(alerts[0].secondary, secondary);
        QCOMPARE(alerts[1].title, QStringLiteral("Tarvine couldn't start"));
        QCOMPARE(alerts[1].body, QStringLiteral("Sidecar exited"));
        QCOMPARE(alerts[1].action, OptAction());
        // Both stopped alerts share the same secondary button, while only the first offers a
        // restart.
        QCOMPARE(alerts[1].secondary, secondary);

        // The stuck-proxy alert never offers copy details, even when a detail exists.
        const Alerts stuck = appAlerts(inputs(std::nullopt, SidecarLink::stopped, std::nullopt, detail, true));
        QCOMPARE(stuck.size(), 1);
        QCOMPARE(stuck[0].title, QStringLiteral("Tarvine stopped — the system proxy is still on"));
        QCOMPARE(stuck[0].action, OptAction(AlertAction::restartSidecar()));
        QCOMPARE(stuck[0].secondary, OptAction());
    }

    // While the gateway is restarted after a death, an earlier action's failure is a warning of
    // its own, not the reason given for the gateway's absence.
    void anActionsFailureIsNotAStartFailure() {
        // The restarting link produces no gateway alert here, so the action's failure is the only
        // entry, with the general title rather than a start failure.
        const Alerts alerts = appAlerts(
            actionFailed(inputs(std::nullopt, SidecarLink::restarting, "Redaction save failed: http(500)", "trace")));
        QCOMPARE(alerts.size(), 1);
        QCOMPARE(alerts[0].level, AlertLevel::warning);
        QCOMPARE(alerts[0].title, QStringLiteral("Something went wrong"));
        QCOMPARE(alerts[0].body, QStringLiteral("Redaction save failed: http(500)"));
    }

    // With a trusted status, the error line becomes a button-less warning, even though a detail is
    // present.
    void errorLineWhileTheGatewayAnswers() {
        const Alerts alerts =
            appAlerts(inputs(status(Protection::on), SidecarLink::trusted, "Toggle failed: http(500)", "trace"));
        QCOMPARE(alerts.size(), 1);
        QCOMPARE(alerts[0].level, AlertLevel::warning);
        QCOMPARE(alerts[0].title, QStringLiteral("Something went wrong"));
        QCOMPARE(alerts[0].body, QStringLiteral("Toggle failed: http(500)"));
        QCOMPARE(alerts[0].action, OptAction());
        QCOMPARE(alerts[0].secondary, OptAction());
    }

    void bannerButtons() {
        Status s = status(Protection::on, false);
        s.degraded = QList<Degraded>{banner("sysproxy_unknown", "warning", "Checking the proxy"),
                                     banner("sysproxy_not_ours", "critical", "Another proxy")};
        const Alerts alerts = appAlerts(inputs(s, SidecarLink::trusted));
        // Critical banners are listed first even though the warning banner was given first.
        QCOMPARE(summary(alerts), (QStringList{"critical:sysproxy_not_ours", "warning:sysproxy_unknown"}));
        QCOMPARE(alerts[0].title, QStringLiteral("Another proxy"));
        QCOMPARE(alerts[0].body, QStringLiteral("sysproxy_not_ours body"));
        // The banner's code picks its button: sysproxy_not_ours gets the proxy fix, while
        // sysproxy_unknown gets none.
        QCOMPARE(alerts[0].action, OptAction(AlertAction::degraded(DegradedAction::fixProxy)));
        QCOMPARE(alerts[0].action->title(), QStringLiteral("Fix"));
        QCOMPARE(alerts[0].secondary, OptAction());
        QCOMPARE(alerts[1].action, OptAction());
    }

    void protectionError_data() {
        QTest::addColumn<std::optional<QString>>("error");
        QTest::addColumn<QString>("body");
        QTest::newRow("with an error") << std::optional<QString>("port 48080 in use") << "port 48080 in use";
        // With no error text the body is an empty string, not a placeholder.
        QTest::newRow("without one") << std::optional<QString>() << "";
    }

    void protectionError() {
        QFETCH(std::optional<QString>, error);
        QFETCH(QString, body);
        Status s = status(Protection::error);
        s.error = error;
        const Alerts alerts = appAlerts(inputs(s, SidecarLink::trusted));
        QCOMPARE(alerts.size(), 1);
        QCOMPARE(alerts[0].id, QStringLiteral("protection_error"));
        QCOMPARE(alerts[0].title, QStringLiteral("Protection couldn't start"));
        QCOMPARE(alerts[0].body, body);
        QCOMPARE(alerts[0].action, OptAction(AlertAction::retryProtection()));
        QCOMPARE(alerts[0].secondary, OptAction(AlertAction::copyError()));
    }

    void rulesOnlyModel_data() {
        QTest::addColumn<std::optional<QString>>("detector");
        QTest::addColumn<std::optional<QString>>("modelError");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("body");

        using OptText = std::optional<QString>;
        // A model error leads the body and the title says the model is disabled; an absent or
        // empty error reads as still loading.
        QTest::newRow("model error") << OptText("rules-only") << OptText("out of memory") << "Model disabled"
                                     << "out of memory. Using rules only — names may be missed.";
        QTest::newRow("still loading") << OptText("rules-only") << OptText() << "Detection model not loaded"
                                       << "Using rules only — names may be missed until it finishes loading.";
        QTest::newRow("empty model error") << OptText("rules-only") << OptText("") << "Detection model not loaded"
                                           << "Using rules only — names may be missed until it finishes loading.";
        // The alert needs the detector to be exactly "rules-only"; other names or different casing
        // raise nothing, whatever the model error.
        QTest::newRow("another detector") << OptText("ner+rules") << OptText("out of memory") << ""
                                          << "";
        QTest::newRow("detector compared exactly") << OptText("Rules-Only") << OptText() << ""
                                                   << "";
        QTest::newRow("no detector") << OptText() << OptText() << ""
                                     << "";
    }

    void rulesOnlyModel() {
        QFETCH(std::optional<QString>, detector);
        QFETCH(std::optional<QString>, modelError);
        QFETCH(QString, title);
        QFETCH(QString, body);
        Status s = status(Protection::on);
        s.detector = detector;
        s.modelError = modelError;
        const Alerts alerts = appAlerts(inputs(s, SidecarLink::trusted));
        if (title.isEmpty()) {
            QVERIFY(alerts.isEmpty());
            return;
        }
        QCOMPARE(alerts.size(), 1);
        QCOMPARE(alerts[0].id, QStringLiteral("model_rules_only"));
        QCOMPARE(alerts[0].level, AlertLevel::warning);
        QCOMPARE(alerts[0].title, title);
        QCOMPARE(alerts[0].body, body);
        QCOMPARE(alerts[0].action, OptAction());
    }

    void browserAndAppAlerts() {
        Status s = busyStatus();
        // Banners and the detector are cleared so that the three findings are the only alert
        // sources.
        s.degraded.reset();
        BrowserFinding chrome = finding("bypass", "Chrome", "p1");
        chrome.profile = QStringLiteral("Work");
        chrome.extensions = {extension("a", "A")};
        BrowserFinding httpApp = finding("unsupported_app", std::nullopt, "old");
        httpApp.manage = QStringLiteral("http://example.com");
        // Keeps the https-managed app from busyStatus between a profiled browser and an app whose
        // manage link is plain http.
        s.browserBypass = QList<BrowserFinding>{chrome, s.browserBypass->at(1), httpApp};
        s.detector.reset();

        const Alerts alerts = appAlerts(inputs(s, SidecarLink::trusted));
        QCOMPARE(ids(alerts), (QStringList{"bypass:bypass:p1", "app:unsupported_app:app", "app:unsupported_app:old"}));
        // The bypass alert reuses the browser notice text, so both stay the same; the profile name
        // shows up in the body.
        const NoticeText text = bypassText(chrome, true);
        QCOMPARE(alerts[0].title, text.title);
        QCOMPARE(alerts[0].body, text.body);
        QVERIFY(alerts[0].body.contains(QStringLiteral("(profile Work)")));
        QCOMPARE(alerts[0].action, OptAction(AlertAction::showBrowsers()));
        // An https manage link becomes an open-link button titled for the download.
        QCOMPARE(alerts[1].action,
                 OptAction(AlertAction::openURL(QStringLiteral("Get the new ChatGPT app"),
                                                QUrl(QStringLiteral("https://chatgpt.com/download")))));
        QCOMPARE(alerts[1].action->title(), QStringLiteral("Get the new ChatGPT app"));
        QCOMPARE(alerts[1].title, QStringLiteral("ChatGPT Classic doesn't work with Tarvine protection"));
        // A plain http manage link yields no button.
        QCOMPARE(alerts[2].action, OptAction());
    }

    void actions() {
        QCOMPARE(AlertAction::restartSidecar().title(), QStringLiteral("Restart Tarvine"));
        QCOMPARE(AlertAction::retryProtection().title(), QStringLiteral("Try again"));
        QCOMPARE(AlertAction::copyError().title(), QStringLiteral("Copy details"));
        QCOMPARE(AlertAction::copyAppError().title(), QStringLiteral("Copy details"));
        QCOMPARE(AlertAction::showBrowsers().title(), QStringLiteral("Show me how"));
        QCOMPARE(AlertAction::degraded(DegradedAction::dismissRulesCleared).title(), QStringLiteral("Got it"));
        // The none variant of a degraded action has an empty title.
        QCOMPARE(AlertAction::degraded(DegradedAction::none).title(), QString());

        // Equality looks at the variant, not the title: both copy buttons read the same but are
        // not equal, and openURL compares both title and URL.
        QVERIFY(!(AlertAction::copyError() == AlertAction::copyAppError()));
        QVERIFY(!(AlertAction::degraded(DegradedAction::remove) == AlertAction::degraded(DegradedAction::install)));
        const QUrl url(QStringLiteral("https://a.example"));
        QVERIFY(AlertAction::openURL("Go", url) == AlertAction::openURL("Go", url));
        QVERIFY(!(AlertAction::openURL("Go", url) == AlertAction::openURL("Open", url)));
        QVERIFY(!(AlertAction::openURL("Go", url) == AlertAction::openURL("Go", QUrl("https://b.example"))));
    }

    void levels() {
        QCOMPARE(alertLevelFromRaw(0), OptLevel(AlertLevel::notice));
        QCOMPARE(alertLevelFromRaw(1), OptLevel(AlertLevel::warning));
        QCOMPARE(alertLevelFromRaw(2), OptLevel(AlertLevel::critical));
        // Raw values outside 0..2 give no level instead of being clamped.
        QCOMPARE(alertLevelFromRaw(3), OptLevel());
        QCOMPARE(alertLevelFromRaw(-1), OptLevel());
        QVERIFY(AlertLevel::notice < AlertLevel::warning && AlertLevel::warning < AlertLevel::critical);
    }

    void fiveWarningsAtOnce() {
        const Time t = timeFromSeconds(1'700'000'000);
        Alerts alerts{make("c", AlertLevel::critical)};
        QHash<QString, Time> seen{{"c", t}};
        for (const QString& id : QStringList{"w1", "w2", "w3", "w4", "w5"}) {
            alerts.append(make(id, AlertLevel::warning));
            seen.insert(id, t);
        }
        // With a cap of 2 and all sightings equal, list order decides which two warnings show.
        const AlertLayout layout = arrangeAlerts(alerts, seen, {}, 2);
        QCOMPARE(ids(layout.critical), QStringList{"c"});
        QCOMPARE(ids(layout.warnings), (QStringList{"w1", "w2"}));
        QCOMPARE(layout.moreWarnings, 3);
        // The badge counts the critical alert and all five warnings, shown or not: 1 + 5 = 6.
        QCOMPARE(layout.badgeCount(), 6);
        QCOMPARE(layout.worst(), OptLevel(AlertLevel::critical));
    }

    void newestWarningsFirst() {
        const Time t = timeFromSeconds(1'700'000'000);
        const Alerts alerts{make("old", AlertLevel::warning), make("unseen", AlertLevel::warning),
                            make("new", AlertLevel::warning), make("same", AlertLevel::warning)};
        // "unseen" has no sighting and sorts after every seen warning; "old" and "same" tie at t,
        // so their list order holds.
        const QHash<QString, Time> seen{{"old", t}, {"new", t + 5s}, {"same", t}};
        const AlertLayout layout = arrangeAlerts(alerts, seen, {}, 3);
        // With a cap of 3, "unseen" is the one pushed into moreWarnings.
        QCOMPARE(ids(layout.warnings), (QStringList{"new", "old", "same"}));
        QCOMPARE(layout.moreWarnings, 1);
    }

    void snoozesHideAllButCritical() {
        const Alerts alerts{make("n1", AlertLevel::notice), make("c", AlertLevel::critical),
                            make("w1", AlertLevel::warning), make("n2", AlertLevel::notice),
                            make("w2", AlertLevel::warning)};
        // Snoozed ids hide notices and warnings but never the critical alert; the layout keeps the
        // first remaining notice, n2.
        const AlertLayout layout = arrangeAlerts(alerts, {}, {"n1", "c", "w1"}, 2);
        QCOMPARE(ids(layout.critical), QStringList{"c"});
        QCOMPARE(ids(layout.warnings), QStringList{"w2"});
        QCOMPARE(layout.moreWarnings, 0);
        QVERIFY(layout.notice);
        QCOMPARE(layout.notice->id, QStringLiteral("n2"));
        // The badge is one critical plus one shown warning; the notice is not counted.
        QCOMPARE(layout.badgeCount(), 2);
    }

    void noRoomForWarnings() {
        const Alerts alerts{make("w1", AlertLevel::warning), make("w2", AlertLevel::warning)};
        const AlertLayout none = arrangeAlerts(alerts, {}, {}, 0);
        QVERIFY(none.warnings.isEmpty());
        // A cap of 0 moves every warning into moreWarnings, which the badge still counts.
        QCOMPARE(none.moreWarnings, 2);
        QCOMPARE(none.badgeCount(), 2);
        // worst() looks only at shown alerts, so hidden warnings leave it empty, while a lone
        // notice makes it notice without adding to the badge.
        QCOMPARE(none.worst(), OptLevel());

        const AlertLayout withNotice = arrangeAlerts(alerts + Alerts{make("n", AlertLevel::notice)}, {}, {}, 0);
        QCOMPARE(withNotice.worst(), OptLevel(AlertLevel::notice));
        QCOMPARE(withNotice.badgeCount(), 2);
        // An empty input gives exactly the empty layout, with a badge of 0.
        QCOMPARE(arrangeAlerts({}, {}, {}, 2), AlertLayout::empty);
        QCOMPARE(AlertLayout::empty.badgeCount(), 0);
    }

    void summaryByState_data() {
        QTest::addColumn<ProtectionUIState>("state");
        QTest::addColumn<ProtectionSummary>("expected");
        using S = ProtectionUIState;
        using P = ProtectionSummary;
        // With no shown warning or critical, the summary follows the UI state alone: each waiting
        // or starting state reads as checking, and every failure state reads as not protected.
        QTest::newRow("off") << S::off << P::paused;
        QTest::newRow("starting") << S::starting << P::checking;
        QTest::newRow("on") << S::on << P::protected_;
        QTest::newRow("partial") << S::partial << P::needsAttention;
        QTest::newRow("checking") << S::checking << P::checking;
        QTest::newRow("confirming") << S::confirming << P::checking;
        QTest::newRow("degraded") << S::degraded << P::notProtected;
        QTest::newRow("error") << S::error << P::notProtected;
        QTest::newRow("stopped") << S::stopped << P::notProtected;
        QTest::newRow("proxyStuck") << S::proxyStuck << P::notProtected;
        QTest::newRow("verifying") << S::verifying << P::checking;
        QTest::newRow("restarting") << S::restarting << P::checking;
    }

    void summaryByState() {
        QFETCH(ProtectionUIState, state);
        QFETCH(ProtectionSummary, expected);
        AlertLayout onlyNotice;
        onlyNotice.notice = make("n", AlertLevel::notice);
        QCOMPARE(protectionSummary(onlyNotice, state), expected);

        AlertLayout warned = onlyNotice;
        // Only shown warnings raise the summary to needs attention whatever the state, and any
        // critical raises it to not protected.
        warned.moreWarnings = 3; // warnings that are not shown do not count
        QCOMPARE(protectionSummary(warned, state), expected);
        warned.warnings = {make("w", AlertLevel::warning)};
        QCOMPARE(protectionSummary(warned, state), ProtectionSummary::needsAttention);
        warned.critical = {make("c", AlertLevel::critical)};
        QCOMPARE(protectionSummary(warned, state), ProtectionSummary::notProtected);
    }

    // The stuck proxy is put right in the desktop's own settings, named as the user finds them.
    void stuckProxyBodyNamesTheDesktopsSettings_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("body");
        QTest::newRow("en") << "en"
                            << "Tarvine stopped and couldn't turn off the system proxy. Open Settings → Network → "
                               "Network Proxy and choose Disabled.";
        QTest::newRow("pl") << "pl"
                            << "Tarvine nie działa, a systemowego proxy nie udało się wyłączyć. Otwórz Ustawienia → "
                               "Sieć → Pośrednik sieciowy i wybierz Wyłączone.";
    }
    // The same stuck-proxy alert body follows the language set in L10n.
    void stuckProxyBodyNamesTheDesktopsSettings() {
        QFETCH(QString, language);
        QFETCH(QString, body);
        L10n::setLanguage(language);
        const Alerts alerts =
            appAlerts(inputs(status(Protection::on), SidecarLink::stopped, std::nullopt, std::nullopt, true));
        QCOMPARE(alerts.value(0).id, QStringLiteral("proxy_stuck"));
        QCOMPARE(alerts.value(0).body, body);
    }

    // Titles are looked up each time title() is called, so the same fix action reads in English
    // again once the language is switched back.
    void textsInPolish() {
        L10n::setLanguage(QStringLiteral("pl"));
        const AlertAction fix = AlertAction::degraded(DegradedAction::fixProxy);
        QCOMPARE(fix.title(), QStringLiteral("Napraw"));
        QCOMPARE(AlertAction::copyAppError().title(), QStringLiteral("Kopiuj szczegóły"));
        QCOMPARE(label(ProtectionSummary::needsAttention), QStringLiteral("Wymaga uwagi"));

        Status s = status(Protection::on);
        s.detector = QStringLiteral("rules-only");
        // With the gateway stopped, the rules-only detector adds nothing, so index 0 is the
        // stopped alert and index 1 is the start failure.
        const Alerts alerts = appAlerts(inputs(s, SidecarLink::stopped, "Sidecar exited"));
        QCOMPARE(alerts[0].title, QStringLiteral("Tarvine nie działa — ochrona jest wyłączona"));
        QCOMPARE(alerts[1].title, QStringLiteral("Nie udało się uruchomić Tarvine"));
        L10n::setLanguage(QStringLiteral("en"));
        QCOMPARE(fix.title(), QStringLiteral("Fix"));
    }

    void summaryLabels() {
        QCOMPARE(label(ProtectionSummary::protected_), QStringLiteral("Protected"));
        // The checking label ends in a single ellipsis character, not three dots.
        QCOMPARE(label(ProtectionSummary::checking), QStringLiteral("Checking\u2026"));
    }
};

QTEST_GUILESS_MAIN(AlertsTest)
#include "tst_alerts.moc"

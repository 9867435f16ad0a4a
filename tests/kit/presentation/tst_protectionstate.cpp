/*
 * Checks how a status snapshot, the sidecar link state and a stuck-proxy flag become a UI
 * protection state, degraded banners, action handlers and tray menu rows. Most checks are
 * data-driven: each `_data` slot declares columns and rows, and the matching slot fetches one row
 * at a time and compares the result. Helpers in the anonymous namespace build status variants on
 * top of the shared fixtures. Some checks switch the language to Polish, and `cleanup` switches it
 * back after every test function so later checks see English.
 */
#include "FernholmKit/presentation/ViewState.h"
#include "FernholmKit/text/L10n.h"

#include "support/StatusFixtures.h"
#include "support/ViewStatePrinters.h"

#include <QTest>

using namespace fernholm;
using namespace fernholm::test;

using OptStatus = std::optional<Status>;

namespace {

// Returns a copy whose browser-bypass findings are built from the given kind strings. The status
// is taken by value so the helpers can nest without touching the caller's fixture.
Status withFindings(Status s, const QStringList& kinds) {
    s.browserBypass = findingsOfKinds(kinds);
    return s;
}

// Returns a copy with the degraded list replaced. An empty list still counts as a list, unlike a
// status that never had one.
Status withDegraded(Status s, QList<Degraded> entries) {
    s.degraded = std::move(entries);
    return s;
}

// Builds an entry with the fixture and then replaces its per-language title and body maps, keyed
// by language code. `detail` is the optional text meant for the body's `{detail}` placeholder.
Degraded translated(const QString& code, QMap<QString, QString> title, QMap<QString, QString> body,
                    std::optional<QString> detail = std::nullopt) {
    Degraded d = degraded(code);
    d.title = std::move(title);
    d.body = std::move(body);
    d.detail = std::move(detail);
    return d;
}

// Keeps banner codes in their order so a whole banner list can be compared as one QStringList.
QStringList codes(const QList<DegradedBanner>& banners) {
    QStringList out;
    for (const DegradedBanner& b : banners) {
        out.append(b.code);
    }
    return out;
}

} // namespace

class ProtectionStateTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt calls this after every test function, so a Polish setting from one check never reaches
    // the next.
    void cleanup() { L10n::setLanguage(QStringLiteral("en")); }

    // The rows cover precedence. No status means off, and error wins over any findings. A
    // confirmed on is partial if any finding is exactly "bypass" and checking if one is
    // "checking". An unconfirmed on is degraded for a lowercase "critical" entry, confirming for
    // `sysproxy_unknown`, and starting otherwise. Any link other than trusted decides the state
    // without looking at the status.
    void state_data() {
        QTest::addColumn<OptStatus>("status");
        QTest::addColumn<SidecarLink>("link");
        QTest::addColumn<bool>("proxyStuck");
        QTest::addColumn<ProtectionUIState>("expected");

        using S = ProtectionUIState;
        // The second fixture argument false marks protection as on but not yet confirmed. The
        // one-argument form gives the same results as passing true in these rows.
        const auto on = status(Protection::on);
        const auto onUnconfirmed = status(Protection::on, false);
        const auto trusted = SidecarLink::trusted;

        QTest::newRow("no status") << OptStatus() << trusted << false << S::off;
        QTest::newRow("off") << OptStatus(status(Protection::off)) << trusted << false << S::off;
        QTest::newRow("starting") << OptStatus(status(Protection::starting)) << trusted << false << S::starting;
        QTest::newRow("error") << OptStatus(status(Protection::error)) << trusted << false << S::error;
        QTest::newRow("error ignores findings")
            << OptStatus(withFindings(status(Protection::error), {"bypass"})) << trusted << false << S::error;
        QTest::newRow("on, nothing pending") << OptStatus(on) << trusted << false << S::on;
        QTest::newRow("on, confirmed, no findings")
            << OptStatus(status(Protection::on, true)) << trusted << false << S::on;
        // Order does not matter here: "bypass" still wins when "checking" comes first.
        QTest::newRow("bypass after checking wins")
            << OptStatus(withFindings(on, {"checking", "bypass"})) << trusted << false << S::partial;
        QTest::newRow("checking only") << OptStatus(withFindings(on, {"checking"})) << trusted << false << S::checking;
        // Kind matching is exact and case-sensitive, so "Bypass" and the other kinds leave the
        // state at on.
        QTest::newRow("other kinds are not pending")
            << OptStatus(withFindings(on, {"idle", "incognito", "unsupported_app", "Bypass"})) << trusted << false
            << S::on;
        QTest::newRow("empty finding list") << OptStatus(withFindings(on, {})) << trusted << false << S::on;
        // A critical entry outranks `sysproxy_unknown` even when it comes later in the list.
        QTest::newRow("unconfirmed: critical after sysproxy_unknown")
            << OptStatus(
                   withDegraded(onUnconfirmed, {degraded("sysproxy_unknown"), degraded("proxy_gated", "critical")}))
            << trusted << false << S::degraded;
        // `rules_cleared` has no effect on the state, so only `sysproxy_unknown` decides
        // confirming.
        QTest::newRow("unconfirmed: sysproxy_unknown only")
            << OptStatus(withDegraded(onUnconfirmed, {degraded("rules_cleared"), degraded("sysproxy_unknown")}))
            << trusted << false << S::confirming;
        QTest::newRow("unconfirmed: no degraded list") << OptStatus(onUnconfirmed) << trusted << false << S::starting;
        QTest::newRow("unconfirmed: capital Critical is not critical")
            << OptStatus(withDegraded(onUnconfirmed, {degraded("proxy_gated", "Critical")})) << trusted << false
            << S::starting;
        // Findings are only looked at once protection is confirmed. Degraded entries are only
        // looked at while it is not, as the next row shows.
        QTest::newRow("unconfirmed: bypass findings do not count")
            << OptStatus(withFindings(onUnconfirmed, {"bypass"})) << trusted << false << S::starting;
        QTest::newRow("confirmed: critical degraded does not count")
            << OptStatus(withDegraded(on, {degraded("proxy_gated", "critical")})) << trusted << false << S::on;

        // With the checking link the result is verifying even without any status.
        QTest::newRow("checking link, status on") << OptStatus(on) << SidecarLink::checking << false << S::verifying;
        QTest::newRow("checking link, no status") << OptStatus() << SidecarLink::checking << false << S::verifying;
        // proxyStuck only changes the outcome for a stopped link. Restarting stays restarting even
        // when the flag is true.
        QTest::newRow("restarting") << OptStatus(on) << SidecarLink::restarting << true << S::restarting;
        QTest::newRow("stopped") << OptStatus(on) << SidecarLink::stopped << false << S::stopped;
        QTest::newRow("stopped, proxy stuck") << OptStatus() << SidecarLink::stopped << true << S::proxyStuck;
        QTest::newRow("trusted ignores proxyStuck") << OptStatus(on) << trusted << true << S::on;
    }

    // For trusted rows, the short overload must give the same answer. That includes the row with
    // proxyStuck true, so its defaults behave like a trusted link. `isProtected` must be true
    // exactly when the state is on.
    void state() {
        QFETCH(OptStatus, status);
        QFETCH(SidecarLink, link);
        QFETCH(bool, proxyStuck);
        QFETCH(ProtectionUIState, expected);

        QCOMPARE(protectionUIState(status, link, proxyStuck), expected);
        if (link == SidecarLink::trusted) {
            QCOMPARE(protectionUIState(status), expected);
            QCOMPARE(isProtected(status), expected == ProtectionUIState::on);
        }
    }

    // `isProtectionActive` is looser than `isProtected`. An unconfirmed on with a critical entry
    // is active but not protected, while no status or starting is neither.
    void protectionActiveWhateverElseItSays() {
        QVERIFY(!isProtectionActive(std::nullopt));
        QVERIFY(!isProtectionActive(status(Protection::starting)));
        const Status degradedOn = withDegraded(status(Protection::on, false), {degraded("proxy_gated", "critical")});
        QVERIFY(isProtectionActive(degradedOn));
        QVERIFY(!isProtected(degradedOn));
    }

    // Only the exact lowercase severity "critical" counts. `aiBlockedHeader` is true in the row
    // where the critical entries are `proxy_gated` and `no_data_key`. Making `sysproxy_not_ours`
    // critical as well turns it false while `hasCriticalDegraded` stays true.
    void criticalConditions_data() {
        QTest::addColumn<OptStatus>("status");
        QTest::addColumn<bool>("hasCritical");
        QTest::addColumn<bool>("aiBlocked");

        const Status on = status(Protection::on, false);
        QTest::newRow("no status") << OptStatus() << false << false;
        QTest::newRow("no list") << OptStatus(on) << false << false;
        QTest::newRow("warnings only") << OptStatus(
                                              withDegraded(on, {degraded("proxy_gated"), degraded("no_data_key")}))
                                       << false << false;
        QTest::newRow("holding codes only")
            << OptStatus(withDegraded(on, {degraded("proxy_gated", "critical"), degraded("no_data_key", "critical"),
                                           degraded("sysproxy_not_ours")}))
            << true << true;
        QTest::newRow("one critical that lets traffic through")
            << OptStatus(withDegraded(on, {degraded("proxy_gated", "critical"), degraded("no_data_key", "critical"),
                                           degraded("sysproxy_not_ours", "critical")}))
            << true << false;
        QTest::newRow("capital Critical")
            << OptStatus(withDegraded(on, {degraded("ca_untrusted", "Critical")})) << false << false;
    }

    void criticalConditions() {
        QFETCH(OptStatus, status);
        QFETCH(bool, hasCritical);
        QFETCH(bool, aiBlocked);
        QCOMPARE(hasCriticalDegraded(status), hasCritical);
        QCOMPARE(aiBlockedHeader(status), aiBlocked);
    }

    // On the setup screen (second argument true), the banners for `setup_needed`, `ca_untrusted`,
    // `ca_renewal`, `cert_keys_unreadable` and `browser_bypass` are left out, and the other three
    // keep their input order. An unknown code keeps its critical flag but gets no action.
    void bannersOnSetupKeepOnlyOtherTopics() {
        const Status s = withDegraded(status(Protection::on),
                                      {degraded("setup_needed", "critical"), degraded("ca_untrusted", "critical"),
                                       degraded("old_root_trusted"), degraded("ca_renewal"),
                                       degraded("cert_keys_unreadable"), degraded("browser_bypass"),
                                       degraded("rules_cleared"), degraded("something_new", "critical")});

        const QList<DegradedBanner> onSetup = degradedBanners(s, true);
        QCOMPARE(codes(onSetup), (QStringList{"old_root_trusted", "rules_cleared", "something_new"}));
        QCOMPARE(onSetup[0].action, DegradedAction::remove);
        QVERIFY(!onSetup[0].isCritical);
        QCOMPARE(onSetup[1].action, DegradedAction::dismissRulesCleared);
        QCOMPARE(onSetup[2].action, DegradedAction::none);
        QVERIFY(onSetup[2].isCritical);

        // Away from setup all eight entries stay. `setup_needed` (index 0) and `browser_bypass`
        // (index 5) both lead to the setUp action.
        const QList<DegradedBanner> elsewhere = degradedBanners(s, false);
        QCOMPARE(elsewhere.size(), 8);
        QCOMPARE(elsewhere[0].action, DegradedAction::setUp);
        QCOMPARE(elsewhere[5].code, QStringLiteral("browser_bypass"));
        QCOMPARE(elsewhere[5].action, DegradedAction::setUp);
    }

    // When a "bypass" finding makes the state partial, the `browser_bypass` banner is dropped and
    // `sysproxy_not_ours` remains with fixProxy. With only "checking" both banners stay.
    void partialDropsBrowserBypassBanner() {
        const QList<Degraded> entries{degraded("browser_bypass"), degraded("sysproxy_not_ours")};
        const Status partial = withDegraded(withFindings(status(Protection::on), {"bypass"}), entries);
        QCOMPARE(codes(degradedBanners(partial, false)), QStringList{"sysproxy_not_ours"});
        QCOMPARE(degradedBanners(partial, false)[0].action, DegradedAction::fixProxy);

        const Status checking = withDegraded(withFindings(status(Protection::on), {"checking"}), entries);
        QCOMPARE(codes(degradedBanners(checking, false)), (QStringList{"browser_bypass", "sysproxy_not_ours"}));
    }

    // Text lookup tries the user's language, then English, and otherwise yields an empty string. A
    // present but empty user-language entry is used as it is, with no fallback. `{detail}` is
    // replaced only in the body, at every occurrence. A missing detail becomes empty, so "Remove
    // {detail} now" keeps both spaces. Inserted text is not scanned again for placeholders.
    void bannerTextsInTheUserLanguage_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<Degraded>("entry");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("body");

        QTest::newRow("Polish user, German only")
            << "pl" << translated("x", {{"de", "Achtung"}}, {{"de", "Nicht geschützt"}}) << ""
            << "";
        QTest::newRow("Polish user, English only")
            << "pl" << translated("x", {{"en", "Careful"}}, {{"en", "Not protected"}}) << "Careful"
            << "Not protected";
        QTest::newRow("Polish user, Polish and English")
            << "pl" << translated("x", {{"en", "Careful"}, {"pl", "Uwaga"}}, {{"en", "Body"}, {"pl", "Treść"}})
            << "Uwaga"
            << "Treść";
        QTest::newRow("empty Polish text is used as it is")
            << "pl" << translated("x", {{"en", "Careful"}, {"pl", ""}}, {{"en", "Body"}}) << ""
            << "Body";
        QTest::newRow("English user ignores Polish")
            << "en" << translated("x", {{"pl", "Uwaga"}}, {{"en", "Body"}, {"pl", "Treść"}}) << ""
            << "Body";
        QTest::newRow("detail absent leaves both spaces")
            << "en" << translated("x", {{"en", "Root {detail}"}}, {{"en", "Remove {detail} now"}}) << "Root {detail}"
            << "Remove  now";
        QTest::newRow("detail fills every occurrence of the body only")
            << "en"
            << translated("x", {{"en", "Root {detail}"}}, {{"en", "{detail}: remove {detail}."}}, "Old Root 2024")
            << "Root {detail}"
            << "Old Root 2024: remove Old Root 2024.";
        QTest::newRow("a filled detail is not filled again")
            << "en" << translated("x", {}, {{"en", "[{detail}]"}}, "{detail}") << ""
            << "[{detail}]";
    }

    void bannerTextsInTheUserLanguage() {
        QFETCH(QString, language);
        QFETCH(Degraded, entry);
        QFETCH(QString, title);
        QFETCH(QString, body);
        // The language must be set before the banners are built; `cleanup` restores English
        // afterwards.
        L10n::setLanguage(language);

        // The lone entry with code "x" sits in an on status off the setup screen, so exactly one
        // banner is expected.
        const QList<DegradedBanner> banners = degradedBanners(withDegraded(status(Protection::on), {entry}), false);
        QCOMPARE(banners.size(), 1);
        QCOMPARE(banners[0].title, title);
        QCOMPARE(banners[0].body, body);
    }

    // No status, or an on status without a degraded list, gives no banners, even on the setup
    // screen.
    void noBannersWithoutAList() {
        QVERIFY(degradedBanners(std::nullopt, false).isEmpty());
        QVERIFY(degradedBanners(status(Protection::on), true).isEmpty());
    }

    // Every action except none has a non-empty caption. This is checked over the header's list of
    // all actions, with one English caption pinned.
    void everyActionHasACaptionButNone() {
        for (DegradedAction action : allDegradedActions) {
            QCOMPARE(title(action).isEmpty(), action == DegradedAction::none);
        }
        QCOMPARE(title(DegradedAction::fixProxy), QStringLiteral("Fix"));
    }

    // fixProxy has no callback of its own and must run the restart callback. none must yield no
    // handler at all.
    void handlers_data() {
        QTest::addColumn<DegradedAction>("action");
        QTest::addColumn<QString>("called");

        QTest::newRow("none") << DegradedAction::none << "";
        QTest::newRow("setUp") << DegradedAction::setUp << "setUp";
        QTest::newRow("restartProtection") << DegradedAction::restartProtection << "restartProtection";
        QTest::newRow("fixProxy restarts protection") << DegradedAction::fixProxy << "restartProtection";
        QTest::newRow("remove") << DegradedAction::remove << "remove";
        QTest::newRow("install") << DegradedAction::install << "install";
        QTest::newRow("dismissRulesCleared") << DegradedAction::dismissRulesCleared << "dismissRulesCleared";
        QTest::newRow("retryDataKey") << DegradedAction::retryDataKey << "retryDataKey";
        QTest::newRow("dismissDataKeyReset") << DegradedAction::dismissDataKeyReset << "dismissDataKeyReset";
    }

    void handlers() {
        QFETCH(DegradedAction, action);
        QFETCH(QString, called);

        // `record` makes one callback per name that appends that name to `calls`. The name points
        // at a string literal, which outlives the closure, and `calls` lives until the check ends.
        // The seven callbacks are passed in the constructor's parameter order.
        QStringList calls;
        auto record = [&calls](const char* name) {
            return [&calls, name] {
                calls.append(QString::fromUtf8(name));
            };
        };
        const DegradedHandlers handlers(record("setUp"), record("restartProtection"), record("remove"),
                                        record("install"), record("dismissRulesCleared"), record("retryDataKey"),
                                        record("dismissDataKeyReset"));
        const auto handler = handlers.handler(action);
        // `handler` returns an optional that is empty only for none. Running a handler must record
        // exactly the one expected name.
        QCOMPARE(handler.has_value(), !called.isEmpty());
        if (handler) {
            (*handler)();
            QCOMPARE(calls, QStringList{called});
        }
    }

    // The menu item has two columns besides the status: busy and proxyStuck. `row` builds a plain
    // item. `forceStop` marks a forced stop under the off title, `restart` marks a restart, and
    // `lit` marks the item as on.
    void menuRow_data() {
        QTest::addColumn<OptStatus>("status");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<SidecarLink>("link");
        QTest::addColumn<bool>("proxyStuck");
        QTest::addColumn<MenuProtectionItem>("expected");

        const QString on = QStringLiteral("Turn Protection On");
        const QString off = QStringLiteral("Turn Protection Off");
        const Status onStatus = status(Protection::on);
        auto row = [](QString text, QString title, bool enabled) {
            MenuProtectionItem item;
            item.statusText = std::move(text);
            item.title = std::move(title);
            item.enabled = enabled;
            return item;
        };
        auto forceStop = [&](QString text, bool enabled) {
            MenuProtectionItem item = row(std::move(text), off, enabled);
            item.forceStops = true;
            return item;
        };
        auto restart = [&](QString text) {
            MenuProtectionItem item = row(std::move(text), QStringLiteral("Restart Tarvine"), true);
            item.restarts = true;
            return item;
        };
        auto lit = [&](QString text, bool enabled) {
            MenuProtectionItem item = row(std::move(text), off, enabled);
            item.isOn = true;
            return item;
        };
        const auto trusted = SidecarLink::trusted;

        // While checking or restarting, the row offers a forced stop that busy disables. A stopped
        // link always offers an enabled restart, even when busy.
        QTest::newRow("checking") << OptStatus(onStatus) << false << SidecarLink::checking << false
                                  << forceStop("Checking Tarvine…", true);
        QTest::newRow("checking, busy") << OptStatus() << true << SidecarLink::checking << true
                                        << forceStop("Checking Tarvine…", false);
        QTest::newRow("restarting, busy") << OptStatus(onStatus) << true << SidecarLink::restarting << false
                                          << forceStop("Tarvine is restarting…", false);
        QTest::newRow("stopped") << OptStatus(onStatus) << true << SidecarLink::stopped << false
                                 << restart("Tarvine stopped — protection is off");
        QTest::newRow("stopped, proxy stuck") << OptStatus() << false << SidecarLink::stopped << true
                                              << restart("Tarvine stopped — the system proxy is still on");
        // A trusted link with no status reads as starting and stays disabled even when not busy,
        // whatever proxyStuck says.
        QTest::newRow("trusted, no status")
            << OptStatus() << false << trusted << true << row("Tarvine is starting…", on, false);
        QTest::newRow("off") << OptStatus(status(Protection::off)) << false << trusted << false
                             << row("Protection is off", on, true);
        QTest::newRow("off, busy") << OptStatus(status(Protection::off)) << true << trusted << false
                                   << row("Protection is off", on, false);
        QTest::newRow("starting") << OptStatus(status(Protection::starting)) << false << trusted << false
                                  << row("Protection is starting…", on, false);
        QTest::newRow("error") << OptStatus(status(Protection::error)) << false << trusted << false
                               << row("Protection stopped with an error", on, true);
        QTest::newRow("on") << OptStatus(onStatus) << false << trusted << false << lit("Protection is on", true);
        QTest::newRow("on, busy") << OptStatus(onStatus) << true << trusted << false << lit("Protection is on", false);
        // Unconfirmed on shows starting text but already offers Off and is not marked as on.
        QTest::newRow("on, not yet in force") << OptStatus(status(Protection::on, false)) << false << trusted << false
                                              << row("Protection is starting…", off, true);
        QTest::newRow("partial") << OptStatus(withFindings(onStatus, {"bypass"})) << false << trusted << false
                                 << row("Partly protected", off, true);
        QTest::newRow("checking browsers") << OptStatus(withFindings(onStatus, {"checking"})) << false << trusted
                                           << false << row("Checking browsers…", off, true);
        QTest::newRow("confirming") << OptStatus(
                                           withDegraded(status(Protection::on, false), {degraded("sysproxy_unknown")}))
                                    << false << trusted << false << row("Checking…", off, true);
        QTest::newRow("degraded") << OptStatus(withDegraded(status(Protection::on, false),
                                                            {degraded("proxy_gated", "critical")}))
                                  << false << trusted << false << row("Protection is on, but not working", off, true);
    }

    void menuRow() {
        QFETCH(OptStatus, status);
        QFETCH(bool, busy);
        QFETCH(SidecarLink, link);
        QFETCH(bool, proxyStuck);
        QFETCH(MenuProtectionItem, expected);
        QCOMPARE(menuProtectionItem(status, busy, link, proxyStuck), expected);
    }

    void menuRowStaysEnglishForPolishUsers() {
        // Switching to Polish first and proving `tr` translates the sentence makes the English
        // check below meaningful.
        L10n::setLanguage(QStringLiteral("pl"));
        // The same sentence is translated where it heads an alert; the menu row leaves that to its caller.
        QVERIFY(fernholm::tr("Tarvine stopped — protection is off") !=
                QStringLiteral("Tarvine stopped — protection is off"));
        const MenuProtectionItem item = menuProtectionItem(std::nullopt, false, SidecarLink::stopped, false);
        QCOMPARE(item.statusText, QStringLiteral("Tarvine stopped — protection is off"));
        QCOMPARE(item.title, QStringLiteral("Restart Tarvine"));
    }

    // The popover translates the row's texts when it shows them, so each needs a Polish entry.
    void menuRowTextsHaveTranslations() {
        // Walks every link state against every status shape and both stuck values, with busy fixed
        // to false. It collects each status text or title that lacks a key in the Polish table,
        // once each.
        const Status onStatus = status(Protection::on);
        const QList<OptStatus> statuses{
            OptStatus(),
            status(Protection::off),
            status(Protection::starting),
            status(Protection::error),
            onStatus,
            status(Protection::on, false),
            withFindings(onStatus, {"bypass"}),
            withFindings(onStatus, {"checking"}),
            withDegraded(status(Protection::on, false), {degraded("sysproxy_unknown")}),
            withDegraded(status(Protection::on, false), {degraded("proxy_gated", "critical")}),
        };
        const auto polish = L10n::table(QStringLiteral("pl"));
        QStringList missing;
        for (SidecarLink link :
             {SidecarLink::checking, SidecarLink::trusted, SidecarLink::restarting, SidecarLink::stopped}) {
            for (const OptStatus& s : statuses) {
                for (bool stuck : {false, true}) {
                    const MenuProtectionItem item = menuProtectionItem(s, false, link, stuck);
                    for (const QString& text : {item.statusText, item.title}) {
                        if (!polish.contains(text) && !missing.contains(text)) {
                            missing << text;
                        }
                    }
                }
            }
        }
        // On failure the message lists every missing text, separated by " | ".
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QStringLiteral(" | "))));
    }

    // Unlike the menu row, action captions are translated when they are asked for, so they follow
    // the current language.
    void captionsFollowTheLanguage() {
        L10n::setLanguage(QStringLiteral("pl"));
        QCOMPARE(title(DegradedAction::fixProxy), QStringLiteral("Napraw"));
        QCOMPARE(title(DegradedAction::dismissDataKeyReset), QStringLiteral("Rozumiem"));
    }
};

// Runs the tests without a GUI application. The moc include is needed because the Q_OBJECT class
// is defined in this .cpp file.
QTEST_GUILESS_MAIN(ProtectionStateTest)
#include "tst_protectionstate.moc"

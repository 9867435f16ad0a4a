/*
 * Builds the app's alert list from the model's inputs, arranges it for a page and reduces it to
 * one summary word. appAlerts() runs fixed rules in order and appends each alert. That order
 * matters later, because arrangeAlerts() sorts warnings with a stable sort, so alerts with equal
 * first-seen times keep it. arrangeAlerts() splits the list into critical alerts, a capped run of
 * the newest warnings and one notice, applying snoozes only to the last two. protectionSummary()
 * reads the arranged layout first and falls back to the protection state only when the layout
 * shows neither critical alerts nor warnings.
 */
#include "FernholmKit/presentation/Alerts.h"

#include "FernholmKit/presentation/BrowserNotices.h"
#include "FernholmKit/text/L10n.h"

#include <algorithm>

namespace fernholm {

const AlertLayout AlertLayout::empty{};

// Maps raw values onto the enum's own numbering (notice 0, warning 1, critical 2); any other
// value, negative ones included, yields nullopt.
std::optional<AlertLevel> alertLevelFromRaw(int raw) {
    switch (raw) {
    case 0:
        return AlertLevel::notice;
    case 1:
        return AlertLevel::warning;
    case 2:
        return AlertLevel::critical;
    default:
        return std::nullopt;
    }
}

QString AlertAction::title() const {
    switch (m_kind) {
    case Kind::degraded:
        return fernholm::title(m_degraded);
    case Kind::openURL:
        return m_caption;
    case Kind::restartSidecar:
        return tr("Restart Tarvine");
    case Kind::retryProtection:
        return tr("Try again");
    case Kind::copyError:
    case Kind::copyAppError:
        return tr("Copy details");
    case Kind::showBrowsers:
        return tr("Show me how");
    }
    // Reached only for a value outside the enumerators; gives an empty caption.
    return QString();
}

namespace {

// A missing string and an empty one both count as absent, so an empty error line raises no alert
// and offers no copy button.
bool present(const std::optional<QString>& text) {
    return text && !text->isEmpty();
}

AppAlert alert(QString id, AlertLevel level, QString title, QString body,
               std::optional<AlertAction> action = std::nullopt, std::optional<AlertAction> secondary = std::nullopt) {
    // Alerts built here never carry a page.
    return AppAlert{std::move(id),        level,       std::move(title), std::move(body), std::move(action),
                    std::move(secondary), std::nullopt};
}

AppAlert bannerAlert(const DegradedBanner& banner, AlertLevel level) {
    std::optional<AlertAction> action;
    // A banner whose action is none gets no button at all, rather than a button that does nothing.
    if (banner.action != DegradedAction::none) {
        action = AlertAction::degraded(banner.action);
    }
    return alert(banner.code, level, banner.title, banner.body, action);
}

} // namespace

QList<AppAlert> appAlerts(const AlertInputs& inputs) {
    // Status is used only while the link is trusted. On any other link `shown` is empty, so
    // banners, protection state, model, bypass and unsupported-app rules all see no status.
    // `gatewayMissing` below still reads the raw status.
    const std::optional<Status> shown = inputs.link == SidecarLink::trusted ? inputs.status : std::optional<Status>();
    std::optional<AlertAction> detailAction;
    if (present(inputs.appErrorDetail)) {
        detailAction = AlertAction::copyAppError();
    }
    const QList<DegradedBanner> banners = degradedBanners(shown, inputs.onSetup);
    const ProtectionUIState state = protectionUIState(shown);
    // proxyStuck is read only inside the stopped branch, so it raises nothing while the sidecar is
    // running.
    const bool stopped = inputs.link == SidecarLink::stopped;
    // The error line is critical while nothing else tells the user why the gateway is not there.
    const bool gatewayMissing = stopped || !inputs.status;

    QList<AppAlert> alerts;
    if (stopped) {
        if (inputs.proxyStuck) {
            alerts.append(alert(
                QStringLiteral("proxy_stuck"), AlertLevel::critical,
                tr("Tarvine stopped — the system proxy is still on"),
                tr("Tarvine stopped and couldn't turn off the system proxy. Open Settings → Network → Network Proxy and choose Disabled."),
                AlertAction::restartSidecar()));
        } else {
            // The secondary copy button appears only when detail text exists (see `detailAction`).
            alerts.append(alert(QStringLiteral("sidecar_stopped"), AlertLevel::critical,
                                tr("Tarvine stopped — protection is off"),
                                tr("What you send to AI chats goes out unchanged until Tarvine runs again."),
                                AlertAction::restartSidecar(), detailAction));
        }
    }
    switch (inputs.leftoverProxy) {
    case LeftoverProxy::none:
        break;
    case LeftoverProxy::cleared:
        alerts.append(alert(
            QStringLiteral("proxy_left_cleared"), AlertLevel::notice, tr("The system proxy was switched off"),
            tr("Tarvine ended last time without switching off the system proxy, so websites may not have loaded. It's switched off now.")));
        break;
    case LeftoverProxy::stillOn:
        alerts.append(alert(
            QStringLiteral("proxy_left_on"), AlertLevel::warning, tr("The system proxy may still be on"),
            tr("Tarvine ended last time without switching off the system proxy and couldn't switch it off now. If websites don't load, open Settings → Network → Network Proxy and choose Disabled.")));
        break;
    }
    // This decides which of the two `app_error` alerts appears. With the gateway missing and a
    // gateway-sourced error, it is the critical one here. Otherwise the warning further down
    // appears, so at most one alert with this id is ever produced. For example, an action-sourced
    // error while stopped still lands in the warning, below the stopped alert.
    const bool startFailed =
        gatewayMissing && present(inputs.appError) && inputs.appErrorSource == AppErrorSource::gateway;
    if (startFailed) {
        alerts.append(alert(QStringLiteral("app_error"), AlertLevel::critical, tr("Tarvine couldn't start"),
                            L10n::sidecarText(*inputs.appError), std::nullopt, detailAction));
    }
    // Banners are walked twice, critical ones here and non-critical ones after the protection
    // error. That keeps all critical alerts ahead of the warnings in rule order.
    for (const DegradedBanner& banner : banners) {
        if (banner.isCritical) {
            alerts.append(bannerAlert(banner, AlertLevel::critical));
        }
    }
    // The protection-error alert offers a retry, plus a copy of the status's error text as its
    // secondary action.
    if (state == ProtectionUIState::error) {
        alerts.append(alert(QStringLiteral("protection_error"), AlertLevel::critical, tr("Protection couldn't start"),
                            L10n::sidecarText(shown->error.value_or(QString())), AlertAction::retryProtection(),
                            AlertAction::copyError()));
    }
    for (const DegradedBanner& banner : banners) {
        if (!banner.isCritical) {
            alerts.append(bannerAlert(banner, AlertLevel::warning));
        }
    }
    // The same id as the critical start failure above. A user's snooze of this warning therefore
    // also matches the id when it turns critical, though critical alerts ignore snoozes.
    if (!startFailed && present(inputs.appError)) {
        alerts.append(alert(QStringLiteral("app_error"), AlertLevel::warning, tr("Something went wrong"),
                            L10n::sidecarText(*inputs.appError)));
    }
    // Only the exact detector string `rules-only` triggers this. The body depends on whether the
    // status carries a non-empty model error.
    if (shown && shown->detector == QStringLiteral("rules-only")) {
        if (present(shown->modelError)) {
            alerts.append(alert(QStringLiteral("model_rules_only"), AlertLevel::warning, tr("Model disabled"),
                                tr("{reason}. Using rules only — names may be missed.",
                                   {{QStringLiteral("reason"), L10n::sidecarText(*shown->modelError)}})));
        } else {
            alerts.append(alert(QStringLiteral("model_rules_only"), AlertLevel::warning,
                                tr("Detection model not loaded"),
                                tr("Using rules only — names may be missed until it finishes loading.")));
        }
    }
    // The id is built as "bypass:" + kind + ":" + profileId, which is the same form findingId()
    // uses in the browser notices. First-seen times and snoozes therefore line up with those
    // notices. Two findings without a profile id both get "bypass:bypass:".
    if (state == ProtectionUIState::partial) {
        for (const BrowserFinding& finding : shown->browserBypass.value_or(QList<BrowserFinding>())) {
            if (finding.kind != QLatin1String("bypass")) {
                continue;
            }
            const NoticeText text = bypassText(finding, true);
            alerts.append(alert(QStringLiteral("bypass:") + finding.kind + QLatin1Char(':') +
                                    finding.profileId.value_or(QString()),
                                AlertLevel::warning, text.title, text.body, AlertAction::showBrowsers()));
        }
    }
    // The notice id is already "kind:profile", so an unsupported app on profile p gets the id
    // "app:unsupported_app:p". The button appears only when the notice carries a link.
    for (const AppNotice& notice : unsupportedAppNotices(shown)) {
        std::optional<AlertAction> action;
        if (notice.link) {
            action = AlertAction::openURL(notice.linkTitle, *notice.link);
        }
        alerts.append(
            alert(QStringLiteral("app:") + notice.id, AlertLevel::warning, notice.title, notice.body, action));
    }
    return alerts;
}

int AlertLayout::badgeCount() const {
    // Counts every unsnoozed warning, including those cut from the list. With 1 critical, 2 shown
    // warnings and 3 more, the badge reads 6; the notice never adds to it.
    return static_cast<int>(critical.size() + warnings.size()) + moreWarnings;
}

// Checks the most severe first, so any critical alert wins even when warnings and a notice are
// present.
std::optional<AlertLevel> AlertLayout::worst() const {
    if (!critical.isEmpty()) {
        return AlertLevel::critical;
    }
    if (!warnings.isEmpty()) {
        return AlertLevel::warning;
    }
    if (notice) {
        return AlertLevel::notice;
    }
    return std::nullopt;
}

AlertLayout arrangeAlerts(const QList<AppAlert>& alerts, const QHash<QString, Time>& firstSeen,
                          const QSet<QString>& snoozed, int maxWarnings) {
    // A negative cap behaves like zero: every warning then lands in moreWarnings.
    maxWarnings = std::max(maxWarnings, 0);
    AlertLayout layout;
    QList<AppAlert> warnings;
    for (const AppAlert& alert : alerts) {
        // Critical alerts are taken before the snooze check, which is why a snoozed critical id
        // still shows.
        if (alert.level == AlertLevel::critical) {
            layout.critical.append(alert);
            continue;
        }
        if (snoozed.contains(alert.id)) {
            continue;
        }
        if (alert.level == AlertLevel::warning) {
            warnings.append(alert);
        } else if (!layout.notice) {
            layout.notice = alert;
        }
    }
    // Newest first; alerts that appeared together keep their rule order.
    std::stable_sort(warnings.begin(), warnings.end(), [&firstSeen](const AppAlert& a, const AppAlert& b) {
        // An id missing from firstSeen sorts as Time::min(), so it goes last. With a seen at 10
        // and b at 20, b comes first; with equal times the stable sort keeps rule order.
        return firstSeen.value(a.id, Time::min()) > firstSeen.value(b.id, Time::min());
    });
    // With 5 warnings and a cap of 2, the first two by recency are shown and moreWarnings is 3.
    // With 1 warning and a cap of 2, one is shown and 0 are left.
    const qsizetype shown = std::min<qsizetype>(warnings.size(), maxWarnings);
    layout.warnings = warnings.first(shown);
    layout.moreWarnings = static_cast<int>(warnings.size() - shown);
    return layout;
}

QString label(ProtectionSummary summary) {
    switch (summary) {
    case ProtectionSummary::notProtected:
        return tr("Not protected");
    case ProtectionSummary::needsAttention:
        return tr("Needs attention");
    case ProtectionSummary::protected_:
        return tr("Protected");
    case ProtectionSummary::paused:
        return tr("Paused");
    case ProtectionSummary::checking:
        return tr("Checking…");
    }
    return QString();
}

// The layout decides first, so a partial state whose bypass warnings were all snoozed still reads
// "needs attention" through the switch below.
ProtectionSummary protectionSummary(const AlertLayout& layout, ProtectionUIState state) {
    if (!layout.critical.isEmpty()) {
        return ProtectionSummary::notProtected;
    }
    if (!layout.warnings.isEmpty()) {
        return ProtectionSummary::needsAttention;
    }
    switch (state) {
    case ProtectionUIState::off:
        return ProtectionSummary::paused;
    case ProtectionUIState::on:
        return ProtectionSummary::protected_;
    case ProtectionUIState::partial:
        return ProtectionSummary::needsAttention;
    case ProtectionUIState::degraded:
    case ProtectionUIState::error:
    case ProtectionUIState::stopped:
    case ProtectionUIState::proxyStuck:
        return ProtectionSummary::notProtected;
    case ProtectionUIState::starting:
    case ProtectionUIState::checking:
    case ProtectionUIState::confirming:
    case ProtectionUIState::verifying:
    case ProtectionUIState::restarting:
        return ProtectionSummary::checking;
    }
    // Reached only for a value outside the enumerators.
    return ProtectionSummary::checking;
}

} // namespace fernholm

/*
 * Builds the tray panel's content as a plain value, read once from the parts each time.
 * popoverState gathers the protection item, alert layout, summary, switch position, busy flag,
 * recent messages and provider logos. The remaining functions decide which events become message
 * rows, what an alert button says, and which colour the status dot takes.
 */
#include "FernholmApp/shell/tray/PopoverState.h"

#include "FernholmApp/model/ActivityFeed.h"
#include "FernholmApp/model/AlertDispatch.h"
#include "FernholmApp/model/AlertsModel.h"
#include "FernholmApp/model/ProtectionStatus.h"
#include "FernholmApp/model/Supervision.h"
#include "FernholmApp/shell/tray/TrayParts.h"
#include "FernholmKit/text/L10n.h"

namespace fernholm {

// An empty critical list gives no alert; otherwise the first entry wins.
std::optional<AppAlert> PopoverState::criticalAlert() const {
    if (layout.critical.isEmpty()) {
        return std::nullopt;
    }
    return layout.critical.first();
}

PopoverState popoverState(const TrayParts& parts) {
    PopoverState state;
    state.item = menuProtectionItem(parts.protection.status(), parts.supervision.busy(), parts.supervision.link(),
                                    parts.supervision.proxyStuck());
    state.layout = parts.alerts.layout(false);
    state.summary =
        protectionSummary(state.layout, protectionUIState(parts.protection.status(), parts.supervision.link(),
                                                          parts.supervision.proxyStuck()));
    state.switchOn = isProtectionActive(parts.protection.status());
    state.busy = parts.supervision.busy();
    state.messages = popoverMessages(parts.activity.recentEvents());
    for (const Provider& provider : parts.protection.providers()) {
        // An unset experimental flag counts as not experimental, so only enabled, non-experimental
        // providers get a logo.
        if (provider.enabled && !provider.experimental.value_or(false)) {
            state.logos << provider;
        }
    }
    return state;
}

QList<PopoverMessage> popoverMessages(const QList<Event>& events) {
    QList<PopoverMessage> rows;
    // Walks from the end of the list and stops at three matches; prepend restores the list's own
    // order, so matches at indexes 2, 5 and 7 come back as 2, 5, 7.
    for (auto it = events.crbegin(); it != events.crend() && rows.size() < 3; ++it) {
        const PillKind kind = pillKind(it->status);
        if (kind != PillKind::redacted && kind != PillKind::blocked) {
            continue;
        }
        PopoverMessage row;
        row.surface = it->surface;
        row.ts = it->ts;
        row.kind = kind;
        if (kind == PillKind::redacted && !it->tokens.isEmpty()) {
            row.chips = it->tokens.mid(0, 2);
            // Five tokens give chips for the first two and moreTokens 3; a redacted event without
            // tokens falls back to a sentence.
            row.moreTokens = int(std::max<qsizetype>(0, it->tokens.size() - 2));
        } else {
            row.sentence = activitySentence(*it);
        }
        rows.prepend(row);
    }
    return rows;
}

bool runsHere(const std::optional<AlertAction>& action) {
    return runsOn(AlertSurface::panel, action);
}

QString popoverTitle(const std::optional<AlertAction>& action) {
    // Actions the panel cannot carry out get the generic title.
    return runsHere(action) ? action->title() : tr(QStringLiteral("Open Tarvine"));
}

ThemeColor dot(ProtectionSummary summary) {
    switch (summary) {
    case ProtectionSummary::notProtected:
        return Theme::critical;
    case ProtectionSummary::needsAttention:
        return Theme::sidebarAmber;
    case ProtectionSummary::protected_:
        return Theme::fixed(0x5FB98E);
    case ProtectionSummary::paused:
    // Paused and checking share the neutral grey below.
    case ProtectionSummary::checking:
        break;
    }
    return Theme::fixed(0x8F8F8E);
}

} // namespace fernholm

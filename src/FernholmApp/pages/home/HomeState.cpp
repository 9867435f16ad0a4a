/*
 * Turns the gateway's status, the sidecar link, the stuck-proxy flag and the busy flag into the
 * texts and flags of the home page's hero and counters. homeState works out the protection UI
 * state once and hands it to homeEyebrow, homeHeadline and isDashedState, then asks
 * heroSwitchEnabled about the switch. It sums the per-entity counts and builds both the four
 * counter values and their labels from the same numbers, so each label's form matches the value
 * above it. Nothing is kept between calls, so equal inputs always give equal states.
 */
#include "FernholmApp/pages/home/HomeState.h"

#include "FernholmKit/text/L10n.h"

#include <limits>

namespace fernholm {

namespace {

// The placeholder every counter shows in place of its number while the counters are dashed.
const QString dash = QStringLiteral("—");

// A dashed 42 reads "—"; an undashed one reads "42".
QString number(qint64 value, bool dashed) {
    return dashed ? dash : QString::number(value);
}

} // namespace

// The five stopped-like states break out of the switch and fall through to "Paused". "Protected"
// and "Paused" are looked up in the "eyebrow" translation context, unlike "Partly protected" and
// "Checking…".
QString homeEyebrow(ProtectionUIState state) {
    switch (state) {
    case ProtectionUIState::on:
        return trIn("eyebrow", QStringLiteral("Protected"));
    case ProtectionUIState::partial:
        return tr(QStringLiteral("Partly protected"));
    case ProtectionUIState::starting:
    case ProtectionUIState::verifying:
    case ProtectionUIState::restarting:
    case ProtectionUIState::checking:
    case ProtectionUIState::confirming:
        return tr(QStringLiteral("Checking…"));
    case ProtectionUIState::off:
    case ProtectionUIState::degraded:
    case ProtectionUIState::error:
    case ProtectionUIState::stopped:
    case ProtectionUIState::proxyStuck:
        break;
    }
    return trIn("eyebrow", QStringLiteral("Paused"));
}

// A dashed counter passes 0 to L10n::plural whatever its real count is, so all four labels take
// one fixed form while the values read "—".
std::array<QString, 4> homeCounterLabels(const std::array<qint64, 4>& counts, bool dashed) {
    const auto count = [&](size_t i) {
        return dashed ? qint64(0) : counts.at(i);
    };
    return {L10n::plural(count(0), "value replaced", "values replaced"),
            L10n::plural(count(1), "message redacted", "messages redacted"),
            L10n::plural(count(2), "passed unchanged", "passed unchanged"),
            L10n::plural(count(3), "blocked", "blocked")};
}

// "on" and "partial" share a headline; only the eyebrow and the colour tell them apart.
// "confirming" gets the same "Checking…" text as its eyebrow.
QString homeHeadline(ProtectionUIState state) {
    switch (state) {
    case ProtectionUIState::on:
    case ProtectionUIState::partial:
        return tr(QStringLiteral("Your chats are protected"));
    case ProtectionUIState::starting:
    case ProtectionUIState::verifying:
    case ProtectionUIState::restarting:
        return tr(QStringLiteral("Protection is starting…"));
    case ProtectionUIState::checking:
        return tr(QStringLiteral("Checking browsers…"));
    case ProtectionUIState::confirming:
        return tr(QStringLiteral("Checking…"));
    case ProtectionUIState::off:
    case ProtectionUIState::degraded:
    case ProtectionUIState::error:
    case ProtectionUIState::stopped:
    case ProtectionUIState::proxyStuck:
        break;
    }
    return tr(QStringLiteral("Protection is paused"));
}

// checking, confirming, off, degraded, error and partial keep showing numbers; only these five
// states hide them.
bool isDashedState(ProtectionUIState state) {
    switch (state) {
    case ProtectionUIState::starting:
    case ProtectionUIState::verifying:
    case ProtectionUIState::restarting:
    case ProtectionUIState::stopped:
    case ProtectionUIState::proxyStuck:
        return true;
    default:
        return false;
    }
}

// Every state except partial and on is drawn faint.
ThemeColor homeStateColor(ProtectionUIState state) {
    switch (state) {
    case ProtectionUIState::partial:
        return Theme::sidebarAmber;
    case ProtectionUIState::on:
        return Theme::live;
    default:
        return Theme::faint;
    }
}

// No status at all disables the switch, and so does a gateway that is still starting.
bool heroSwitchEnabled(const std::optional<Status>& status, bool busy) {
    return status && status->protection != Protection::starting && !busy;
}

QList<Provider> heroProviders(const QList<Provider>& providers) {
    QList<Provider> shown;
    for (const Provider& provider : providers) {
        // A provider whose experimental flag is unset counts as not experimental.
        if (provider.enabled && !provider.experimental.value_or(false)) {
            shown.append(provider);
        }
    }
    return shown;
}

HomeState homeState(const std::optional<Status>& status, SidecarLink link, bool proxyStuck, bool busy) {
    HomeState state;
    state.uiState = protectionUIState(status, link, proxyStuck);
    // Follows the gateway's own protection value, not uiState, and picks the explanation below.
    state.on = status && status->protection == Protection::on;
    state.eyebrow = homeEyebrow(state.uiState);
    state.headline = homeHeadline(state.uiState);
    state.explanation =
        state.on
            ? tr(QStringLiteral(
                  "Names, ID numbers and contact details are swapped for placeholders before ChatGPT, Claude or Gemini see them, and swapped back in the reply."))
            : tr(QStringLiteral(
                  "What you send to ChatGPT, Claude and Gemini goes out unchanged until you turn protection back on."));
    state.dashed = isDashedState(state.uiState);
    // While the link is checking or restarting, a "Turn off" button takes the switch's place.
    state.turnOff = link == SidecarLink::checking || link == SidecarLink::restarting;
    state.switchEnabled = heroSwitchEnabled(status, busy);
    // Without a status the counters start from Counters::empty.
    const Counters& counters = status ? status->counters : Counters::empty;
    qint64 replaced = 0;
    for (const qint64 value : counters.entities) {
        // A lying gateway must not make the sum overflow: it stops at the largest number.
        if (__builtin_add_overflow(replaced, value, &replaced)) {
            // The sum is clamped in the direction of the value that overflowed: with replaced at
            // max − 1 and a value of 5 it becomes max; a large negative value pins it at min
            // instead.
            replaced = value < 0 ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
        }
    }
    // The order here (replaced, redacted, passed, blocked) must match the order of the labels
    // below.
    state.counters = {number(replaced, state.dashed), number(counters.redacted, state.dashed),
                      number(counters.passed, state.dashed), number(counters.blocked, state.dashed)};
    state.counterLabels =
        homeCounterLabels({replaced, counters.redacted, counters.passed, counters.blocked}, state.dashed);
    return state;
}

} // namespace fernholm

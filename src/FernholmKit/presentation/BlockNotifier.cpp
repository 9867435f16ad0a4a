/*
 * Turns blocked requests into notification text and throttles how often it is shown.
 * BlockNotifier::ingest() keys each blocked event by surface, status and fingerprint or reason. It
 * keeps a last-seen time per key to silence repeats, and holds new keys in a queue deduplicated by
 * key until the cooldown since the last notice has passed. The queue then becomes one notice:
 * blockNotice() when it holds a single event, summaryNotice() when it holds several. The queue is
 * emptied after each notice. notificationTarget() and noticeDestination() are the routing and
 * naming helpers shared with the notification code.
 */
#include "FernholmKit/presentation/BlockNotifier.h"

#include "FernholmKit/text/Graphemes.h"
#include "FernholmKit/text/L10n.h"

#include <QSet>
#include <QStringList>

#include <algorithm>

namespace fernholm {

namespace {

const QString documentBlocked = QStringLiteral("document_blocked");

// Reasons about the gateway's own record keeping mean nothing to the user.
bool isBookkeeping(const QString& reason) {
    // The two substring checks are case-sensitive. The upload-request prefix is matched after
    // lower-casing, so any capitalisation of it counts.
    return reason.contains(QLatin1String("id=")) || reason.contains(QLatin1String("upload_id")) ||
           reason.toLower().startsWith(QLatin1String("unrecognized upload request"));
}

QString reasonSentence(const std::optional<QString>& reason) {
    const QString generic = tr("It could not be sent safely.");
    if (!reason) {
        return generic;
    }
    const QString trimmed = reason->trimmed();
    if (trimmed.isEmpty() || isBookkeeping(trimmed)) {
        return generic;
    }
    // The reason is translated first, then its first character is capitalised and a full stop
    // added unless it already ends in '.', '!' or '?'. For example, "file too large" becomes "File
    // too large." and "stopped!" stays as is.
    QString sentence = graphemes::capitalizedFirst(L10n::sidecarText(trimmed));
    const QString last = graphemes::last(sentence, 1);
    if (last != QLatin1String(".") && last != QLatin1String("!") && last != QLatin1String("?")) {
        sentence += u'.';
    }
    return sentence;
}

// Called only with two or more queued events. With 3 events of which 2 are uploads, the mixed case
// gives "3 items blocked"; all uploads or none pick the other two titles.
BlockNotice summaryNotice(const QList<Event>& queued) {
    const auto n = queued.size();
    const auto uploads =
        std::count_if(queued.cbegin(), queued.cend(), [](const Event& e) { return e.status == documentBlocked; });
    // The same key for both English forms: the Polish table supplies its own plural forms.
    QString title;
    if (uploads == n) {
        title = L10n::plural(n, "{n} uploads blocked", "{n} uploads blocked");
    } else if (uploads == 0) {
        title = L10n::plural(n, "{n} requests blocked", "{n} requests blocked");
    } else {
        title = L10n::plural(n, "{n} items blocked", "{n} items blocked");
    }
    // Destinations are deduplicated by display name in first-seen order. Two surfaces that map to
    // one name, or several unknown surfaces that all become "an AI service", give a single entry.
    // The joined list is capitalised because it opens the body's sentence.
    QStringList destinations;
    for (const Event& event : queued) {
        const QString destination = noticeDestination(event.surface);
        if (!destinations.contains(destination)) {
            destinations.append(destination);
        }
    }
    const QString list = graphemes::capitalizedFirst(destinations.join(QLatin1String(", ")));
    return {title, tr("{list}. See Activity for details.", {{QStringLiteral("list"), list}})};
}

} // namespace

NotificationTarget notificationTarget(const QString& identifier) {
    // The match is only on the prefix, so any identifier not starting with it, the blocked-request
    // one included, leads to Activity.
    return identifier.startsWith(bypassNotificationPrefix) ? NotificationTarget::home : NotificationTarget::activity;
}

QString noticeDestination(const QString& surface) {
    // The lookup is exact and case-sensitive, and several surface keys share one display name.
    static const QHash<QString, QString> names{
        {QStringLiteral("claude_web"), QStringLiteral("Claude")},
        {QStringLiteral("anthropic"), QStringLiteral("Claude")},
        {QStringLiteral("chatgpt_web"), QStringLiteral("ChatGPT")},
        {QStringLiteral("openai"), QStringLiteral("ChatGPT")},
        {QStringLiteral("gemini_web"), QStringLiteral("Gemini")},
        {QStringLiteral("gemini_api"), QStringLiteral("Gemini")},
        {QStringLiteral("spellbook_web"), QStringLiteral("Spellbook")},
        {QStringLiteral("deepseek"), QStringLiteral("DeepSeek")},
        {QStringLiteral("groq"), QStringLiteral("Groq")},
        {QStringLiteral("mistral"), QStringLiteral("Mistral")},
        {QStringLiteral("openrouter"), QStringLiteral("OpenRouter")},
    };
    if (auto it = names.constFind(surface); it != names.constEnd()) {
        return *it;
    }
    return tr("an AI service");
}

BlockNotice blockNotice(const Event& event) {
    const TrArgs dest{{QStringLiteral("dest"), noticeDestination(event.surface)}};
    QString title;
    // The preview wording applies only to blocked documents; a preview route on an ordinary
    // blocked request still reads as a request.
    if (event.status == documentBlocked && event.route == QStringLiteral("preview")) {
        title = tr("File preview on {dest} blocked", dest);
    } else if (event.status == documentBlocked) {
        title = tr("Upload to {dest} blocked", dest);
    } else {
        title = tr("Request to {dest} blocked", dest);
    }
    // reasonSentence() always ends in terminal punctuation, so the template reads as two
    // sentences.
    return {title, tr("{reason} It was not sent.", {{QStringLiteral("reason"), reasonSentence(event.reason)}})};
}

BlockNotifier::BlockNotifier(double cooldown, double repeatWindow)
    : m_cooldown(cooldown), m_repeatWindow(repeatWindow) {}

bool BlockNotifier::isBlocked(const Event& event) {
    return event.status == QLatin1String("blocked") || event.status == documentBlocked;
}

QString BlockNotifier::key(const Event& event) {
    // The separator keeps the field boundaries in the key, so a surface and status split
    // differently do not join into the same text.
    const QChar unit(0x1F);
    QString key = event.surface + unit + event.status + unit;
    // A non-empty fingerprint identifies the request. Without one the reason is the identity, or
    // nothing when the reason is also missing, so such events of one surface and status share a
    // key.
    if (event.fingerprint && !event.fingerprint->isEmpty()) {
        key += QLatin1Char('#') + *event.fingerprint;
    } else {
        key += event.reason.value_or(QString());
    }
    return key;
}

std::optional<BlockNotice> BlockNotifier::ingest(const QList<Event>& events, double now) {
    // The first poll records nothing, not even last-seen times, and returns no notice.
    if (!m_primed) {
        m_primed = true;
        return std::nullopt;
    }
    // Events still waiting from earlier polls, held back by the cooldown, are keyed again so the
    // same request is not queued twice.
    QSet<QString> queuedKeys;
    for (const Event& queued : std::as_const(m_queued)) {
        queuedKeys.insert(key(queued));
    }
    for (const Event& event : events) {
        if (!isBlocked(event)) {
            continue;
        }
        const QString k = key(event);
        const std::optional<double> seen =
            m_lastSeen.contains(k) ? std::optional<double>(m_lastSeen.value(k)) : std::nullopt;
        // Refreshed even when silent, so a request that keeps repeating stays silent.
        m_lastSeen.insert(k, now);
        // With a 60 s window, a key last seen at 100 and seen again at 130 stays silent and its
        // time moves to 130. Seen next at 200, the gap of 70 is not below the window, so it is
        // queued again.
        if (seen && now - *seen < m_repeatWindow) {
            continue;
        }
        if (!queuedKeys.contains(k)) {
            queuedKeys.insert(k);
            m_queued.append(event);
        }
    }
    // Entries whose age has reached the window are dropped. This matches the test above, where
    // such a sighting counts as new anyway.
    m_lastSeen.removeIf(
        [&](const QHash<QString, double>::iterator it) { return !(now - it.value() < m_repeatWindow); });

    // With a cooldown of 30 and the last notice at 100, a queue at 120 waits and is shown at 130
    // or later. Before any notice has been shown there is no wait.
    const bool cooledDown = !m_lastShown || now - *m_lastShown >= m_cooldown;
    if (m_queued.isEmpty() || !cooledDown) {
        return std::nullopt;
    }
    // A single queued event gets the detailed wording, several get the summary. Either way the
    // queue is emptied and the cooldown restarts now.
    const BlockNotice notice = m_queued.size() == 1 ? blockNotice(m_queued.first()) : summaryNotice(m_queued);
    m_queued.clear();
    m_lastShown = now;
    return notice;
}

} // namespace fernholm

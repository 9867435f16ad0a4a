/*
 * Keeps the newest events up to a limit and the details of the requests that were opened.
 * appendEvents() works out which held and new events stay and how many leave the front, then hands
 * the list to setRecentEvents(), which also drops the details no remaining event refers to.
 * loadDetail() starts a fetch through the client unless a record is already held; the fetch writes
 * its result into the cache when it returns, if the feed still exists.
 */
#include "FernholmApp/model/ActivityFeed.h"

#include "FernholmKit/control/GatewayClient.h"

#include <QPointer>
#include <QSet>

#include <algorithm>

namespace fernholm {

ActivityFeed::ActivityFeed(const GatewayClient& client, int limit, QObject* parent)
    : QObject(parent), m_client(client), m_limit(std::max(limit, 0)) {}

void ActivityFeed::appendEvents(const QList<Event>& events, qint64 skipped) {
    skipped = std::max<qint64>(skipped, 0);
    if (events.isEmpty() && skipped == 0) {
        return;
    }
    // Positions stay contiguous: events held from before skipped ones go too.
    const qsizetype fromNew = std::min<qsizetype>(events.size(), m_limit);
    // New events come first and held ones only fill the room left; with skipped events, none of
    // the held ones stay. Limit 5, 4 held, a page of 3, none skipped: 3 new and the 2 newest held,
    // and 2 dropped.
    const qsizetype fromHeld = skipped > 0 ? 0 : std::min<qsizetype>(m_recentEvents.size(), m_limit - fromNew);
    QList<Event> held;
    held.reserve(fromHeld + fromNew);
    held.append(m_recentEvents.sliced(m_recentEvents.size() - fromHeld));
    held.append(events.sliced(events.size() - fromNew));
    // Counts the held events let go, the skipped ones and the page's oldest beyond the limit, so
    // the offset grows by all that left the front.
    const qint64 dropped = (m_recentEvents.size() - fromHeld) + skipped + (events.size() - fromNew);
    setRecentEvents(held, m_recentEventsOffset + dropped);
}

void ActivityFeed::setRecentEvents(const QList<Event>& events, qint64 offset) {
    // A request's detail holds its original text: it goes with the last event of its request.
    QSet<QString> left;
    // The ids of events that were held but are not in the new list.
    for (const Event& event : std::as_const(m_recentEvents)) {
        left.insert(event.ts);
    }
    for (const Event& event : events) {
        left.remove(event.ts);
    }
    const bool eventsChanged = m_recentEvents != events;
    const bool offsetChanged = m_recentEventsOffset != offset;
    m_recentEvents = events;
    m_recentEventsOffset = offset;
    if (eventsChanged || offsetChanged) {
        Q_EMIT recentEventsChanged();
    }
    bool evicted = false;
    for (const QString& reqId : std::as_const(left)) {
        // The removal comes first in the expression so it runs for every id, not just until one
        // succeeds.
        evicted = m_detailCache.remove(reqId) || evicted;
    }
    if (evicted) {
        Q_EMIT detailCacheChanged();
    }
}

void ActivityFeed::setDetailCache(const DetailCache& cache) {
    if (m_detailCache == cache) {
        return;
    }
    m_detailCache = cache;
    Q_EMIT detailCacheChanged();
}

void ActivityFeed::loadDetail(const QString& reqId) {
    const auto held = m_detailCache.constFind(reqId);
    // A stored "none" is asked again; only a record stops the fetch.
    if (held != m_detailCache.constEnd() && held->has_value()) {
        return;
    }
    // The task isn't awaited: loadDetail returns while the fetch waits on the client.
    fetchDetail(reqId);
}

QCoro::Task<> ActivityFeed::fetchDetail(QString reqId) {
    // The feed may be deleted while the request is out, so it is checked after the await.
    const QPointer<ActivityFeed> self(this);
    const Result<std::optional<DetailRecord>> record = co_await m_client.detail(reqId);
    if (!self) {
        co_return;
    }
    const auto held = m_detailCache.constFind(reqId);
    const bool asked = held != m_detailCache.constEnd();
    // Two fetches of one id may run at once: a late failure never erases what the other brought.
    if (!record && asked && held->has_value()) {
        co_return;
    }
    // A failed fetch stores nullopt: asked, no record.
    const std::optional<DetailRecord> value = record ? record.value() : std::nullopt;
    // The same value as stored changes nothing and sends no signal.
    if (asked && *held == value) {
        co_return;
    }
    m_detailCache.insert(reqId, value);
    Q_EMIT detailCacheChanged();
}

} // namespace fernholm

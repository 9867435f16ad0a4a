/*
 * Decodes the gateway's event feed and request details from JSON through json::Object's getters,
 * and builds the ids and percentage text shown for them. decodeEventsPage parses a whole body and
 * reads each element of "events" on its own, so a bad event is only counted. It keeps the newest
 * window.newest readable events as it goes and offers each older one to window.note. A failure
 * recorded in the shared json::Context fails the page whole.
 */
#include "FernholmKit/control/EventModels.h"

#include <cmath>
#include <limits>

namespace fernholm {

QString Event::id() const {
    // With ts T, surface S and tokens ["a","b"] this gives "T|S|a,b".
    return ts + QLatin1Char('|') + surface + QLatin1Char('|') + tokens.join(QLatin1Char(','));
}

Event Event::fromJson(json::Object& o) {
    Event e;
    e.ts = o.get<QString>("ts");
    e.surface = o.get<QString>("surface");
    e.entities = o.getMap<qint64>("entities");
    e.tokens = o.get<QStringList>("tokens");
    e.status = o.get<QString>("status");
    e.reason = o.getOptional<QString>("reason");
    e.route = o.getOptional<QString>("route");
    e.fingerprint = o.getOptional<QString>("fingerprint");
    return e;
}

EventsPage EventsPage::fromJson(json::Object& o) {
    EventsPage p;
    p.events = o.getList<Event>("events");
    p.cursor = o.get<qint64>("cursor");
    return p;
}

Result<EventsPage> decodeEventsPage(const QByteArray& body, const EventsWindow& window) {
    auto parsed = json::parseObject(body);
    if (auto* error = std::get_if<GatewayError>(&parsed)) {
        return *error;
    }
    json::Context ctx;
    ctx.setBelowRange(json::numbersReadAsSmallest(body));
    json::Object root(ctx, std::get<QJsonObject>(std::move(parsed)), nullptr);
    // A negative window keeps every event: mapped to the largest size, the trimming test below
    // never holds.
    const qsizetype newest = window.newest < 0 ? std::numeric_limits<qsizetype>::max() : window.newest;
    EventsPage page;
    root.required("events").eachElement<Event>([&](std::optional<Event> event) {
        if (!event) {
            ++page.unreadable;
            return;
        }
        page.events.append(std::move(*event));
        // Trimming as events arrive keeps at most `newest` of them, oldest first. With newest 2
        // and readable events a, b, c, appending c makes three, so a is taken out and skipped
        // becomes 1. a goes to noted only if note(a) answers true.
        if (page.events.size() > newest) {
            Event older = page.events.takeFirst();
            ++page.skipped;
            if (window.note && window.note(older)) {
                page.noted.append(std::move(older));
            }
        }
    });
    page.cursor = root.get<qint64>("cursor");
    // Checked only once the cursor has been read as well: a failure of either turns the whole page
    // into a decoding error, and what was gathered is dropped.
    if (ctx.failed()) {
        return GatewayError::decoding(ctx.error());
    }
    return page;
}

QString DetectionDetail::id() const {
    return entityType + QLatin1Char('|') + token + QLatin1Char('|') + value;
}

QString DetectionDetail::confidencePercent() const {
    const QString dash = QStringLiteral("\u2014");
    if (!confidence) {
        return dash;
    }
    // std::round rounds halves away from zero.
    const double percent = std::round(*confidence * 100.0);
    // These are the bounds of qint64: a NaN, an infinity or a value outside them would make the
    // cast below undefined, so they show the dash. For example 0.125 gives 12.5, which rounds to
    // 13 and shows as "13%".
    if (!std::isfinite(percent) || percent < -9223372036854775808.0 || percent >= 9223372036854775808.0) {
        return dash;
    }
    const auto whole = static_cast<qint64>(percent); // a rounded -0 becomes 0
    return QString::number(whole) + QLatin1Char('%');
}

DetectionDetail DetectionDetail::fromJson(json::Object& o) {
    DetectionDetail d;
    d.entityType = o.get<QString>("entity_type");
    d.detectedBy = o.get<QString>("detected_by");
    d.action = o.get<QString>("action");
    d.value = o.get<QString>("value");
    d.token = o.get<QString>("token");
    d.confidence = o.getOptional<double>("confidence");
    return d;
}

DetailRecord DetailRecord::fromJson(json::Object& o) {
    DetailRecord r;
    r.reqId = o.get<QString>("req_id");
    r.ts = o.get<QString>("ts");
    r.surface = o.get<QString>("surface");
    r.latencyMs = o.getOptional<double>("latency_ms");
    r.details = o.getList<DetectionDetail>("details");
    r.beforeText = o.getOptional<QString>("before_text");
    r.afterText = o.getOptional<QString>("after_text");
    r.reason = o.getOptional<QString>("reason");
    return r;
}

DetailPage DetailPage::fromJson(json::Object& o) {
    DetailPage p;
    // Either list may be absent: reduceDetail takes the first record and otherwise builds one from
    // the details.
    p.records = o.getOptionalList<DetailRecord>("records");
    p.details = o.getOptionalList<DetectionDetail>("details");
    return p;
}

} // namespace fernholm

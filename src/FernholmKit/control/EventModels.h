#pragma once

// The gateway's event feed and the detail of one inspected request.

#include "FernholmKit/control/JsonDecoder.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace fernholm {

// One inspected request.
struct Event {
    QString ts; // also the request's id for detail(reqId:)
    QString surface;
    QMap<QString, qint64> entities;
    QStringList tokens;
    QString status;
    std::optional<QString> reason;
    std::optional<QString> route;
    std::optional<QString> fingerprint;

    // ts, "|", surface, "|", the tokens joined with ",".
    QString id() const;

    static Event fromJson(json::Object& o);
    bool operator==(const Event&) const = default;
};

struct EventsPage {
    QList<Event> events;
    qint64 cursor = 0;
    // What a read through an EventsWindow left out of `events` (see decodeEventsPage): how many
    // readable events came before them, and those of them the window asked to have noted all the
    // same (oldest first).
    qint64 skipped = 0;
    QList<Event> noted;
    // Events that could not be read at all. They are no part of the feed, and not counted in
    // `skipped`: the feed's positions hold only events it can show, so the events it already
    // holds keep theirs.
    qint64 unreadable = 0;
    // The reply was larger than the window's bound: none of it was read, and the cursor is where
    // the gateway's stream ends (see GatewayClient::events).
    bool pastBound = false;

    static EventsPage fromJson(json::Object& o);
};

// Which events of a page a read keeps, and how large a page it reads at all.
struct EventsWindow {
    // The newest this many readable events; a negative number keeps them all.
    qsizetype newest = -1;
    // Of the older ones, those `note` holds for go to EventsPage::noted. Called on a worker.
    std::function<bool(const Event&)> note;
    // The most a reply may hold: about 150,000 events as a busy gateway writes them (the first poll
    // brings all the gateway holds), which a worker decodes in about a second.
    qint64 maxBytes = 32 * 1024 * 1024;
};

// An events reply decoded for a window. The reply fails whole when it is not a JSON object or its
// "events" or "cursor" cannot be read; an event that cannot be read fails only itself: it is
// left out and counted in `unreadable`, so that one bad record does not hold back every later
// one. Every event is decoded, kept or not: the noted ones must be whole.
Result<EventsPage> decodeEventsPage(const QByteArray& body, const EventsWindow& window);

// One value the gateway detected in a request.
struct DetectionDetail {
    QString entityType;
    QString detectedBy;
    QString action;
    QString value;
    QString token;
    std::optional<double> confidence;

    // entityType, "|", token, "|", value.
    QString id() const;
    // The confidence as a whole percentage ("13%"), "—" without one.
    QString confidencePercent() const;

    static DetectionDetail fromJson(json::Object& o);
    bool operator==(const DetectionDetail&) const = default;
};

// What one request sent and what the gateway made of it.
struct DetailRecord {
    QString reqId;
    QString ts;
    QString surface;
    std::optional<double> latencyMs;
    QList<DetectionDetail> details;
    std::optional<QString> beforeText;
    std::optional<QString> afterText;
    std::optional<QString> reason;

    static DetailRecord fromJson(json::Object& o);
    bool operator==(const DetailRecord&) const = default;
};

// The raw reply of the detail endpoint; callers only see the record reduced from it.
struct DetailPage {
    std::optional<QList<DetailRecord>> records;
    std::optional<QList<DetectionDetail>> details;

    static DetailPage fromJson(json::Object& o);
};

} // namespace fernholm

#pragma once

#include "FernholmKit/control/EventModels.h"
#include "FernholmKit/control/GatewayError.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <functional>
#include <optional>

namespace fernholm {

// Which events of a page a reader keeps.
struct EventsWindow {
    // The newest this many; a negative number keeps them all.
    qsizetype newest = -1;
    // Of the older ones, those `note` holds for (the newest `notedAtMost` of them) go to
    // EventsPage::noted.
    std::function<bool(const Event&)> note;
    qsizetype notedAtMost = 0;
};

// Decodes an events reply piece by piece as it arrives, holding one event's text at a time and
// only the events the window keeps, so that a backlog of any length is read in bounded memory.
// Every event is decoded and checked all the same: the page fails whole, with the same errors as
// json::decode<EventsPage> of the whole body, when any of them is bad.
//
//     EventsReader reader(window);   // window.newest = 200: the newest 200 events
//     while (...) reader.feed(piece);
//     Result<EventsPage> page = reader.finish();
//
// Not thread-safe; a reader may be handed from one thread to another between calls.
class EventsReader {
public:
    // The most one event may take, and the most the reply may take outside its events: far more
    // than any honest reply holds.
    static constexpr qsizetype maxEventBytes = 1024 * 1024;
    static constexpr qsizetype maxFrameBytes = 4 * 1024 * 1024;

    explicit EventsReader(EventsWindow window = {});

    // Takes the next piece of the body; false once the reply is known to be bad (what follows is
    // then ignored).
    bool feed(QByteArrayView piece);
    bool failed() const { return m_error.has_value(); }

    // The page, once the whole body was fed.
    Result<EventsPage> finish();

private:
    // Where the reader stands: the *Text steps are inside a key, a member's value or an event.
    enum class Step {
        start,
        firstKey,
        key,
        keyText,
        colon,
        value,
        valueText,
        afterValue,
        firstElement,
        element,
        elementText,
        afterElement,
        end
    };

    // The text of one JSON value, taken in as it comes: whole once `done`. A number or a literal
    // ends just before the character that follows it, which is left for the next step.
    struct Capture {
        QByteArray bytes;
        qint64 start = 0;
        int depth = 0;
        bool inString = false;
        bool escaped = false;
        bool scalar = false;
        bool done = false;

        void begin(qint64 offset);
        qsizetype take(QByteArrayView data, qsizetype i);
    };

    bool fail(QString description);
    bool malformed(const char* what, qint64 offset);
    bool frameGrew(qsizetype by);
    void takeKey();
    void takeMember();
    void takeEvent();

    EventsWindow m_window;
    Step m_step = Step::start;
    qint64 m_offset = 0; // of the piece being fed, in the whole body
    Capture m_capture;
    QByteArray m_key;
    bool m_eventsKey = false;
    QByteArray m_frame; // the reply without its events: "{", the other members, "events": [] and "}"
    qsizetype m_outside = 0;
    qsizetype m_index = 0;
    QList<Event> m_events;
    qint64 m_skipped = 0;
    QList<Event> m_noted;
    std::optional<GatewayError> m_error;
};

} // namespace fernholm

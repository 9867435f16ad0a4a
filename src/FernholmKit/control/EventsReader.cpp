/*
 * Parses an events reply incrementally with a byte-level state machine. feed walks each piece,
 * m_step says where in the top-level object it stands, and Capture collects the text of one key,
 * member value or event across piece boundaries. Members other than "events" are copied into
 * m_frame with "events":[] in place of the list. Each event is parsed and decoded alone as soon as
 * its text is complete, then trimmed to the window. finish decodes the frame with
 * json::decode<EventsPage> and puts the gathered events, skipped count and noted events into it;
 * the first error is kept and ends all further reading.
 */
#include "FernholmKit/control/EventsReader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QSet>

namespace fernholm {

namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

// The characters a JSON value may start with.
bool startsValue(char c) {
    return c == '"' || c == '{' || c == '[' || c == '-' || (c >= '0' && c <= '9') || c == 't' || c == 'f' || c == 'n';
}

QString notJson(const QString& what, qint64 offset) {
    return QStringLiteral("dataCorrupted: the given data was not valid JSON (%1 at offset %2)").arg(what).arg(offset);
}

} // namespace

// Every field is reset because one Capture is reused for each key, value and event; start is the
// value's offset in the whole body, used for error offsets in takeEvent.
void EventsReader::Capture::begin(qint64 offset) {
    bytes.clear();
    start = offset;
    depth = 0;
    inString = false;
    escaped = false;
    scalar = false;
    done = false;
}

qsizetype EventsReader::Capture::take(QByteArrayView data, qsizetype i) {
    const qsizetype from = i;
    const qsizetype n = data.size();
    const bool first = bytes.isEmpty();
    // The first byte decides how the value ends: a string at its closing quote, an object or list
    // when depth returns to 0, and anything else (number or literal) at the first white space,
    // comma or closing bracket.
    if (first && i < n) {
        const char c = data[i];
        if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            depth = 1;
        } else {
            scalar = true;
        }
        ++i;
    }
    while (i < n && !done) {
        if (inString) {
            // Inside a string, brackets count for nothing and a quote after a backslash does not
            // close it; an escape split across pieces is carried over in `escaped`.
            if (escaped) {
                escaped = false;
                ++i;
                continue;
            }
            while (i < n && data[i] != '"' && data[i] != '\\') {
                ++i;
            }
            // The piece ended inside the string, so the next call resumes here with inString still
            // set.
            if (i == n) {
                break;
            }
            if (data[i] == '\\') {
                escaped = true;
            } else {
                inString = false;
                // A closing quote ends the value only for a bare string; inside an object or list
                // it just ends a nested string.
                done = depth == 0;
            }
            ++i;
            continue;
        }
        const char c = data[i];
        if (scalar) {
            // The delimiter is not consumed: i stays on it so that the step after the value sees
            // it.
            if (isSpace(c) || c == ',' || c == '}' || c == ']') {
                done = true;
                break;
            }
            ++i;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            ++depth;
        } else if (c == '}' || c == ']') {
            done = --depth == 0;
        }
        ++i;
    }
    // Every byte consumed is kept, so bytes holds the value's exact text, and the return value
    // tells the caller where to go on.
    bytes.append(data.sliced(from, i - from));
    return i;
}

EventsReader::EventsReader(EventsWindow window) : m_window(std::move(window)) {}

// Only the first failure is kept, so a later one cannot hide its cause; returning false lets
// callers write return fail(...).
bool EventsReader::fail(QString description) {
    if (!m_error) {
        m_error = GatewayError::decoding(std::move(description));
    }
    return false;
}

bool EventsReader::malformed(const char* what, qint64 offset) {
    return fail(notJson(QLatin1String(what), offset));
}

// Counts every byte outside an event's text, white space between events included, so a reply
// cannot grow without bound around its events.
bool EventsReader::frameGrew(qsizetype by) {
    m_outside += by;
    if (m_outside > maxFrameBytes) {
        return fail(
            QStringLiteral("dataCorrupted: the reply holds more than %1 bytes besides its events").arg(maxFrameBytes));
    }
    return true;
}

bool EventsReader::feed(QByteArrayView piece) {
    const qsizetype n = piece.size();
    qsizetype i = 0;
    while (i < n && !m_error) {
        const char c = piece[i];
        // Error messages give offsets in the whole body, not in this piece.
        const qint64 at = m_offset + i;
        const bool space = isSpace(c);
        // White space and what stands outside the events counts against the frame's bound.
        const auto skip = [&] {
            ++i;
            frameGrew(1);
        };
        switch (m_step) {
        case Step::start:
            if (space) {
                skip();
            } else if (c == '{') {
                m_frame = "{";
                m_step = Step::firstKey;
                skip();
            } else if (c == '[') {
                fail(QStringLiteral("typeMismatch: expected an object at the top level, found an array"));
            } else {
                malformed("illegal value", at);
            }
            break;
        case Step::firstKey:
        case Step::key:
            if (space) {
                skip();
            } else if (c == '}' && m_step == Step::firstKey) {
                m_frame += '}';
                m_step = Step::end;
                skip();
            } else if (c == '"') {
                // The capture starts on the quote, so the key is kept with its quotes.
                m_capture.begin(at);
                m_step = Step::keyText;
            } else {
                malformed("expected a key", at);
            }
            break;
        case Step::keyText: {
            const qsizetype next = m_capture.take(piece, i);
            frameGrew(next - i);
            i = next;
            if (m_capture.done) {
                takeKey();
            }
            break;
        }
        case Step::colon:
            if (space) {
                skip();
            } else if (c == ':') {
                m_step = Step::value;
                skip();
            } else {
                malformed("expected ':'", at);
            }
            break;
        case Step::value:
            if (space) {
                skip();
            } else if (m_eventsKey && c == '[') {
                // A second list of events, should a reply hold one, takes the place of the first,
                // as it does in a whole decode.
                m_events.clear();
                m_noted.clear();
                m_skipped = 0;
                m_index = 0;
                // m_key still holds its quotes, and the comma is needed only when something
                // already follows "{". A reply {"cursor":5,"events":[...]} leaves the frame as
                // {"cursor":5,"events":[]}, which finish decodes as a page with no events.
                m_frame += (m_frame.size() > 1 ? "," : "") + m_key + ":[]";
                m_step = Step::firstElement;
                skip();
            } else if (startsValue(c)) {
                m_capture.begin(at);
                m_step = Step::valueText;
            } else {
                malformed("illegal value", at);
            }
            break;
        case Step::valueText: {
            const qsizetype next = m_capture.take(piece, i);
            frameGrew(next - i);
            i = next;
            if (m_capture.done) {
                takeMember();
            }
            break;
        }
        case Step::afterValue:
            if (space) {
                skip();
            } else if (c == ',') {
                m_step = Step::key;
                skip();
            } else if (c == '}') {
                m_frame += '}';
                m_step = Step::end;
                skip();
            } else {
                malformed("expected ',' or '}'", at);
            }
            break;
        case Step::firstElement:
        case Step::element:
            if (space) {
                skip();
            } else if (c == ']' && m_step == Step::firstElement) {
                // An empty list goes straight back to the object's members.
                m_step = Step::afterValue;
                skip();
            } else if (startsValue(c)) {
                m_capture.begin(at);
                m_step = Step::elementText;
            } else {
                malformed("illegal value", at);
            }
            break;
        case Step::elementText:
            // Event text counts against maxEventBytes instead of the frame's bound. The check runs
            // after every take, so an event is rejected as soon as its text passes the limit, even
            // before it ends.
            i = m_capture.take(piece, i);
            if (m_capture.bytes.size() > maxEventBytes) {
                fail(QStringLiteral("dataCorrupted: the event at coding path \"events[%1]\" takes more than %2 bytes")
                         .arg(m_index)
                         .arg(maxEventBytes));
            } else if (m_capture.done) {
                takeEvent();
            }
            break;
        case Step::afterElement:
            if (space) {
                skip();
            } else if (c == ',') {
                m_step = Step::element;
                skip();
            } else if (c == ']') {
                m_step = Step::afterValue;
                skip();
            } else {
                malformed("expected ',' or ']'", at);
            }
            break;
        case Step::end:
            if (space) {
                skip();
            } else {
                malformed("garbage at the end of the document", at);
            }
            break;
        }
    }
    // The offset advances by the whole piece even when an error stopped the loop early; nothing is
    // read after an error.
    m_offset += n;
    return !m_error;
}

void EventsReader::takeKey() {
    m_key = std::move(m_capture.bytes);
    // m_key holds the quotes, so the plain spelling is matched with them included.
    m_eventsKey = m_key == "\"events\"";
    if (!m_eventsKey && m_key.contains('\\')) {
        // The key spelled with escapes.
        const QJsonDocument key = QJsonDocument::fromJson('[' + m_key + ']');
        m_eventsKey = key.array().at(0).toString() == QLatin1String("events");
    }
    m_step = Step::colon;
}

void EventsReader::takeMember() {
    // The member is copied as raw text, so the frame keeps the gateway's own spelling and numbers
    // for the whole decode in finish.
    m_frame += (m_frame.size() > 1 ? "," : "") + m_key + ':' + m_capture.bytes;
    m_capture.bytes.clear();
    m_step = Step::afterValue;
}

void EventsReader::takeEvent() {
    const qsizetype index = m_index++;
    const QByteArray text = std::move(m_capture.bytes);
    m_step = Step::afterElement;

    QJsonParseError parsed{};
    // The text is wrapped in a list so that any value parses. The parser's offset then counts the
    // added '[', hence the -1 to map it back into the body.
    const QJsonDocument document = QJsonDocument::fromJson('[' + text + ']', &parsed);
    if (parsed.error != QJsonParseError::NoError) {
        fail(notJson(parsed.errorString(), m_capture.start + parsed.offset - 1));
        return;
    }
    // Read as the event would be read in the whole reply: its coding paths, and those of its
    // numbers that the JSON reader takes for the smallest integer, start at "events[i]".
    const QString at = QStringLiteral("events[%1]").arg(index);
    QSet<QString> belowRange;
    // For the event at index 3, a path "a.b" becomes "events[3].a.b", "[0]" becomes "events[3][0]"
    // and the empty path becomes "events[3]".
    for (const QString& path : json::numbersReadAsSmallest(text)) {
        belowRange.insert(path.isEmpty() || path.startsWith(QLatin1Char('[')) ? at + path
                                                                              : at + QLatin1Char('.') + path);
    }
    json::Context ctx;
    ctx.setBelowRange(std::move(belowRange));
    const json::PathNode list{nullptr, "events", QString(), -1};
    json::Value value(ctx, document.array().at(0), json::PathNode{&list, nullptr, QString(), index});
    Event event = value.to<Event>();
    if (ctx.failed()) {
        fail(ctx.error());
        return;
    }

    m_events.append(std::move(event));
    // With newest 200 the list never holds more than 200 events: the 201st readable event pushes
    // out the oldest, which is counted as skipped.
    if (m_window.newest < 0 || m_events.size() <= m_window.newest) {
        return;
    }
    Event oldest = m_events.takeFirst();
    ++m_skipped;
    // noted holds at most notedAtMost events, oldest first. With notedAtMost 1, each newly noted
    // event replaces the one before; with 0, nothing is noted.
    if (m_window.notedAtMost > 0 && m_window.note && m_window.note(oldest)) {
        if (m_noted.size() >= m_window.notedAtMost) {
            m_noted.removeFirst();
        }
        m_noted.append(std::move(oldest));
    }
}

Result<EventsPage> EventsReader::finish() {
    if (m_error) {
        return *m_error;
    }
    // A body that ended inside the object, or before it began, fails even when every piece fed was
    // well formed.
    if (m_step != Step::end) {
        return GatewayError::decoding(notJson(QStringLiteral("unterminated object"), m_offset));
    }
    Result<EventsPage> frame = json::decode<EventsPage>(m_frame);
    if (!frame) {
        return frame.error();
    }
    // The frame supplies the cursor and the other members. The events and their counts come from
    // what feed gathered, since the frame's own list is empty.
    EventsPage page = std::move(frame).value();
    page.events = std::move(m_events);
    page.skipped = m_skipped;
    page.noted = std::move(m_noted);
    return page;
}

} // namespace fernholm

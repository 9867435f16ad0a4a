/*
 * Reads a response as a stage machine driven by feed. The head stages gather bytes into m_line
 * through takeLine and hand each whole line to onStatusLine, onHeaderLine or onHeadEnd; onHeadEnd
 * calls chooseFraming, which picks the body stage and m_keepAlive from the final head. Body stages
 * copy bytes straight into the caller's buffer and count m_remaining down, and chunked bodies
 * cycle through chunkSize, chunkData and chunkEnd until a zero size leads to the trailers. Every
 * failed check goes through fail, which fixes the outcome as malformed and so ends feed's loop.
 */
#include "FernholmKit/http/HttpResponseParser.h"

#include "FernholmKit/http/HttpToken.h"

#include <algorithm>

namespace fernholm {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Visible text, spaces and tabs, and the bytes above ASCII (obsolete, but harmless in a value).
bool isFieldText(QByteArrayView text) {
    // Empty text passes, so an empty value or reason phrase is accepted.
    return std::all_of(text.begin(), text.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        // The unsigned cast lets bytes 0x80 and above through; DEL (0x7f) and the controls other
        // than tab are refused.
        return u == '\t' || (u >= 0x20 && u != 0x7f);
    });
}

// Only spaces and tabs are trimmed; a value made only of them becomes empty.
QByteArrayView trimmedSpaces(QByteArrayView text) {
    while (!text.isEmpty() && (text.front() == ' ' || text.front() == '\t')) {
        text = text.sliced(1);
    }
    while (!text.isEmpty() && (text.back() == ' ' || text.back() == '\t')) {
        text.chop(1);
    }
    return text;
}

// The comma-separated elements of a header's value, trimmed and lower-cased.
QList<QByteArray> elements(const QByteArray& value) {
    QList<QByteArray> out;
    // "Keep-Alive, close" gives {"keep-alive", "close"}, so callers compare whole elements without
    // regard to case.
    for (const QByteArray& element : value.split(',')) {
        out.append(trimmedSpaces(element).toByteArray().toLower());
    }
    return out;
}

} // namespace

// Returns the outcome so callers can write "return fail(...)"; once it is malformed, feed's loop
// stops at its next check.
HttpResponseParser::Outcome HttpResponseParser::fail(const QString& why) {
    m_failure = why;
    m_outcome = Outcome::malformed;
    return m_outcome;
}

// Names match without regard to case; two "Content-Length: 5" lines come back as "5, 5", which
// chooseFraming splits again to see that they agree. Trailers are never in m_headers.
std::optional<QByteArray> HttpResponseParser::header(QByteArrayView name) const {
    std::optional<QByteArray> joined;
    for (const Header& header : m_headers) {
        if (header.name.compare(name, Qt::CaseInsensitive) != 0) {
            continue;
        }
        if (joined) {
            *joined += ", " + header.value;
        } else {
            joined = header.value;
        }
    }
    return joined;
}

// Bytes seen after the end of the response in a feed call mean the server said more than this
// response, so the connection is not offered again.
bool HttpResponseParser::reusable() const {
    return m_outcome == Outcome::complete && m_keepAlive && !m_bytesPastEnd;
}

// The limit covers the part of the line already gathered plus this piece, and is checked before
// appending. With 10 bytes held and "abc\r\nrest" in, end is 3, m_line grows to 14 bytes, bytes
// becomes "rest" and the CR is chopped. Without an LF, every byte is kept and false is returned.
bool HttpResponseParser::takeLine(QByteArrayView& bytes, qsizetype limit, const char* what) {
    const qsizetype end = bytes.indexOf('\n');
    const qsizetype taken = end < 0 ? bytes.size() : end;
    if (m_line.size() + taken > limit) {
        fail(QStringLiteral("the %1 is larger than %2 bytes").arg(QLatin1String(what)).arg(limit));
        return false;
    }
    m_line.append(bytes.first(taken));
    bytes = bytes.sliced(end < 0 ? taken : taken + 1);
    if (end < 0) {
        return false;
    }
    // Only one CR just before the LF is removed, and a bare LF also ends a line; feed refuses any
    // CR left inside.
    if (m_line.endsWith('\r')) {
        m_line.chop(1);
    }
    return true;
}

// In "HTTP/1.1 200 OK", index 7 is the minor version, 9 to 11 the status and 13 onward the reason;
// the first digit being 1 to 5 keeps the status between 100 and 599.
bool HttpResponseParser::onStatusLine() {
    const QByteArrayView line(m_line);
    // "HTTP/1.1 200" and, after one space, a reason phrase that may be empty.
    const bool shaped = line.size() >= 12 && line.startsWith("HTTP/1.") && isDigit(line[7]) && line[8] == ' ' &&
                        line[9] >= '1' && line[9] <= '5' && isDigit(line[10]) && isDigit(line[11]) &&
                        (line.size() == 12 || line[12] == ' ');
    if (!shaped) {
        fail(QStringLiteral("not an HTTP/1.x status line"));
        return false;
    }
    // "HTTP/1.1 200 " has a separating space and an empty reason.
    const QByteArrayView reason = line.size() > 12 ? line.sliced(13) : QByteArrayView();
    if (!isFieldText(reason)) {
        fail(QStringLiteral("control characters in the status line"));
        return false;
    }
    // The minor version later decides the default for keep-alive and whether a transfer coding is
    // believed.
    m_minorVersion = line[7] - '0';
    m_status = line.sliced(9, 3).toInt();
    m_reason = reason.toByteArray();
    return true;
}

bool HttpResponseParser::onHeaderLine(bool trailer) {
    const QByteArrayView line(m_line);
    // feed calls this only for non-empty lines, so front() is valid; a leading blank marks an
    // obsolete folded continuation.
    if (line.front() == ' ' || line.front() == '\t') {
        fail(QStringLiteral("a folded header line"));
        return false;
    }
    const qsizetype colon = line.indexOf(':');
    const QByteArrayView name = colon < 0 ? QByteArrayView() : line.first(colon);
    // "Host :x" fails here, because a space is not a token byte.
    if (name.isEmpty() || !std::all_of(name.begin(), name.end(), isHttpTokenChar)) {
        fail(QStringLiteral("a malformed header line"));
        return false;
    }
    const QByteArrayView value = trimmedSpaces(line.sliced(colon + 1));
    if (!isFieldText(value)) {
        fail(QStringLiteral("control characters in a header"));
        return false;
    }
    // Trailer lines are still checked, so a bad trailer makes the response malformed, but they are
    // not kept.
    if (!trailer) {
        m_headers.append(Header{name.toByteArray(), value.toByteArray()});
    }
    return true;
}

bool HttpResponseParser::onHeadEnd() {
    // onStatusLine has already kept the status at 100 or more, so this branch sees only 1xx codes.
    if (m_status < 200) {
        if (m_status == 101) {
            fail(QStringLiteral("a protocol switch that was not asked for"));
            return false;
        }
        // An interim response: the real one follows.
        if (++m_interimResponses > maxInterimResponses) {
            fail(QStringLiteral("more than %1 interim responses").arg(maxInterimResponses));
            return false;
        }
        // Resetting the head counters gives the final head its own maxHeadSize and maxHeaderLines
        // budget; feed leaves m_stage as set here.
        m_headers.clear();
        m_headBytes = 0;
        m_headLines = 0;
        m_stage = Stage::statusLine;
        return true;
    }
    // The head counts as there only once its framing is known to be sound.
    m_hasHead = chooseFraming();
    return m_hasHead;
}

bool HttpResponseParser::chooseFraming() {
    // HTTP/1.0 keeps the connection only with an explicit "keep-alive"; 1.1 keeps it unless
    // "close" is listed, so "Connection: Close" ends it.
    const QList<QByteArray> connection = elements(header("Connection").value_or(QByteArray()));
    m_keepAlive = m_minorVersion == 0 ? connection.contains("keep-alive") : !connection.contains("close");

    // These statuses have no body, whatever their framing headers say.
    if (m_status == 204 || m_status == 304) {
        m_stage = Stage::done;
        m_outcome = Outcome::complete;
        return true;
    }
    if (const auto coding = header("Transfer-Encoding")) {
        // The list must be exactly {"chunked"}, so "gzip, chunked" or "chunked, chunked" is
        // refused.
        if (elements(*coding) != QList<QByteArray>{"chunked"}) {
            fail(QStringLiteral("a transfer coding other than chunked"));
            return false;
        }
        // With both, the coding wins; a length beside it marks a confused sender, not to be trusted
        // twice. HTTP/1.0 has no transfer codings: such a sender's framing is as doubtful
        // (RFC 9112, section 6.1).
        if (header("Content-Length") || m_minorVersion == 0) {
            m_keepAlive = false;
        }
        m_stage = Stage::chunkSize;
        return true;
    }
    if (const auto length = header("Content-Length")) {
        // Repeated lengths (in one header or several) must all say the same plain number.
        const QList<QByteArray> values = elements(*length);
        const bool plain = std::all_of(values.begin(), values.end(), [](const QByteArray& v) {
            // At most 18 digits stays below qint64's 19-digit maximum, so toLongLong cannot
            // overflow; "+5", "-1" and "" are refused.
            return !v.isEmpty() && v.size() <= 18 && std::all_of(v.begin(), v.end(), isDigit);
        });
        if (!plain || std::any_of(values.begin(), values.end(), [&](const QByteArray& v) { return v != values[0]; })) {
            fail(QStringLiteral("an invalid Content-Length"));
            return false;
        }
        // "5, 5" passes and gives 5; "5, 6" is refused above. A length of 0 ends the response with
        // its head.
        m_remaining = values[0].toLongLong();
        m_stage = m_remaining > 0 ? Stage::lengthBody : Stage::done;
        if (m_remaining == 0) {
            m_outcome = Outcome::complete;
        }
        return true;
    }
    // With neither header, the body runs until the connection closes, so the connection cannot
    // carry another request.
    m_keepAlive = false;
    m_stage = Stage::closeBody;
    return true;
}

bool HttpResponseParser::onChunkSize() {
    QByteArrayView size(m_line);
    // Chunk extensions after ';' are ignored: "1a;name=x" gives 26.
    if (const qsizetype extension = size.indexOf(';'); extension >= 0) {
        size = size.first(extension);
    }
    size = trimmedSpaces(size);
    // At most 15 hex digits is 60 bits, which fits in m_remaining.
    bool ok = !size.isEmpty() && size.size() <= 15 && std::all_of(size.begin(), size.end(), [](char c) {
        return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    });
    m_remaining = ok ? size.toLongLong(&ok, 16) : 0;
    if (!ok) {
        fail(QStringLiteral("an invalid chunk size"));
        return false;
    }
    if (m_remaining == 0) {
        // The trailers get a fresh head budget of their own.
        m_headBytes = 0;
        m_headLines = 0;
        m_stage = Stage::trailers;
    } else {
        m_stage = Stage::chunkData;
    }
    return true;
}

HttpResponseParser::Outcome HttpResponseParser::feed(QByteArrayView bytes, QByteArray& body) {
    while (!bytes.isEmpty() && m_outcome == Outcome::incomplete) {
        switch (m_stage) {
        case Stage::statusLine:
        case Stage::headerLines:
        case Stage::trailers: {
            // A false result means either a partial line that used up bytes or a failure that
            // settled the outcome; either way the loop ends.
            if (!takeLine(bytes, maxHeadSize - m_headBytes, m_stage == Stage::trailers ? "trailer" : "head")) {
                break;
            }
            // Counts the line's length plus one for its line ending toward the head's budget.
            m_headBytes += m_line.size() + 1;
            // A CR still present after takeLine sits inside the line, as in "A: b\rc", which
            // another reader could take as a line break.
            if (m_line.contains('\r') || m_line.contains('\0')) {
                return fail(QStringLiteral("a stray CR or NUL in the head"));
            }
            bool ok = true;
            if (m_stage == Stage::statusLine) {
                ok = onStatusLine();
                m_stage = Stage::headerLines;
            } else if (!m_line.isEmpty()) {
                // Counted per head or per trailer block, since onHeadEnd and onChunkSize reset the
                // count.
                if (++m_headLines > maxHeaderLines) {
                    return fail(QStringLiteral("more than %1 header lines").arg(maxHeaderLines));
                }
                ok = onHeaderLine(m_stage == Stage::trailers);
            } else if (m_stage == Stage::headerLines) {
                ok = onHeadEnd();
            } else {
                // A blank line after the trailers ends a chunked response.
                m_stage = Stage::done;
                m_outcome = Outcome::complete;
            }
            m_line.clear();
            if (!ok) {
                return m_outcome;
            }
            break;
        }
        case Stage::chunkSize:
            if (!takeLine(bytes, maxChunkLine, "chunk size line")) {
                break;
            }
            if (!onChunkSize()) {
                return m_outcome;
            }
            m_line.clear();
            break;
        case Stage::chunkEnd:
            if (!takeLine(bytes, maxChunkLine, "chunk end")) {
                break;
            }
            // The bytes after a chunk's data must be only its CR LF: with size 3, "abcX\r\n"
            // leaves "X" and fails.
            if (!m_line.isEmpty()) {
                return fail(QStringLiteral("a chunk longer than its size"));
            }
            m_stage = Stage::chunkSize;
            break;
        case Stage::lengthBody:
        case Stage::chunkData: {
            // The minimum with bytes.size() keeps taken within a view's size, so the cast to
            // qsizetype cannot truncate.
            const qsizetype taken = static_cast<qsizetype>(std::min<qint64>(m_remaining, bytes.size()));
            body.append(bytes.first(taken));
            bytes = bytes.sliced(taken);
            m_remaining -= taken;
            if (m_remaining == 0) {
                if (m_stage == Stage::chunkData) {
                    m_stage = Stage::chunkEnd;
                } else {
                    m_stage = Stage::done;
                    m_outcome = Outcome::complete;
                }
            }
            break;
        }
        case Stage::closeBody:
            // Only endOfInput ends this stage.
            body.append(bytes);
            bytes = {};
            break;
        case Stage::done:
            break;
        }
    }
    // Bytes left over after completion are not put into the body; the flag makes reusable() false.
    if (m_outcome == Outcome::complete && !bytes.isEmpty()) {
        m_bytesPastEnd = true;
    }
    return m_outcome;
}

HttpResponseParser::Outcome HttpResponseParser::endOfInput() {
    if (m_outcome != Outcome::incomplete) {
        return m_outcome;
    }
    // Any other stage, a half-read head included, means the connection closed too early.
    if (m_stage == Stage::closeBody) {
        m_stage = Stage::done;
        m_outcome = Outcome::complete;
    } else {
        m_outcome = Outcome::truncated;
    }
    return m_outcome;
}

} // namespace fernholm

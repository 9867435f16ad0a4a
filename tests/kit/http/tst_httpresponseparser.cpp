// Responses as a server may send them, honest, odd and broken, read whole and one byte at a
// time: the pieces a connection happens to deliver never change what is read.
#include "FernholmKit/http/HttpResponseParser.h"

#include <QTest>

using namespace fernholm;
using Outcome = HttpResponseParser::Outcome;

// Registers the outcome enum with Qt's meta-type system so that QTest::addColumn<Outcome> and
// QFETCH can store and read it in the data table.
Q_DECLARE_METATYPE(HttpResponseParser::Outcome)

namespace {

// Holds the result of one run over an input. The defaults are incomplete, status 0, an empty body
// and not reusable, which is what a parser reports when it was given nothing.
struct Parsed {
    Outcome outcome = Outcome::incomplete;
    int status = 0;
    QByteArray body;
    bool reusable = false;
};

// Feeds the input in slices of `piece` bytes, with a shorter last slice: 7 bytes in pieces of 3 go
// in as 3, 3 and 1. Each feed appends the body bytes it decodes to out.body, so the body collects
// across all slices. The status is read only once a final head exists, and 0 stands for none, as
// in the data table's status column.
Parsed parse(const QByteArray& input, bool closed, qsizetype piece) {
    HttpResponseParser parser;
    Parsed out;
    // The loop moves forward only when `piece` is positive. It never runs for empty input, so a
    // row with no bytes tests only endOfInput() or outcome().
    for (qsizetype at = 0; at < input.size(); at += piece) {
        parser.feed(QByteArrayView(input).sliced(at, std::min(piece, input.size() - at)), out.body);
    }
    // endOfInput() reports what the parser decides when the connection ends after these bytes, for
    // example truncated for a short body. outcome() reports the state while the connection is
    // still open.
    out.outcome = closed ? parser.endOfInput() : parser.outcome();
    out.status = parser.hasHead() ? parser.status() : 0;
    out.reusable = parser.reusable();
    return out;
}

// Each header line in `headers` must already end in CRLF. The added "\r\n" is the empty line that
// ends the head, and the body follows it untouched.
QByteArray ok(const QByteArray& headers, const QByteArray& body) {
    return "HTTP/1.1 200 OK\r\n" + headers + "\r\n" + body;
}

} // namespace

class HttpResponseParserTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // One row per response. The expected body is what feed delivered, even when the outcome is
    // malformed or truncated.
    void reads_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<bool>("closed"); // the connection ends after the input
        QTest::addColumn<Outcome>("outcome");
        QTest::addColumn<int>("status"); // 0: no final head
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("reusable");

        // Reused by the chunked rows below. It ends in CRLF, as ok() requires of its header lines.
        const QByteArray chunked("Transfer-Encoding: chunked\r\n");
        // Short names that keep each row on one or two lines.
        const auto C = Outcome::complete;
        const auto M = Outcome::malformed;
        const auto T = Outcome::truncated;
        const auto I = Outcome::incomplete;

        // Status lines.
        QTest::newRow("length body") << ok("Content-Length: 5\r\n", "hello") << false << C << 200 << QByteArray("hello")
                                     << true;
        // A status line may end right after the code. Both a missing and an empty reason phrase
        // are accepted.
        QTest::newRow("no reason phrase")
            << QByteArray("HTTP/1.1 404\r\nContent-Length: 0\r\n\r\n") << false << C << 404 << QByteArray() << true;
        QTest::newRow("empty reason phrase") << QByteArray("HTTP/1.1 503 \r\nContent-Length: 1\r\n\r\nx") << false << C
                                             << 503 << QByteArray("x") << true;
        // A bare LF is accepted as a line end wherever CRLF is.
        QTest::newRow("bare LF line ends")
            << QByteArray("HTTP/1.1 200 OK\nContent-Length: 2\n\nok") << false << C << 200 << QByteArray("ok") << true;
        // An HTTP/1.0 response is not reusable unless it carries Connection: Keep-Alive, as the
        // next row shows.
        QTest::newRow("HTTP/1.0 closes by default") << QByteArray("HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok")
                                                    << false << C << 200 << QByteArray("ok") << false;
        QTest::newRow("HTTP/1.0 keep-alive")
            << QByteArray("HTTP/1.0 200 OK\r\nConnection: Keep-Alive\r\nContent-Length: 2\r\n\r\nok") << false << C
            << 200 << QByteArray("ok") << true;
        // A "close" token anywhere in the list, in any case, makes the connection not reusable,
        // even when keep-alive is listed before it.
        QTest::newRow("Connection: close") << ok("Connection: keep-alive, Close\r\nContent-Length: 2\r\n", "ok")
                                           << false << C << 200 << QByteArray("ok") << false;
        // Each malformed status line leaves status 0, because no final head was kept.
        QTest::newRow("HTTP/2 status line")
            << QByteArray("HTTP/2 200\r\n\r\n") << false << M << 0 << QByteArray() << false;
        // The code must be exactly three digits, and 600 is out of range.
        QTest::newRow("two-digit status")
            << QByteArray("HTTP/1.1 20 OK\r\n\r\n") << false << M << 0 << QByteArray() << false;
        QTest::newRow("four-digit status")
            << QByteArray("HTTP/1.1 2000 OK\r\n\r\n") << false << M << 0 << QByteArray() << false;
        QTest::newRow("status 600") << QByteArray("HTTP/1.1 600 Odd\r\n\r\n") << false << M << 0 << QByteArray()
                                    << false;
        QTest::newRow("not HTTP") << QByteArray("ICY 200 OK\r\n\r\n") << false << M << 0 << QByteArray() << false;
        QTest::newRow("control character in reason")
            << QByteArray("HTTP/1.1 200 O\x01K\r\n\r\n") << false << M << 0 << QByteArray() << false;
        // A lone CR inside a line is not taken as a line end. It makes the status line malformed.
        QTest::newRow("CR inside the status line")
            << QByteArray("HTTP/1.1 200 O\rK\r\nContent-Length: 0\r\n\r\n") << false << M << 0 << QByteArray() << false;

        // Header lines.
        QTest::newRow("header without colon")
            << ok("Content-Length 2\r\n", "ok") << false << M << 0 << QByteArray() << false;
        QTest::newRow("space before colon")
            << ok("Content-Length : 2\r\n", "ok") << false << M << 0 << QByteArray() << false;
        // A line that starts with a space continues the previous header (obsolete folding), and
        // that is refused outright.
        QTest::newRow("folded header") << ok("X-A: 1\r\n 2\r\nContent-Length: 2\r\n", "ok") << false << M << 0
                                       << QByteArray() << false;
        // The explicit length of 10 keeps the NUL. Without it, the byte array would stop at the
        // first \0.
        QTest::newRow("NUL in a value") << ok(QByteArray("X-A: a\0b\r\n", 10), "") << false << M << 0 << QByteArray()
                                        << false;
        QTest::newRow("head just within the bound")
            << ok("X-Big: " + QByteArray(60 * 1024, 'a') + "\r\nContent-Length: 2\r\n", "ok") << false << C << 200
            << QByteArray("ok") << true;
        // The value alone is as long as the bound, so the head passes it.
        QTest::newRow("head past the bound")
            << ok("X-Big: " + QByteArray(HttpResponseParser::maxHeadSize, 'a') + "\r\n", "") << false << M << 0
            << QByteArray() << false;
        // The head never ends, yet the outcome is malformed while the connection is still open:
        // the parser gives up instead of buffering without limit.
        QTest::newRow("head without end") << QByteArray("HTTP/1.1 200 OK\r\nX: " + QByteArray(100'000, 'a')) << false
                                          << M << 0 << QByteArray() << false;
        // maxHeaderLines + 1 lines, each short, so only the line count is over the bound.
        QTest::newRow("too many header lines")
            << ok(QByteArray("X-A: 1\r\n").repeated(HttpResponseParser::maxHeaderLines + 1), "") << false << M << 0
            << QByteArray() << false;

        // Content-Length.
        QTest::newRow("repeated equal lengths")
            << ok("Content-Length: 2\r\nContent-Length: 2\r\n", "ok") << false << C << 200 << QByteArray("ok") << true;
        // Different lengths, whether on separate lines or in one comma list, leave no way to tell
        // where the body ends.
        QTest::newRow("conflicting lengths")
            << ok("Content-Length: 2\r\nContent-Length: 3\r\n", "ok!") << false << M << 0 << QByteArray() << false;
        QTest::newRow("conflicting length list")
            << ok("Content-Length: 2, 3\r\n", "ok!") << false << M << 0 << QByteArray() << false;
        // Only plain decimal digits are a length. A sign, trailing text, an empty value or a value
        // too large to hold all make the response malformed.
        QTest::newRow("negative length") << ok("Content-Length: -1\r\n", "") << false << M << 0 << QByteArray()
                                         << false;
        QTest::newRow("signed length") << ok("Content-Length: +2\r\n", "ok") << false << M << 0 << QByteArray()
                                       << false;
        QTest::newRow("overflowing length")
            << ok("Content-Length: 99999999999999999999\r\n", "") << false << M << 0 << QByteArray() << false;
        QTest::newRow("length with trailing text")
            << ok("Content-Length: 2x\r\n", "ok") << false << M << 0 << QByteArray() << false;
        QTest::newRow("empty length") << ok("Content-Length:\r\n", "") << false << M << 0 << QByteArray() << false;
        // The head is complete, so the status is 200 and the five bytes that came are delivered.
        // Closing short of the length is truncated.
        QTest::newRow("body shorter than its length, closed")
            << ok("Content-Length: 10\r\n", "hello") << true << T << 200 << QByteArray("hello") << false;
        QTest::newRow("body shorter than its length, still open")
            << ok("Content-Length: 10\r\n", "hello") << false << I << 200 << QByteArray("hello") << false;
        // Complete, but not reusable: the bytes after the body would be read as the start of the
        // next response.
        QTest::newRow("bytes past the length")
            << ok("Content-Length: 2\r\n", "okEXTRA") << false << C << 200 << QByteArray("ok") << false;

        // Chunked bodies.
        QTest::newRow("chunked") << ok(chunked, "5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n") << false << C << 200
                                 << QByteArray("hello world") << true;
        // The coding name is matched in any case. The size "A" is hex for 10, and anything after
        // ';' on a size line is skipped.
        QTest::newRow("chunked, extensions and upper-case hex")
            << ok("Transfer-Encoding: Chunked\r\n", "A;name=value\r\n0123456789\r\n0;last\r\n\r\n") << false << C << 200
            << QByteArray("0123456789") << true;
        // Trailer lines after the last chunk are read and never appended to the body.
        QTest::newRow("chunked with trailers") << ok(chunked, "2\r\nok\r\n0\r\nX-Checksum: abc\r\nX-Other: 1\r\n\r\n")
                                               << false << C << 200 << QByteArray("ok") << true;
        // The final head was already accepted, so the status stays 200 and the chunk read before
        // the bad trailer stays in the body.
        QTest::newRow("malformed trailer")
            << ok(chunked, "2\r\nok\r\n0\r\nnot a header\r\n\r\n") << false << M << 200 << QByteArray("ok") << false;
        QTest::newRow("trailers past the bound")
            << ok(chunked, "0\r\nX-Big: " + QByteArray(HttpResponseParser::maxHeadSize, 'a') + "\r\n\r\n") << false << M
            << 200 << QByteArray() << false;
        QTest::newRow("chunk size not hex")
            << ok(chunked, "zz\r\nok\r\n0\r\n\r\n") << false << M << 200 << QByteArray() << false;
        QTest::newRow("negative chunk size")
            << ok(chunked, "-2\r\nok\r\n0\r\n\r\n") << false << M << 200 << QByteArray() << false;
        QTest::newRow("empty chunk size")
            << ok(chunked, "\r\nok\r\n0\r\n\r\n") << false << M << 200 << QByteArray() << false;
        // Seventeen hex digits, one more than fits in 64 bits.
        QTest::newRow("overflowing chunk size")
            << ok(chunked, "10000000000000000\r\n") << false << M << 200 << QByteArray() << false;
        // The size line is twice as long as maxChunkLine and has no end, so it is refused before
        // it ends.
        QTest::newRow("chunk size line without end")
            << ok(chunked, "2;" + QByteArray(2 * HttpResponseParser::maxChunkLine, 'x')) << false << M << 200
            << QByteArray() << false;
        // Two bytes are taken as the chunk. The "ll" that follows, where CRLF must be, is
        // malformed, so only "he" is in the body.
        QTest::newRow("chunk longer than its size")
            << ok(chunked, "2\r\nhello\r\n0\r\n\r\n") << false << M << 200 << QByteArray("he") << false;
        QTest::newRow("chunked cut off") << ok(chunked, "5\r\nhel") << true << T << 200 << QByteArray("hel") << false;
        QTest::newRow("chunked cut off before the last chunk")
            << ok(chunked, "2\r\nok\r\n") << true << T << 200 << QByteArray("ok") << false;
        // Transfer-Encoding decides the framing, but a response that carries both headers is not
        // reused.
        QTest::newRow("chunked wins over a length") << ok("Content-Length: 100\r\n" + chunked, "2\r\nok\r\n0\r\n\r\n")
                                                    << false << C << 200 << QByteArray("ok") << false;
        // A chunked HTTP/1.0 response is never reusable, whatever Connection says.
        QTest::newRow("HTTP/1.0 chunked, asking to be kept")
            << QByteArray("HTTP/1.0 200 OK\r\nConnection: keep-alive\r\n" + chunked + "\r\n2\r\nok\r\n0\r\n\r\n")
            << false << C << 200 << QByteArray("ok") << false;
        // The whole head is refused when any coding other than chunked is listed, so status is 0.
        QTest::newRow("transfer coding other than chunked")
            << ok("Transfer-Encoding: gzip, chunked\r\n", "2\r\nok\r\n0\r\n\r\n") << false << M << 0 << QByteArray()
            << false;

        // Bodies read until the connection ends.
        QTest::newRow("until close") << ok("", "all of it") << true << C << 200 << QByteArray("all of it") << false;
        // With neither length nor chunking, the body ends only with the connection. While it is
        // open, the outcome stays incomplete.
        QTest::newRow("until close, still open") << ok("", "some") << false << I << 200 << QByteArray("some") << false;
        // Runs once, with pieces of 1 (see reads()), and the loop in parse() feeds nothing.
        QTest::newRow("closed before anything") << QByteArray() << true << T << 0 << QByteArray() << false;
        QTest::newRow("closed mid head") << QByteArray("HTTP/1.1 200 OK\r\nContent-Le") << true << T << 0
                                         << QByteArray() << false;

        // Bodies that are not there.
        QTest::newRow("204 without body")
            << QByteArray("HTTP/1.1 204 No Content\r\n\r\n") << false << C << 204 << QByteArray() << true;
        // A 304 has no body whatever its Content-Length says. It is complete at the end of the
        // head and reusable.
        QTest::newRow("304 with a length") << QByteArray("HTTP/1.1 304 Not Modified\r\nContent-Length: 20\r\n\r\n")
                                           << false << C << 304 << QByteArray() << true;

        // Interim responses.
        QTest::newRow("100 Continue first")
            << QByteArray("HTTP/1.1 100 Continue\r\n\r\n" + ok("Content-Length: 2\r\n", "ok")) << false << C << 200
            << QByteArray("ok") << true;
        // 1xx responses before the final one are skipped. Only the final response's status and
        // body are reported.
        QTest::newRow("several interim responses")
            << QByteArray("HTTP/1.1 102 Processing\r\n\r\nHTTP/1.1 103 Early Hints\r\nLink: </a>\r\n\r\n" +
                          ok("Content-Length: 2\r\n", "ok"))
            << false << C << 200 << QByteArray("ok") << true;
        const QByteArray processing("HTTP/1.1 102 Processing\r\n\r\n");
        // Exactly maxInterimResponses interim responses are accepted. One more, in the next row,
        // is malformed.
        QTest::newRow("as many interim responses as may come")
            << processing.repeated(HttpResponseParser::maxInterimResponses) + ok("Content-Length: 2\r\n", "ok") << false
            << C << 200 << QByteArray("ok") << true;
        QTest::newRow("one interim response too many")
            << processing.repeated(HttpResponseParser::maxInterimResponses + 1) + ok("Content-Length: 2\r\n", "ok")
            << false << M << 0 << QByteArray() << false;
        // An interim response is not a final head, so the status is 0 and closing after it is
        // truncated.
        QTest::newRow("interim only, closed")
            << QByteArray("HTTP/1.1 100 Continue\r\n\r\n") << true << T << 0 << QByteArray() << false;
        // 101 is not treated as an interim response to skip. It is refused.
        QTest::newRow("protocol switch") << QByteArray("HTTP/1.1 101 Switching Protocols\r\nUpgrade: h2c\r\n\r\n")
                                         << false << M << 0 << QByteArray() << false;
    }
    // Checks each row twice: once with the whole input as one piece, then one byte at a time. Both
    // must agree on every column. std::max keeps the first piece at least 1 for the empty row.
    void reads() {
        QFETCH(QByteArray, input);
        QFETCH(bool, closed);
        QFETCH(Outcome, outcome);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, reusable);
        for (const qsizetype piece : {std::max<qsizetype>(input.size(), 1), qsizetype(1)}) {
            const Parsed parsed = parse(input, closed, piece);
            // Names the slicing in the failure message, so a failure shows which of the two runs
            // went wrong.
            const QByteArray where = "in pieces of " + QByteArray::number(piece);
            QVERIFY2(parsed.outcome == outcome, where.constData());
            QVERIFY2(parsed.status == status, where.constData());
            QVERIFY2(parsed.body == body, where.constData());
            QVERIFY2(parsed.reusable == reusable, where.constData());
        }
    }

    // Header lookup ignores case. Repeated names are joined with ", " in the order sent, so "X-A:
    // 1" and "x-a: 2" give "1, 2". Values lose surrounding whitespace. headers() keeps each of the
    // 4 lines separately, with its name as sent.
    void keepsTheHeadAsSent() {
        HttpResponseParser parser;
        QByteArray body;
        parser.feed("HTTP/1.1 404 Not Found\r\nX-A: 1\r\nContent-Type:application/json \r\nx-a: 2\r\n"
                    "Content-Length: 0\r\n\r\n",
                    body);
        QCOMPARE(parser.outcome(), Outcome::complete);
        QCOMPARE(parser.status(), 404);
        QCOMPARE(parser.reason(), QByteArray("Not Found"));
        QCOMPARE(parser.header("x-A"), std::optional<QByteArray>("1, 2"));
        QCOMPARE(parser.header("content-type"), std::optional<QByteArray>("application/json"));
        QCOMPARE(parser.header("Location"), std::nullopt);
        QCOMPARE(parser.headers().size(), 4);
        QCOMPARE(parser.headers().at(2).name, QByteArray("x-a"));
    }

    // An interim response's headers are not the response's.
    void dropsTheHeadersOfInterimResponses() {
        // One feed holds both the 103 and the final response, so the parser must leave the interim
        // head behind within a single call.
        HttpResponseParser parser;
        QByteArray body;
        parser.feed(
            "HTTP/1.1 103 Early Hints\r\nLink: </style.css>\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", body);
        QCOMPARE(parser.outcome(), Outcome::complete);
        // The Link header came only on the 103, so it is absent from the final head.
        QCOMPARE(parser.header("Link"), std::nullopt);
    }
};

// Runs the slots without a GUI application, since only sockets and the event loop are needed.
QTEST_GUILESS_MAIN(HttpResponseParserTest)
#include "tst_httpresponseparser.moc"

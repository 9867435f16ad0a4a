/*
 * Tests the gateway client's event feed and request-detail calls against a local scripted HTTP
 * server, and the decoding and text forms of events and detections. Each test function gets a
 * fresh server from init, scripts a reply or a handler for one path, builds a GatewayClient on the
 * server's port with a proven gate, and blocks on the coroutine with QCoro::waitFor. It then
 * checks the decoded value or the error kind, and the requests the server recorded. Event pages
 * drop one malformed event and count it as unreadable, but a broken detail record fails the whole
 * reply. The final tests check that an ill-formed id or an unproven gate sends nothing at all.
 */
#include "FernholmKit/control/EventModels.h"
#include "FernholmKit/control/GatewayClient.h"
#include "support/ClientFixtures.h"
#include "support/KitPrinters.h"
#include "support/TestHttpServer.h"

#include <QTest>

#include <QCoroTask>

#include <cmath>
#include <limits>

using namespace fernholm;
using fernholm::test::jsonObject;
using fernholm::test::provenGate;
using fernholm::test::ScriptedReply;
using fernholm::test::TestHttpServer;
using fernholm::test::testToken;

namespace {

// Quotes a present text and gives "-" for an absent one, so a summary can tell an empty string
// (shown as "") from a missing field.
QString optionalText(const std::optional<QString>& text) {
    return text ? QLatin1Char('"') + *text + QLatin1Char('"') : QStringLiteral("-");
}

// Every field of a reduced detail in one line, so a table row can state the whole expected record.
QString summary(const std::optional<DetailRecord>& record) {
    // The expected text for replies that yield no record: an empty object, null lists, or empty
    // lists.
    if (!record) {
        return QStringLiteral("none");
    }
    // Each detection becomes id/detectedBy/action/percent, and the detections are joined with
    // commas. For example, detectionJson("Bo", "[P2]") gives "PERSON|[P2]|Bo/ner/replaced/50%",
    // because the id is entity|token|value and 0.5 shows as 50%.
    QStringList details;
    for (const DetectionDetail& d : record->details) {
        details << d.id() + QLatin1Char('/') + d.detectedBy + QLatin1Char('/') + d.action + QLatin1Char('/') +
                       d.confidencePercent();
    }
    // Fields come in a fixed order so a table row can compare one string. A present latency goes
    // through QString::number, so 12.5 prints as "12.5"; an absent one prints "-".
    return QStringLiteral("req=%1 ts=%2 surface=%3 latency=%4 details=[%5] before=%6 after=%7 reason=%8")
        .arg(record->reqId, record->ts, record->surface,
             record->latencyMs ? QString::number(*record->latencyMs) : QStringLiteral("-"),
             details.join(QLatin1Char(',')), optionalText(record->beforeText), optionalText(record->afterText),
             optionalText(record->reason));
}

// Builds one complete detection whose confidence 0.5 shows as 50%. The value and token are spliced
// in raw, so callers pass text without quotes or backslashes.
QByteArray detectionJson(const char* value, const char* token) {
    return QByteArray(R"({"entity_type": "PERSON", "detected_by": "ner", "action": "replaced", "value": ")") + value +
           R"(", "token": ")" + token + R"(", "confidence": 0.5})";
}

} // namespace

// The server is a member that init and cleanup replace, so every test function and every data row
// sees an empty request log and a connection count of zero.
class EventsTest : public QObject {
    Q_OBJECT

    TestHttpServer* m_server = nullptr;

private Q_SLOTS:
    // Runs before each test function and each data row. A server that cannot listen fails that
    // test before any client is built.
    void init() {
        m_server = new TestHttpServer(this);
        QVERIFY(m_server->listen());
    }
    // Deletes the server explicitly rather than leaving it to its parent. Otherwise the recorded
    // requests and connections of one row would still be counted in the next.
    void cleanup() {
        delete m_server;
        m_server = nullptr;
    }

    // --- Events ---

    void eventsAsksFromTheCursor_data() {
        // The cursor is written into the query exactly as given, negative values included.
        QTest::addColumn<qint64>("after");
        QTest::addColumn<QByteArray>("target");
        QTest::newRow("start") << qint64(0) << QByteArray("/api/events?after=0");
        QTest::newRow("negative") << qint64(-1) << QByteArray("/api/events?after=-1");
        // 9007199254740993 is 2^53 + 1, which a double cannot hold exactly. The expected target
        // therefore shows the cursor is carried as a 64-bit integer all the way to the URL.
        QTest::newRow("large") << qint64(9007199254740993) << QByteArray("/api/events?after=9007199254740993");
    }
    void eventsAsksFromTheCursor() {
        QFETCH(qint64, after);
        QFETCH(QByteArray, target);
        // The reply's cursor 17 differs from every cursor asked for, so the page's cursor is shown
        // to come from the reply, not from the request.
        m_server->setReply("/api/events", ScriptedReply::json(R"({"events": [], "cursor": 17})"));
        const GatewayClient client(m_server->port(), testToken, provenGate());
        const auto page = QCoro::waitFor(client.events(after));
        QVERIFY2(page, qPrintable(failureText(page)));
        QVERIFY(page.value().events.isEmpty());
        QCOMPARE(page.value().cursor, 17);
        // Exactly one GET per call, to the target built from the cursor.
        QCOMPARE(m_server->requests().size(), 1);
        QCOMPARE(m_server->requests().first().method, QByteArray("GET"));
        QCOMPARE(m_server->requests().first().target, target);
    }

    void eventsPageDecoding_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("decodes");
        QTest::addColumn<int>("unreadable");      // events left out of a page that decodes
        QTest::addColumn<QString>("failingPath"); // part of the decoding error of one that does not

        // Rows that decode list how many events were dropped. An absent optional and a null
        // optional are both accepted without dropping anything.
        QTest::newRow("empty list") << QByteArray(R"({"events": [], "cursor": 17})") << true << 0 << QString();
        QTest::newRow("optionals absent")
            << QByteArray(R"({"events": [{"ts": "t", "surface": "s", "entities": {}, "tokens": [],
                 "status": "passed"}], "cursor": 1})")
            << true << 0 << QString();
        QTest::newRow("optionals null") << QByteArray(
                                               R"({"events": [{"ts": "t", "surface": "s", "entities": {}, "tokens": [],
                 "status": "passed", "reason": null, "route": null, "fingerprint": null}], "cursor": 1})")
                                        << true << 0 << QString();
        // Unlike reason, route and fingerprint, a null token list makes its event unreadable,
        // while the page itself still decodes.
        QTest::newRow("tokens null") << QByteArray(
                                            R"({"events": [{"ts": "t", "surface": "s", "entities": {}, "tokens": null,
                 "status": "passed"}], "cursor": 1})")
                                     << true << 1 << QString();
        // A single non-text token drops its whole event.
        QTest::newRow("token not text")
            << QByteArray(R"({"events": [{"ts": "t", "surface": "s", "entities": {}, "tokens": ["[A]", 3],
                 "status": "passed"}], "cursor": 1})")
            << true << 1 << QString();
        // Entity counts must be whole numbers: 1.5 drops the event.
        QTest::newRow("fractional entity count")
            << QByteArray(R"({"events": [{"ts": "t", "surface": "s", "entities": {"EMAIL": 1.5}, "tokens": [],
                 "status": "passed"}], "cursor": 1})")
            << true << 1 << QString();
        // The first event's status "x" is accepted as any text. The second event has no status, so
        // one event is kept and one is counted unreadable.
        QTest::newRow("second event without status")
            << QByteArray(R"({"events": [{"ts": "t", "surface": "s", "entities": {}, "tokens": [], "status": "x"},
                 {"ts": "u", "surface": "s", "entities": {}, "tokens": []}], "cursor": 1})")
            << true << 1 << QString();
        // A missing or fractional cursor, or a missing events list, fails the whole page. The
        // error text then names the field that failed.
        QTest::newRow("no cursor") << QByteArray(R"({"events": []})") << false << 0 << QStringLiteral("cursor");
        QTest::newRow("fractional cursor")
            << QByteArray(R"({"events": [], "cursor": 2.5})") << false << 0 << QStringLiteral("cursor");
        QTest::newRow("no events") << QByteArray(R"({"cursor": 3})") << false << 0 << QStringLiteral("events");
    }
    void eventsPageDecoding() {
        QFETCH(QByteArray, body);
        QFETCH(bool, decodes);
        QFETCH(int, unreadable);
        QFETCH(QString, failingPath);
        m_server->setReply("/api/events", ScriptedReply::json(body));
        const GatewayClient client(m_server->port(), testToken, provenGate());
        const auto page = QCoro::waitFor(client.events(0));
        if (decodes) {
            QVERIFY2(page, qPrintable(failureText(page)));
            QCOMPARE(page.value().unreadable, unreadable);
            // Counting "ts" keys in the body counts every event sent, so kept plus unreadable must
            // equal all of them. For "second event without status" that is 1 + 1 = 2.
            QCOMPARE(page.value().events.size() + unreadable, body.count("\"ts\""));
            // No row gives reason, route or fingerprint a value, so both absent and null must
            // decode as empty.
            for (const Event& e : page.value().events) {
                QCOMPARE(e.reason, std::nullopt);
                QCOMPARE(e.route, std::nullopt);
                QCOMPARE(e.fingerprint, std::nullopt);
            }
        } else {
            QVERIFY(!page);
            QCOMPARE(page.error().kind(), GatewayError::Kind::decoding);
            QVERIFY2(page.error().text().contains(failingPath), qPrintable(page.error().text()));
        }
    }

    // A backlog longer than any other reply may be (over 6 MB here) is read whole, keeping the
    // newest events asked for and the blocked ones among the rest, and counting what it left out.
    void aLongPageIsReadForItsNewestEvents() {
        // Builds 6000 events of 40 tokens each. Events 10 and 20 are blocked and all others
        // redacted, which makes the body several megabytes.
        QByteArrayList events;
        for (int n = 0; n < 6000; ++n) {
            QByteArray tokens;
            for (int t = 0; t < 40; ++t) {
                tokens += (t ? "," : "") + QByteArray("\"[EMAIL_ADDRESS_") + QByteArray::number(t) + "]\"";
            }
            events << QByteArray(R"({"ts": "t)") + QByteArray::number(n) + R"(", "surface": "claude_web", )" +
                          R"("entities": {"EMAIL_ADDRESS": 40}, "tokens": [)" + tokens + R"(], "status": ")" +
                          (n == 10 || n == 20 ? "blocked" : "redacted") + "\"}";
        }
        const QByteArray body = R"({"events": [)" + events.join(',') + R"(], "cursor": 6000})";
        // Guards the test's point: the body must exceed the allowance that applies to other
        // replies, or the long-page path would not be exercised.
        QVERIFY(body.size() > GatewaySession::replyAllowance);
        m_server->setReply("/api/events", ScriptedReply::json(body));
        auto gate = provenGate();
        const GatewayClient client(m_server->port(), testToken, gate);
        // Keeps at most the 200 newest events and notes, among the ones left out, those the
        // predicate picks: the blocked ones.
        const EventsWindow window{200, [](const Event& e) {
                                      return e.status == QLatin1String("blocked");
                                  }};
        const auto page = QCoro::waitFor(client.events(0, window));
        QVERIFY2(page, qPrintable(failureText(page)));
        QCOMPARE(page.value().cursor, 6000);
        QCOMPARE(page.value().events.size(), 200);
        // The newest 200 of 6000 are t5800 to t5999, so 6000 - 200 = 5800 are skipped.
        QCOMPARE(page.value().events.first().ts, QStringLiteral("t5800"));
        QCOMPARE(page.value().events.last().ts, QStringLiteral("t5999"));
        // Kept events keep all 40 of their tokens despite the page's size.
        QCOMPARE(page.value().events.last().tokens.size(), 40);
        QCOMPARE(page.value().skipped, 5800);
        // Both blocked events, t10 and t20, fall among the skipped ones and are noted in stream
        // order, so the last noted one is t20.
        QCOMPARE(page.value().noted.size(), 2);
        QCOMPARE(page.value().noted.last().ts, QStringLiteral("t20"));
        // The gate still holds its proof after the oversized read.
        QVERIFY(gate->holds());
    }

    // A page past the window's bound is not read: the client asks for the events after the end
    // of the gateway's stream and goes on from the cursor it answers, with the proof kept. A
    // gateway that answers the position asked for back would hold the feed there for good: then
    // the page fails, and the cursor stays.
    void aPagePastTheBoundIsSkipped_data() {
        QTest::addColumn<QByteArray>("endReply");
        QTest::addColumn<bool>("skipped");
        // Two answers to the request for the stream's end: a real end cursor of 1200, or the asked
        // position 9223372036854775807 (the largest qint64) echoed back.
        QTest::newRow("the end's cursor") << QByteArray(R"({"events": [], "cursor": 1200})") << true;
        QTest::newRow("the position asked for, back")
            << QByteArray(R"({"events": [], "cursor": 9223372036854775807})") << false;
    }
    void aPagePastTheBoundIsSkipped() {
        QFETCH(QByteArray, endReply);
        QFETCH(bool, skipped);
        // 4096 spaces of padding push this page past the 1024-byte bound set below.
        const QByteArray large = R"({"events": [)" + QByteArray(4096, ' ') + R"(], "cursor": 1200})";
        // Only the first request, after=7, gets the oversized page; every other target gets the
        // row's end reply. The lambda captures by reference, which holds because waitFor returns
        // before the locals go out of scope.
        m_server->setHandler("/api/events", [&](const fernholm::test::RecordedRequest& request) {
            return ScriptedReply::json(request.target.endsWith("after=7") ? large : endReply);
        });
        auto gate = provenGate();
        const GatewayClient client(m_server->port(), testToken, gate);
        EventsWindow window;
        window.maxBytes = 1024;
        const auto page = QCoro::waitFor(client.events(7, window));
        QStringList targets;
        for (const auto& request : m_server->requests()) {
            targets << QString::fromLatin1(request.target);
        }
        // Exactly two requests: the original, then one after the largest qint64 to find the
        // stream's end.
        QCOMPARE(targets, (QStringList{"/api/events?after=7", "/api/events?after=9223372036854775807"}));
        QVERIFY(gate->holds());
        if (skipped) {
            QVERIFY2(page, qPrintable(failureText(page)));
            QVERIFY(page.value().pastBound);
            QVERIFY(page.value().events.isEmpty());
            // The skip moves the cursor to the end reply's 1200 with no events and marks the page
            // as past its bound.
            QCOMPARE(page.value().cursor, 1200);
        } else {
            QVERIFY(!page);
            QCOMPARE(page.error().kind(), GatewayError::Kind::decoding);
            // When the end reply echoes the position back, the page fails as a decoding error
            // whose text names the 1024-byte bound.
            QVERIFY2(page.error().text().contains(QStringLiteral("1024")), qPrintable(page.error().text()));
        }
    }

    void fullEventDecodes() {
        // Decodes directly, with no server involved; the unknown "extra" field is ignored rather
        // than failing the event.
        const auto page = json::decode<EventsPage>(R"({"cursor": 42, "events": [{"ts": "2026-05-01T10:00:00+02:00",
            "surface": "claude_web", "entities": {"EMAIL": 2, "PERSON": 1}, "tokens": ["[EMAIL_1]", "[PERSON_1]"],
            "status": "blocked", "reason": "secret", "route": "upload", "fingerprint": "f1", "extra": true}]})");
        QVERIFY(page);
        QCOMPARE(page.value().cursor, 42);
        QCOMPARE(page.value().events.size(), 1);
        Event expected;
        expected.ts = QStringLiteral("2026-05-01T10:00:00+02:00");
        expected.surface = QStringLiteral("claude_web");
        // The entities are listed in the opposite order to the JSON and still compare equal.
        expected.entities = {{QStringLiteral("PERSON"), 1}, {QStringLiteral("EMAIL"), 2}};
        expected.tokens = {QStringLiteral("[EMAIL_1]"), QStringLiteral("[PERSON_1]")};
        expected.status = QStringLiteral("blocked");
        expected.reason = QStringLiteral("secret");
        expected.route = QStringLiteral("upload");
        expected.fingerprint = QStringLiteral("f1");
        QVERIFY(page.value().events.first() == expected);
        // Token order counts for equality, and so does a fingerprint being present or absent.
        Event other = expected;
        other.tokens = {QStringLiteral("[PERSON_1]"), QStringLiteral("[EMAIL_1]")};
        QVERIFY(!(other == expected));
        other = expected;
        other.fingerprint.reset();
        QVERIFY(!(other == expected));
    }

    void eventId_data() {
        QTest::addColumn<QStringList>("tokens");
        QTest::addColumn<QString>("id");
        // The id is ts|surface|tokens, with the tokens joined by commas; an event with no tokens
        // leaves a trailing bar.
        QTest::newRow("two tokens") << QStringList{"x", "y"} << QStringLiteral("t|s|x,y");
        QTest::newRow("one token") << QStringList{"x"} << QStringLiteral("t|s|x");
        QTest::newRow("no tokens") << QStringList{} << QStringLiteral("t|s|");
    }
    void eventId() {
        QFETCH(QStringList, tokens);
        QFETCH(QString, id);
        Event e;
        e.ts = QStringLiteral("t");
        e.surface = QStringLiteral("s");
        e.tokens = tokens;
        QCOMPARE(e.id(), id);
    }

    // --- Detections ---

    void detectionIdPutsTheTokenBeforeTheValue() {
        // The id is entity|token|value, with the token placed before the value.
        DetectionDetail d;
        d.entityType = QStringLiteral("e");
        d.token = QStringLiteral("k");
        d.value = QStringLiteral("v");
        QCOMPARE(d.id(), QStringLiteral("e|k|v"));
    }

    void confidencePercent_data() {
        QTest::addColumn<std::optional<double>>("confidence");
        QTest::addColumn<QString>("text");
        // Confidences are shown as rounded percent with halves rounded away from zero: 0.125 gives
        // 12.5, which becomes 13%. 0.875 gives 87.5, which becomes 88%. -0.125 gives -13%.
        QTest::newRow("eighth") << std::optional<double>(0.125) << QStringLiteral("13%");
        QTest::newRow("seven eighths") << std::optional<double>(0.875) << QStringLiteral("88%");
        QTest::newRow("just below one") << std::optional<double>(0.994) << QStringLiteral("99%");
        QTest::newRow("one") << std::optional<double>(1.0) << QStringLiteral("100%");
        QTest::newRow("zero") << std::optional<double>(0.0) << QStringLiteral("0%");
        // -0.004 gives -0.4, which rounds to minus zero and must still show as "0%".
        QTest::newRow("rounds to minus zero") << std::optional<double>(-0.004) << QStringLiteral("0%");
        QTest::newRow("negative half") << std::optional<double>(-0.125) << QStringLiteral("-13%");
        // There is no clamp at 100: 12.5 shows as 1250%.
        QTest::newRow("above one") << std::optional<double>(12.5) << QStringLiteral("1250%");
        // No confidence, a non-finite value, or a percent too large for the integer range all show
        // an em dash instead.
        QTest::newRow("none") << std::optional<double>() << QStringLiteral("\u2014");
        QTest::newRow("huge") << std::optional<double>(1e300) << QStringLiteral("\u2014");
        QTest::newRow("huge negative") << std::optional<double>(-1e300) << QStringLiteral("\u2014");
        // 2^63 divided by 100 gives a percent of exactly 2^63, one past the largest qint64, so it
        // takes the dash.
        QTest::newRow("2^63 percent") << std::optional<double>(9223372036854775808.0 / 100) << QStringLiteral("\u2014");
        QTest::newRow("nan") << std::optional<double>(std::numeric_limits<double>::quiet_NaN())
                             << QStringLiteral("\u2014");
        QTest::newRow("infinity") << std::optional<double>(std::numeric_limits<double>::infinity())
                                  << QStringLiteral("\u2014");
    }
    void confidencePercent() {
        QFETCH(std::optional<double>, confidence);
        QFETCH(QString, text);
        DetectionDetail d;
        d.confidence = confidence;
        QCOMPARE(d.confidencePercent(), text);
    }

    void detectionDecoding_data() {
        QTest::addColumn<QByteArray>("detection");
        QTest::addColumn<bool>("decodes");
        QTest::newRow("complete") << detectionJson("Ann", "[P1]") << true;
        // A null confidence is accepted, while a textual confidence, a missing token or a null
        // value fails the whole page. Unlike an event, a bad detection is not merely dropped.
        QTest::newRow("confidence null")
            << QByteArray(R"({"entity_type": "E", "detected_by": "d", "action": "a", "value": "v", "token": "k",
                 "confidence": null})")
            << true;
        QTest::newRow("confidence as text")
            << QByteArray(R"({"entity_type": "E", "detected_by": "d", "action": "a", "value": "v", "token": "k",
                 "confidence": "high"})")
            << false;
        QTest::newRow("no token") << QByteArray(R"({"entity_type": "E", "detected_by": "d", "action": "a",
                 "value": "v"})") << false;
        QTest::newRow("value null") << QByteArray(R"({"entity_type": "E", "detected_by": "d", "action": "a",
                 "value": null, "token": "k"})")
                                    << false;
    }
    void detectionDecoding() {
        QFETCH(QByteArray, detection);
        QFETCH(bool, decodes);
        // Wraps the single detection in a details list, so the result is the page's decoding as a
        // whole.
        const auto page = json::decode<DetailPage>(R"({"details": [)" + detection + "]}");
        QCOMPARE(page.ok(), decodes);
    }

    // --- Request detail ---

    void detailReduction_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");
        // r1 fills every field, r2 only the required ones, and bare is a detection that sits
        // outside any record.
        const QByteArray r1 = QByteArray(R"({"req_id": "r1", "ts": "t1", "surface": "s1", "latency_ms": 12.5,
            "details": [)") + detectionJson("Ann", "[P1]") +
                              R"(], "before_text": "b", "after_text": "a",
            "reason": "why"})";
        const QByteArray r2 = R"({"req_id": "r2", "ts": "t2", "surface": "s2", "details": []})";
        const QByteArray bare = detectionJson("Bo", "[P2]");

        QTest::newRow("empty object") << QByteArray("{}") << QStringLiteral("none");
        QTest::newRow("both null") << QByteArray(R"({"records": null, "details": null})") << QStringLiteral("none");
        QTest::newRow("no records") << QByteArray(R"({"records": []})") << QStringLiteral("none");
        QTest::newRow("both empty") << QByteArray(R"({"records": [], "details": []})") << QStringLiteral("none");
        // With only bare detections, the summary's req is the id that was asked for, left
        // unchanged, and its ts and surface are empty strings.
        QTest::newRow("bare detections")
            << QByteArray(R"({"details": [)" + bare + "]}")
            << QStringLiteral("req=a b+02:00 ts= surface= latency=- details=[PERSON|[P2]|Bo/ner/replaced/50%] "
                              "before=- after=- reason=-");
        QTest::newRow("empty records, bare detections")
            << QByteArray(R"({"records": [], "details": [)" + bare + "]}")
            << QStringLiteral("req=a b+02:00 ts= surface= latency=- details=[PERSON|[P2]|Bo/ner/replaced/50%] "
                              "before=- after=- reason=-");
        // With several records, only the first is used; r2 and the bare detections are ignored.
        QTest::newRow("first record wins")
            << QByteArray(R"({"records": [)" + r1 + "," + r2 + R"(], "details": [)" + bare + "]}")
            << QStringLiteral("req=r1 ts=t1 surface=s1 latency=12.5 details=[PERSON|[P1]|Ann/ner/replaced/50%] "
                              "before=\"b\" after=\"a\" reason=\"why\"");
        // A record without detections still reduces to a record, with an empty list and no
        // latency.
        QTest::newRow("record with no detections")
            << QByteArray(R"({"records": [)" + r2 + "]}")
            << QStringLiteral("req=r2 ts=t2 surface=s2 latency=- details=[] before=- after=- reason=-");
    }
    void detailReduction() {
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        m_server->setReply("/api/detail", ScriptedReply::json(body));
        const GatewayClient client(m_server->port(), testToken, provenGate());
        // The asked id contains a space and a plus sign, which must survive encoding for the
        // bare-detection rows to show it unchanged.
        const auto detail = QCoro::waitFor(client.detail(QStringLiteral("a b+02:00")));
        QVERIFY2(detail, qPrintable(failureText(detail)));
        QCOMPARE(summary(detail.value()), expected);
    }

    void detailFailsWholeOnABrokenRecord_data() {
        QTest::addColumn<QByteArray>("body");
        // Any broken part fails the whole detail, even beside a good record. A records object
        // instead of a list fails, and so does a body that is not JSON.
        QTest::newRow("second record without ts") << QByteArray(R"({"records": [{"req_id": "r1", "ts": "t",
            "surface": "s", "details": []}, {"req_id": "r2", "surface": "s", "details": []}]})");
        QTest::newRow("record detection without value") << QByteArray(R"({"records": [{"req_id": "r1", "ts": "t",
            "surface": "s", "details": [{"entity_type": "E", "detected_by": "d", "action": "a", "token": "k"}]}]})");
        QTest::newRow("broken bare detection beside a good record") << QByteArray(R"({"records": [{"req_id": "r1",
            "ts": "t", "surface": "s", "details": []}], "details": [{"entity_type": "E"}]})");
        QTest::newRow("records not a list") << QByteArray(R"({"records": {}})");
        QTest::newRow("not json") << QByteArray("<html>");
    }
    void detailFailsWholeOnABrokenRecord() {
        QFETCH(QByteArray, body);
        m_server->setReply("/api/detail", ScriptedReply::json(body));
        const GatewayClient client(m_server->port(), testToken, provenGate());
        const auto detail = QCoro::waitFor(client.detail(QStringLiteral("r1")));
        QVERIFY(!detail);
        QCOMPARE(detail.error().kind(), GatewayError::Kind::decoding);
    }

    void detailEncodesTheRequestId_data() {
        QTest::addColumn<QString>("reqId");
        QTest::addColumn<QByteArray>("target");
        // Every character except letters, digits and -._~ is percent-encoded. Non-ASCII text is
        // sent as its UTF-8 bytes, and % itself becomes %25.
        QTest::newRow("space, number sign, ampersand")
            << QStringLiteral("a b#c&d") << QByteArray("/api/detail?req_id=a%20b%23c%26d");
        QTest::newRow("time stamp with offset")
            << QStringLiteral("2026-05-01T10:00:00.123+02:00")
            << QByteArray("/api/detail?req_id=2026-05-01T10%3A00%3A00.123%2B02%3A00");
        QTest::newRow("reserved characters")
            << QStringLiteral("=/?!$'()*,;@") << QByteArray("/api/detail?req_id=%3D%2F%3F%21%24%27%28%29%2A%2C%3B%40");
        QTest::newRow("unreserved stay") << QStringLiteral("aZ09-._~") << QByteArray("/api/detail?req_id=aZ09-._~");
        QTest::newRow("non-ASCII as UTF-8") << QStringLiteral("zażółć\U0001F600")
                                            << QByteArray("/api/detail?req_id=za%C5%BC%C3%B3%C5%82%C4%87%F0%9F%98%80");
        QTest::newRow("percent sign") << QStringLiteral("100%") << QByteArray("/api/detail?req_id=100%25");
        // An empty id still sends the parameter, with an empty value.
        QTest::newRow("empty") << QString() << QByteArray("/api/detail?req_id=");
    }
    void detailEncodesTheRequestId() {
        QFETCH(QString, reqId);
        QFETCH(QByteArray, target);
        m_server->setReply("/api/detail", ScriptedReply::json("{}"));
        const GatewayClient client(m_server->port(), testToken, provenGate());
        const auto detail = QCoro::waitFor(client.detail(reqId));
        QVERIFY2(detail, qPrintable(failureText(detail)));
        QCOMPARE(m_server->requests().size(), 1);
        QCOMPARE(m_server->requests().first().target, target);
        // Decoding the sent value gives back the id's UTF-8 bytes exactly.
        QCOMPARE(QByteArray::fromPercentEncoding(m_server->requests().first().queryValue("req_id")), reqId.toUtf8());
    }

    void detailWithAnIllFormedIdSendsNothing() {
        // A lone high surrogate has no UTF-8 form, so the call fails as a transport error without
        // opening any connection.
        const QString broken = QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b");
        m_server->setReply("/api/detail", ScriptedReply::json("{}"));
        const GatewayClient client(m_server->port(), testToken, provenGate());
        const auto detail = QCoro::waitFor(client.detail(broken));
        QVERIFY(!detail);
        QCOMPARE(detail.error().kind(), GatewayError::Kind::transport);
        QCOMPARE(m_server->connectionCount(), 0);
    }

    void detailErrors_data() {
        QTest::addColumn<int>("status");
        QTest::newRow("not found") << 404;
        QTest::newRow("server error") << 500;
        // A 204 is treated as an error despite its body. Each status must map to the same error
        // that GatewayError::http builds for it.
        QTest::newRow("no content") << 204;
    }
    void detailErrors() {
        QFETCH(int, status);
        const GatewayError error = GatewayError::http(status);
        m_server->setReply("/api/detail", ScriptedReply::json(R"({"records": []})", status));
        const GatewayClient client(m_server->port(), testToken, provenGate());
        const auto detail = QCoro::waitFor(client.detail(QStringLiteral("r")));
        QVERIFY(!detail);
        QCOMPARE(detail.error(), error);
    }

    void unprovenGatewayIsNotAsked() {
        // A fresh ProofGate holds no proof, so both calls fail as unverified and the server sees
        // no connection.
        const GatewayClient client(m_server->port(), testToken, std::make_shared<ProofGate>());
        QCOMPARE(QCoro::waitFor(client.events(0)).error(), GatewayError::unverified());
        QCOMPARE(QCoro::waitFor(client.detail(QStringLiteral("r"))).error(), GatewayError::unverified());
        QCOMPARE(m_server->connectionCount(), 0);
    }
};

// Runs the tests without a GUI; the .moc include that follows supplies the meta-object code for
// the class declared in this file.
QTEST_GUILESS_MAIN(EventsTest)
#include "tst_events.moc"

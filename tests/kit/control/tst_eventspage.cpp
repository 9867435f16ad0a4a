// An events reply decoded for the poll's window: the page fails whole only when the reply, its
// "events" or its "cursor" cannot be read; an event that cannot be read is left out and counted,
// and the window keeps the newest events and notes the blocked ones among the rest.
#include "FernholmKit/control/EventModels.h"
#include "support/KitPrinters.h"

#include <QRegularExpression>
#include <QTest>

using namespace fernholm;

namespace {

// A reason as users' requests carry them: Polish letters, an emoji, a right-to-left word and a
// 5,000-character URL.
const QString userReason =
    QStringLiteral("Zażółć gęślą jaźń 👍 שלום https://example.com/?q=") + QString(5000 - 23, QLatin1Char('a'));

// An event whose texts hold the characters that end strings and lists.
QByteArray eventJson(int n, const char* status = "redacted") {
    const QByteArray number = QByteArray::number(n);
    // (Spelt without raw strings: moc misreads those that hold brackets inside quotes.)
    return "{\"ts\": \"t" + number + "\", \"surface\": \"claude_web\", \"entities\": {\"EMAIL\": " + number +
           "}, \"tokens\": [\"[EMAIL_" + number + "]\", \"x\\\"]\\\\\"], \"status\": \"" + status +
           "\", \"reason\": \"" + userReason.toUtf8() + "\"}";
}

using BadEvents = QMap<int, QByteArray>;

const QByteArray noStatus = R"({"ts": "bad", "surface": "s", "entities": {}, "tokens": []})";

// `count` events, every third one blocked, with `bad` put in place of the events at those places.
QByteArray page(int count, const BadEvents& bad = {}, const QByteArray& before = {},
                const QByteArray& after = R"(, "cursor": 99)") {
    QByteArrayList events;
    for (int n = 0; n < count; ++n) {
        events << bad.value(n, eventJson(n, n % 3 == 0 ? "blocked" : "redacted"));
    }
    return "{" + before + R"("events": [)" + events.join(",\n ") + "]" + after + "}";
}

QStringList stamps(const QList<Event>& events) {
    QStringList ts;
    for (const Event& e : events) {
        ts << e.ts;
    }
    return ts;
}

const EventsWindow everything;

} // namespace

class EventsPageTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A good reply: the same page as a decode of the whole body.
    void aGoodPageIsTheWholeDecode_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("no events") << QByteArray(R"({"events": [], "cursor": 17})");
        QTest::newRow("three events") << page(3);
        QTest::newRow("cursor first, other members around")
            << page(2, {}, "\"cursor\": 5, \"note\": {\"a\": [1, \"]\", {\"}\": null}]}, ", R"(, "more": true)");
        QTest::newRow("no white space at all")
            << QByteArray(R"({"events":[{"ts":"a","surface":"s","entities":{},"tokens":[],"status":"blocked"}],)"
                          R"("cursor":-3})");
        QTest::newRow("the key spelled with escapes") << QByteArray(R"({"\u0065vents": [], "cursor": 1})");
    }
    void aGoodPageIsTheWholeDecode() {
        QFETCH(QByteArray, body);
        const Result<EventsPage> whole = json::decode<EventsPage>(body);
        QVERIFY2(whole, qPrintable(failureText(whole)));
        const Result<EventsPage> read = decodeEventsPage(body, everything);
        QVERIFY2(read, qPrintable(failureText(read)));
        QCOMPARE(read.value().cursor, whole.value().cursor);
        QCOMPARE(read.value().events, whole.value().events);
        QCOMPARE(read.value().skipped, 0);
        QCOMPARE(read.value().unreadable, 0);
    }

    // Without a readable frame there is no cursor to go on from: the page fails whole, as a
    // decode of the whole body does, at the same coding path.
    void aPageWithoutItsFrameFailsWhole_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("empty body") << QByteArray();
        QTest::newRow("white space only") << QByteArray(" \n ");
        QTest::newRow("a list at the top") << QByteArray("[1, 2]");
        QTest::newRow("cut short") << page(2).chopped(20);
        QTest::newRow("garbage after the end") << page(1) + " x";
        QTest::newRow("a missing comma") << QByteArray(R"({"events": [] "cursor": 1})");
        QTest::newRow("a trailing comma in the list") << QByteArray(R"({"events": [1,], "cursor": 1})");
        QTest::newRow("a broken event") << QByteArray(R"({"events": [{"ts": }], "cursor": 1})");
        QTest::newRow("events null") << QByteArray(R"({"events": null, "cursor": 1})");
        QTest::newRow("events not a list") << QByteArray(R"({"events": {}, "cursor": 1})");
        QTest::newRow("no events") << QByteArray(R"({"cursor": 1})");
        QTest::newRow("no cursor") << page(2, {}, {}, {});
        QTest::newRow("a fractional cursor") << page(1, {}, {}, R"(, "cursor": 1.5)");
        QTest::newRow("a broken member besides") << page(1, {}, R"("x": [1}, )");
    }
    void aPageWithoutItsFrameFailsWhole() {
        QFETCH(QByteArray, body);
        const Result<EventsPage> whole = json::decode<EventsPage>(body);
        QVERIFY(!whole);
        const Result<EventsPage> read = decodeEventsPage(body, everything);
        QVERIFY(!read);
        QCOMPARE(read.error().kind(), GatewayError::Kind::decoding);
        const QRegularExpression path(QStringLiteral("coding path \"([^\"]*)\""));
        QCOMPARE(path.match(read.error().text()).captured(1), path.match(whole.error().text()).captured(1));
    }

    // An event that cannot be read is left out and counted; the events around it and the cursor
    // come through.
    void anUnreadableEventIsLeftOut_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<qint64>("unreadable");
        QTest::newRow("an event that is no object") << page(3, {{1, R"("x")"}}) << QStringList{"t0", "t2"} << qint64(1);
        QTest::newRow("an event without status") << page(3, {{0, noStatus}}) << QStringList{"t1", "t2"} << qint64(1);
        QTest::newRow("tokens null")
            << page(2, {{1, R"({"ts": "t", "surface": "s", "entities": {}, "tokens": null, "status": "x"})"}})
            << QStringList{"t0"} << qint64(1);
        QTest::newRow("a token that is no text")
            << page(2, {{0, R"({"ts": "t", "surface": "s", "entities": {}, "tokens": ["[A]", 3], "status": "x"})"}})
            << QStringList{"t1"} << qint64(1);
        QTest::newRow("a fractional count in the third event")
            << page(3, {{2, R"({"ts": "t", "surface": "s", "entities": {"E": 1.5}, "tokens": [], "status": "x"})"}})
            << QStringList{"t0", "t1"} << qint64(1);
        QTest::newRow("a count below the 64-bit range")
            << page(2, {{1, R"({"ts": "t", "surface": "s", "entities": {"E": -9223372036854775809},)"
                            R"( "tokens": [], "status": "x"})"}})
            << QStringList{"t0"} << qint64(1);
        QTest::newRow("the smallest 64-bit count is readable")
            << page(2, {{1, R"({"ts": "t1", "surface": "s", "entities": {"E": -9223372036854775808},)"
                            R"( "tokens": [], "status": "x"})"}})
            << QStringList{"t0", "t1"} << qint64(0);
        QTest::newRow("every event") << page(2, {{0, noStatus}, {1, noStatus}}) << QStringList() << qint64(2);
    }
    void anUnreadableEventIsLeftOut() {
        QFETCH(QByteArray, body);
        QFETCH(QStringList, events);
        QFETCH(qint64, unreadable);
        const Result<EventsPage> read = decodeEventsPage(body, everything);
        QVERIFY2(read, qPrintable(failureText(read)));
        QCOMPARE(stamps(read.value().events), events);
        QCOMPARE(read.value().unreadable, unreadable);
        QCOMPARE(read.value().skipped, 0); // no part of the feed, so no place in it
        QCOMPARE(read.value().cursor, 99);
        if (!events.isEmpty() && events.first() == QLatin1String("t0")) {
            QCOMPARE(read.value().events.first().reason, userReason);
        }
    }

    // The newest readable events are kept, the other readable ones counted; of those, every one
    // asked for is noted, however many.
    void keepsTheWindow_data() {
        QTest::addColumn<qsizetype>("newest");
        QTest::addColumn<BadEvents>("bad");
        QTest::addColumn<QStringList>("kept");
        QTest::addColumn<qint64>("skipped");
        QTest::addColumn<QStringList>("noted");
        const BadEvents none;
        QTest::newRow("all") << qsizetype(-1) << none << QStringList{"t0", "t1", "t2", "t3", "t4", "t5", "t6"}
                             << qint64(0) << QStringList();
        QTest::newRow("more room than events")
            << qsizetype(10) << none << QStringList{"t0", "t1", "t2", "t3", "t4", "t5", "t6"} << qint64(0)
            << QStringList();
        QTest::newRow("the newest two, blocked ones noted")
            << qsizetype(2) << none << QStringList{"t5", "t6"} << qint64(5) << QStringList{"t0", "t3"};
        QTest::newRow("none kept, every blocked one noted")
            << qsizetype(0) << none << QStringList() << qint64(7) << QStringList{"t0", "t3", "t6"};
        QTest::newRow("an unreadable one among the newest")
            << qsizetype(2) << BadEvents{{6, noStatus}} << QStringList{"t4", "t5"} << qint64(4)
            << QStringList{"t0", "t3"};
        QTest::newRow("an unreadable blocked one is not noted")
            << qsizetype(2) << BadEvents{{3, noStatus}} << QStringList{"t5", "t6"} << qint64(4) << QStringList{"t0"};
    }
    void keepsTheWindow() {
        QFETCH(qsizetype, newest);
        QFETCH(BadEvents, bad);
        QFETCH(QStringList, kept);
        QFETCH(qint64, skipped);
        QFETCH(QStringList, noted);
        const EventsWindow window{newest, [](const Event& e) {
                                      return e.status == QLatin1String("blocked");
                                  }};
        const Result<EventsPage> read = decodeEventsPage(page(7, bad), window);
        QVERIFY2(read, qPrintable(failureText(read)));
        QCOMPARE(stamps(read.value().events), kept);
        QCOMPARE(read.value().skipped, skipped);
        QCOMPARE(stamps(read.value().noted), noted);
        QCOMPARE(read.value().unreadable, qint64(bad.size()));
        QCOMPARE(read.value().cursor, 99);
    }
};

QTEST_GUILESS_MAIN(EventsPageTest)
#include "tst_eventspage.moc"

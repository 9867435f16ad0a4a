// An events reply read piece by piece as it arrives: whatever the pieces, the same page and the
// same failures as a decode of the whole body, and only the events the window keeps.
#include "FernholmKit/control/EventsReader.h"
#include "support/KitPrinters.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

using namespace fernholm;

namespace {

// An event whose texts hold the characters that end strings and lists.
QByteArray eventJson(int n, const char* status = "redacted") {
    const QByteArray number = QByteArray::number(n);
    // (Spelt without raw strings: moc misreads those that hold brackets inside quotes.)
    return "{\"ts\": \"t" + number + "\", \"surface\": \"claude_web\", \"entities\": {\"EMAIL\": " + number +
           "}, \"tokens\": [\"[EMAIL_" + number + "]\", \"x\\\"]\\\\\"], \"status\": \"" + status +
           "\", \"reason\": null}";
}

QByteArray page(int count, const QByteArray& before = {}, const QByteArray& after = R"(, "cursor": 99)") {
    QByteArrayList events;
    for (int n = 0; n < count; ++n) {
        events << eventJson(n, n % 3 == 0 ? "blocked" : "redacted");
    }
    return "{" + before + R"("events": [)" + events.join(",\n ") + "]" + after + "}";
}

// Feeds the body in slices of pieceSize bytes and returns what finish() gives. The last slice is
// shorter: a 10-byte body in pieces of 4 goes in as 4, 4 and 2 bytes. The results of feed() are
// not checked here, so any failure shows only through finish(). An empty body feeds nothing and
// goes straight to finish().
Result<EventsPage> readInPieces(const QByteArray& body, qsizetype pieceSize, EventsWindow window = {}) {
    EventsReader reader(std::move(window));
    for (qsizetype at = 0; at < body.size(); at += pieceSize) {
        reader.feed(QByteArrayView(body).sliced(at, std::min(pieceSize, body.size() - at)));
    }
    return reader.finish();
}

QStringList stamps(const QList<Event>& events) {
    QStringList ts;
    for (const Event& e : events) {
        ts << e.ts;
    }
    return ts;
}

} // namespace

// Each data row is checked against the reader. Either it is compared with json::decode of the
// whole body, or it is checked for the window it keeps, for stopping after a failure, or for the
// size bounds.
class EventsReaderTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Whole, in two halves, and a byte at a time: always what a decode of the whole body gives.
    void readsAsAWholeDecodeDoes_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("no events") << QByteArray(R"({"events": [], "cursor": 17})");
        QTest::newRow("three events") << page(3);
        QTest::newRow("cursor first, other members around")
            << page(2, "\"cursor\": 5, \"note\": {\"a\": [1, \"]\", {\"}\": null}]}, ", R"(, "more": true)");
        QTest::newRow("no white space at all")
            << QByteArray(R"({"events":[{"ts":"a","surface":"s","entities":{},"tokens":[],"status":"blocked"}],)"
                          R"("cursor":-3})");
        // Passes only if the reader matches member names after unescaping them, as the whole
        // decode does, and not by their raw bytes.
        QTest::newRow("the key spelled with escapes") << QByteArray(R"({"\u0065vents": [], "cursor": 1})");
        QTest::newRow("empty body") << QByteArray();
        QTest::newRow("white space only") << QByteArray(" \n ");
        QTest::newRow("a list at the top") << QByteArray("[1, 2]");
        QTest::newRow("cut short") << page(2).chopped(20);
        QTest::newRow("garbage after the end") << page(1) + " x";
        QTest::newRow("a missing comma") << QByteArray(R"({"events": [] "cursor": 1})");
        QTest::newRow("a trailing comma in the list") << QByteArray(R"({"events": [1,], "cursor": 1})");
        QTest::newRow("an event that is no object") << QByteArray(R"({"events": ["x"], "cursor": 1})");
        QTest::newRow("a broken event") << QByteArray(R"({"events": [{"ts": }], "cursor": 1})");
        QTest::newRow("an event without status")
            << QByteArray(R"({"events": [{"ts": "t", "surface": "s", "entities": {}, "tokens": []}], "cursor": 1})");
        QTest::newRow("a fractional count in the third event")
            << page(2, {}, R"(, "cursor": 1)")
                   .replace("]}", R"(, {"ts": "t", "surface": "s", "entities": {"E": 1.5}, "tokens": [], )"
                                  R"("status": "x"}]})");
        QTest::newRow("a count below the 64-bit range")
            << QByteArray(R"({"events": [{"ts": "t", "surface": "s", "entities": {"E": -9223372036854775809},)"
                          R"( "tokens": [], "status": "x"}], "cursor": 1})");
        QTest::newRow("events null") << QByteArray(R"({"events": null, "cursor": 1})");
        QTest::newRow("no events") << QByteArray(R"({"cursor": 1})");
        QTest::newRow("no cursor") << page(2, {}, {});
        QTest::newRow("a fractional cursor") << page(1, {}, R"(, "cursor": 1.5)");
        QTest::newRow("a broken member besides") << page(1, R"("x": [1}, )");
    }
    void readsAsAWholeDecodeDoes() {
        QFETCH(QByteArray, body);
        const Result<EventsPage> whole = json::decode<EventsPage>(body);
        // Reads three ways: the whole body as one piece, two pieces of size/2 + 1 (10 bytes go in
        // as 6 and 4), and one byte at a time. The first size is never below 1, so the slicing
        // loop always moves on, even for the empty body.
        for (const qsizetype pieceSize : {std::max<qsizetype>(body.size(), 1), body.size() / 2 + 1, qsizetype(1)}) {
            const Result<EventsPage> read = readInPieces(body, pieceSize);
            // Success or failure has to agree for every way of cutting the body, before any error
            // or value is compared.
            QCOMPARE(read.ok(), whole.ok());
            if (!whole) {
                QCOMPARE(read.error().kind(), GatewayError::Kind::decoding);
                // The same coding path, where the whole decode names one.
                const QRegularExpression path(QStringLiteral("coding path \"([^\"]*)\""));
                const auto expected = path.match(whole.error().text());
                // The coding path is compared only where the whole decode's message names one.
                // Messages that start with that dataCorrupted prefix are left out of the
                // comparison.
                if (expected.hasMatch() &&
                    !whole.error().text().startsWith(QLatin1String("dataCorrupted: the given"))) {
                    QCOMPARE(path.match(read.error().text()).captured(1), expected.captured(1));
                }
                // A failed read has no page to compare, so this piece size is done.
                continue;
            }
            QCOMPARE(read.value().cursor, whole.value().cursor);
            QCOMPARE(read.value().events, whole.value().events);
            // With the default window the reader is expected to skip nothing, so these checks see
            // every event.
            QCOMPARE(read.value().skipped, 0);
        }
    }

    // The newest events are kept, the others counted; of those, the ones asked for are noted,
    // the newest of them when there are too many.
    void keepsTheWindow_data() {
        QTest::addColumn<qsizetype>("newest");
        QTest::addColumn<qsizetype>("notedAtMost");
        QTest::addColumn<QStringList>("kept");
        QTest::addColumn<qint64>("skipped");
        QTest::addColumn<QStringList>("noted");
        // A newest of -1 keeps all seven events, so nothing is skipped and nothing can be noted.
        QTest::newRow("all") << qsizetype(-1) << qsizetype(0) << QStringList{"t0", "t1", "t2", "t3", "t4", "t5", "t6"}
                             << qint64(0) << QStringList();
        QTest::newRow("more room than events")
            << qsizetype(10) << qsizetype(5) << QStringList{"t0", "t1", "t2", "t3", "t4", "t5", "t6"} << qint64(0)
            << QStringList();
        QTest::newRow("the newest two, blocked ones noted")
            << qsizetype(2) << qsizetype(5) << QStringList{"t5", "t6"} << qint64(5) << QStringList{"t0", "t3"};
        // Keeping t5 and t6 skips t0 to t4. Of those, t0 and t3 are blocked, and with room for one
        // note only the newer one, t3, is noted.
        QTest::newRow("one noted at most: the newer")
            << qsizetype(2) << qsizetype(1) << QStringList{"t5", "t6"} << qint64(5) << QStringList{"t3"};
        // All seven are skipped, yet none is noted because notedAtMost is 0.
        QTest::newRow("none kept") << qsizetype(0) << qsizetype(0) << QStringList() << qint64(7) << QStringList();
    }
    void keepsTheWindow() {
        QFETCH(qsizetype, newest);
        QFETCH(qsizetype, notedAtMost);
        QFETCH(QStringList, kept);
        QFETCH(qint64, skipped);
        QFETCH(QStringList, noted);
        const EventsWindow window{newest, [](const Event& e) { return e.status == QLatin1String("blocked"); },
                                  notedAtMost};
        // A piece of 1 << 20 bytes holds the whole body at once, while pieces of 7 bytes cut
        // through events and strings.
        for (const qsizetype pieceSize : {qsizetype(1 << 20), qsizetype(7)}) {
            const Result<EventsPage> read = readInPieces(page(7), pieceSize, window);
            QVERIFY2(read, qPrintable(failureText(read)));
            QCOMPARE(stamps(read.value().events), kept);
            QCOMPARE(read.value().skipped, skipped);
            QCOMPARE(stamps(read.value().noted), noted);
            QCOMPARE(read.value().cursor, 99);
        }
    }

    // A bad event found early stops the reading: nothing later is looked at.
    void aBadEventStopsTheReading() {
        // A reader made with the default window, fed by hand to show that a failure sticks.
        EventsReader reader;
        QVERIFY(reader.feed(R"({"events": [)"));
        // An event whose ts is a number is refused as soon as its closing brace arrives. The event
        // does not wait for the end of the list.
        QVERIFY(!reader.feed(R"({"ts": 1}, )"));
        QVERIFY(reader.failed());
        // Once the reader has failed, it refuses even a well-formed event.
        QVERIFY(!reader.feed(eventJson(1)));
        QCOMPARE(reader.finish().error().kind(), GatewayError::Kind::decoding);
    }

    // One event, or what stands around the events, larger than any honest reply holds: given up
    // there, without holding it.
    void oversizedPartsFail_data() {
        // Each row gives an opening that the reader accepts, then a filler that is fed over and
        // over until the reader refuses it.
        QTest::addColumn<QByteArray>("opening");
        QTest::addColumn<QByteArray>("filler");
        QTest::addColumn<qsizetype>("bound");
        QTest::newRow("one huge event") << QByteArray("{\"events\": [{\"ts\": \"") << QByteArray(64 * 1024, 'a')
                                        << EventsReader::maxEventBytes;
        QTest::newRow("endless white space")
            << QByteArray(R"({"events": [] )") << QByteArray(64 * 1024, ' ') << EventsReader::maxFrameBytes;
        QTest::newRow("a huge member besides")
            << QByteArray("{\"x\": \"") << QByteArray(64 * 1024, 'a') << EventsReader::maxFrameBytes;
    }
    void oversizedPartsFail() {
        QFETCH(QByteArray, opening);
        QFETCH(QByteArray, filler);
        QFETCH(qsizetype, bound);
        EventsReader reader;
        QVERIFY(reader.feed(opening));
        qsizetype fed = opening.size();
        // Feeds filler in 64 KiB steps until feed() returns false. The reader has to refuse no
        // later than the step that crosses the bound, so fed may exceed the bound by at most one
        // filler.
        while (reader.feed(filler)) {
            fed += filler.size();
            QVERIFY2(fed <= bound + filler.size(), "read on past the bound");
        }
        // The reader also must not refuse more than one filler before reaching the bound.
        QVERIFY(fed >= bound - filler.size());
        const Result<EventsPage> read = reader.finish();
        QCOMPARE(read.error().kind(), GatewayError::Kind::decoding);
        // The error text has to name the bound in bytes, which ties the failure to the right
        // limit.
        QVERIFY2(read.error().text().contains(QString::number(bound)), qPrintable(read.error().text()));
    }
};

// Runs the slots under a QCoreApplication. The moc include is needed because this Q_OBJECT class
// is defined in a .cpp file.
QTEST_GUILESS_MAIN(EventsReaderTest)
#include "tst_eventsreader.moc"

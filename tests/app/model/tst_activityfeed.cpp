// The activity feed on its own, without a gateway: what a page of new events does to the details
// of the requests whose events it pushes out of the list. The poll loop's tests cover the same
// over the stand-in gateway, and the detail fetches.
#include "FernholmApp/model/ActivityFeed.h"
#include "FernholmKit/control/GatewayClient.h"
#include "app/support/ActivityFeedAccess.h"
#include "support/ClientFixtures.h"

#include <QSignalSpy>
#include <QTest>

using namespace fernholm;
using namespace fernholm::test;

namespace {

QList<Event> eventsOf(const QStringList& requests) {
    QList<Event> events;
    for (const QString& ts : requests) {
        Event event;
        event.ts = ts;
        event.status = QStringLiteral("redacted");
        events.append(event);
    }
    return events;
}

DetailRecord recordOf(const QString& reqId) {
    DetailRecord record;
    record.reqId = reqId;
    record.ts = reqId;
    record.afterText = QStringLiteral("Mail [EMAIL_ADDRESS_1]");
    return record;
}

} // namespace

class ActivityFeedTest : public QObject {
    Q_OBJECT

    // Never asked anything here: a closed port, no proof.
    const GatewayClient m_client{1, testToken};

private Q_SLOTS:
    // Three events are kept. `cached` holds a record for each request but "c", for which the
    // gateway had none; `left` is what remains of it after the page arrives.
    void aDetailGoesWithTheLastEventOfItsRequest_data() {
        QTest::addColumn<QStringList>("held");
        QTest::addColumn<QStringList>("arriving");
        QTest::addColumn<QStringList>("cached");
        QTest::addColumn<QStringList>("left");
        QTest::addColumn<int>("changes");
        QTest::newRow("its only event leaves")
            << QStringList{"a", "b"} << QStringList{"d", "e"} << QStringList{"a", "b"} << QStringList{"b"} << 1;
        QTest::newRow("another of its events stays")
            << QStringList{"a", "a", "b"} << QStringList{"d"} << QStringList{"a", "b"} << QStringList{"a", "b"} << 0;
        QTest::newRow("both its events leave")
            << QStringList{"a", "a", "b"} << QStringList{"d", "e"} << QStringList{"a", "b"} << QStringList{"b"} << 1;
        QTest::newRow("asked and none to be had")
            << QStringList{"c", "b"} << QStringList{"d", "e"} << QStringList{"c", "b"} << QStringList{"b"} << 1;
        QTest::newRow("two requests leave at once") << QStringList{"a", "b", "c"} << QStringList{"d", "e"}
                                                    << QStringList{"a", "b", "c"} << QStringList{"c"} << 1;
        QTest::newRow("the list is not yet full")
            << QStringList{"a"} << QStringList{"d", "e"} << QStringList{"a"} << QStringList{"a"} << 0;
        QTest::newRow("an empty page") << QStringList{"a", "b", "c"} << QStringList{} << QStringList{"a"}
                                       << QStringList{"a"} << 0;
    }
    void aDetailGoesWithTheLastEventOfItsRequest() {
        QFETCH(QStringList, held);
        QFETCH(QStringList, arriving);
        QFETCH(QStringList, cached);
        QFETCH(QStringList, left);
        QFETCH(int, changes);
        ActivityFeed feed(m_client, 3);
        ActivityFeedAccess::setRecentEvents(feed, eventsOf(held), 0);
        ActivityFeed::DetailCache cache;
        for (const QString& reqId : cached) {
            cache.insert(reqId, reqId == QLatin1String("c") ? std::nullopt : std::optional(recordOf(reqId)));
        }
        ActivityFeedAccess::setDetailCache(feed, cache);
        QSignalSpy cacheChanges(&feed, &ActivityFeed::detailCacheChanged);

        feed.appendEvents(eventsOf(arriving));

        QStringList kept = feed.detailCache().keys();
        kept.sort();
        QCOMPARE(kept, left);
        for (const QString& reqId : left) {
            QVERIFY(feed.detailCache().value(reqId) == cache.value(reqId));
        }
        QCOMPARE(cacheChanges.size(), changes);
    }

    // Three events are kept: the newest of those held and arriving, with events the poll skipped
    // (older than the page, never read) counted among the dropped, so that an event's index plus
    // the offset stays its place in the whole stream.
    void theWindowCountsWhatItDrops_data() {
        QTest::addColumn<QStringList>("held");
        QTest::addColumn<QStringList>("arriving");
        QTest::addColumn<qint64>("skipped");
        QTest::addColumn<QStringList>("kept");
        QTest::addColumn<qint64>("offset");
        QTest::newRow("room for some held") << QStringList{"a", "b"} << QStringList{"c", "d"} << qint64(0)
                                            << QStringList{"b", "c", "d"} << qint64(10 + 1);
        QTest::newRow("a page larger than the window") << QStringList{"a"} << QStringList{"b", "c", "d", "e", "f"}
                                                       << qint64(0) << QStringList{"d", "e", "f"} << qint64(10 + 3);
        QTest::newRow("skipped events push out every held one")
            << QStringList{"a"} << QStringList{"x", "y"} << qint64(40) << QStringList{"x", "y"} << qint64(10 + 41);
        QTest::newRow("a full page after skipped ones") << QStringList{"a", "b", "c"} << QStringList{"x", "y", "z"}
                                                        << qint64(7) << QStringList{"x", "y", "z"} << qint64(10 + 10);
        QTest::newRow("only skipped events")
            << QStringList{"a", "b"} << QStringList{} << qint64(5) << QStringList{} << qint64(10 + 7);
    }
    void theWindowCountsWhatItDrops() {
        QFETCH(QStringList, held);
        QFETCH(QStringList, arriving);
        QFETCH(qint64, skipped);
        QFETCH(QStringList, kept);
        QFETCH(qint64, offset);
        ActivityFeed feed(m_client, 3);
        ActivityFeedAccess::setRecentEvents(feed, eventsOf(held), 10);
        QSignalSpy changes(&feed, &ActivityFeed::recentEventsChanged);

        feed.appendEvents(eventsOf(arriving), skipped);

        QStringList stamps;
        for (const Event& event : feed.recentEvents()) {
            stamps.append(event.ts);
        }
        QCOMPARE(stamps, kept);
        QCOMPARE(feed.recentEventsOffset(), offset);
        QCOMPARE(changes.size(), 1);
    }
};

QTEST_GUILESS_MAIN(ActivityFeedTest)
#include "tst_activityfeed.moc"

// The activity log on a model that never starts: the test sets the model's events and watches
// which rows the page lists, under which day, and what opening a row asks of the gateway (a
// loopback server stands in for it). Days are reckoned in a fixed zone from a fixed "now".
#include "FernholmApp/components/activity/EventDetail.h"
#include "FernholmApp/components/activity/EventRow.h"
#include "FernholmApp/components/activity/EventRowList.h"
#include "FernholmApp/components/activity/PromptPanel.h"
#include "FernholmApp/components/activity/PromptView.h"
#include "FernholmApp/components/activity/RedactionTable.h"
#include "FernholmApp/components/activity/ReportBlockedButton.h"
#include "FernholmApp/components/controls/SegmentedControl.h"
#include "FernholmApp/components/controls/TextLink.h"
#include "FernholmApp/components/layout/PageHeader.h"
#include "FernholmApp/components/layout/Surface.h"
#include "FernholmApp/components/text/SectionLabel.h"
#include "FernholmApp/model/ActivityFeed.h"
#include "FernholmApp/model/AppModel.h"
#include "FernholmApp/pages/activity/ActivityScreen.h"
#include "FernholmApp/theme/Theme.h"
#include "FernholmKit/presentation/ActivityText.h"
#include "FernholmKit/text/L10n.h"
#include "app/support/ActivityFeedAccess.h"
#include "app/support/PixelProbes.h"
#include "app/support/TestPlatform.h"
#include "app/support/UsersText.h"
#include "app/support/ViewTesting.h"
#include "support/TestHttpServer.h"

#include <QAbstractButton>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace fernholm;
using namespace fernholm::test;

Q_DECLARE_METATYPE(fernholm::ActivityFilter)

namespace {

// Warsaw is an hour ahead of UTC in March: 23:30Z is already the next day there.
const Calendar warsaw{QTimeZone("Europe/Warsaw"), QLocale(QLocale::English, QLocale::UnitedStates)};
const Time now = timeFromSeconds(QDateTime(QDate(2025, 3, 6), QTime(12, 0), QTimeZone::utc()).toSecsSinceEpoch());

Event anEvent(const QString& ts, const QString& status, const QString& id = {}) {
    Event e;
    e.ts = ts;
    e.surface = QStringLiteral("chatgpt");
    e.status = status;
    e.tokens = {id.isEmpty() ? QStringLiteral("[PERSON_1]") : id};
    return e;
}

// One of each status, oldest first, all on 5 March in Warsaw.
QList<Event> mixed() {
    return {anEvent("2025-03-05T08:00:00Z", "passed"),     anEvent("2025-03-05T08:01:00Z", "redacted"),
            anEvent("2025-03-05T08:02:00Z", "unfiltered"), anEvent("2025-03-05T08:03:00Z", "document_redacted"),
            anEvent("2025-03-05T08:04:00Z", "blocked"),    anEvent("2025-03-05T08:05:00Z", "document_blocked"),
            anEvent("2025-03-05T08:06:00Z", "redacted")};
}

QStringList statuses(const QList<DayGroup>& groups) {
    QStringList list;
    for (const DayGroup& group : groups) {
        for (const ActivityRow& row : group.rows) {
            list << row.event.status;
        }
    }
    return list;
}

struct Log {
    explicit Log(TestHttpServer* server = nullptr) {
        model = std::make_unique<AppModel>(quickConfig(server ? server->port() : 0), fakes.platform());
        if (server) {
            model->client().gate()->proven(Clock::now());
        }
        screen = std::make_unique<ActivityScreen>(*model);
        screen->setCalendar(warsaw);
        screen->setNow([] { return now; });
        screen->resize(900, 1200);
    }
    void show() {
        screen->show();
        QVERIFY(QTest::qWaitForWindowExposed(screen.get()));
    }

    TestPlatform fakes;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<ActivityScreen> screen;
};

} // namespace

class ActivityScreenTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        useBundledResources();
        L10n::setLanguage(QStringLiteral("en"));
    }
    void cleanup() { L10n::setLanguage(QStringLiteral("en")); }

    void filters_data() {
        QTest::addColumn<ActivityFilter>("filter");
        QTest::addColumn<QStringList>("listed");
        QTest::newRow("all") << ActivityFilter::all
                             << QStringList{"redacted", "document_blocked", "blocked", "document_redacted", "redacted"};
        QTest::newRow("redacted") << ActivityFilter::redacted
                                  << QStringList{"redacted", "document_redacted", "redacted"};
        QTest::newRow("documents") << ActivityFilter::documents << QStringList{"document_blocked", "document_redacted"};
        QTest::newRow("blocked") << ActivityFilter::blocked << QStringList{"document_blocked", "blocked"};
    }
    void filters() {
        QFETCH(ActivityFilter, filter);
        QFETCH(QStringList, listed);
        Log log;
        ActivityFeedAccess::setRecentEvents(log.model->activity(), mixed(), 0);
        const int index =
            int(std::find(allActivityFilters.begin(), allActivityFilters.end(), filter) - allActivityFilters.begin());
        log.show();
        // Chosen as the user chooses it: a click on its segment.
        QTest::mouseClick(log.screen->filterControl()->segments().at(index), Qt::LeftButton);
        QCOMPARE(log.screen->filter(), filter);
        QCOMPARE(statuses(log.screen->groups()), listed);
        QVERIFY(!log.screen->emptyState()->isVisible());
    }

    void emptyState_data() {
        QTest::addColumn<QList<Event>>("events");
        QTest::addColumn<ActivityFilter>("filter");
        QTest::newRow("no events") << QList<Event>() << ActivityFilter::all;
        QTest::newRow("only passed and unfiltered")
            << QList<Event>{anEvent("2025-03-05T08:00:00Z", "passed"), anEvent("2025-03-05T08:01:00Z", "unfiltered")}
            << ActivityFilter::all;
        QTest::newRow("filter matching nothing")
            << QList<Event>{anEvent("2025-03-05T08:00:00Z", "redacted"), anEvent("2025-03-05T08:01:00Z", "blocked")}
            << ActivityFilter::documents;
    }
    void emptyState() {
        QFETCH(QList<Event>, events);
        QFETCH(ActivityFilter, filter);
        Log log;
        ActivityFeedAccess::setRecentEvents(log.model->activity(), events, 0);
        log.screen->setFilter(filter);
        log.show();
        QVERIFY(log.screen->groups().isEmpty());
        QVERIFY(log.screen->emptyState()->isVisible());
        QVERIFY(log.screen->daySections().isEmpty());
        saveScreenshot(lightAndDark(log.screen.get()), QStringLiteral("activity-empty"));
    }

    void rowsNewestFirstUnderTheirDay() {
        Log log;
        ActivityFeedAccess::setRecentEvents(log.model->activity(),
                                            {anEvent("2025-03-04T10:00:00Z", "redacted"),
                                             anEvent("2025-03-05T23:30:00Z", "blocked"), // 6 March in Warsaw
                                             anEvent("2025-03-06T09:00:00Z", "redacted"),
                                             anEvent("2025-03-06T10:00:00Z", "passed")},
                                            5);
        log.show();
        const QList<DayGroup>& groups = log.screen->groups();
        QCOMPARE(groups.size(), 2);
        QCOMPARE(groups.at(0).day, QStringLiteral("2025-03-06"));
        QCOMPARE(groups.at(0).rows.size(), 2);
        QCOMPARE(groups.at(0).rows.at(0).id, 7);
        QCOMPARE(groups.at(0).rows.at(1).id, 6);
        QCOMPARE(groups.at(1).day, QStringLiteral("2025-03-04"));
        QCOMPARE(groups.at(1).rows.at(0).id, 5);
        QCOMPARE(log.screen->dayLabelFor(groups.at(0).id)->text(), QStringLiteral("TODAY"));
        QCOMPARE(log.screen->dayLabelFor(groups.at(1).id)->text(),
                 activityDayLabel(QStringLiteral("2025-03-04"), now, warsaw).toUpper());
        QCOMPARE(log.screen->daySections(), (QList<QWidget*>{log.screen->daySectionFor(groups.at(0).id),
                                                             log.screen->daySectionFor(groups.at(1).id)}));
    }

    // A hairline separates the rows of a day; the first row has none, and when a newer event
    // takes its place the row that was first gets one.
    void hairlinesFollowTheFirstRow() {
        Log log;
        ActivityFeed& feed = log.model->activity();
        ActivityFeedAccess::setRecentEvents(feed,
                                            {anEvent("2025-03-06T08:00:00Z", "redacted"),
                                             anEvent("2025-03-06T09:00:00Z", "blocked"),
                                             anEvent("2025-03-06T10:00:00Z", "redacted")},
                                            0);
        log.show();
        const auto check = [&log](const QString& when) {
            const DayGroup group = log.screen->groups().first();
            EventRowList* list = log.screen->rowsFor(group.id);
            const QImage image = render(log.screen.get(), ColorScheme::light, 1.0, false);
            for (qsizetype i = 0; i < group.rows.size(); ++i) {
                QWidget* item = list->itemFor(group.rows.at(i).id);
                QWidget* row = list->eventRowFor(group.rows.at(i).id);
                const QString where = when + QStringLiteral(", row ") + QString::number(i);
                QVERIFY2(item && row, qPrintable(where));
                // The first row starts at the card's top, under its outline.
                QCOMPARE(row->y(), i == 0 ? 0 : 1);
                if (i > 0) {
                    const QPoint top = item->mapTo(log.screen.get(), QPoint(item->width() / 2, 0));
                    const QColor hairline = sample(image, QPointF(top) + QPointF(0.5, 0.5));
                    const QColor below = sample(image, QPointF(top) + QPointF(0.5, 2.5));
                    QVERIFY2(hairline != below, qPrintable(where));
                    QVERIFY2(hairline == sample(image, QPointF(top) + QPointF(-100.5, 0.5)), qPrintable(where));
                }
            }
        };
        check(QStringLiteral("at first"));
        if (QTest::currentTestFailed()) {
            return;
        }
        feed.appendEvents({anEvent("2025-03-06T11:00:00Z", "redacted")});
        QCoreApplication::sendPostedEvents();
        QCOMPARE(log.screen->groups().first().rows.size(), 4);
        check(QStringLiteral("after a newer event"));
    }

    void recurringDayGetsItsOwnGroup() {
        Log log;
        // Out of time order: 5 March, 4 March, 5 March again (oldest first in the list).
        ActivityFeedAccess::setRecentEvents(log.model->activity(),
                                            {anEvent("2025-03-05T09:00:00Z", "redacted"),
                                             anEvent("2025-03-04T09:00:00Z", "redacted"),
                                             anEvent("2025-03-05T10:00:00Z", "blocked")},
                                            0);
        log.show();
        const QList<DayGroup>& groups = log.screen->groups();
        QCOMPARE(groups.size(), 3);
        QCOMPARE(groups.at(0).day, groups.at(2).day);
        QVERIFY(groups.at(0).id != groups.at(2).id);
        QCOMPARE(log.screen->daySections().size(), 3);
        QVERIFY(log.screen->daySectionFor(groups.at(0).id) != log.screen->daySectionFor(groups.at(2).id));
        QCOMPARE(log.screen->rowsFor(groups.at(2).id)->rows().first().id, 0);
    }

    void openingARowLoadsItsDetailOnce() {
        TestHttpServer server;
        QVERIFY(server.listen());
        Log log(&server);
        ActivityFeedAccess::setRecentEvents(log.model->activity(), mixed(), 0);
        log.show();
        const QString day = log.screen->groups().first().id;
        EventRowList* rows = log.screen->rowsFor(day);
        QTest::mouseClick(rows->eventRowFor(4), Qt::LeftButton);
        QVERIFY(rows->isOpen(4));
        QVERIFY(rows->detailFor(4));
        QTRY_COMPARE(server.requests("/api/detail").size(), 1);
        QCOMPARE(server.requests("/api/detail").first().query,
                 QByteArray("req_id=") + QUrl::toPercentEncoding(QStringLiteral("2025-03-05T08:04:00Z")));
        saveScreenshot(lightAndDark(log.screen.get()), QStringLiteral("activity-open-row"));

        QTest::mouseClick(rows->eventRowFor(4), Qt::LeftButton);
        QVERIFY(!rows->isOpen(4));
        QVERIFY(!rows->detailFor(4));
        QTest::qWait(50);
        QCOMPARE(server.requests("/api/detail").size(), 1);
        // The one fetch ends here, not in the middle of the model's teardown.
        QTRY_VERIFY(log.model->activity().detailCache().contains(QStringLiteral("2025-03-05T08:04:00Z")));
    }

    // The page feeds an open row's detail from the model's fetched details, and the link under a
    // blocked row opens the model's problem report for it.
    void anOpenRowFollowsTheFetchedDetailAndReports() {
        Log log;
        ActivityFeedAccess::setRecentEvents(log.model->activity(), mixed(), 0);
        log.show();
        EventRowList* rows = log.screen->rowsFor(log.screen->groups().first().id);
        QTest::mouseClick(rows->eventRowFor(4), Qt::LeftButton);
        auto* detail = qobject_cast<EventDetail*>(rows->detailFor(4));
        QVERIFY(detail);
        DetailRecord record;
        record.reqId = QStringLiteral("2025-03-05T08:04:00Z");
        record.ts = record.reqId;
        record.surface = QStringLiteral("chatgpt");
        record.reason = QStringLiteral("secret");
        ActivityFeedAccess::setDetailCache(log.model->activity(), {{record.reqId, record}});
        QCOMPARE(detail->table()->state(), DetailFetchState::loaded(record));

        auto* report = rows->itemFor(4)->findChild<ReportBlockedButton*>();
        QVERIFY(report && report->isOffered());
        QTest::mouseClick(report->link(), Qt::LeftButton);
        QVERIFY(log.model->issueRequest());
        QCOMPARE(log.model->issueRequest()->row, std::optional<QString>(record.reqId));
        QCOMPARE(log.model->issueRequest()->category, QStringLiteral("wrongly_blocked"));
    }

    void openRowSurvivesTrimming() {
        TestHttpServer server;
        QVERIFY(server.listen());
        Log log(&server);
        QList<Event> events = mixed();
        ActivityFeedAccess::setRecentEvents(log.model->activity(), events, 0);
        log.show();
        const QString day = log.screen->groups().first().id;
        EventRowList* rows = log.screen->rowsFor(day);
        QWidget* item = rows->itemFor(3);
        QTest::mouseClick(rows->eventRowFor(3), Qt::LeftButton);
        QVERIFY(rows->isOpen(3));
        // The fetch the opening started ends here, not in the middle of the model's teardown.
        QTRY_VERIFY(log.model->activity().detailCache().contains(QStringLiteral("2025-03-05T08:03:00Z")));

        // The model drops its two oldest events and appends one.
        events = events.mid(2);
        events << anEvent("2025-03-05T08:07:00Z", "redacted");
        ActivityFeedAccess::setRecentEvents(log.model->activity(), events, 2);
        QCOMPARE(log.screen->rowsFor(day), rows);
        QCOMPARE(rows->itemFor(3), item);
        QVERIFY(rows->isOpen(3));
        for (const ActivityRow& row : rows->rows()) {
            QCOMPARE(rows->isOpen(row.id), row.id == 3);
        }
        QCOMPARE(rows->rows().first().id, 7);
    }

    // A burst of new events pushes every held one out of the window: afterwards the page has one
    // row per listed event, each showing its own event, and nothing of the rows that went; a row
    // the user had open or had the keyboard on is never made to show another event.
    void aBurstReplacesEveryRow() {
        TestHttpServer server;
        QVERIFY(server.listen());
        Log log(&server);
        // Every 10 minutes from the start of 4 March: 200 events span two days, 300 more two more.
        const auto stream = [](int from, int count) {
            QList<Event> events;
            const QDateTime start(QDate(2025, 3, 4), QTime(0, 0), QTimeZone::utc());
            for (int n = from; n < from + count; ++n) {
                events << anEvent(start.addSecs(qint64(n) * 600).toString(Qt::ISODate), n % 5 == 0   ? "passed"
                                                                                        : n % 7 == 0 ? "blocked"
                                                                                                     : "redacted");
            }
            return events;
        };
        ActivityFeed& feed = log.model->activity();
        ActivityFeedAccess::setRecentEvents(feed, stream(0, 200), 0);
        log.show();
        log.screen->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(log.screen.get()));
        const DayGroup newest = log.screen->groups().first();
        EventRowList* newestRows = log.screen->rowsFor(newest.id);
        log.screen->toggle(newest.rows.at(0));
        const QPointer<QWidget> open = newestRows->eventRowFor(newest.rows.at(0).id);
        const QPointer<QWidget> focused = newestRows->eventRowFor(newest.rows.at(2).id);
        focused->setFocus(Qt::TabFocusReason);
        QVERIFY(open && focused && focused->hasFocus());

        feed.appendEvents(stream(200, 300));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        QCOMPARE(feed.recentEventsOffset(), 300);
        qsizetype listed = 0;
        for (const DayGroup& group : log.screen->groups()) {
            EventRowList* rows = log.screen->rowsFor(group.id);
            QVERIFY(rows);
            QCOMPARE(rows->rows(), group.rows);
            for (const ActivityRow& row : group.rows) {
                QVERIFY(row.id >= 300);
                auto* shown = qobject_cast<EventRow*>(rows->eventRowFor(row.id));
                QVERIFY(shown && shown->isVisible());
                QCOMPARE(shown->event(), row.event);
                QVERIFY(!rows->isOpen(row.id));
                ++listed;
            }
        }
        QCOMPARE(log.screen->findChildren<EventRow*>().size(), listed);
        QVERIFY(!open);
        QVERIFY(!focused);
    }

    // A request of 200,000 characters of Polish prose with emoji, opened and then shown whole in
    // both panels: the card of its day grows far past the 32,767 pixels of the raster engine's
    // coordinates, and still the row over the detail shows its time and its chevron and the card
    // keeps its round corners, in both schemes, also after the window is resized.
    void aDetailShownWholeIsDrawnRight() {
        Log log;
        const QString ts = QStringLiteral("2025-03-05T08:01:00Z");
        const UsersText text = UsersText::prose(200'000);
        ActivityFeedAccess::setRecentEvents(log.model->activity(), {anEvent(ts, "redacted")}, 0);
        ActivityFeedAccess::setDetailCache(log.model->activity(), {{ts, text.record(ts)}});
        log.show();
        const DayGroup group = log.screen->groups().first();
        const qint64 id = group.rows.first().id;
        EventRowList* rows = log.screen->rowsFor(group.id);
        auto* card = qobject_cast<Surface*>(rows->parentWidget());
        QVERIFY(card);
        QTest::mouseClick(rows->eventRowFor(id), Qt::LeftButton);
        auto* detail = qobject_cast<EventDetail*>(rows->detailFor(id));
        QVERIFY(detail);
        PromptView* prompt = detail->table()->promptView();
        QTRY_VERIFY(prompt->writtenPanel()->toggle()->isVisible());
        QTRY_VERIFY(prompt->receivedPanel()->toggle()->isVisible());
        saveScreenshot(lightAndDark(log.screen.get()), QStringLiteral("activity-200k-prose-collapsed"));

        QTest::mouseClick(prompt->writtenPanel()->toggle(), Qt::LeftButton);
        QTest::mouseClick(prompt->receivedPanel()->toggle(), Qt::LeftButton);
        // The texts are laid out in the background and the panels grow as they are: the pixels
        // are looked at once both are laid out to their ends and the panels placed at the
        // heights that tell.
        const auto settled = [&] {
            for (PromptPanel* panel : {prompt->writtenPanel(), prompt->receivedPanel()}) {
                if (!laidOutToTheEnd(panel->content()) || panel->height() != prompt->height()) {
                    return false;
                }
            }
            return prompt->height() == prompt->heightForWidth(prompt->width());
        };
        QTRY_VERIFY_WITH_TIMEOUT(settled(), 60'000);
        QVERIFY(card->height() > 32'767);
        auto* row = qobject_cast<EventRow*>(rows->eventRowFor(id));
        QVERIFY(row);
        const auto check = [&](const QString& when) {
            QCoreApplication::sendPostedEvents();
            for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
                const QString where =
                    when + (scheme == ColorScheme::light ? QStringLiteral(", light") : QStringLiteral(", dark"));
                const QImage image = render(log.screen.get(), scheme);
                const QColor surface = Theme::surface.resolve(scheme);
                const QRect time(row->timeLabel()->mapTo(log.screen.get(), QPoint(0, 0)), row->timeLabel()->size());
                const QRect chevron(row->chevron()->mapTo(log.screen.get(), QPoint(0, 0)), row->chevron()->size());
                // The first digit of the time, and the chevron at the row's end.
                QVERIFY2(hasInk(image, QRectF(time.left(), time.top(), 8, time.height()), surface), qPrintable(where));
                QVERIFY2(hasInk(image, QRectF(chevron), surface), qPrintable(where));
                // The card's fill reaches into its top corners up to where they round off; the
                // page shows in the very corner.
                const QPoint topLeft = card->mapTo(log.screen.get(), QPoint(0, 0));
                const QPoint topRight = card->mapTo(log.screen.get(), QPoint(card->width(), 0));
                const QColor page = sample(image, QPointF(topLeft) + QPointF(-6.5, 40.5));
                for (const QPointF& inside :
                     {QPointF(topLeft) + QPointF(32.5, 4.5), QPointF(topRight) + QPointF(-32.5, 4.5)}) {
                    FERNHOLM_COMPARE_COLOR(sample(image, inside), surface, 4);
                }
                for (const QPointF& outside :
                     {QPointF(topLeft) + QPointF(1.5, 1.5), QPointF(topRight) + QPointF(-1.5, 1.5)}) {
                    FERNHOLM_COMPARE_COLOR(sample(image, outside), page, 4);
                }
                // What the card holds is drawn too: the received panel's own fill above its title.
                const QWidget* received = prompt->receivedPanel();
                const QPoint panel = received->mapTo(log.screen.get(), QPoint(received->width() / 2, 6));
                FERNHOLM_COMPARE_COLOR(sample(image, QPointF(panel) + QPointF(0.5, 0.5)),
                                       Theme::feature.resolve(scheme), 4);
            }
        };
        check(QStringLiteral("shown whole"));
        if (QTest::currentTestFailed()) {
            return;
        }
        saveScreenshot(lightAndDark(log.screen.get()), QStringLiteral("activity-200k-prose-whole"));
        // The window takes its new size at once, the detail only as the page's layout reaches it.
        const int widthBefore = prompt->width();
        log.screen->resize(760, 1100);
        QTRY_VERIFY(prompt->width() < widthBefore);
        QTRY_VERIFY_WITH_TIMEOUT(settled(), 60'000);
        QVERIFY(card->height() > 32'767);
        check(QStringLiteral("after a resize"));
    }

    void headerTexts() {
        Log log;
        QCOMPARE(log.screen->header()->titleLabel()->text(), QStringLiteral("Activity"));
        QCOMPARE(log.screen->filterControl()->options().size(), 4);
        QCOMPARE(log.screen->filterControl()->segmentHeight(), 32.0);
    }

    void screenshots() {
        L10n::setLanguage(QStringLiteral("pl"));
        Log log;
        QList<Event> events;
        for (int i = 0; i < 9; ++i) {
            events << anEvent(QStringLiteral("2025-03-0%1T1%2:00:00Z").arg(4 + i / 4).arg(i % 4),
                              i % 3 == 0 ? QStringLiteral("blocked") : QStringLiteral("redacted"));
        }
        ActivityFeedAccess::setRecentEvents(log.model->activity(), events, 0);
        log.show();
        QVERIFY(!saveScreenshot(lightAndDark(log.screen.get()), QStringLiteral("activity-pl")).isEmpty());
    }
};

QTEST_MAIN(ActivityScreenTest)
#include "tst_activityscreen.moc"

/*
 * Tests for PageAlerts, the alert block at the top of a page: which alert views it shows, their
 * order, how they stack, and how it handles later layouts, page switches, focus, the window's busy
 * state and handlers. Free helpers build AppAlert and AlertLayout values. Page puts the block in a
 * shown column with a marker widget under it, so a test can check how much room the block takes.
 * kinds reads the visible direct children back as a top-to-bottom list of names. Each test makes
 * its own Page, or its own window, and settles the event loop before it measures.
 */
#include "FernholmApp/components/alerts/AlertHandlers.h"
#include "FernholmApp/components/alerts/CriticalAlertViews.h"
#include "FernholmApp/components/alerts/MoreAlertsLine.h"
#include "FernholmApp/components/alerts/PageAlerts.h"
#include "FernholmApp/components/alerts/SnoozeButton.h"
#include "FernholmApp/components/alerts/WarningAlertViews.h"
#include "FernholmApp/components/controls/PrimaryButton.h"
#include "FernholmApp/components/text/RunsLabel.h"
#include "FernholmApp/components/text/TextLabel.h"
#include "FernholmKit/text/L10n.h"
#include "app/support/LayoutTesting.h"
#include "app/support/ViewTesting.h"

#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using namespace fernholm;

// Registering these types lets shows_data put AlertLayout in a QTest column and QFETCH read it
// back; without this the data-driven test does not compile.
Q_DECLARE_METATYPE(fernholm::AlertLayout)
Q_DECLARE_METATYPE(fernholm::AppTab)

namespace {

// Every alert made here has a title and body derived from its id and a retry-protection action.
// Tests that need other text or actions overwrite these fields afterwards.
AppAlert alert(const QString& id, AlertLevel level, std::optional<AppTab> page = std::nullopt) {
    AppAlert a;
    a.id = id;
    a.level = level;
    a.title = QStringLiteral("Alert %1").arg(id);
    a.body = QStringLiteral("What happened with %1.").arg(id);
    a.action = AlertAction::retryProtection();
    a.page = page;
    return a;
}

AppAlert critical(const QString& id) {
    return alert(id, AlertLevel::critical);
}
AppAlert warning(const QString& id) {
    return alert(id, AlertLevel::warning);
}
AppAlert notice(const QString& id, std::optional<AppTab> page) {
    return alert(id, AlertLevel::notice, page);
}

// Builds the four parts a PageAlerts reads. For example, layoutOf({}, {w1, w2}, 1) gives two
// warning strips and a count of one more that is not shown.
AlertLayout layoutOf(QList<AppAlert> criticals, QList<AppAlert> warnings, int more = 0,
                     std::optional<AppAlert> notice = std::nullopt) {
    AlertLayout layout;
    layout.critical = std::move(criticals);
    layout.warnings = std::move(warnings);
    layout.moreWarnings = more;
    layout.notice = std::move(notice);
    return layout;
}

// A page column: the block at the top, a marker under it.
struct Page {
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    PageAlerts* alerts = nullptr;
    test::Swatch* below = nullptr;

    // The margins and spacing are zero, so the marker's y equals the block's height exactly. The
    // stretch pushes spare height below the marker instead of growing the block. The window is
    // waited for and settled before the constructor returns, so every geometry the caller reads is
    // final.
    explicit Page(const AlertLayout& layout, AppTab page = AppTab::activity, int width = 640) {
        auto* column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        alerts = new PageAlerts(layout, page);
        column->addWidget(alerts);
        below = new test::Swatch(Theme::surface, QSize(40, 40));
        column->addWidget(below);
        column->addStretch(1);
        window->resize(width, 900);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        test::settle();
    }
};

// "card", "strip", "more" for what the block shows, top to bottom.
QStringList kinds(const PageAlerts* alerts) {
    // Each entry pairs a child's y with its name, so sorting puts the list in on-screen order,
    // whatever order findChildren returns. Hidden children are skipped because the block can keep
    // widgets it is not showing.
    QList<std::pair<int, QString>> found;
    for (QWidget* child : alerts->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!child->isVisible()) {
            continue;
        }
        // A critical card that is not compact reports as "full card". Every shows row expects
        // plain "card", so a full-size card on a page fails the comparison.
        if (auto* card = qobject_cast<CriticalCard*>(child)) {
            found.append({child->y(), card->isCompact() ? QStringLiteral("card") : QStringLiteral("full card")});
        } else if (qobject_cast<AlertStrip*>(child)) {
            found.append({child->y(), QStringLiteral("strip")});
        } else if (qobject_cast<MoreAlertsLine*>(child)) {
            found.append({child->y(), QStringLiteral("more")});
        }
    }
    std::sort(found.begin(), found.end());
    QStringList out;
    for (const auto& entry : found) {
        out << entry.second;
    }
    return out;
}

} // namespace

class PageAlertsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Bundled resources and English are set once for the whole run. The expected "more" text and
    // the strip label below are compared against English strings.
    void initTestCase() {
        test::useBundledResources();
        L10n::setLanguage(QStringLiteral("en"));
    }

    void shows_data() {
        QTest::addColumn<AlertLayout>("layout");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("ids");
        // The notice rows show that a notice appears only when its page equals the block's page.
        // Page is built with AppTab::activity, so a settings notice and a notice with no page both
        // leave the block empty.
        QTest::newRow("nothing") << AlertLayout::empty << QStringList{} << QStringList{};
        QTest::newRow("a notice for another page")
            << layoutOf({}, {}, 0, notice(QStringLiteral("n"), AppTab::settings)) << QStringList{} << QStringList{};
        QTest::newRow("a notice for no page")
            << layoutOf({}, {}, 0, notice(QStringLiteral("n"), std::nullopt)) << QStringList{} << QStringList{};
        QTest::newRow("this page's notice") << layoutOf({}, {}, 0, notice(QStringLiteral("n"), AppTab::activity))
                                            << QStringList{"strip"} << QStringList{"n"};
        QTest::newRow("two warnings and one more")
            << layoutOf({}, {warning(QStringLiteral("w1")), warning(QStringLiteral("w2"))}, 1)
            << QStringList{"strip", "strip", "more"} << QStringList{"w1", "w2"};
        QTest::newRow("two warnings, no more")
            << layoutOf({}, {warning(QStringLiteral("w1")), warning(QStringLiteral("w2"))}, 0)
            << QStringList{"strip", "strip"} << QStringList{"w1", "w2"};
        // The notice strip comes after the "more" line, so the order is criticals, warnings, more,
        // notice. Only the two warnings are shown, and the count of 3 hidden ones goes to the more
        // line.
        QTest::newRow("everything") << layoutOf({critical(QStringLiteral("c1")), critical(QStringLiteral("c2"))},
                                                {warning(QStringLiteral("w1")), warning(QStringLiteral("w2"))}, 3,
                                                notice(QStringLiteral("n"), AppTab::activity))
                                    << QStringList{"card", "card", "strip", "strip", "more", "strip"}
                                    << QStringList{"c1", "c2", "w1", "w2", "n"};
        QTest::newRow("critical alone, another page's notice")
            << layoutOf({critical(QStringLiteral("c1"))}, {}, 0, notice(QStringLiteral("n"), AppTab::home))
            << QStringList{"card"} << QStringList{"c1"};
    }

    // What the block shows, in order, 8 apart; hidden and taking no room when empty.
    void shows() {
        QFETCH(AlertLayout, layout);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, ids);
        Page page(layout);
        PageAlerts* alerts = page.alerts;
        QCOMPARE(kinds(alerts), shown);
        // An empty block must be hidden and report no content, and the two must agree with what
        // kinds found.
        QCOMPARE(alerts->isVisible(), !shown.isEmpty());
        QCOMPARE(alerts->hasContent(), !shown.isEmpty());
        if (shown.isEmpty()) {
            // With nothing shown, the marker sits at y 0, which proves the hidden block takes no
            // height in the column.
            QCOMPARE(page.below->y(), 0);
            return;
        }
        QStringList order;
        for (QWidget* widget : alerts->alertWidgets()) {
            // alertWidgets returns cards and strips only, never the more line. So its ids are
            // compared without the "more" entry.
            order << (qobject_cast<CriticalCard*>(widget) ? static_cast<CriticalCard*>(widget)->alert().id
                                                          : static_cast<AlertStrip*>(widget)->alert().id);
        }
        QCOMPARE(order, ids);
        // Stacked from the very top, 8 apart, each as tall as its width needs.
        int y = 0;
        // Only alert views and the more line are stacked. Other direct children are left out of
        // the geometry check.
        QList<QWidget*> visible;
        for (QWidget* child : alerts->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (child->isVisible() && (qobject_cast<AlertView*>(child) || qobject_cast<MoreAlertsLine*>(child))) {
                visible << child;
            }
        }
        std::sort(visible.begin(), visible.end(), [](QWidget* a, QWidget* b) { return a->y() < b->y(); });
        for (QWidget* child : visible) {
            QCOMPARE(child->y(), y);
            QCOMPARE(child->width(), 640);
            QCOMPARE(child->height(), child->heightForWidth(640));
            // The next expected top is the bottom plus one, plus the 8-pixel gap. For example, two
            // strips of height 40 give tops 0 and 48, and y ends at 96.
            y = child->geometry().bottom() + 1 + 8;
        }
        // The last gap is removed, so in the example above the block is 88 tall. The marker must
        // start right at that height.
        QCOMPARE(alerts->height(), y - 8);
        QCOMPARE(page.below->y(), alerts->height());
        if (shown.contains(QStringLiteral("more"))) {
            // The label is singular only for exactly one: 1 gives "1 more needs attention", and 3
            // gives "3 more need attention".
            QCOMPARE(alerts->moreLine()->count(), layout.moreWarnings);
            QCOMPARE(alerts->moreLine()->text(),
                     layout.moreWarnings == 1 ? QStringLiteral("1 more needs attention")
                                              : QStringLiteral("%1 more need attention").arg(layout.moreWarnings));
        }
    }

    // A changed layout keeps the widget of every id that stays; a gone id's widget is deleted.
    void keepsWidgetsById() {
        // Starts with one critical and two warnings, so that the next layout can drop one id of
        // each level and keep w2.
        Page page(
            layoutOf({critical(QStringLiteral("c1"))}, {warning(QStringLiteral("w1")), warning(QStringLiteral("w2"))}));
        PageAlerts* alerts = page.alerts;
        QPointer<QWidget> c1 = alerts->widgetFor(QStringLiteral("c1"));
        QPointer<QWidget> w1 = alerts->widgetFor(QStringLiteral("w1"));
        QPointer<QWidget> w2 = alerts->widgetFor(QStringLiteral("w2"));
        QVERIFY(c1 && w1 && w2);

        // w2 keeps its id but gets a new title. The test checks that the kept widget shows the new
        // text rather than being rebuilt.
        AppAlert changed = warning(QStringLiteral("w2"));
        changed.title = QStringLiteral("A new title");
        alerts->setAlertLayout(layoutOf({}, {changed, warning(QStringLiteral("w3"))}, 2));
        test::settle();
        // QTRY_VERIFY keeps running the event loop until the QPointer clears. The check passes
        // whether the widget is deleted at once or later in the loop.
        QTRY_VERIFY(c1.isNull());
        QTRY_VERIFY(w1.isNull());
        QCOMPARE(alerts->widgetFor(QStringLiteral("w2")), w2.data());
        QVERIFY(alerts->widgetFor(QStringLiteral("w3")));
        // The kept w2 moves to the front because it is now the first id in the layout, and it must
        // sit at y 0.
        QCOMPARE(alerts->alertWidgets().first(), w2.data());
        // The strip shows the title and the body joined by an em dash.
        QCOMPARE(static_cast<AlertStrip*>(w2.data())->textLabel()->text(),
                 QStringLiteral("A new title — What happened with w2."));
        QCOMPARE(w2->y(), 0);
        QCOMPARE(kinds(alerts), (QStringList{"strip", "strip", "more"}));

        // The same id as a warning and then as a critical alert gets the view of its level.
        alerts->setAlertLayout(layoutOf({critical(QStringLiteral("w2"))}, {}));
        test::settle();
        // Changing level replaces the widget even though the id is the same: the old strip must be
        // deleted and a CriticalCard made in its place.
        QTRY_VERIFY(w2.isNull());
        QVERIFY(qobject_cast<CriticalCard*>(alerts->widgetFor(QStringLiteral("w2"))));
    }

    // Focus stays on a strip's button across polls, whether the layout changed or not.
    void focusSurvivesPolls() {
        // The same layout is passed again below, to check that a repeat poll with no change does
        // not disturb focus.
        const AlertLayout first = layoutOf({}, {warning(QStringLiteral("w1")), warning(QStringLiteral("w2"))});
        Page page(first);
        PageAlerts* alerts = page.alerts;
        QPointer<AlertStrip> strip = qobject_cast<AlertStrip*>(alerts->widgetFor(QStringLiteral("w2")));
        QVERIFY(strip);
        page.window->activateWindow();
        // The window is activated first; otherwise focus could not be seen with hasFocus.
        // QTRY_VERIFY waits for focus to arrive.
        strip->snoozeButton()->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(strip->snoozeButton()->hasFocus());
        alerts->setAlertLayout(first);
        test::settle();
        QVERIFY(strip && strip->snoozeButton()->hasFocus());
        // This layout adds a critical card above w2 and drops w1. w2's widget must be the same
        // object, still holding focus, and the more line appears because the count is 1.
        alerts->setAlertLayout(layoutOf({critical(QStringLiteral("c1"))}, {warning(QStringLiteral("w2"))}, 1));
        test::settle();
        QVERIFY(strip);
        QCOMPARE(alerts->widgetFor(QStringLiteral("w2")), strip.data());
        QVERIFY(strip->snoozeButton()->hasFocus());
        QCOMPARE(kinds(alerts), (QStringList{"card", "strip", "more"}));
    }

    // The notice follows the page the block is on.
    void noticeFollowsThePage() {
        // The notice belongs to the redaction page while the block is on activity, so the block
        // starts hidden.
        Page page(layoutOf({}, {}, 0, notice(QStringLiteral("n"), AppTab::redaction)), AppTab::activity);
        PageAlerts* alerts = page.alerts;
        QVERIFY(!alerts->isVisible());
        // setPage alone, with no new layout, decides whether the notice shows. The block must
        // appear, and the marker must move down by the block's height.
        alerts->setPage(AppTab::redaction);
        test::settle();
        QVERIFY(alerts->isVisible());
        QCOMPARE(kinds(alerts), QStringList{"strip"});
        QCOMPARE(page.below->y(), alerts->height());
        alerts->setPage(AppTab::settings);
        test::settle();
        QVERIFY(!alerts->isVisible());
        QCOMPARE(page.below->y(), 0);
    }

    // Made before it has a parent, it opens no window of its own; inside a busy window its
    // buttons follow the handlers set there.
    void placedLaterFollowsTheWindow() {
        // The block is made with no parent and never shown directly. It must not turn into a
        // window of its own.
        auto* alerts = new PageAlerts(layoutOf({critical(QStringLiteral("c1"))}, {warning(QStringLiteral("w1"))}),
                                      AppTab::activity);
        QVERIFY(!alerts->isVisible());
        // A widget with no parent reports isWindow. This check only requires that, if it is one,
        // it is not visible.
        QVERIFY(!alerts->isWindow() || !alerts->isVisible());
        QWidget window;
        QStringList snoozed;
        // The handlers are set on the window before the block is placed in it. The lambda records
        // each snoozed id, and the final true starts the window busy, which is why both main
        // buttons are expected to be disabled.
        AlertHandlers::set(&window, {{}, [&](const AppAlert& a) { snoozed << a.id; }, true});
        auto* column = new QVBoxLayout(&window);
        column->addWidget(alerts);
        window.resize(600, 400);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        test::settle();
        QVERIFY(alerts->isVisible());
        auto* card = qobject_cast<CriticalCard*>(alerts->widgetFor(QStringLiteral("c1")));
        auto* strip = qobject_cast<AlertStrip*>(alerts->widgetFor(QStringLiteral("w1")));
        QVERIFY(card && strip);
        QVERIFY(!card->mainButton()->isEnabled());
        QVERIFY(!strip->mainButton()->isEnabled());
        // Clicking the snooze button at (16, 16) inside it calls the window's snooze handler with
        // the strip's alert, even while the window is busy.
        QTest::mouseClick(strip->snoozeButton(), Qt::LeftButton, {}, QPoint(16, 16));
        QCOMPARE(snoozed, QStringList{QStringLiteral("w1")});
        // Clearing busy on the window must enable the buttons of views that already exist.
        AlertHandlers::setBusy(&window, false);
        QVERIFY(card->mainButton()->isEnabled());
        // A widget added by a later layout starts in the window's state too.
        AlertHandlers::setBusy(&window, true);
        // w2 is new in this layout and the window is busy again, so the new strip must start with
        // its main button disabled.
        alerts->setAlertLayout(
            layoutOf({critical(QStringLiteral("c1"))}, {warning(QStringLiteral("w1")), warning(QStringLiteral("w2"))}));
        test::settle();
        auto* added = qobject_cast<AlertStrip*>(alerts->widgetFor(QStringLiteral("w2")));
        QVERIFY(added && added->isVisible());
        QVERIFY(!added->mainButton()->isEnabled());
    }

    void screenshots() {
        // The same page is built twice, once in English and once in Polish. Each pass sets the
        // language first, so localized parts such as the more line are made in that language.
        for (const bool polish : {false, true}) {
            L10n::setLanguage(polish ? QStringLiteral("pl") : QStringLiteral("en"));
            AppAlert stopped = critical(QStringLiteral("stopped"));
            stopped.title = polish ? QStringLiteral("Tarvine nie działa — ochrona jest wyłączona")
                                   : QStringLiteral("Tarvine stopped — protection is off");
            stopped.body = polish ? QStringLiteral("Dopóki Tarvine nie zostanie ponownie uruchomiony, wszystko, co "
                                                   "wysyłasz do czatów AI, trafia tam bez zmian.")
                                  : QStringLiteral("What you send to AI chats goes out unchanged until Tarvine runs "
                                                   "again.");
            stopped.action = AlertAction::restartSidecar();
            stopped.secondary = AlertAction::copyError();
            AppAlert model = warning(QStringLiteral("model"));
            model.title = polish ? QStringLiteral("Model wykrywania jeszcze się nie wczytał")
                                 : QStringLiteral("Detection model not loaded");
            model.body = polish ? QStringLiteral("Działają tylko reguły — dopóki model się nie wczyta, imiona i "
                                                 "nazwiska mogą zostać pominięte.")
                                : QStringLiteral("Using rules only — names may be missed until it finishes loading.");
            // The warning has no action and the notice has no body. These show how a strip looks
            // without a button and without body text.
            model.action = std::nullopt;
            AppAlert browsers = notice(QStringLiteral("browsers"), AppTab::activity);
            browsers.title = polish ? QStringLiteral("Okna prywatne nie są chronione")
                                    : QStringLiteral("Private windows aren't covered");
            browsers.body.clear();
            browsers.action = AlertAction::showBrowsers();
            Page page(layoutOf({stopped}, {model, warning(QStringLiteral("w2"))}, 4, browsers), AppTab::activity, 720);
            // The window is resized to the block's preferred height at 720 plus 40. The screenshot
            // shows the block, with the marker and a little room below it.
            page.window->resize(720, page.alerts->heightForWidth(720) + 40);
            test::settle();
            // saveScreenshot returns an empty value when it fails, so the assertion fails if
            // either the light or the dark image is not written.
            QVERIFY(!test::saveScreenshot(test::lightAndDark(page.window.get()),
                                          polish ? QStringLiteral("page-alerts-pl") : QStringLiteral("page-alerts"))
                         .isEmpty());
        }
        // English is restored because other test functions here expect English text.
        L10n::setLanguage(QStringLiteral("en"));
    }
};

// QTEST_MAIN builds the application and runs every private slot above in order. The included moc
// file provides the meta-object for the Q_OBJECT class in this file.
QTEST_MAIN(PageAlertsTest)
#include "tst_pagealerts.moc"

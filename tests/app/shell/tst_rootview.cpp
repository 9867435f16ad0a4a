// The main window's content on a model that never starts: the test sets the model's state and the
// user defaults, and watches what the window shows, where it navigates and what its buttons do.

#include "FernholmApp/components/alerts/AlertHandlers.h"
#include "FernholmApp/components/alerts/PageAlerts.h"
#include "FernholmApp/components/controls/PrimaryButton.h"
#include "FernholmApp/components/layout/Panel.h"
#include "FernholmApp/model/AlertsModel.h"
#include "FernholmApp/model/AppModel.h"
#include "FernholmApp/model/WorkbenchSession.h"
#include "FernholmApp/pages/activity/ActivityScreen.h"
#include "FernholmApp/pages/home/HomeScreen.h"
#include "FernholmApp/pages/workbench/TestScreen.h"
#include "FernholmApp/report/IssueForm.h"
#include "FernholmApp/shell/RootView.h"
#include "FernholmApp/shell/Sidebar.h"
#include "FernholmApp/shell/TourOverlay.h"
#include "FernholmKit/presentation/AlertCenter.h"
#include "FernholmKit/text/L10n.h"
#include "app/support/AppModelAccess.h"
#include "app/support/PixelProbes.h"
#include "app/support/RecordingClipboard.h"
#include "app/support/TestPlatform.h"
#include "app/support/TextGeometry.h"
#include "app/support/ViewTesting.h"

#include <QSignalSpy>
#include <QTest>
#include <QUrl>

using namespace fernholm;
using namespace fernholm::test;

// Registering AppTab and ColorScheme as metatypes lets the data-driven tests carry them in QTest
// columns and read them back with QFETCH.
Q_DECLARE_METATYPE(fernholm::AppTab)
Q_DECLARE_METATYPE(fernholm::ColorScheme)

namespace {

// Each test gets one fresh Window. The constructor writes the flags into the fake defaults and
// builds the model. make() then builds the view with hooks that record what it does instead of
// doing it. The first-run test and the tour test show that the view has read both flags by the
// time make() returns.
struct Window {
    TestPlatform fakes;
    std::unique_ptr<AppModel> model;
    // The pointer is shared because the view writes to this recorder through its hook and the test
    // then reads the recorder's calls.
    std::shared_ptr<RecordingClipboard> clipboard = std::make_shared<RecordingClipboard>();
    QList<QUrl> opened;
    // The counters record how often the view called each hook; the language tests expect 0 for the
    // same language and 1 after a real change.
    int studioPages = 0;
    int studioLanguageCalls = 0;
    int languageCalls = 0;
    std::unique_ptr<RootView> root;

    // A flag left false is simply not written, so the view finds the key missing rather than set
    // to false.
    explicit Window(bool setupDone, bool tourSeen = true) {
        if (setupDone) {
            fakes.defaults->setValue(RootView::setupKey, true);
        }
        if (tourSeen) {
            fakes.defaults->setValue(Tour::flagKey, true);
        }
        model = std::make_unique<AppModel>(quickConfig(), fakes.platform());
        // The model is never started; forcing the link to stopped gives it a fixed state. That
        // state yields the critical alert whose title the language test compares.
        test::AppModelAccess::setLink(*model, SidecarLink::stopped);
    }

    RootView& make() {
        RootViewHooks hooks;
        hooks.clipboard = clipboard;
        // URLs are collected rather than opened, so the open-URL alert action can be checked by
        // value.
        hooks.openUrl = [this](const QUrl& url) {
            opened.append(url);
        };
        // The studio page is a plain QWidget named "studio", so tests recognise it by object name
        // rather than by class.
        hooks.studioPage = [this] {
            ++studioPages;
            auto* page = new QWidget;
            page->setObjectName(QStringLiteral("studio"));
            return page;
        };
        hooks.studioLanguageChanged = [this] {
            ++studioLanguageCalls;
        };
        hooks.languageChanged = [this] {
            ++languageCalls;
        };
        // The 1100×760 size below stays above the 900×640 minimum, so the first layout is not
        // clamped.
        root = std::make_unique<RootView>(*model, fakes.defaults, std::function<void()>(), hooks);
        root->resize(1100, 760);
        root->show();
        return *root;
    }
};

// The status reports a protection error and carries the given message; the copy-error action
// copies that message.
Status statusWithError(std::optional<QString> error) {
    Status status;
    status.protection = Protection::error;
    status.error = std::move(error);
    return status;
}

} // namespace

class RootViewTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { useBundledResources(); }
    // The language is global in L10n and several tests switch to Polish, so each test starts again
    // from English.
    void init() { L10n::setLanguage(QStringLiteral("en")); }

    void firstRunIgnoresRequestsUntilSetupEnds() {
        Window w(false, false);
        RootView& root = w.make();
        // Before setup ends, the view shows neither the sidebar nor the tour.
        QVERIFY(!root.sidebar());
        QVERIFY(!root.tourOverlay());
        root.resize(900, 640);
        saveScreenshot(render(&root, ColorScheme::light), QStringLiteral("rootview-firstrun"));
        // Activity and prompt requests made during first run must leave the view on Home.
        test::AppModelAccess::setActivityRequest(*w.model, 1);
        test::AppModelAccess::setPromptRequest(*w.model, 1);
        QCOMPARE(root.selection(), AppTab::home);

        // completeSetup persists the setup flag, builds the sidebar on Home and starts the tour,
        // because tourSeen was false.
        root.completeSetup();
        QCOMPARE(w.fakes.defaults->value(RootView::setupKey).toBool(), true);
        QVERIFY(root.sidebar());
        QCOMPARE(root.selection(), AppTab::home);
        QVERIFY(qobject_cast<HomeScreen*>(root.page()));
        QVERIFY(root.tour().isActive());
        QVERIFY(root.tourOverlay() && root.tourOverlay()->isVisible());

        // Once only: a second call neither moves nor restarts anything.
        root.tour().next();
        // Step 1 of the tour moves the view to another page; the second completeSetup must leave
        // both the page and the content widget where this step put them.
        root.applyTourStep();
        // The sample prompt is checked once after the pause (and fails: nothing runs here).
        QTRY_VERIFY(w.model->workbench().scanError().has_value());
        const AppTab there = root.selection();
        QWidget* content = root.content();
        root.completeSetup();
        QCOMPARE(root.selection(), there);
        QCOMPARE(root.content(), content);
        // The tour stays on step 1, so it was not restarted.
        QCOMPARE(root.tour().index(), 1);

        // After setup the requests count.
        test::AppModelAccess::setActivityRequest(*w.model, 2);
        // The value 2 differs from the 1 set during first run, so this counts as a new request and
        // now moves the view to Activity.
        QCOMPARE(root.selection(), AppTab::activity);
    }

    void neverSmallerThanTheMinimum() {
        Window w(true);
        RootView& root = w.make();
        root.resize(400, 300);
        // Qt's minimum size clamps the 400×300 request, so the window stays at least 900×640.
        QCOMPARE(root.minimumSize(), QSize(900, 640));
        QVERIFY(root.width() >= 900 && root.height() >= 640);
    }

    void sidebarItemsShowTheirPages_data() {
        QTest::addColumn<AppTab>("tab");
        QTest::addColumn<QString>("page");
        QTest::newRow("home") << AppTab::home << "fernholm::HomeScreen";
        QTest::newRow("activity") << AppTab::activity << "fernholm::ActivityScreen";
        QTest::newRow("test") << AppTab::test << "fernholm::TestScreen";
        // The Documents tab shows the page returned by the studio hook, which is matched by its
        // object name "studio".
        QTest::newRow("documents") << AppTab::testDocument << "studio";
    }

    void sidebarItemsShowTheirPages() {
        QFETCH(AppTab, tab);
        QFETCH(QString, page);
        Window w(true);
        RootView& root = w.make();
        // Start somewhere else, so that every row is a real move.
        root.select(tab == AppTab::activity ? AppTab::test : AppTab::activity);
        QTest::mouseClick(root.sidebar()->item(tab), Qt::LeftButton);
        QCOMPARE(root.selection(), tab);
        QVERIFY(root.page());
        // Every other page is matched by its meta-object class name, which includes the namespace,
        // as in the data column.
        const QString shown = root.page()->objectName() == QLatin1String("studio")
                                  ? root.page()->objectName()
                                  : QString::fromLatin1(root.page()->metaObject()->className());
        QCOMPARE(shown, page);
        // Home shows its own alerts; every other page has the alert block on top.
        QCOMPARE(root.pageAlerts()->parentWidget()->isVisible(), tab != AppTab::home);
        // The sidebar's highlight follows the view's selection.
        QCOMPARE(root.sidebar()->selection(), tab);
    }

    void alertBlockFollowsTheModel() {
        Window w(true);
        RootView& root = w.make();
        root.select(AppTab::activity);
        // A status error produces at least one critical alert, so the loop below has something to
        // check.
        test::AppModelAccess::setStatus(*w.model, statusWithError(QStringLiteral("listener failed")));
        QVERIFY(!root.alertLayout().critical.isEmpty());
        // The block above the page shows exactly the layout the view computed.
        QCOMPARE(root.pageAlerts()->alertLayout(), root.alertLayout());
        for (const AppAlert& alert : root.alertLayout().critical) {
            // The alert id becomes the failure message, so a missing widget names the alert it
            // belongs to.
            QVERIFY2(root.pageAlerts()->widgetFor(alert.id), qPrintable(alert.id));
        }
        QVERIFY(root.pageAlerts()->parentWidget()->isVisible());
        // The busy flag reaches every alert button.
        QVERIFY(!AlertHandlers::of(root.pageAlerts()).busy);
        test::AppModelAccess::setBusy(*w.model, true);
        QVERIFY(AlertHandlers::of(root.pageAlerts()).busy);
    }

    // Nothing polls here: a snooze made elsewhere hides the warning at
    // once, and its end brings the warning back by itself.
    void aSnoozedWarningComesBackWhenItsSnoozeEnds() {
        Window w(true);
        RootView& root = w.make();
        root.select(AppTab::activity);
        Status running;
        running.protection = Protection::on;
        // The link is trusted and protection is on, so the view is in a running state before the
        // app error is set.
        test::AppModelAccess::setLink(*w.model, SidecarLink::trusted);
        test::AppModelAccess::setStatus(*w.model, running);
        // The layout is read again on each call, so this reflects every snooze and expiry as it
        // happens.
        const auto hasAppError = [&root] {
            for (const AppAlert& alert : root.alertLayout().warnings) {
                if (alert.id == QLatin1String("app_error")) {
                    return true;
                }
            }
            return false;
        };
        test::AppModelAccess::setAppError(*w.model, QStringLiteral("Toggle failed: refused"));
        QVERIFY(hasAppError());
        QVERIFY(root.pageAlerts()->widgetFor(QStringLiteral("app_error")));
        const AppAlert warning = root.alertLayout().warnings.first();

        // As the tray panel does; the snooze is back-dated so that it ends in under a second.
        const auto almostADay = std::chrono::duration_cast<Clock::duration>(AlertCenter::snoozeFor) -
                                std::chrono::duration_cast<Clock::duration>(std::chrono::milliseconds(700));
        // The snooze starts snoozeFor − 700 ms in the past, so if it lasts snoozeFor it ends 700
        // ms from now.
        test::AppModelAccess::alertCenter(*w.model).snooze(warning, Clock::now() - almostADay);
        QVERIFY(!hasAppError());
        QVERIFY(!root.pageAlerts()->widgetFor(QStringLiteral("app_error")));

        // The ten-second bound leaves plenty of room beyond the 700 ms left on the snooze.
        QTRY_VERIFY_WITH_TIMEOUT(hasAppError(), 10000);
        QVERIFY(root.pageAlerts()->widgetFor(QStringLiteral("app_error")));
    }

    void copyErrorPutsTheTextOrNothing_data() {
        QTest::addColumn<bool>("withStatus");
        QTest::addColumn<QString>("copied");
        QTest::newRow("gateway error") << true << "listener failed";
        // Without a status there is no error text, so the action still clears the clipboard and
        // writes an empty string.
        QTest::newRow("no status") << false << "";
    }

    void copyErrorPutsTheTextOrNothing() {
        QFETCH(bool, withStatus);
        QFETCH(QString, copied);
        Window w(true);
        RootView& root = w.make();
        if (withStatus) {
            test::AppModelAccess::setStatus(*w.model, statusWithError(QStringLiteral("listener failed")));
        }
        root.run(AlertAction::copyError());
        // The recorder logs "clear" and then "text:" followed by the copied text, e.g.
        // "text:listener failed".
        QCOMPARE(w.clipboard->calls, QStringList({"clear", "text:" + copied}));
    }

    void alertActionsThatNavigateOrOpen() {
        Window w(false);
        RootView& root = w.make();
        // Showing the browsers works in the first run too.
        root.run(AlertAction::showBrowsers());
        QCOMPARE(root.selection(), AppTab::setup);

        Window after(true);
        RootView& main = after.make();
        // The URL goes through the openUrl hook and is recorded, not opened.
        main.run(AlertAction::openURL(QStringLiteral("Help"), QUrl(QStringLiteral("https://example.org/help"))));
        QCOMPARE(after.opened, QList<QUrl>({QUrl(QStringLiteral("https://example.org/help"))}));
        // A degraded action of none leaves the view on Home; setUp moves it to the setup tab.
        main.run(AlertAction::degraded(DegradedAction::none));
        QCOMPARE(main.selection(), AppTab::home);
        main.run(AlertAction::degraded(DegradedAction::setUp));
        QCOMPARE(main.selection(), AppTab::setup);
    }

    void tourFillsAnEmptyPromptInTheCurrentLanguage_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        // With an empty prompt the tour fills in the sample prompt for Polish, the language set
        // before the view is built. A typed prompt is left as it is.
        QTest::newRow("empty, Polish") << "" << Tour::samplePrompt(QStringLiteral("pl"));
        QTest::newRow("typed prompt kept") << "my own words"
                                           << "my own words";
    }

    void tourFillsAnEmptyPromptInTheCurrentLanguage() {
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        // The language is set before the Window is built, so the model, the view and the tour all
        // start in Polish.
        L10n::setLanguage(QStringLiteral("pl"));
        Window w(true, false);
        if (!typed.isEmpty()) {
            // The prompt is typed before the view exists, so the tour finds it already filled.
            w.model->workbench().setPromptText(typed);
        }
        RootView& root = w.make();
        QVERIFY(root.tour().isActive());
        QVERIFY(root.tourOverlay());
        // The first step forward goes to the Test page, where the prompt is filled only if it is
        // empty.
        QTest::mouseClick(root.tourOverlay()->forwardButton(), Qt::LeftButton);
        QCOMPARE(root.selection(), AppTab::test);
        QCOMPARE(w.model->workbench().promptText(), expected);
        // One check of the prompt after the pause; nothing answers it here.
        QTRY_VERIFY(w.model->workbench().scanError().has_value());
        // The second step forward goes to the studio page from the hook.
        QTest::mouseClick(root.tourOverlay()->forwardButton(), Qt::LeftButton);
        QCOMPARE(root.selection(), AppTab::testDocument);
        QCOMPARE(root.page()->objectName(), QStringLiteral("studio"));

        root.select(AppTab::settings);
        // Restarting from Settings sends the tour back to step 0 and the view back to Home.
        root.restartTour();
        QCOMPARE(root.tour().index(), 0);
        QCOMPARE(root.selection(), AppTab::home);
    }

    void reportSheetFollowsTheRequest() {
        Window w(true);
        RootView& root = w.make();
        QVERIFY(!root.issueSheet());
        // Setting the request opens the sheet straight away.
        test::AppModelAccess::setIssueRequest(
            *w.model, IssueRequest{QUuid::createUuid(), QStringLiteral("row-1"), QStringLiteral("bug")});
        QVERIFY(root.issueSheet());
        IssueFormView* first = root.issueSheet();
        const auto firstForm = first->form();
        QVERIFY(first->isVisible());

        // Closing the sheet clears the model's request at once; the view drops its sheet only
        // later, hence the wait.
        first->close();
        QVERIFY(!w.model->issueRequest());
        QTRY_VERIFY(!root.issueSheet());

        // A second request, this time without a row, must get a new form rather than the old one.
        test::AppModelAccess::setIssueRequest(*w.model,
                                              IssueRequest{QUuid::createUuid(), std::nullopt, QStringLiteral("bug")});
        QVERIFY(root.issueSheet());
        QVERIFY(root.issueSheet()->form() != firstForm);
    }

    void sameLanguageChangesNothing() {
        Window w(true);
        RootView& root = w.make();
        // The write count is taken before the call, so any write to the defaults by setLanguage
        // would show.
        const int writes = w.fakes.defaults->writeCount();
        QWidget* content = root.content();
        root.setLanguage(QStringLiteral("en"));
        QCOMPARE(w.fakes.defaults->writeCount(), writes);
        QCOMPARE(root.content(), content);
        QCOMPARE(w.studioLanguageCalls, 0);
        // An epoch of 0 means the view was never rebuilt.
        QCOMPARE(root.languageEpoch(), 0);
    }

    void otherLanguageRebuildsAndKeepsTheSelection() {
        Window w(true);
        RootView& root = w.make();
        root.select(AppTab::activity);
        // A QPointer clears itself when the old content is destroyed, which is what the later wait
        // checks.
        QPointer<QWidget> content = root.content();
        const auto criticalTitle = [&w] {
            const AlertLayout& layout = w.model->alerts().layout(false);
            return layout.critical.isEmpty() ? QString() : layout.critical.constFirst().title;
        };
        QCOMPARE(criticalTitle(), QStringLiteral("Tarvine stopped — protection is off"));
        // A real change of language saves the choice, rebuilds the content, keeps the selection
        // and calls each language hook once.
        root.setLanguage(QStringLiteral("pl"));
        // The alerts shown are in the new language too, though nothing they follow changed.
        QCOMPARE(criticalTitle(), QStringLiteral("Tarvine nie działa — ochrona jest wyłączona"));
        QCOMPARE(w.fakes.defaults->value(RootView::languageKey).toString(), QStringLiteral("pl"));
        QCOMPARE(L10n::language(), QStringLiteral("pl"));
        QVERIFY(root.content() != content);
        // The old content is destroyed after the call returns, so it is waited for rather than
        // checked at once.
        QTRY_VERIFY(!content);
        // The epoch goes up by one for each rebuild.
        QCOMPARE(root.languageEpoch(), 1);
        QCOMPARE(root.selection(), AppTab::activity);
        QCOMPARE(root.sidebar()->selection(), AppTab::activity);
        QVERIFY(qobject_cast<ActivityScreen*>(root.page()));
        QCOMPARE(w.studioLanguageCalls, 1);
        QCOMPARE(w.languageCalls, 1);
        root.resize(900, 640);
        saveScreenshot(render(&root, ColorScheme::light), QStringLiteral("rootview-activity-pl"));
    }

    void screenshots_data() {
        QTest::addColumn<ColorScheme>("scheme");
        QTest::newRow("light") << ColorScheme::light;
        QTest::newRow("dark") << ColorScheme::dark;
    }

    void screenshots() {
        QFETCH(ColorScheme, scheme);
        Window w(true);
        RootView& root = w.make();
        root.resize(900, 640);
        const QImage image = render(&root, scheme);
        saveScreenshot(image, QStringLiteral("rootview-home-%1").arg(scheme == ColorScheme::dark ? "dark" : "light"));
        // The sidebar and the page beside it, each drawn, and their text whole.
        QVERIFY(root.sidebar() && root.sidebar()->isVisible() && root.page() && root.page()->isVisible());
        // The rectangles are mapped into the view's coordinates, so they can be compared with each
        // other and used on the rendered image.
        const QRect sidebar(root.sidebar()->mapTo(&root, QPoint(0, 0)), root.sidebar()->size());
        const QRect page(root.page()->mapTo(&root, QPoint(0, 0)), root.page()->size());
        QVERIFY(!sidebar.intersects(page));
        // The colour two pixels in from each rectangle's bottom-right corner is passed to hasInk
        // as the reference colour for that area.
        QVERIFY(hasInk(image, sidebar, sample(image, sidebar.bottomRight() - QPoint(2, 2))));
        QVERIFY(hasInk(image, page, sample(image, page.bottomRight() - QPoint(2, 2))));
        // The failure message joins every text problem with ';'.
        QVERIFY2(textProblems(&root).isEmpty(), qPrintable(textProblems(&root).join(u';')));
    }
};

QTEST_MAIN(RootViewTest)
#include "tst_rootview.moc"

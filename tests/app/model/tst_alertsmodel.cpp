// The model's alerts over a model that never starts: worked out once per change of what they are
// made from, however many views show them, never for a change they are not made from, and again
// when a snooze runs out, for the tray panel as for the window.

#include "FernholmApp/components/text/TextLabel.h"
#include "FernholmApp/model/AlertsModel.h"
#include "FernholmApp/model/AppModel.h"
#include "FernholmApp/shell/RootView.h"
#include "FernholmApp/shell/TrayWiring.h"
#include "FernholmApp/shell/tray/MenuBarPopover.h"
#include "FernholmKit/presentation/AlertCenter.h"
#include "FernholmKit/text/L10n.h"
#include "app/support/ActivityFeedAccess.h"
#include "app/support/AppModelAccess.h"
#include "app/support/TestPlatform.h"

#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <functional>

using namespace fernholm;
using namespace fernholm::test;

// QTest stores column values as QVariant, so the Change lambda type needs a metatype before
// addColumn<Change> and QFETCH can carry it.
Q_DECLARE_METATYPE(std::function<void(fernholm::AppModel&, fernholm::RootView&)>)

namespace {

using Change = std::function<void(AppModel&, RootView&)>;

// A default Status with only protection switched on. It is the starting status in these tests, and
// changedOnlyWhenALayoutChanged copies it so that only the uptime differs.
Status running() {
    Status status;
    status.protection = Protection::on;
    return status;
}

// A model with the main window and an open tray panel on it.
struct Surfaces {
    // Members are built in declaration order and destroyed in reverse. The fakes exist before the
    // model that takes fakes.platform(), and the tray window and root view go before the model
    // they read.
    TestPlatform fakes;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<RootView> root;
    // The tray window is the panel's parent, so it deletes the panel when it is destroyed; the
    // panel pointer below does not own it.
    QWidget trayWindow;
    MenuBarPopover* panel = nullptr;

    Surfaces() {
        // Both flags are written into the fake defaults before the model and the view exist, so
        // they are already in place when those are built.
        fakes.defaults->setValue(RootView::setupKey, true);
        fakes.defaults->setValue(Tour::flagKey, true);
        model = std::make_unique<AppModel>(quickConfig(), fakes.platform());
        // A trusted link and a running status form the settled starting inputs; each Change row
        // then moves exactly one thing away from them.
        test::AppModelAccess::setLink(*model, SidecarLink::trusted);
        test::AppModelAccess::setStatus(*model, running());
        root = std::make_unique<RootView>(*model, fakes.defaults, std::function<void()>(), RootViewHooks{});
        // The window is sized to its minimum and shown, so it lays out for real, as the tray
        // window does below.
        root->resize(RootView::minimumWidth, RootView::minimumHeight);
        root->show();
        panel = new MenuBarPopover(
            trayParts(*model), {}, [] {}, [] {}, &trayWindow);
        auto* box = new QVBoxLayout(&trayWindow);
        box->addWidget(panel);
        trayWindow.show();
    }

    // The tray panel is compared with the layout for onSetup false, since only the window has a
    // setup tab. Callers wrap this in QTRY because the panel may catch up after the model does.
    bool panelShowsTheModel() const { return panel->state().layout == model->alerts().layout(false); }
};

// The ids are kept in layout order, so a comparison checks both which warnings there are and their
// order.
QStringList warningIds(const AlertLayout& layout) {
    QStringList ids;
    for (const AppAlert& alert : layout.warnings) {
        ids.append(alert.id);
    }
    return ids;
}

} // namespace

class AlertsModelTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The L10n language is process-wide, so each test function starts from English again.
    void init() { L10n::setLanguage(QStringLiteral("en")); }

    // Each row pairs one change with how many times the alerts must be worked out for it. It is 1
    // for an input of the alerts (the error line, its detail, the link, a stuck proxy, the status)
    // and 0 for anything else.
    void oncePerChangeForEveryView_data() {
        QTest::addColumn<Change>("change");
        QTest::addColumn<int>("computations");
        QTest::newRow("an error line") << Change([](AppModel& m, RootView&) {
            test::AppModelAccess::setAppError(m, QStringLiteral("Toggle failed: refused"));
        }) << 1;
        QTest::newRow("its detail") << Change([](AppModel& m, RootView&) {
            test::AppModelAccess::setAppErrorDetail(m, QStringLiteral("trace"));
        }) << 1;
        QTest::newRow("the gateway stopped")
            << Change([](AppModel& m, RootView&) { test::AppModelAccess::setLink(m, SidecarLink::stopped); }) << 1;
        QTest::newRow("the proxy was left on")
            << Change([](AppModel& m, RootView&) { test::AppModelAccess::setProxyStuck(m, true); }) << 1;
        QTest::newRow("protection went off") << Change([](AppModel& m, RootView&) {
            Status off;
            off.protection = Protection::off;
            test::AppModelAccess::setStatus(m, off);
        }) << 1;
        // The timestamp and status only need to form some event; arriving activity is not an alert
        // input, so the row expects 0.
        QTest::newRow("events arrived") << Change([](AppModel& m, RootView&) {
            Event e;
            e.ts = QStringLiteral("2024-05-01T10:00:00Z");
            e.status = QStringLiteral("redacted");
            ActivityFeedAccess::setRecentEvents(m.activity(), {e}, 0);
        }) << 0;
        QTest::newRow("an action runs") << Change([](AppModel& m, RootView&) {
            test::AppModelAccess::setBusy(m, true);
        }) << 0;
        QTest::newRow("providers loaded") << Change([](AppModel& m, RootView&) {
            Provider p;
            p.name = QStringLiteral("claude");
            p.enabled = true;
            test::AppModelAccess::setProviders(m, {p});
        }) << 0;
        // Switching the window to setup changes which layout it asks for, yet costs no
        // computation: layout(true) and layout(false) come from the same computed result.
        QTest::newRow("the window shows setup")
            << Change([](AppModel&, RootView& root) { root.select(AppTab::setup); }) << 0;
    }
    // The baseline is read only after the panel has settled, so start-up computations are not
    // counted. The count is checked right after the change and again after the panel has caught
    // up. For example, before = N and setAppError gives N+1 both times, which shows the panel read
    // the result rather than working it out again.
    void oncePerChangeForEveryView() {
        QFETCH(Change, change);
        QFETCH(int, computations);
        Surfaces s;
        QTRY_VERIFY(s.panelShowsTheModel());
        const qint64 before = s.model->alerts().computations();

        change(*s.model, *s.root);

        QCOMPARE(s.model->alerts().computations() - before, computations);
        // The window asks for the layout that matches its selected tab, so the comparison asks for
        // the same one.
        const bool onSetup = s.root->selection() == AppTab::setup;
        QVERIFY(s.root->alertLayout() == s.model->alerts().layout(onSetup));
        QTRY_VERIFY(s.panelShowsTheModel());
        QCOMPARE(s.model->alerts().computations() - before, computations);
    }

    // The layouts change only with what they are made from, and signal once when they do.
    void changedOnlyWhenALayoutChanged() {
        // There are no views here; the spy counts the alerts' changed signal directly.
        TestPlatform fakes;
        AppModel model(quickConfig(), fakes.platform());
        test::AppModelAccess::setLink(model, SidecarLink::trusted);
        test::AppModelAccess::setStatus(model, running());
        QSignalSpy changed(&model.alerts(), &AlertsModel::changed);

        test::AppModelAccess::setAppError(model, QStringLiteral("Toggle failed: refused"));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(warningIds(model.alerts().layout(false)), QStringList{QStringLiteral("app_error")});

        // Telemetry is no part of the status the alerts read: another uptime is the same status.
        Status later = running();
        later.uptimeS = 12;
        test::AppModelAccess::setStatus(model, later);
        QCOMPARE(changed.size(), 1);
    }

    // A snoozed warning comes back by itself when the snooze ends, with no poll running: in the
    // tray panel, opened on its own, as in the window.
    void aSnoozeEndingReachesTheTrayPanel() {
        // The model never starts, so no poll runs; only a timer in the alerts can bring the
        // warning back.
        TestPlatform fakes;
        AppModel model(quickConfig(), fakes.platform());
        test::AppModelAccess::setLink(model, SidecarLink::trusted);
        test::AppModelAccess::setStatus(model, running());
        test::AppModelAccess::setAppError(model, QStringLiteral("Toggle failed: refused"));
        QWidget window;
        auto* panel = new MenuBarPopover(
            trayParts(model), {}, [] {}, [] {}, &window);
        window.show();
        QTRY_COMPARE(panel->state().attentionCount(), 1);
        // The warning is copied out before the snooze, because after the snooze the layout no
        // longer holds it.
        const AppAlert warning = model.alerts().layout(false).warnings.first();

        // Back-dated so that it ends in under a second.
        const auto almostADay = std::chrono::duration_cast<Clock::duration>(AlertCenter::snoozeFor) -
                                std::chrono::duration_cast<Clock::duration>(std::chrono::milliseconds(700));
        // This snooze goes through AlertCenter with an explicit start time, rather than through
        // the model's own snooze, which only takes the alert.
        test::AppModelAccess::alertCenter(model).snooze(warning, Clock::now() - almostADay);
        QTRY_COMPARE(panel->state().attentionCount(), 0);
        QVERIFY(panel->attentionLine()->isHidden());

        // The timeout is raised to 10 s from QTRY's 5 s default. The attention count can only
        // return when the back-dated snooze runs out.
        QTRY_COMPARE_WITH_TIMEOUT(panel->state().attentionCount(), 1, 10000);
        QTRY_VERIFY(panel->attentionLine()->isVisible());
    }

    // A snooze from one surface hides the alert on every surface; a critical alert stays.
    void aSnoozeIsForEverySurface() {
        // Both surfaces show the same model, so one snooze must reach both.
        Surfaces s;
        test::AppModelAccess::setAppError(*s.model, QStringLiteral("Toggle failed: refused"));
        QCOMPARE(warningIds(s.root->alertLayout()), QStringList{QStringLiteral("app_error")});
        QTRY_COMPARE(s.panel->state().attentionCount(), 1);

        // The alert is snoozed from the window's layout; the window's layout empties at once,
        // while the panel is waited for.
        s.model->alerts().snooze(s.root->alertLayout().warnings.first());
        QVERIFY(s.root->alertLayout().warnings.isEmpty());
        QTRY_COMPARE(s.panel->state().attentionCount(), 0);

        // A stopped link yields a critical alert alongside the snoozed warning.
        test::AppModelAccess::setLink(*s.model, SidecarLink::stopped);
        const AlertLayout stopped = s.model->alerts().layout(false);
        QVERIFY(!stopped.critical.isEmpty());
        // Snoozing a critical alert changes nothing: the critical list stays equal and the panel
        // keeps showing it.
        s.model->alerts().snooze(stopped.critical.first());
        QVERIFY(s.model->alerts().layout(false).critical == stopped.critical);
        QTRY_VERIFY(s.panel->state().criticalAlert().has_value());
    }
};

// QTEST_MAIN builds a QApplication, which these widget tests need; tst_appactions uses the
// GUI-less variant instead.
QTEST_MAIN(AlertsModelTest)
#include "tst_alertsmodel.moc"

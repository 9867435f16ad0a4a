// The window's alert buttons and report sheet over a real model and the stand-in gateway: what
// reaches the gateway, and what does not.

#include "FernholmApp/model/AppModel.h"
#include "FernholmApp/model/Supervision.h"
#include "FernholmApp/report/IssueForm.h"
#include "FernholmApp/shell/RootView.h"
#include "FernholmKit/text/L10n.h"
#include "app/support/AppModelAccess.h"
#include "app/support/RecordingClipboard.h"
#include "app/support/StandInModel.h"
#include "app/support/TestPlatform.h"
#include "app/support/ViewTesting.h"
#include "support/LoopbackPort.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <QCoroTask>

using namespace fernholm;
using namespace fernholm::test;

namespace {

// This is the bound for each wait that depends on the gateway answering.
constexpr int patienceMs = 30'000;

// The protection calls the gateway received, in order: "on" or "off".
QStringList protectionCalls(const AppModel& model) {
    QStringList calls;
    for (const QJsonValue& entry : gatewayLog(model)) {
        const QJsonObject request = entry.toObject();
        // Only requests to the protection path count. A body containing "true" is recorded as
        // "on"; any other body is recorded as "off".
        if (request.value(QLatin1String("path")).toString() == QLatin1String("/api/protection")) {
            calls.append(request.value(QLatin1String("body")).toString().contains(QLatin1String("true"))
                             ? QStringLiteral("on")
                             : QStringLiteral("off"));
        }
    }
    return calls;
}

// Counts the paint events of every widget, by class name.
class PaintCounter : public QObject {
public:
    QHash<QString, int> paints;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            paints[QString::fromLatin1(watched->metaObject()->className())]++;
        }
        // Returning false lets every paint event through, so counting does not change what is
        // drawn.
        return false;
    }
};

} // namespace

// StandInModel supplies the fakes, the config and the model used below; init sets it up and
// cleanup tears it down.
class RootViewGatewayTest : public QObject, public StandInModel {
    Q_OBJECT

    std::unique_ptr<RootView> m_root;

    RootView& up() {
        // Both flags are set, so the view opens straight on the main pages with no first run and
        // no tour.
        m_fakes->defaults->setValue(RootView::setupKey, true);
        m_fakes->defaults->setValue(Tour::flagKey, true);
        // With an hour between polls, every poll after the first one is one the test starts
        // itself.
        m_config.pollInterval = std::chrono::hours(1);
        makeModel();
        QSignalSpy polls(m_model.get(), test::AppModelAccess::pollEnded());
        m_model->start();
        // The QTRY macros return from the enclosing function on failure; the lambda gives them a
        // void function to return from, because up() returns a reference.
        [&] {
            QTRY_VERIFY2_WITH_TIMEOUT(polls.size() >= 1, qPrintable(supervisionText(*m_model)), patienceMs);
        }();
        RootViewHooks hooks;
        hooks.clipboard = std::make_shared<RecordingClipboard>();
        // The hook does nothing, so no URL is ever opened.
        hooks.openUrl = [](const QUrl&) {
        };
        m_root = std::make_unique<RootView>(*m_model, m_fakes->defaults, std::function<void()>(), hooks);
        m_root->show();
        return *m_root;
    }

private Q_SLOTS:
    void initTestCase() { useBundledResources(); }
    void init() {
        L10n::setLanguage(QStringLiteral("en"));
        QVERIFY(setUpStandIn());
    }
    void cleanup() {
        // The view holds a reference to the model, so it is destroyed before the model is torn
        // down.
        m_root.reset();
        tearDownStandIn();
    }

    // At rest, a poll that finds nothing new repaints nothing, on Home as on the other pages.
    void aQuietPollPaintsNothing() {
        RootView& root = up();
        root.resize(1100, 760);
        // Let the first polls' news (status, providers, events) settle.
        for (int i = 0; i < 2; ++i) {
            QCoro::waitFor(test::AppModelAccess::pollOnce(*m_model));
        }
        QTest::qWait(50);
        PaintCounter counter;
        // An application-wide filter sees the paint events of every widget, not just the view's.
        qApp->installEventFilter(&counter);
        for (int i = 0; i < 3; ++i) {
            QCoro::waitFor(test::AppModelAccess::pollOnce(*m_model));
        }
        QTest::qWait(50);
        qApp->removeEventFilter(&counter);
        // On failure the message lists the class names that painted.
        QVERIFY2(counter.paints.isEmpty(), qPrintable(QStringList(counter.paints.keys()).join(u',')));
    }

    void fixingTheProxyRestartsProtection() {
        RootView& root = up();
        QCOMPARE(m_model->supervision().link(), SidecarLink::trusted);
        root.run(AlertAction::degraded(DegradedAction::none));
        // A degraded action of none sends nothing to the gateway.
        QCOMPARE(protectionCalls(*m_model), QStringList());
        root.run(AlertAction::degraded(DegradedAction::fixProxy));
        QTRY_VERIFY_WITH_TIMEOUT(!m_model->supervision().busy(), patienceMs);
        // Fixing the proxy turns protection off and then on again, in that order.
        QCOMPARE(protectionCalls(*m_model), QStringList({"off", "on"}));
    }

    void restartIsForAStoppedGatewayOnly() {
        RootView& root = up();
        SidecarProcess* running = test::AppModelAccess::sidecar(*m_model);
        QVERIFY(running);
        root.run(AlertAction::restartSidecar());
        // While the gateway runs, a restart neither starts a replacement nor swaps the process.
        QVERIFY(!test::AppModelAccess::isReplacing(*m_model));
        QCOMPARE(test::AppModelAccess::sidecar(*m_model), running);

        test::AppModelAccess::setLink(*m_model, SidecarLink::stopped);
        // Once the link is stopped, the same action starts a replacement, which must finish within
        // the bound.
        root.run(AlertAction::restartSidecar());
        QVERIFY(test::AppModelAccess::isReplacing(*m_model));
        QTRY_VERIFY_WITH_TIMEOUT(!test::AppModelAccess::isReplacing(*m_model), patienceMs);
    }

    void reportRequestOpensAFreshFormEachTime() {
        RootView& root = up();
        m_model->reportProblem(std::nullopt, QStringLiteral("bug"));
        QVERIFY(root.issueSheet());
        // The sheet asks the gateway for a draft; waiting for that request ensures the first form
        // has really loaded.
        QTRY_VERIFY_WITH_TIMEOUT(gatewayRequests(*m_model).contains(QStringLiteral("GET /api/issue_draft")),
                                 patienceMs);
        const auto first = root.issueSheet()->form();
        // Rejecting the sheet clears the model's request at once; the view drops the sheet later.
        root.issueSheet()->reject();
        QVERIFY(!m_model->issueRequest());
        QTRY_VERIFY(!root.issueSheet());

        m_model->reportProblem(std::nullopt, QStringLiteral("bug"));
        QVERIFY(root.issueSheet());
        QVERIFY(root.issueSheet()->form() != first);
    }
};

QTEST_MAIN(RootViewGatewayTest)
#include "tst_rootviewgateway.moc"

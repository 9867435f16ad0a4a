// The tray panel: what it shows for the model's state (no gateway needed: the model's setters
// drive it), what its buttons do, where it opens, and its controls against the stand-in gateway.
#include "FernholmApp/components/controls/VSwitch.h"
#include "FernholmApp/components/layout/Surface.h"
#include "FernholmApp/components/text/SectionLabel.h"
#include "FernholmApp/components/text/TextLabel.h"
#include "FernholmApp/components/text/TokenChip.h"
#include "FernholmApp/components/text/TokenChipRow.h"
#include "FernholmApp/model/AppModel.h"
#include "FernholmApp/model/ProtectionStatus.h"
#include "FernholmApp/model/Supervision.h"
#include "FernholmApp/shell/MainWindow.h"
#include "FernholmApp/shell/TrayWiring.h"
#include "FernholmApp/shell/tray/MenuBarPopover.h"
#include "FernholmApp/shell/tray/PopoverPlacement.h"
#include "FernholmApp/shell/tray/PopoverRow.h"
#include "FernholmKit/presentation/AlertCenter.h"
#include "FernholmKit/text/L10n.h"
#include "app/support/ActivityFeedAccess.h"
#include "app/support/AppModelAccess.h"
#include "app/support/LayoutTesting.h"
#include "app/support/PixelProbes.h"
#include "app/support/StandInModel.h"
#include "app/support/TestPlatform.h"
#include "app/support/ViewTesting.h"
#include "support/LoopbackPort.h"
#include "support/StatusFixtures.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using namespace fernholm;
using namespace fernholm::test;

// These declarations let the types be used in QTest data columns and read back with QFETCH.
Q_DECLARE_METATYPE(fernholm::SidecarLink)
Q_DECLARE_METATYPE(fernholm::ColorScheme)
Q_DECLARE_METATYPE(std::optional<fernholm::Status>)
Q_DECLARE_METATYPE(std::optional<fernholm::AlertAction>)

namespace {

// The timeout, in milliseconds, for every wait on the running gateway.
constexpr int patienceMs = 30'000;

// Gives an "on" status. Findings are added as browser-bypass findings only when the list is
// non-empty, and an empty list leaves the status's default.
Status onWith(const QStringList& findings = {}) {
    Status s = status(Protection::on, true);
    if (!findings.isEmpty()) {
        s.browserBypass = findingsOfKinds(findings);
    }
    return s;
}

// The minute is zero-padded to two digits, so minute 5 gives "2025-03-05T14:05:09Z". The tokens
// are numbered from 1, so tokens = 3 gives PERSON_1 to PERSON_3 in brackets.
Event anEvent(int minute, const QString& status, int tokens) {
    Event e;
    e.ts = QStringLiteral("2025-03-05T14:%1:09Z").arg(minute, 2, 10, QLatin1Char('0'));
    e.surface = QStringLiteral("chatgpt");
    e.status = status;
    for (int i = 0; i < tokens; ++i) {
        e.tokens << QStringLiteral("[PERSON_%1]").arg(i + 1);
    }
    return e;
}

// A model that never starts, and its panel shown in a window of its own.
struct Panel {
    // With withUpdates false the updates callback is an empty std::function, and actionRows()
    // below then shows no updates row. The other callbacks only count their calls.
    Panel(bool withUpdates = false) {
        model = std::make_unique<AppModel>(quickConfig(), fakes.platform());
        panel = new MenuBarPopover(
            trayParts(*model), withUpdates ? std::function<void()>([this] { ++updates; }) : std::function<void()>(),
            [this] { ++windows; }, [this] { ++quits; }, &window);
        auto* box = new QVBoxLayout(&window);
        box->setContentsMargins(0, 0, 0, 0);
        box->addWidget(panel);
        window.show();
        settle();
    }
    // Resizes the window to the panel's size hint between two settles, so geometry checks see the
    // panel at its natural size.
    void settleSize() {
        settle();
        window.resize(panel->sizeHint());
        settle();
    }

    // Members are destroyed in reverse order. The window deletes the panel before the model it was
    // wired to goes, and the platform the model was built from outlives the model.
    TestPlatform fakes;
    std::unique_ptr<AppModel> model;
    QWidget window;
    MenuBarPopover* panel;
    int updates = 0;
    int windows = 0;
    int quits = 0;
};

// Names the rows by their accessible names, in the panel's order.
QStringList titles(const QList<PopoverRow*>& rows) {
    QStringList names;
    for (PopoverRow* row : rows) {
        names << row->accessibleName();
    }
    return names;
}

} // namespace

class MenuBarPopoverTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs once before all tests; cleanup() puts English back after the tests that switch to
    // Polish.
    void initTestCase() {
        useBundledResources();
        L10n::setLanguage(QStringLiteral("en"));
    }
    void cleanup() { L10n::setLanguage(QStringLiteral("en")); }

    // The first four columns set the model's state. The rest say which status line shows, whether
    // a button or the switch is shown, its title, whether it is enabled and, for the switch,
    // whether it is on.
    void protectionControl_data() {
        QTest::addColumn<SidecarLink>("link");
        QTest::addColumn<std::optional<Status>>("status");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<bool>("stuck");
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("button");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("on");
        // The table's pattern: while the link is checking, restarting or stopped, a button is
        // shown; on a trusted link the switch is. Busy disables either one, and a trusted link
        // with no status yet, or a starting status, disables the switch.
        const std::optional<Status> on = onWith();
        const std::optional<Status> none;
        QTest::newRow("checking") << SidecarLink::checking << on << false << false << "Checking Tarvine…" << true
                                  << "Turn Protection Off" << true << true;
        QTest::newRow("checking, busy") << SidecarLink::checking << on << true << false << "Checking Tarvine…" << true
                                        << "Turn Protection Off" << false << true;
        QTest::newRow("restarting") << SidecarLink::restarting << none << false << false << "Tarvine is restarting…"
                                    << true << "Turn Protection Off" << true << false;
        QTest::newRow("stopped") << SidecarLink::stopped << none << true << false
                                 << "Tarvine stopped — protection is off" << true << "Restart Tarvine" << true << false;
        QTest::newRow("stopped, proxy stuck")
            << SidecarLink::stopped << none << false << true << "Tarvine stopped — the system proxy is still on" << true
            << "Restart Tarvine" << true << false;
        QTest::newRow("no status yet") << SidecarLink::trusted << none << false << false << "Tarvine is starting…"
                                       << false << "Turn Protection On" << false << false;
        QTest::newRow("on") << SidecarLink::trusted << on << false << false << "Protection is on" << false
                            << "Turn Protection Off" << true << true;
        QTest::newRow("on, busy") << SidecarLink::trusted << on << true << false << "Protection is on" << false
                                  << "Turn Protection Off" << false << true;
        QTest::newRow("partly") << SidecarLink::trusted << std::optional<Status>(onWith({QStringLiteral("bypass")}))
                                << false << false << "Partly protected" << false << "Turn Protection Off" << true
                                << true;
        QTest::newRow("off") << SidecarLink::trusted << std::optional<Status>(status(Protection::off)) << false << false
                             << "Protection is off" << false << "Turn Protection On" << true << false;
        QTest::newRow("starting") << SidecarLink::trusted << std::optional<Status>(status(Protection::starting))
                                  << false << false << "Protection is starting…" << false << "Turn Protection On"
                                  << false << false;
    }
    void protectionControl() {
        QFETCH(SidecarLink, link);
        QFETCH(std::optional<Status>, status);
        QFETCH(bool, busy);
        QFETCH(bool, stuck);
        QFETCH(QString, line);
        QFETCH(bool, button);
        QFETCH(QString, title);
        QFETCH(bool, enabled);
        QFETCH(bool, on);
        Panel p;
        // All four setters run before a single settle, so the panel is checked on the combined
        // state only.
        test::AppModelAccess::setStatus(*p.model, status);
        test::AppModelAccess::setLink(*p.model, link);
        test::AppModelAccess::setBusy(*p.model, busy);
        test::AppModelAccess::setProxyStuck(*p.model, stuck);
        settle();
        MenuBarPopover* panel = p.panel;
        QCOMPARE(panel->statusLine()->text(), line);
        // isVisibleTo() on the status card judges visibility within the card. That keeps the check
        // meaningful in the stopped rows, where the card itself is hidden.
        QCOMPARE(panel->controlButton()->isVisibleTo(panel->statusCard()), button);
        QCOMPARE(panel->protectionSwitch()->isVisibleTo(panel->statusCard()), !button);
        if (button) {
            QCOMPARE(panel->controlButton()->text(), title);
            QCOMPARE(panel->controlButton()->isEnabled(), enabled);
        } else {
            QCOMPARE(panel->protectionSwitch()->label(), title);
            QCOMPARE(panel->protectionSwitch()->isEnabled(), enabled);
            QCOMPARE(panel->protectionSwitch()->isOn(), on);
        }
        // While the gateway is stopped a critical alert takes the card's place.
        QCOMPARE(panel->criticalCard()->isVisible(), link == SidecarLink::stopped);
        QCOMPARE(panel->statusCard()->isVisible(), link != SidecarLink::stopped);
    }

    // Three ways to reach the critical card: a stopped link, a protection error, and an app error
    // with no status. Each row gives the caption its button must have.
    void criticalCard_data() {
        QTest::addColumn<SidecarLink>("link");
        QTest::addColumn<std::optional<Status>>("status");
        QTest::addColumn<QString>("appError");
        QTest::addColumn<QString>("caption");
        QTest::newRow("stopped") << SidecarLink::stopped << std::optional<Status>() << QString() << "Restart Tarvine";
        QTest::newRow("protection error")
            << SidecarLink::trusted << std::optional<Status>(status(Protection::error)) << QString() << "Try again";
        QTest::newRow("no action") << SidecarLink::trusted << std::optional<Status>() << "port taken"
                                   << "Open Tarvine";
    }
    void criticalCard() {
        QFETCH(SidecarLink, link);
        QFETCH(std::optional<Status>, status);
        QFETCH(QString, appError);
        QFETCH(QString, caption);
        Panel p;
        test::AppModelAccess::setStatus(*p.model, status);
        test::AppModelAccess::setLink(*p.model, link);
        // An app error is set only in the row that names one.
        if (!appError.isEmpty()) {
            test::AppModelAccess::setAppError(*p.model, appError, AppErrorSource::gateway);
        }
        settle();
        QVERIFY(p.panel->criticalCard()->isVisible());
        QVERIFY(!p.panel->statusCard()->isVisible());
        QCOMPARE(p.panel->alertButton()->text(), caption);
        QVERIFY(p.panel->alertButton()->isEnabled());
        // Marking the model busy must disable the alert button that was just enabled.
        test::AppModelAccess::setBusy(*p.model, true);
        settle();
        QVERIFY(!p.panel->alertButton()->isEnabled());
    }

    // inPlace marks the actions the panel runs itself. Every other action, and no action, gets the
    // "Open" caption and hands off to the main window.
    void runAlert_data() {
        QTest::addColumn<std::optional<AlertAction>>("action");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("inPlace");
        using A = AlertAction;
        using D = DegradedAction;
        QTest::newRow("restart gateway") << std::optional(A::restartSidecar()) << "Restart Tarvine" << true;
        QTest::newRow("retry protection") << std::optional(A::retryProtection()) << "Try again" << true;
        QTest::newRow("restart protection")
            << std::optional(A::degraded(D::restartProtection)) << "Restart protection" << true;
        QTest::newRow("fix proxy") << std::optional(A::degraded(D::fixProxy)) << "Fix" << true;
        QTest::newRow("install") << std::optional(A::degraded(D::install)) << "Install" << true;
        QTest::newRow("retry data key") << std::optional(A::degraded(D::retryDataKey)) << "Try again" << true;
        QTest::newRow("set up") << std::optional(A::degraded(D::setUp)) << "Open Tarvine" << false;
        QTest::newRow("remove") << std::optional(A::degraded(D::remove)) << "Open Tarvine" << false;
        QTest::newRow("dismiss data key")
            << std::optional(A::degraded(D::dismissDataKeyReset)) << "Open Tarvine" << false;
        QTest::newRow("open url") << std::optional(
                                         A::openURL(QStringLiteral("Help"), QUrl(QStringLiteral("https://a"))))
                                  << "Open Tarvine" << false;
        QTest::newRow("copy error") << std::optional(A::copyError()) << "Open Tarvine" << false;
        QTest::newRow("copy app error") << std::optional(A::copyAppError()) << "Open Tarvine" << false;
        QTest::newRow("browsers") << std::optional(A::showBrowsers()) << "Open Tarvine" << false;
        QTest::newRow("none") << std::optional<AlertAction>() << "Open Tarvine" << false;
    }
    void runAlert() {
        QFETCH(std::optional<AlertAction>, action);
        QFETCH(QString, caption);
        QFETCH(bool, inPlace);
        // The caption and the in-place rule are checked as free functions first, then through the
        // panel.
        QCOMPARE(popoverTitle(action), caption);
        QCOMPARE(runsHere(action), inPlace);
        Panel p;
        p.panel->runAlert(action);
        // An action that does not run in place asks the model for its home page once and opens the
        // window once; one that does asks for neither.
        QCOMPARE(p.model->homeRequest(), inPlace ? 0 : 1);
        QCOMPARE(p.windows, inPlace ? 0 : 1);
    }

    void lastMessages() {
        Panel p;
        QVERIFY(p.panel->emptyLine()->isVisible());
        QCOMPARE(p.panel->emptyLine()->text(), QStringLiteral("No traffic yet."));
        // Ten mixed events: the last three redacted or blocked, oldest on top.
        QList<Event> events{anEvent(0, "redacted", 1), anEvent(1, "passed", 0),           anEvent(2, "blocked", 0),
                            anEvent(3, "redacted", 2), anEvent(4, "unfiltered", 0),       anEvent(5, "redacted", 5),
                            anEvent(6, "passed", 0),   anEvent(7, "document_blocked", 0), anEvent(8, "redacted", 0),
                            anEvent(9, "passed", 3)};
        // Among the ten events, indices 0, 2, 3, 5, 7 and 8 are redacted or blocked. The last
        // three of these are 5, 7 and 8, which are the ones expected, in that order.
        ActivityFeedAccess::setRecentEvents(p.model->activity(), events, 0);
        settle();
        const QList<PopoverMessage> shown = p.panel->state().messages;
        QCOMPARE(shown.size(), 3);
        QCOMPARE(shown[0].ts, events[5].ts);
        QCOMPARE(shown[1].ts, events[7].ts);
        QCOMPARE(shown[2].ts, events[8].ts);
        QVERIFY(!p.panel->emptyLine()->isVisible());
        const QList<QWidget*> rows = p.panel->messageRows();
        QCOMPARE(rows.size(), 3);
        // Five tokens: two chips and "+3"; a blocked event and a redacted one without tokens: the
        // sentence.
        QCOMPARE(rows[0]->findChildren<TokenChip*>().size(), 2);
        QCOMPARE(rows[0]->findChild<TextLabel*>(QStringLiteral("more"))->text(), QStringLiteral("+3"));
        QVERIFY(rows[1]->findChildren<TokenChip*>().isEmpty());
        QCOMPARE(rows[1]->findChild<TextLabel*>(QStringLiteral("sentence"))->text(), activitySentence(events[7]));
        QVERIFY(rows[2]->findChild<TextLabel*>(QStringLiteral("sentence")));
        // The hidden empty line leaves no gap under the caption.
        auto* caption = p.panel->findChild<SectionLabel*>();
        // QRect::bottom() is top + height - 1, so the -1 makes this the number of pixels between
        // the caption and the first row.
        QCOMPARE(rows[0]->geometry().top() - caption->geometry().bottom() - 1, 6);
        // Times line up at the right edge.
        QCOMPARE(rows[0]->findChild<TextLabel*>(QStringLiteral("time"))->geometry().right(),
                 rows[1]->findChild<TextLabel*>(QStringLiteral("time"))->geometry().right());

        // A single event with two tokens shows both chips, and the count label is either absent or
        // hidden.
        ActivityFeedAccess::setRecentEvents(p.model->activity(), {anEvent(1, "redacted", 2)}, 0);
        settle();
        QCOMPARE(p.panel->messageRows().size(), 1);
        QCOMPARE(p.panel->messageRows()[0]->findChildren<TokenChip*>().size(), 2);
        const auto* more = p.panel->messageRows()[0]->findChild<TextLabel*>(QStringLiteral("more"));
        QVERIFY(!more || more->isHidden());
    }

    // A redacted request of 2,000 placeholders with a time stamp the gateway wrote in a form of
    // its own, in Polish: the chips keep a legible width, the count of the rest is whole, and so
    // is the time, which takes the width of its eight characters.
    void aLongMessageStaysLegible() {
        // Set before the Panel is built, so the panel's text comes out in Polish.
        L10n::setLanguage(QStringLiteral("pl"));
        Panel p;
        Event many = anEvent(0, "redacted", 2000);
        many.ts = QStringLiteral("sobota 5 V 08:05:33 czasu lokalnego");
        ActivityFeedAccess::setRecentEvents(p.model->activity(), {anEvent(1, "redacted", 1), many}, 0);
        // Settling at the size hint gives the row the widths that the chips and the time are
        // measured against.
        p.settleSize();
        const QList<QWidget*> rows = p.panel->messageRows();
        QCOMPARE(rows.size(), 2);
        QWidget* row = rows[1];
        const auto* time = row->findChild<TextLabel*>(QStringLiteral("time"));
        // Only the clock part of the gateway's long time stamp is shown, on one line.
        QCOMPARE(time->shownLines(), QStringList{QStringLiteral("08:05:33")});
        QVERIFY(!time->isTruncated());
        const auto* chips = row->findChild<TokenChipRow*>(QStringLiteral("chips"));
        const QList<TokenChip*> shown = chips->shownChips();
        QVERIFY(!shown.isEmpty());
        for (const TokenChip* chip : shown) {
            QVERIFY(chip->width() >= chip->legibleWidth());
        }
        const auto* more = row->findChild<TextLabel*>(QStringLiteral("more"));
        // The count covers every token not shown as a chip: with, say, 4 chips shown it reads
        // "+1996".
        QCOMPARE(more->text(), QStringLiteral("+%1").arg(2000 - shown.size()));
        QVERIFY(more->isVisible());
        QVERIFY(!more->isTruncated());
        // The chips end before the time begins, so the two never overlap.
        QVERIFY(chips->geometry().right() < time->geometry().left());
        // The clock times of the other rows still line up at the right edge.
        QCOMPARE(rows[0]->findChild<TextLabel*>(QStringLiteral("time"))->geometry().right(), time->geometry().right());
    }

    // The status card's switch is told from the card when off, in either scheme.
    void theSwitchStandsOutOfItsCard_data() {
        QTest::addColumn<ColorScheme>("scheme");
        QTest::newRow("light") << ColorScheme::light;
        QTest::newRow("dark") << ColorScheme::dark;
    }
    void theSwitchStandsOutOfItsCard() {
        QFETCH(ColorScheme, scheme);
        Panel p;
        // Protection off makes the switch visible and off, which is the state whose colour is
        // tested.
        test::AppModelAccess::setStatus(*p.model, status(Protection::off));
        p.settleSize();
        VSwitch* toggle = p.panel->protectionSwitch();
        QVERIFY(toggle->isVisible());
        // Renders the panel at twice the pixel density in the data row's colour scheme.
        const QImage image = render(p.panel, scheme, 2.0, false);
        const QRect card(p.panel->statusCard()->mapTo(p.panel, QPoint(0, 0)), p.panel->statusCard()->size());
        // Samples the card's fill 6 pixels in from its left edge at mid-height, clear of the
        // card's edge.
        const QColor fill = sample(image, QPointF(card.left() + 6, card.center().y()));
        // The switch's off colour is resolved for the scheme the switch itself is drawn in.
        const QColor off = toggle->offColor().resolve(Appearance::schemeOf(toggle));
        QVERIFY2(contrastRatio(off, fill) >= 3.0,
                 qPrintable(QStringLiteral("%1 on %2").arg(describe(off), describe(fill))));
    }

    void attentionLine_data() {
        QTest::addColumn<QStringList>("findings");
        QTest::addColumn<QString>("line");
        // With no findings the attention line is hidden. One finding gives the singular sentence,
        // and three give the plural with the count.
        QTest::newRow("none") << QStringList{} << QString();
        QTest::newRow("one") << QStringList{"bypass"} << "1 more needs attention";
        QTest::newRow("three") << QStringList{"bypass", "bypass", "bypass"} << "3 more need attention";
    }
    void attentionLine() {
        QFETCH(QStringList, findings);
        QFETCH(QString, line);
        Panel p;
        test::AppModelAccess::setStatus(*p.model, onWith(findings));
        settle();
        QCOMPARE(p.panel->attentionLine()->isVisible(), !line.isEmpty());
        if (!line.isEmpty()) {
            QCOMPARE(p.panel->attentionLine()->text(), line);
            // Whenever the attention line shows, the summary also says the panel needs attention.
            QCOMPARE(p.panel->summaryLabel()->text(), QStringLiteral("Needs attention"));
        }
    }

    void actionRows() {
        Panel without;
        // Without an updates callback there are three rows. With one, the updates row comes third,
        // before Quit.
        QCOMPARE(titles(without.panel->actionRows()), (QStringList{"Open Tarvine", "Check a prompt", "Quit"}));
        Panel p(true);
        QCOMPARE(titles(p.panel->actionRows()),
                 (QStringList{"Open Tarvine", "Check a prompt", "Check for Updates…", "Quit"}));
        p.settleSize();
        // The panel is 360 pixels wide and every action row is 36 pixels high.
        QCOMPARE(p.panel->width(), 360);
        for (PopoverRow* row : p.panel->actionRows()) {
            QCOMPARE(row->height(), 36);
        }
        // The shortcut labels name the keys.
        QVERIFY(p.panel->actionRows()[0]->findChildren<TextLabel*>().last()->text() == QStringLiteral("Ctrl+O"));
        QTest::mouseClick(p.panel->updatesRow(), Qt::LeftButton);
        QCOMPARE(p.updates, 1);
        QTest::mouseClick(p.panel->actionRows()[0], Qt::LeftButton);
        QCOMPARE(p.windows, 1);
        // Quit is at index 3 because the updates row sits at index 2.
        QTest::mouseClick(p.panel->actionRows()[3], Qt::LeftButton);
        QCOMPARE(p.quits, 1);
    }

    void shortcuts() {
        Panel p;
        // Shortcuts fire only in the active window, so the test waits for activation first.
        p.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&p.window));
        // Ctrl+P asks for the Prompts page first, then opens the window.
        int requestWhenShown = -1;
        // Records how many windows had been opened at the moment the prompt request changed. A
        // value of 0 means the request came before the window opened.
        connect(p.model.get(), &AppModel::promptRequestChanged, this, [&] { requestWhenShown = p.windows; });
        QTest::keyClick(&p.window, Qt::Key_P, Qt::ControlModifier);
        QCOMPARE(p.model->promptRequest(), 1);
        QCOMPARE(requestWhenShown, 0);
        QCOMPARE(p.windows, 1);
        // Ctrl+O opens the window again but leaves the prompt request at 1.
        QTest::keyClick(&p.window, Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(p.windows, 2);
        QCOMPARE(p.model->promptRequest(), 1);
        QTest::keyClick(&p.window, Qt::Key_Q, Qt::ControlModifier);
        QCOMPARE(p.quits, 1);
    }

    // The main window has its own Quit on Ctrl+Q; in the panel the panel's one wins.
    void quitShortcutWhileTheMainWindowIsShown() {
        // The main window is shown first, but the panel's window is the one activated, so Ctrl+Q
        // must reach only the panel.
        MainWindow main;
        int mainQuits = 0;
        connect(&main, &MainWindow::quitRequested, this, [&mainQuits] { ++mainQuits; });
        main.show();
        Panel p;
        p.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&p.window));
        QTest::keyClick(&p.window, Qt::Key_Q, Qt::ControlModifier);
        QCOMPARE(p.quits, 1);
        QCOMPARE(mainQuits, 0);
    }

    // Nothing polls here: an open panel shows a snoozed warning again when its snooze ends.
    void aSnoozedWarningComesBackWhenItsSnoozeEnds() {
        Panel p;
        // A trusted link, protection on and an app error together produce a warning that makes the
        // panel show attention.
        test::AppModelAccess::setLink(*p.model, SidecarLink::trusted);
        test::AppModelAccess::setStatus(*p.model, onWith());
        test::AppModelAccess::setAppError(*p.model, QStringLiteral("Toggle failed: refused"));
        settle();
        QVERIFY(p.panel->state().showsAttention());
        const AppAlert warning = p.panel->state().layout.warnings.first();

        // Back-dated so that it ends in under a second.
        const auto almostADay = std::chrono::duration_cast<Clock::duration>(AlertCenter::snoozeFor) -
                                std::chrono::duration_cast<Clock::duration>(std::chrono::milliseconds(700));
        test::AppModelAccess::alertCenter(*p.model).snooze(warning, Clock::now() - almostADay);
        // The snooze hides the warning first. The second wait, of up to 10 seconds, sees it come
        // back with no further call from the test.
        QTRY_VERIFY(!p.panel->state().showsAttention());
        QVERIFY(!p.panel->attentionLine()->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(p.panel->state().showsAttention(), 10000);
        QVERIFY(p.panel->attentionLine()->isVisible());
    }

    void placement_data() {
        QTest::addColumn<QRect>("icon");
        QTest::addColumn<std::optional<QPoint>>("cursor");
        // The cases place icons on every edge of a 1280 by 800 screen. Three cases have no icon:
        // two with only a cursor, and one with neither, which falls back to the top-right corner.
        QTest::addColumn<QString>("side"); // where the panel lies from the icon or cursor
        QTest::newRow("top bar, right") << QRect(1240, 4, 24, 24) << std::optional<QPoint>() << "below";
        QTest::newRow("top bar, left corner") << QRect(0, 0, 24, 24) << std::optional<QPoint>() << "below";
        QTest::newRow("bottom bar") << QRect(1200, 776, 24, 24) << std::optional<QPoint>() << "above";
        QTest::newRow("left bar") << QRect(2, 400, 24, 24) << std::optional<QPoint>() << "right";
        QTest::newRow("right bar, bottom") << QRect(1254, 770, 24, 24) << std::optional<QPoint>() << "left";
        QTest::newRow("right bar, middle") << QRect(1254, 300, 24, 24) << std::optional<QPoint>() << "left";
        QTest::newRow("no icon, cursor") << QRect() << std::optional<QPoint>(QPoint(1270, 795)) << "cursor";
        QTest::newRow("no icon, cursor at top") << QRect() << std::optional<QPoint>(QPoint(600, 3)) << "cursor";
        QTest::newRow("no icon, no cursor") << QRect() << std::optional<QPoint>() << "corner";
    }
    void placement() {
        QFETCH(QRect, icon);
        QFETCH(std::optional<QPoint>, cursor);
        QFETCH(QString, side);
        // This area's right edge is x = 1279 and its bottom edge is y = 799.
        const QRect available(0, 24, 1280, 776); // a top bar of 24 taken
        const QSize size(360, 520);
        const QRect at = popoverPlacement(icon, size, available, cursor);
        QCOMPARE(at.size(), size);
        // Off the screen's edges, so that the panel's own edge shows against the desktop.
        QVERIFY2(available.marginsRemoved(QMargins(8, 8, 8, 8)).contains(at),
                 qPrintable(QStringLiteral("%1,%2").arg(at.x()).arg(at.y())));
        if (side == QLatin1String("below")) {
            // For the top-right icon at (1240, 4, 24, 24), the centre x is 1252. The panel must
            // start below y = 27 and span x = 1252.
            QVERIFY(at.top() > icon.bottom());
            QVERIFY(at.left() <= icon.center().x() && icon.center().x() <= at.right());
        } else if (side == QLatin1String("above")) {
            QVERIFY(at.bottom() < icon.top());
        } else if (side == QLatin1String("right")) {
            QVERIFY(at.left() > icon.right());
        } else if (side == QLatin1String("left")) {
            QVERIFY(at.right() < icon.left());
        } else if (side == QLatin1String("cursor")) {
            // Next to the cursor, on the side where there is room, touching its column.
            QVERIFY(at.left() <= cursor->x() + 1 && cursor->x() - 1 <= at.right());
            QVERIFY(std::abs(at.top() - cursor->y()) < 40 || std::abs(at.bottom() - cursor->y()) < 40);
        } else {
            // In the corner case the panel sits within 16 pixels of the area's right and top
            // edges.
            QVERIFY(at.right() >= available.right() - 16);
            QVERIFY(at.top() <= available.top() + 16);
        }
    }

    void placementOfAPanelLargerThanTheScreen() {
        const QRect available(0, 0, 300, 400);
        // A 360 by 520 panel cannot fit a 300 by 400 area, so the result is pinned to the area's
        // top-left corner.
        const QRect at = popoverPlacement(QRect(280, 380, 20, 20), QSize(360, 520), available, std::nullopt);
        QCOMPARE(at.topLeft(), available.topLeft());
    }

    // The panel has an edge against whatever desktop lies behind it, and its cards have edges
    // against the panel, in both schemes: in the dark one their fills are a few steps apart.
    void thePanelAndItsCardsHaveEdges_data() {
        QTest::addColumn<ColorScheme>("scheme");
        QTest::newRow("light") << ColorScheme::light;
        QTest::newRow("dark") << ColorScheme::dark;
    }
    void thePanelAndItsCardsHaveEdges() {
        QFETCH(ColorScheme, scheme);
        Panel p;
        test::AppModelAccess::setStatus(*p.model, onWith());
        p.settleSize();
        const QImage image = render(p.panel, scheme, 2.0, false);
        // The largest difference over the three colour channels, so (10, 40, 10) against (10, 10,
        // 10) gives 30.
        const auto apart = [](const QColor& a, const QColor& b) {
            return std::max(
                {std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
        };
        // Every sample is taken at mid-height, away from the panel's corners.
        const qreal middle = p.panel->height() / 2.0;
        const QColor fill = sample(image, QPointF(6, middle));
        // Samples a quarter of a pixel in from the left and right edges of the 2x render must
        // differ from the panel's fill by at least 25.
        QVERIFY2(apart(sample(image, QPointF(0.25, middle)), fill) >= 25, qPrintable(describe(fill)));
        QVERIFY(apart(sample(image, QPointF(p.panel->width() - 0.25, middle)), fill) >= 25);

        // The status card plus every Surface in the panel. The count of 2 pins the panel to
        // exactly one Surface.
        QList<QWidget*> cards{p.panel->statusCard()};
        for (auto* surface : p.panel->findChildren<Surface*>()) {
            cards << surface;
        }
        QCOMPARE(cards.size(), 2);
        for (QWidget* card : cards) {
            const QRect box(card->mapTo(p.panel, QPoint(0, 0)), card->size());
            const qreal y = box.center().y();
            const QColor inside = sample(image, QPointF(box.left() + 6, y));
            const QColor edge = sample(image, QPointF(box.left() + 0.25, y));
            // Each card's edge must differ by at least 8 both from the card's inside and from the
            // panel's fill, or the card would blend into one of them.
            QVERIFY2(apart(edge, inside) >= 8 && apart(edge, fill) >= 8,
                     qPrintable(
                         QStringLiteral("%1: edge %2, inside %3, panel %4")
                             .arg(card->metaObject()->className(), describe(edge), describe(inside), describe(fill))));
        }
    }

    void screenshots() {
        for (const QString& language : {QStringLiteral("en"), QStringLiteral("pl")}) {
            L10n::setLanguage(language);
            {
                Panel p(true);
                test::AppModelAccess::setStatus(*p.model, onWith({QStringLiteral("bypass"), QStringLiteral("bypass")}));
                Provider chat{QStringLiteral("chatgpt"), QStringLiteral("ChatGPT"), {}, {}, true, {}, {}};
                Provider claude{QStringLiteral("claude"), QStringLiteral("Claude"), {}, {}, true, {}, {}};
                test::AppModelAccess::setProviders(*p.model, {chat, claude});
                ActivityFeedAccess::setRecentEvents(
                    p.model->activity(),
                    {anEvent(1, "redacted", 5), anEvent(2, "blocked", 0), anEvent(3, "redacted", 2)}, 0);
                p.settleSize();
                // A non-empty result from saveScreenshot shows the image was written.
                QVERIFY(!saveScreenshot(lightAndDark(&p.window), QStringLiteral("popover-status-%1").arg(language))
                             .isEmpty());
            }
            {
                Panel p;
                test::AppModelAccess::setLink(*p.model, SidecarLink::stopped);
                p.settleSize();
                QVERIFY(!saveScreenshot(lightAndDark(&p.window), QStringLiteral("popover-critical-%1").arg(language))
                             .isEmpty());
            }
        }
    }
};

// Against the stand-in gateway: what the controls send and when the gateway is replaced.
class MenuBarPopoverGatewayTest : public QObject, public StandInModel {
    Q_OBJECT

    AppModel& up() {
        // QVERIFY returns from the function it is in, which cannot happen in one returning
        // AppModel&. Inside the lambda it only leaves the lambda: the failure is recorded and up()
        // goes on.
        [&] {
            QVERIFY(setUpStandIn());
        }();
        // A one-hour interval means the only poll during a test is the first one after start().
        m_config.pollInterval = std::chrono::hours(1);
        makeModel();
        // The spy is attached before start(), so the first poll's end cannot be missed.
        QSignalSpy polls(m_model.get(), test::AppModelAccess::pollEnded());
        m_model->start();
        [&] {
            // Waits for a poll to end with a status in hand, and prints the supervision state if
            // it does not happen in time.
            QTRY_VERIFY2_WITH_TIMEOUT(polls.size() >= 1 && m_model->protection().status(),
                                      qPrintable(supervisionText(*m_model)), patienceMs);
        }();
        return *m_model;
    }

    // Collects the body of every logged gateway request to this path, in log order.
    QStringList bodiesOf(const QString& path) const {
        QStringList bodies;
        for (const QJsonValue& entry : gatewayLog(*m_model)) {
            if (entry[QLatin1String("path")].toString() == path) {
                bodies << entry[QLatin1String("body")].toString();
            }
        }
        return bodies;
    }

private Q_SLOTS:
    // Runs after each test function, so each one gets a fresh gateway.
    void cleanup() { tearDownStandIn(); }

    void theSwitchTurnsProtectionOn() {
        AppModel& model = up();
        // Protection must start off or the click would not ask to turn it on.
        QVERIFY(model.protection().status()->protection != Protection::on);
        QWidget window;
        auto* panel = new MenuBarPopover(
            trayParts(model), {}, [] {}, [] {}, &window);
        window.show();
        settle();
        QVERIFY(panel->protectionSwitch()->isVisible());
        QVERIFY(panel->protectionSwitch()->isEnabled());
        QTest::mouseClick(panel->protectionSwitch(), Qt::LeftButton);
        // Exactly one request to the protection endpoint, with a body asking to turn protection
        // on.
        QTRY_COMPARE_WITH_TIMEOUT(bodiesOf(QStringLiteral("/api/protection")),
                                  QStringList{QStringLiteral("{\"on\":true}")}, patienceMs);
        // The model stays busy until the request's outcome arrives.
        QTRY_VERIFY(!model.supervision().busy());
    }

    void restartOnlyWhileStopped() {
        AppModel& model = up();
        const qint64 first = m_checkout->dumpedPid();
        QWidget window;
        auto* panel = new MenuBarPopover(
            trayParts(model), {}, [] {}, [] {}, &window);
        MenuProtectionItem restart;
        restart.restarts = true;
        // On a link that is not stopped the restart does nothing: no replacement starts and the
        // gateway's process id stays the same.
        panel->run(restart);
        settle();
        QVERIFY(!test::AppModelAccess::isReplacing(model));
        QCOMPARE(m_checkout->dumpedPid(), first);
        test::AppModelAccess::setLink(model, SidecarLink::stopped);
        panel->run(restart);
        // Once the link is stopped the same item starts a new gateway, whose process id is
        // non-zero and differs from the first. The test then waits for the replacement to finish.
        QTRY_VERIFY_WITH_TIMEOUT(m_checkout->dumpedPid() != first && m_checkout->dumpedPid() != 0, patienceMs);
        QTRY_VERIFY_WITH_TIMEOUT(!test::AppModelAccess::isReplacing(model), patienceMs);
    }

    void forceStopWhileChecking() {
        AppModel& model = up();
        const qint64 pid = m_checkout->dumpedPid();
        QVERIFY(processExists(pid));
        QWidget window;
        auto* panel = new MenuBarPopover(
            trayParts(model), {}, [] {}, [] {}, &window);
        window.show();
        // A checking link shows the control button instead of the switch.
        test::AppModelAccess::setLink(model, SidecarLink::checking);
        settle();
        QVERIFY(panel->controlButton()->isVisible());
        QTest::mouseClick(panel->controlButton(), Qt::LeftButton);
        // Clicking it must end the gateway's process and leave the link stopped.
        QTRY_VERIFY_WITH_TIMEOUT(!processExists(pid), patienceMs);
        QTRY_COMPARE_WITH_TIMEOUT(model.supervision().link(), SidecarLink::stopped, patienceMs);
    }
};

// Runs both test classes under one QApplication. Their results are ORed, so either one's failure
// makes the exit status non-zero.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    int status = 0;
    {
        // Each test object lives in its own scope and is destroyed before the next one runs.
        MenuBarPopoverTest views;
        status |= QTest::qExec(&views, argc, argv);
    }
    {
        MenuBarPopoverGatewayTest gateway;
        status |= QTest::qExec(&gateway, argc, argv);
    }
    return status;
}

#include "tst_menubarpopover.moc"

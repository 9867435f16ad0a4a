// The program from the keyboard: Enter and Space press every kind of painted button and the tray
// panel's rows; focus rings show after keyboard navigation and go with the next mouse press; the
// tour card, the tray panel and the first-run page each start focus where a keyboard user needs
// it.
#include "FernholmApp/components/activity/EventRow.h"
#include "FernholmApp/components/alerts/CriticalAlertViews.h"
#include "FernholmApp/components/alerts/SnoozeButton.h"
#include "FernholmApp/components/controls/CheckBox.h"
#include "FernholmApp/components/controls/Disclosure.h"
#include "FernholmApp/components/controls/FocusRing.h"
#include "FernholmApp/components/controls/PrimaryButton.h"
#include "FernholmApp/components/controls/RemoveButton.h"
#include "FernholmApp/components/controls/SegmentedControl.h"
#include "FernholmApp/components/controls/TextLink.h"
#include "FernholmApp/components/controls/TriStateSwitch.h"
#include "FernholmApp/components/controls/VSwitch.h"
#include "FernholmApp/components/layout/FirstRunFrame.h"
#include "FernholmApp/components/layout/SettingsRows.h"
#include "FernholmApp/components/text/TextLabel.h"
#include "FernholmApp/model/AppModel.h"
#include "FernholmApp/pages/setup/SetupScreen.h"
#include "FernholmApp/pages/setup/SetupStepButton.h"
#include "FernholmApp/pages/setup/SetupStepCard.h"
#include "FernholmApp/pages/workbench/WorkbenchPill.h"
#include "FernholmApp/report/IssueForm.h"
#include "FernholmApp/shell/RootView.h"
#include "FernholmApp/shell/Sidebar.h"
#include "FernholmApp/shell/TourOverlay.h"
#include "FernholmApp/shell/TrayWiring.h"
#include "FernholmApp/shell/tray/MenuBarPopover.h"
#include "FernholmApp/shell/tray/PopoverRow.h"
#include "FernholmApp/theme/Fonts.h"
#include "FernholmKit/presentation/IssueReport.h"
#include "FernholmKit/presentation/Tour.h"
#include "FernholmKit/text/L10n.h"
#include "app/support/AppModelAccess.h"
#include "app/support/LayoutTesting.h"
#include "app/support/TestPlatform.h"
#include "app/support/ViewTesting.h"
#include "support/ClientFixtures.h"
#include "support/MemoryDefaults.h"
#include "support/StatusFixtures.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <functional>
#include <memory>
#include <vector>

using namespace fernholm;
using namespace fernholm::test;

namespace {

// Whatever a row's widgets need to outlive them.
using Kept = std::vector<std::shared_ptr<void>>;
// Builds one control inside `host` and returns the button a key should press.
using Make = std::function<QAbstractButton*(QWidget* host, Kept& kept)>;

// Builds an alert with a fixed id, title and body, and takes only its level and optional action
// from the caller. The critical hero row passes a critical level with the install action, and the
// snooze row passes a warning with no action.
AppAlert alertWith(AlertLevel level, std::optional<AlertAction> action) {
    AppAlert alert;
    alert.id = QStringLiteral("ca_untrusted");
    alert.level = level;
    alert.title = QStringLiteral("The certificate is not trusted");
    alert.body = QStringLiteral("Install it again.");
    alert.action = std::move(action);
    return alert;
}

// Adding the widget to the host's layout reparents it to the host, so the host owns and deletes
// it. The host must already have a layout, and every Window gives its widget one. The widget comes
// back with its own type, so callers can reach its parts.
template <typename T> T* added(QWidget* host, T* widget) {
    host->layout()->addWidget(widget);
    return widget;
}

// A window that has taken activation, with a layout for what a test puts into it.
struct Window {
    // The layout is built with the widget as its parent, so host->layout() is never null when
    // added() runs.
    Window() {
        widget.resize(520, 420);
        new QVBoxLayout(&widget);
    }
    // Key events and focus only reach widgets in the active window, so the window is activated as
    // well as shown. The result is false if activation does not arrive within QTest's wait, and
    // every caller checks it with QVERIFY.
    bool show() {
        widget.show();
        widget.activateWindow();
        return QTest::qWaitForWindowActive(&widget);
    }
    // Held by value, so everything added through the layout is destroyed with the Window at the
    // end of each test function.
    QWidget widget;
};

// The rendering of a widget now, as it would be painted.
QImage look(QWidget* widget) {
    // grab() paints the widget into a pixmap off screen. Comparing two such images shows whether a
    // focus ring changed any pixel.
    return widget->grab().toImage();
}

} // namespace

using MakePair = std::function<std::pair<QAbstractButton*, QAbstractButton*>(QWidget* host)>;

// These declarations let the std::function types be stored in QTest data columns and read back
// with QFETCH.
Q_DECLARE_METATYPE(Make)
Q_DECLARE_METATYPE(MakePair)

class KeyboardTest : public QObject {
    Q_OBJECT

    Kept m_kept;

private Q_SLOTS:
    // Runs once, before any test function.
    void initTestCase() { useBundledResources(); }
    // Runs before each test function and each data row, so a test that switches to Polish leaves
    // English for the next one.
    void init() { L10n::setLanguage(QStringLiteral("en")); }
    // The test function's local Window, and with it every overlay built from a kept tour, is
    // already destroyed when this runs. Only then are the kept objects released.
    void cleanup() { m_kept.clear(); }

    // Crosses every kind of button with Enter, Return and Space. Twenty kinds give sixty rows,
    // tagged like "snooze, Space".
    void enterAndSpacePressEveryButton_data() {
        QTest::addColumn<Make>("make");
        QTest::addColumn<Qt::Key>("key");
        const QList<std::pair<const char*, Make>> kinds{
            {"primary button",
             [](QWidget* host, Kept&) {
                 return added(host, new PrimaryButton(QStringLiteral("Install")));
             }},
            {"secondary button",
             [](QWidget* host, Kept&) {
                 return added(host, new PrimaryButton(QStringLiteral("Show tour"), PrimaryButton::Style::secondary));
             }},
            {"tray panel's light button",
             [](QWidget* host, Kept&) {
                 return added(host, new LightButton(QStringLiteral("Try again")));
             }},
            {"critical alert's button",
             [](QWidget* host, Kept&) {
                 // The hero is what goes into the layout, but the key must press its main button,
                 // so that is what comes back.
                 auto* hero = added(host, new CriticalHero(alertWith(AlertLevel::critical,
                                                                     AlertAction::degraded(DegradedAction::install))));
                 return hero->mainButton();
             }},
            {"snooze",
             [](QWidget* host, Kept&) {
                 return added(host, new SnoozeButton(alertWith(AlertLevel::warning, std::nullopt)));
             }},
            {"remove",
             [](QWidget* host, Kept&) {
                 return added(host, new RemoveButton(QStringLiteral("Contoso")));
             }},
            {"link",
             [](QWidget* host, Kept&) {
                 return added(host, new TextLink(QStringLiteral("Report a problem"), Theme::dim, 13, true));
             }},
            {"settings row",
             [](QWidget* host, Kept&) {
                 return added(host, new LinkRow(QStringLiteral("About"), std::nullopt));
             }},
            {"setup step",
             [](QWidget* host, Kept&) {
                 return added(host, new SetupStepButton(QStringLiteral("Install")));
             }},
            {"disclosure",
             [](QWidget* host, Kept&) {
                 // Only the disclosure's header is a button, so the header is returned rather than
                 // the disclosure.
                 return added(host, new Disclosure(QStringLiteral("Details"), Fonts::sans(12), Theme::dim))->header();
             }},
            {"workbench pill",
             [](QWidget* host, Kept&) {
                 return added(host, new WorkbenchPill(WorkbenchPill::Look::dark, QStringLiteral("eye"),
                                                      QStringLiteral("Show all")));
             }},
            {"event row",
             [](QWidget* host, Kept&) {
                 Event event;
                 event.ts = QStringLiteral("2024-05-01T10:00:00Z");
                 event.surface = QStringLiteral("claude_web");
                 event.status = QStringLiteral("redacted");
                 // The event's time stamp, surface and status are filled in before the row is
                 // built from it.
                 return added(host, new EventRow(event, false, true, true, 12, [] {}));
             }},
            {"sidebar item",
             [](QWidget* host, Kept&) {
                 // The sidebar opens on the home tab and the activity item is returned, so the key
                 // presses an item other than the current one.
                 return added(host, new Sidebar(AppTab::home, ProtectionSummary::paused, AlertLayout::empty))
                     ->item(AppTab::activity);
             }},
            {"tour's skip",
             [](QWidget* host, Kept& kept) {
                 // The tour is built from the defaults, and the overlay from the tour. Both go
                 // into kept so they live until cleanup, past the overlay.
                 auto defaults = std::make_shared<MemoryDefaults>();
                 auto tour = std::make_shared<Tour>(*defaults);
                 kept.push_back(defaults);
                 kept.push_back(tour);
                 // restart() puts the tour on its first step before the overlay is built, so the
                 // overlay has a step with skip and forward buttons.
                 tour->restart();
                 return added(host, new TourOverlay(*tour, {}, {}))->skipButton();
             }},
            {"tour's next",
             [](QWidget* host, Kept& kept) {
                 auto defaults = std::make_shared<MemoryDefaults>();
                 auto tour = std::make_shared<Tour>(*defaults);
                 kept.push_back(defaults);
                 kept.push_back(tour);
                 tour->restart();
                 // The cast gives this lambda the QAbstractButton* return type that Make expects.
                 return static_cast<QAbstractButton*>(added(host, new TourOverlay(*tour, {}, {}))->forwardButton());
             }},
            {"report's close",
             [](QWidget*, Kept& kept) {
                 // A sheet of its own: the key goes to its window.
                 auto form =
                     IssueFormModel::create(GatewayClient(1, testToken, std::make_shared<ProofGate>()), std::nullopt,
                                            QStringLiteral("other"), std::chrono::milliseconds(30));
                 // The sheet never goes into the host. It becomes a window of its own and lives in
                 // kept, so the test function shows and activates it separately.
                 auto sheet = std::make_shared<IssueFormView>(form, [] {});
                 kept.push_back(sheet);
                 return sheet->closeButton();
             }},
            {"switch",
             [](QWidget* host, Kept&) {
                 return added(host, new VSwitch(VSwitch::Size::regular, Theme::switchOn, Theme::switchOff,
                                                QStringLiteral("Protection")));
             }},
            {"category switch",
             [](QWidget* host, Kept&) {
                 return added(host, new TriStateSwitch(Theme::switchOn, Theme::switchOff, QStringLiteral("All types")));
             }},
            {"check box",
             [](QWidget* host, Kept&) {
                 return added(host, new CheckBox(QStringLiteral("Attach")));
             }},
            {"segment",
             [](QWidget* host, Kept&) {
                 auto* control =
                     added(host, new SegmentedControl({{QStringLiteral("all"), QStringLiteral("All")},
                                                       {QStringLiteral("blocked"), QStringLiteral("Blocked")}},
                                                      32, 13, Theme::muted));
                 // value(1) takes the second segment and yields null if there are fewer than two,
                 // which QVERIFY(button) then catches.
                 return control->findChildren<QAbstractButton*>().value(1);
             }},
        };
        for (const auto& [name, make] : kinds) {
            // Enter (the keypad key) and Return are separate keys, so each gets its own row.
            for (const auto& [keyName, key] : {std::pair{"Enter", Qt::Key_Enter}, std::pair{"Return", Qt::Key_Return},
                                               std::pair{"Space", Qt::Key_Space}}) {
                QTest::addRow("%s, %s", name, keyName) << make << key;
            }
        }
    }
    // Presses the built button once with a key click. It then holds the key down, sends one
    // auto-repeated press and releases it, and expects exactly one more click.
    void enterAndSpacePressEveryButton() {
        QFETCH(Make, make);
        QFETCH(Qt::Key, key);
        Window window;
        QAbstractButton* button = make(&window.widget, m_kept);
        QVERIFY(button);
        QVERIFY(window.show());
        // The report sheet's button lives in its own top-level window, which must itself be active
        // before keyboard focus can land on the button.
        if (QWidget* own = button->window(); own != &window.widget) {
            own->show();
            own->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(own));
        }
        // A disabled button never emits clicked, so this check points a failure at the right
        // cause.
        QVERIFY(button->isEnabled());
        // Tab is given as the focus reason, the same reason keyboard navigation uses.
        button->setFocus(Qt::TabFocusReason);
        // setFocus() does nothing if the widget's focus policy refuses focus, so focus is checked
        // explicitly.
        QVERIFY(button->hasFocus());
        QSignalSpy clicked(button, &QAbstractButton::clicked);
        QTest::keyClick(button, key);
        QCOMPARE(clicked.size(), 1);
        // Held down, the key presses once.
        QTest::keyPress(button, key);
        // The final true marks the event as auto-repeated. Space carries the text " " as a real
        // key press does, while Enter and Return carry none.
        QKeyEvent repeat(QEvent::KeyPress, key, Qt::NoModifier, key == Qt::Key_Space ? QStringLiteral(" ") : QString(),
                         true);
        QCoreApplication::sendEvent(button, &repeat);
        QTest::keyRelease(button, key);
        // One click came from keyClick and one from the held press and release, so the repeated
        // press added nothing.
        QCOMPARE(clicked.size(), 2);
    }

    // The tray panel's rows and its card's controls from the keyboard, as from the mouse.
    void enterAndSpaceOnTheTrayPanel_data() {
        // Three rows, named by the accessible names of the panel's action rows, crossed with three
        // keys give nine cases.
        QTest::addColumn<QString>("row");
        QTest::addColumn<Qt::Key>("key");
        for (const char* row : {"Open Tarvine", "Check a prompt", "Quit"}) {
            for (const auto& [keyName, key] : {std::pair{"Enter", Qt::Key_Enter}, std::pair{"Return", Qt::Key_Return},
                                               std::pair{"Space", Qt::Key_Space}}) {
                QTest::addRow("%s, %s", row, keyName) << QString::fromLatin1(row) << key;
            }
        }
    }
    // The model is built but never started. The panel's two callbacks only count how often a
    // window is opened and how often quit is asked for.
    void enterAndSpaceOnTheTrayPanel() {
        QFETCH(QString, row);
        QFETCH(Qt::Key, key);
        TestPlatform fakes;
        AppModel model(quickConfig(), fakes.platform());
        int windows = 0;
        int quits = 0;
        Window window;
        auto* panel = added(&window.widget, new MenuBarPopover(
                                                trayParts(model), {}, [&] { ++windows; }, [&] { ++quits; }));
        QVERIFY(window.show());
        PopoverRow* target = nullptr;
        // Finds the row by its accessible name. If two rows share a name the last one wins, and if
        // none matches, target stays null and QVERIFY fails.
        for (PopoverRow* candidate : panel->actionRows()) {
            if (candidate->accessibleName() == row) {
                target = candidate;
            }
        }
        QVERIFY(target);
        target->setFocus(Qt::TabFocusReason);
        QTest::keyClick(target, key);
        // Opening and checking a prompt each open the window once. Only checking a prompt raises
        // the model's prompt request, and Quit opens no window.
        QCOMPARE(windows, row == QLatin1String("Quit") ? 0 : 1);
        QCOMPARE(model.promptRequest(), row == QLatin1String("Check a prompt") ? 1 : 0);
        QCOMPARE(quits, row == QLatin1String("Quit") ? 1 : 0);
    }

    // A ring shows on the control that keyboard navigation reached, and goes with the next mouse
    // press anywhere in the window; the next Tab brings it back. A click that moves focus leaves
    // no ring either; a clicked sidebar item takes the focus, so that what has it is the page shown.
    void focusRingsOnlyAfterKeyboardNavigation_data() {
        // Each row yields two controls with a 60-pixel blank widget between them, giving the mouse
        // empty space to click that is not a control.
        QTest::addColumn<MakePair>("make");
        QTest::addColumn<bool>("clickTakesFocus");
        // Calls the maker twice around the blank, so the first and second controls are of the same
        // kind. The blank gets an object name so the test can find it.
        const auto twice = [](const std::function<QAbstractButton*(QWidget*)>& one) {
            return MakePair([one](QWidget* host) {
                QAbstractButton* first = one(host);
                auto* blank = added(host, new QWidget);
                blank->setObjectName(QStringLiteral("blank"));
                blank->setFixedHeight(60);
                return std::pair{first, one(host)};
            });
        };
        QTest::newRow("tray panel row") << twice([](QWidget* host) {
            // The row gets a label laid out inside it at 36 pixels high, so its focus ring is
            // drawn over content as in the panel.
            auto* row = added(host, new PopoverRow(QStringLiteral("Open Tarvine")));
            row->setFixedHeight(36);
            auto* content = new QHBoxLayout(row);
            content->setContentsMargins(10, 0, 10, 0);
            content->addWidget(new TextLabel(row->accessibleName(), Fonts::sans(13), Theme::ink, row), 1,
                               Qt::AlignVCenter);
            return row;
        }) << true;
        QTest::newRow("switch") << twice([](QWidget* host) {
            return added(host, new VSwitch(VSwitch::Size::regular, Theme::switchOn, Theme::switchOff,
                                           QStringLiteral("Protection")));
        }) << true;
        QTest::newRow("segment") << MakePair([](QWidget* host) {
            auto* control = added(host, new SegmentedControl({{QStringLiteral("all"), QStringLiteral("All")},
                                                              {QStringLiteral("blocked"), QStringLiteral("Blocked")}},
                                                             32, 13, Theme::muted));
            // Selecting the first segment fixes which of the two is checked before the ring's
            // pixels are compared.
            control->setSelection(QStringLiteral("all"));
            auto* blank = added(host, new QWidget);
            blank->setObjectName(QStringLiteral("blank"));
            blank->setFixedHeight(60);
            const QList<QAbstractButton*> segments = control->findChildren<QAbstractButton*>();
            return std::pair{segments.value(0), segments.value(1)};
        }) << true;
        QTest::newRow("sidebar item") << MakePair([](QWidget* host) {
            auto* sidebar = added(host, new Sidebar(AppTab::home, ProtectionSummary::paused, AlertLayout::empty));
            auto* blank = added(host, new QWidget);
            blank->setObjectName(QStringLiteral("blank"));
            blank->setFixedHeight(60);
            return std::pair<QAbstractButton*, QAbstractButton*>{sidebar->item(AppTab::home),
                                                                 sidebar->item(AppTab::activity)};
        }) << true;
        // Every row sets clickTakesFocus to true.
        QTest::newRow("push button") << twice([](QWidget* host) {
            return added(host, new PrimaryButton(QStringLiteral("Install")));
        }) << true;
    }
    void focusRingsOnlyAfterKeyboardNavigation() {
        QFETCH(MakePair, make);
        QFETCH(bool, clickTakesFocus);
        Window window;
        const auto [first, second] = make(&window.widget);
        // qobject_cast returns null unless the first control is a SidebarItem. Only the sidebar
        // gets the taller 720-pixel window.
        window.widget.resize(420, qobject_cast<SidebarItem*>(first) ? 720 : 260);
        QVERIFY(first && second);
        auto* blank = window.widget.findChild<QWidget*>(QStringLiteral("blank"));
        QVERIFY(window.show());
        settle();
        // The window itself holds focus: the first Tab reaches the first control.
        window.widget.setFocus();
        // Captured before any keyboard navigation, so it shows the control with no ring.
        const QImage plain = look(first);

        QTest::keyClick(&window.widget, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), first);
        QVERIFY(FocusRing::visible(first));
        QVERIFY(look(first) != plain);
        // The data tag names the file with its spaces turned to dashes: "tray panel row" becomes
        // "keyboard-focus-ring-tray-panel-row".
        saveScreenshot(lightAndDark(&window.widget),
                       QStringLiteral("keyboard-focus-ring-") +
                           QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'));

        // The blank is a plain QWidget, which takes no focus by default. Focus stays on the first
        // control while only the ring goes.
        QTest::mouseClick(blank, Qt::LeftButton, {}, blank->rect().center());
        QCOMPARE(QApplication::focusWidget(), first);
        QVERIFY(!FocusRing::visible(first));
        QCOMPARE(look(first), plain);

        // Tab moves focus on and Backtab moves it back. Each keyboard move shows the ring again,
        // even after the mouse press that hid it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(QApplication::focusWidget() != first);
        QVERIFY(FocusRing::visible(QApplication::focusWidget()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), first);
        QVERIFY(FocusRing::visible(first));

        // The second control is clicked at its centre. With clickTakesFocus, focus moves to it,
        // and afterwards neither control shows a ring.
        QTest::mouseClick(second, Qt::LeftButton, {}, second->rect().center());
        QWidget* focused = QApplication::focusWidget();
        QCOMPARE(focused, clickTakesFocus ? second : first);
        QVERIFY(!FocusRing::visible(first));
        QVERIFY(!FocusRing::visible(second));
        // Nothing is drawn for that focus: taking it away changes no pixel.
        const QImage clicked = look(focused);
        window.widget.setFocus();
        QCOMPARE(look(focused), clicked);
    }

    // The tour card takes focus on its way forward, so Enter moves the tour on at once.
    void theTourCardTakesFocus() {
        // The button on the page gets focus first, so the test proves the card takes focus away
        // from it.
        MemoryDefaults defaults;
        Tour tour(defaults);
        Window window;
        auto* before = added(&window.widget, new PrimaryButton(QStringLiteral("On the page")));
        QVERIFY(window.show());
        before->setFocus();
        QCOMPARE(QApplication::focusWidget(), before);
        tour.restart();
        // The card is a child of the window, not a layout item, so it is shown on its own.
        auto* card = new TourOverlay(tour, {}, {}, &window.widget);
        card->show();
        // Focus may reach the forward button only after pending events run, so the comparison is
        // retried.
        QTRY_COMPARE(QApplication::focusWidget(), card->forwardButton());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // After restart() one Return press moves the tour from its first step to index 1.
        QCOMPARE(tour.index(), 1);
    }

    // Opened, the tray panel's first Tab reaches the card's control (the protection switch, or a
    // critical alert's button), then the rows from the top.
    void theTrayPanelTabsFromItsCardDown_data() {
        QTest::addColumn<bool>("critical");
        QTest::newRow("status card") << false;
        QTest::newRow("critical card") << true;
    }
    void theTrayPanelTabsFromItsCardDown() {
        QFETCH(bool, critical);
        TestPlatform fakes;
        AppModel model(quickConfig(), fakes.platform());
        // Protection off puts the switch on the status card.
        test::AppModelAccess::setStatus(model, status(Protection::off));
        if (critical) {
            // In the critical case an error status with a message replaces the off status, and the
            // card shows the alert's button instead of the switch.
            Status broken = status(Protection::error);
            broken.error = QStringLiteral("port taken");
            test::AppModelAccess::setStatus(model, broken);
        }
        Window window;
        auto* panel = added(&window.widget, new MenuBarPopover(
                                                trayParts(model), {}, [] {}, [] {}));
        QVERIFY(window.show());
        settle();
        QStringList order;
        // Four Tabs, each sent to the widget holding focus. The switch and the alert button are
        // named by identity, and the rows by their accessible names.
        for (int stop = 0; stop < 4; ++stop) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* focused = QApplication::focusWidget();
            if (focused == panel->protectionSwitch()) {
                order << QStringLiteral("switch");
            } else if (focused == panel->alertButton()) {
                order << QStringLiteral("alert button");
            } else {
                order << focused->accessibleName();
            }
        }
        // Only the first stop differs between the two rows. The three action rows follow in order
        // from the top.
        QCOMPARE(order, (QStringList{critical ? "alert button" : "switch", "Open Tarvine", "Check a prompt", "Quit"}));
    }

    // The first-run page starts on its first step's button, ring showing, not on a scroll area;
    // the first click takes the ring away.
    void theFirstRunStartsOnItsFirstControl_data() {
        // Run in English and Polish, so the focus placement holds for either language's captions.
        QTest::addColumn<QString>("language");
        QTest::newRow("en") << "en";
        QTest::newRow("pl") << "pl";
    }
    void theFirstRunStartsOnItsFirstControl() {
        QFETCH(QString, language);
        // init() puts English back before the next test.
        L10n::setLanguage(language);
        TestPlatform fakes;
        // The flag is stored in the defaults before the model and root view are built from them.
        fakes.defaults->setValue(Tour::flagKey, true);
        AppModel model(quickConfig(), fakes.platform());
        RootView root(model, fakes.defaults, std::function<void()>(), RootViewHooks{});
        root.resize(1000, 720);
        root.show();
        root.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&root));
        auto* setup = root.findChild<SetupScreen*>();
        // The setup screen must exist and be in its first-run form, or the rest of the checks do
        // not apply.
        QVERIFY(setup && setup->isFirstRun());
        QWidget* focused = QApplication::focusWidget();
        QVERIFY(focused);
        // A scroll area can take focus itself; the page must skip it.
        QVERIFY(!qobject_cast<QAbstractScrollArea*>(focused));
        // Focus must be on the step button inside the certificate card, not on any other focusable
        // widget.
        QCOMPARE(focused, setup->certificateCard()->findChild<SetupStepButton*>());
        QVERIFY(FocusRing::visible(focused));
        saveScreenshot(lightAndDark(&root), QStringLiteral("keyboard-firstrun-focus-") + language);

        // A mouse press on the wordmark, which is not a button, is enough to hide the ring.
        QTest::mouseClick(static_cast<QWidget*>(setup->frame()->wordmark()), Qt::LeftButton);
        QVERIFY(!FocusRing::visible(focused));
    }
};

QTEST_MAIN(KeyboardTest)
#include "tst_keyboard.moc"

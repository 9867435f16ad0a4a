// What a screen reader reads of the pages over the real accessibility bus, in English and Polish:
// an activity row's expanded state before and after Enter, each segmented control's checked radio
// button and its group's name, the sidebar in reading order, the login switch's description, and
// the application's top-level windows without the one a QQuickWidget renders into off screen.
// The application is on an X server with Qt's AT-SPI bridge on; the pyatspi client describe.py
// prints what it finds (one line per object: depth, role, name, states, description).

#include "FernholmApp/components/activity/EventRow.h"
#include "FernholmApp/components/activity/RedactionTable.h"
#include "FernholmApp/components/controls/SegmentedControl.h"
#include "FernholmApp/components/controls/VSwitch.h"
#include "FernholmApp/model/AppModel.h"
#include "FernholmApp/pages/activity/ActivityScreen.h"
#include "FernholmApp/pages/home/HomeScreen.h"
#include "FernholmApp/pages/settings/SettingsScreen.h"
#include "FernholmApp/shell/AccessibleApplication.h"
#include "FernholmApp/shell/Sidebar.h"
#include "FernholmKit/text/L10n.h"
#include "app/support/ActivityFeedAccess.h"
#include "app/support/AppModelAccess.h"
#include "app/support/AtspiTesting.h"
#include "app/support/TestPlatform.h"
#include "support/BuildTree.h"
#include "support/StatusFixtures.h"

#include <QAccessible>
#include <QApplication>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

using namespace fernholm;
using namespace fernholm::test;

Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// One object as the client printed it.
struct Read {
    int depth = 0;
    QString role;
    QString name;
    QStringList states;
    QString description;
};

QList<Read> parse(const QString& output) {
    QList<Read> all;
    for (const QString& line : output.split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList f = line.split(u'|');
        if (f.size() < 5) {
            continue;
        }
        all.append(Read{f[0].toInt(), f[1], f[2], f[3].split(u',', Qt::SkipEmptyParts), f.mid(4).join(u'|')});
    }
    return all;
}

// What the client reads under the object with `role` and `name`; fails the test when it finds none.
QList<Read> describe(const QStringList& arguments) {
    const AtspiClientRun client = runAtspiClient(fernholm::test::inSource(FERNHOLM_ATSPI_CLIENT), arguments);
    if (!client.finished || client.exitCode != 0) {
        qWarning().noquote() << "the client failed:" << client.output;
        return {};
    }
    return parse(client.output);
}

Event redactedEvent() {
    Event e;
    e.ts = QStringLiteral("2025-05-05T09:10:00Z");
    e.surface = QStringLiteral("claude_web");
    e.status = QStringLiteral("redacted");
    e.tokens = {QStringLiteral("[PERSON_1]"), QStringLiteral("[EMAIL_ADDRESS_1]")};
    e.entities = {{QStringLiteral("PERSON"), 1}, {QStringLiteral("EMAIL_ADDRESS"), 1}};
    return e;
}

// A model that never starts, trusted and protecting, with one redacted request.
struct Model {
    TestPlatform fakes;
    AppModel model{quickConfig(), fakes.platform()};
    Model() {
        AppModelAccess::setLink(model, SidecarLink::trusted);
        AppModelAccess::setStatus(model, status(Protection::on, true));
        ActivityFeedAccess::setRecentEvents(model.activity(), {redactedEvent()}, 0);
    }
};

// Without a window manager no window becomes active, so what has the focus is not asked here.
QStringList without(QStringList states, const QString& state) {
    states.removeAll(state);
    return states;
}

bool waitForBridge() {
    // The bridge connects to the bus in the background.
    return QTest::qWaitFor([] { return QAccessible::isActive(); }, 20000);
}

} // namespace

class AccessibleStatesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        QVERIFY2(QGuiApplication::platformName() == QLatin1String("xcb"),
                 qPrintable(QStringLiteral("needs an X server, runs on %1").arg(QGuiApplication::platformName())));
        const QString noBus = startAccessibilityBus();
        QVERIFY2(noBus.isEmpty(), qPrintable(noBus));
    }
    void cleanup() { L10n::setLanguage(QStringLiteral("en")); }

    // Enter on a row opens it, and a screen reader hears that the row is expanded.
    void rowExpandedState_data() {
        QTest::addColumn<QString>("page");
        QTest::newRow("activity") << QStringLiteral("activity");
        QTest::newRow("home, recent") << QStringLiteral("home");
    }
    void rowExpandedState() {
        QFETCH(QString, page);
        Model m;
        QWidget window;
        window.setWindowTitle(QStringLiteral("Rows"));
        auto* column = new QVBoxLayout(&window);
        if (page == QLatin1String("activity")) {
            column->addWidget(new ActivityScreen(m.model));
        } else {
            column->addWidget(new HomeScreen(m.model, AlertLayout{}, {}, {}));
        }
        window.resize(900, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(waitForBridge());
        const QList<EventRow*> rows = window.findChildren<EventRow*>();
        QCOMPARE(rows.size(), 1);
        EventRow* row = rows.first();
        const QString name = row->accessibleName();

        const QList<Read> before = describe({QStringLiteral("push button"), name});
        QVERIFY(!before.isEmpty());
        QCOMPARE(without(before.first().states, QStringLiteral("focused")), QStringList{QStringLiteral("expandable")});

        row->setFocus(Qt::TabFocusReason);
        QTest::keyClick(row, Qt::Key_Return);
        QVERIFY(row->isExpanded());
        const QList<Read> after = describe({QStringLiteral("push button"), name});
        QVERIFY(!after.isEmpty());
        QCOMPARE(without(after.first().states, QStringLiteral("focused")),
                 (QStringList{QStringLiteral("expandable"), QStringLiteral("expanded")}));
    }

    // Each segmented control is a group named by its label, of radio buttons, the chosen one checked.
    void segmentedControls_data() {
        QTest::addColumn<QString>("language");
        QTest::newRow("English") << QStringLiteral("en");
        QTest::newRow("Polish") << QStringLiteral("pl");
    }
    void segmentedControls() {
        QFETCH(QString, language);
        L10n::setLanguage(language);
        Model m;
        QWidget window;
        window.setWindowTitle(QStringLiteral("Controls"));
        auto* column = new QVBoxLayout(&window);
        column->addWidget(new SettingsScreen(
            m.model, m.fakes.defaults, {}, [] {}, [] {}, [](const QString&) {}));
        column->addWidget(new ActivityScreen(m.model));
        DetailRecord record;
        record.reqId = redactedEvent().ts;
        record.beforeText = QStringLiteral("Zapytaj Zofię Łukasiewicz o fakturę 🧾");
        record.afterText = QStringLiteral("Zapytaj [PERSON_1] o fakturę 🧾");
        column->addWidget(new RedactionTable(DetailFetchState::loaded(record)));
        window.resize(1000, 900);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(waitForBridge());

        // Group name, then each option and whether it is checked, as the page shows them.
        for (SegmentedControl* control : window.findChildren<SegmentedControl*>()) {
            const QString group = control->accessibleName();
            QVERIFY2(!group.isEmpty(), "a segmented control without a name");
            QStringList expected;
            for (int i = 0; i < control->options().size(); ++i) {
                expected << control->options()[i].label + (i == control->selectedIndex() ? "=checked" : "");
            }
            const QList<Read> read = describe({QStringLiteral("panel"), group});
            QVERIFY2(!read.isEmpty(), qPrintable(group));
            QStringList heard;
            for (const Read& r : read) {
                if (r.depth == 1) {
                    QCOMPARE(r.role, QStringLiteral("radio button"));
                    heard << r.name + (r.states.contains(QStringLiteral("checked")) ? "=checked" : "");
                }
            }
            QCOMPARE(heard, expected);
        }
        const QStringList names = [&] {
            QStringList all;
            for (SegmentedControl* control : window.findChildren<SegmentedControl*>()) {
                all << control->accessibleName();
            }
            return all;
        }();
        const QStringList wanted = language == QLatin1String("pl")
                                       ? QStringList{"Język", "Wygląd", "Pokaż", "Widok"}
                                       : QStringList{"Language", "Appearance", "Show", "View"};
        QCOMPARE(names, wanted);
    }

    // The sidebar is read top to bottom: the wordmark, the items, each caption before its items.
    void sidebarReadingOrder_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("English") << QStringLiteral("en")
                                 << QStringList{"heading:Tarvine",       "push button:Home",
                                                "push button:Activity",  "heading:Protection",
                                                "push button:Providers", "push button:Redaction rules",
                                                "heading:Studio",        "push button:Prompts",
                                                "push button:Documents", "push button:Settings"};
        QTest::newRow("Polish") << QStringLiteral("pl")
                                << QStringList{"heading:Tarvine",       "push button:Start",
                                               "push button:Aktywność", "heading:Ochrona",
                                               "push button:Dostawcy",  "push button:Reguły ukrywania",
                                               "heading:Studio",        "push button:Prompty",
                                               "push button:Dokumenty", "push button:Ustawienia"};
    }
    void sidebarReadingOrder() {
        QFETCH(QString, language);
        QFETCH(QStringList, expected);
        L10n::setLanguage(language);
        QWidget window;
        window.setWindowTitle(QStringLiteral("Sidebar"));
        auto* column = new QVBoxLayout(&window);
        column->addWidget(new Sidebar(AppTab::home, ProtectionSummary::protected_, AlertLayout{}));
        window.resize(240, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(waitForBridge());
        QStringList heard;
        for (const Read& r : describe({QStringLiteral("filler"), QStringLiteral("Sidebar")})) {
            if (r.role == QLatin1String("heading") || r.role == QLatin1String("push button")) {
                heard << r.role + u':' + r.name;
            }
        }
        QCOMPARE(heard, expected);
    }

    // The login switch says what its detail line says, also when that line is an error.
    void loginSwitchDescription_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<std::optional<QString>>("error");
        QTest::newRow("English") << QStringLiteral("en") << std::optional<QString>();
        QTest::newRow("Polish") << QStringLiteral("pl") << std::optional<QString>();
        QTest::newRow("an error, Polish")
            << QStringLiteral("pl")
            << std::optional<QString>(
                   QStringLiteral("Nie można zmienić: katalog ~/.config/autostart jest tylko do odczytu"));
    }
    void loginSwitchDescription() {
        QFETCH(QString, language);
        QFETCH(std::optional<QString>, error);
        L10n::setLanguage(language);
        Model m;
        AppModelAccess::setLoginItemError(m.model, error);
        QWidget window;
        window.setWindowTitle(QStringLiteral("Settings"));
        auto* column = new QVBoxLayout(&window);
        column->addWidget(new SettingsScreen(
            m.model, m.fakes.defaults, {}, [] {}, [] {}, [](const QString&) {}));
        window.resize(900, 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(waitForBridge());
        const QString title = fernholm::tr("Open Tarvine when you log in");
        const QString detail = error ? *error : fernholm::tr("Protection comes back on by itself after a restart.");
        const QList<Read> read = describe({QStringLiteral("check box"), title});
        QVERIFY(!read.isEmpty());
        QCOMPARE(read.first().description, detail);
    }

    // A QQuickWidget's off-screen window is no top level a screen reader lists.
    void noOffscreenTopLevel() {
        QWidget window;
        window.setWindowTitle(QStringLiteral("Studio"));
        auto* column = new QVBoxLayout(&window);
        column->addWidget(new QQuickWidget);
        window.resize(300, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(waitForBridge());
        // Qt makes the window, and counts it among the application's windows.
        const QWindowList windows = QGuiApplication::topLevelWindows();
        QVERIFY(std::any_of(windows.cbegin(), windows.cend(),
                            [](const QWindow* w) { return w->title() == QLatin1String("Offscreen"); }));
        QStringList heard;
        for (const Read& r : describe({QStringLiteral("app")})) {
            heard << r.name;
        }
        QVERIFY2(heard.contains(QStringLiteral("Studio")), qPrintable(heard.join(u',')));
        QVERIFY2(!heard.contains(QStringLiteral("Offscreen")), qPrintable(heard.join(u',')));
    }
};

int main(int argc, char** argv) {
    // As the program does: before the application object, whose accessible object is made once.
    installAccessibleApplication();
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QApplication app(argc, argv);
    AccessibleStatesTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_accessiblestates.moc"

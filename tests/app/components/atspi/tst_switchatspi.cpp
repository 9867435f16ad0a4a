#include "FernholmApp/components/controls/VSwitch.h"
#include "FernholmApp/theme/Theme.h"
#include "support/BuildTree.h"

#include "app/support/AtspiTesting.h"

#include <QAccessible>
#include <QApplication>
#include <QHBoxLayout>
#include <QSignalSpy>
#include <QTest>

using namespace fernholm;

// An assistive technology flips the switch over the real accessibility bus: the application is on
// an X server with Qt's AT-SPI bridge on, and a pyatspi client finds the switch by its label and
// runs its "Toggle" action.
class SwitchAtspiTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void toggleOverTheAccessibilityBus() {
        QVERIFY2(QGuiApplication::platformName() == QLatin1String("xcb"),
                 qPrintable(QStringLiteral("needs an X server, runs on %1").arg(QGuiApplication::platformName())));
        const QString noBus = test::startAccessibilityBus();
        QVERIFY2(noBus.isEmpty(), qPrintable(noBus));

        QWidget window;
        window.setWindowTitle(QStringLiteral("Switch"));
        auto* layout = new QHBoxLayout(&window);
        auto* control =
            new VSwitch(VSwitch::Size::hero, Theme::live, Theme::heroOffTrack, QStringLiteral("Protection"));
        layout->addWidget(control);
        connect(control, &VSwitch::toggleRequested, control, &VSwitch::setOn);
        QSignalSpy requested(control, &VSwitch::toggleRequested);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY_WITH_TIMEOUT(QAccessible::isActive(), 20000); // the bridge connects to the bus in the background

        const test::AtspiClientRun client =
            test::runAtspiClient(fernholm::test::inSource(FERNHOLM_ATSPI_CLIENT), {QStringLiteral("Protection")});
        QVERIFY2(client.finished, "the client did not finish in time");
        QVERIFY2(client.exitCode == 0, qPrintable(client.output));
        QCOMPARE(client.output.trimmed(), QStringLiteral("toggled"));
        QCOMPARE(requested.count(), 1);
        QCOMPARE(requested.first().at(0).toBool(), true);
        QVERIFY(control->isOn());
    }
};

QTEST_MAIN(SwitchAtspiTest)
#include "tst_switchatspi.moc"

#include "FernholmApp/pages/workbench/WorkbenchChipRow.h"
#include "support/BuildTree.h"

#include "app/support/AtspiTesting.h"

#include <QAccessible>
#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace fernholm;

// An assistive technology reads the workbench's chips and presses one over the real
// accessibility bus: the application is on an X server with Qt's AT-SPI bridge on, and a pyatspi
// client finds the row by its name, lists its chips and runs one chip's "Press" action.
class ChipRowAtspiTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readAndPressOverTheAccessibilityBus() {
        QVERIFY2(QGuiApplication::platformName() == QLatin1String("xcb"),
                 qPrintable(QStringLiteral("needs an X server, runs on %1").arg(QGuiApplication::platformName())));
        const QString noBus = test::startAccessibilityBus();
        QVERIFY2(noBus.isEmpty(), qPrintable(noBus));

        QWidget window;
        window.setWindowTitle(QStringLiteral("Chips"));
        window.resize(600, 200);
        auto* row = new WorkbenchChipRow;
        (new QVBoxLayout(&window))->addWidget(row);
        const WorkbenchItem anna{QStringLiteral("anna@example.com"), QStringLiteral("[EMAIL_ADDRESS_1]"),
                                 QStringLiteral("Email address")};
        const WorkbenchItem invoice{QStringLiteral("invoice"), QStringLiteral("[HIDDEN_1]"), QStringLiteral("Hidden")};
        const WorkbenchItem john{QStringLiteral("John Smith"), std::nullopt, QStringLiteral("Restored")};
        row->setChips({WorkbenchChip(anna, false), WorkbenchChip(invoice, true), WorkbenchChip(john, false)});
        QSignalSpy clicked(row, &WorkbenchChipRow::chipClicked);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY_WITH_TIMEOUT(QAccessible::isActive(), 20000); // the bridge connects to the bus in the background

        const test::AtspiClientRun client = test::runAtspiClient(
            fernholm::test::inSource(FERNHOLM_ATSPI_CLIENT),
            {QStringLiteral("Found values"), QStringLiteral("Hidden by you, invoice, [HIDDEN_1]")});
        QVERIFY2(client.finished, "the client did not finish in time");
        QVERIFY2(client.exitCode == 0, qPrintable(client.output));
        QCOMPARE(client.output.trimmed().split(QLatin1Char('\n')),
                 (QStringList{"push button|Email address, anna@example.com, [EMAIL_ADDRESS_1]",
                              "push button|Hidden by you, invoice, [HIDDEN_1]", "push button|John Smith, Shown",
                              "pressed"}));
        QTRY_COMPARE(clicked.count(), 1);
        QCOMPARE(clicked.first().at(0).value<WorkbenchItem>(), invoice);
    }
};

QTEST_MAIN(ChipRowAtspiTest)
#include "tst_chiprowatspi.moc"

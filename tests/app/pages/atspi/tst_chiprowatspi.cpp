#include "FernholmApp/pages/workbench/WorkbenchChipRow.h"

#include <QAccessible>
#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QProcess>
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
        // Qt's bridge joins the accessibility bus once that bus's launcher is on the session bus;
        // asking for its address starts it (a desktop session starts it at login).
        const QDBusReply<QString> address = QDBusConnection::sessionBus().call(
            QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                           QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress")));
        QVERIFY2(address.isValid(), qPrintable(address.error().message()));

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

        QProcess client;
        client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Debian's own interpreter, the one python3-pyatspi is installed for.
        client.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral(FERNHOLM_ATSPI_CLIENT), QString::number(QCoreApplication::applicationPid()),
                      QStringLiteral("Found values"), QStringLiteral("Hidden by you, invoice, [HIDDEN_1]")});
        QVERIFY2(client.waitForStarted(), qPrintable(client.errorString()));
        // The client calls into this process: the event loop has to run while it works.
        QTRY_VERIFY_WITH_TIMEOUT(client.state() == QProcess::NotRunning, 45000);
        const QString output = QString::fromUtf8(client.readAllStandardOutput());
        QCOMPARE(client.exitStatus(), QProcess::NormalExit);
        QVERIFY2(client.exitCode() == 0, qPrintable(output));
        QCOMPARE(output.trimmed().split(QLatin1Char('\n')),
                 (QStringList{"push button|Email address, anna@example.com, [EMAIL_ADDRESS_1]",
                              "push button|Hidden by you, invoice, [HIDDEN_1]", "push button|John Smith, Shown",
                              "pressed"}));
        QTRY_COMPARE(clicked.count(), 1);
        QCOMPARE(clicked.first().at(0).value<WorkbenchItem>(), invoice);
    }
};

QTEST_MAIN(ChipRowAtspiTest)
#include "tst_chiprowatspi.moc"

// An application started before the desktop's tray (an autostart that runs before the panel):
// under an X server with no tray, the shell runs without an icon; once trayer takes the tray's
// selection, the icon appears in it; when the tray goes, the window is not left hidden, and when
// it comes back, so does the icon. The test starts trayer itself (see tst_latetray.cmake).
#include "FernholmApp/model/AppModel.h"
#include "FernholmApp/shell/FernholmApplication.h"
#include "FernholmApp/shell/MainWindow.h"
#include "FernholmApp/shell/tray/MenuBarPopover.h"
#include "FernholmApp/shell/tray/TrayHost.h"
#include "FernholmKit/text/L10n.h"
#include "app/support/TestPlatform.h"
#include "app/support/ViewTesting.h"

#include <QGuiApplication>
#include <QProcess>
#include <QSystemTrayIcon>
#include <QTest>

using namespace fernholm;
using namespace fernholm::test;

class LateTrayTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        useBundledResources();
        L10n::setLanguage(QStringLiteral("en"));
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    }

    void theIconAppearsWhenTheTrayDoes() {
        QVERIFY2(!TrayHost::available(), "a tray is already running on this display");
        TestPlatform fakes;
        fakes.defaults->setValue(RootView::setupKey, true);
        fakes.defaults->setValue(Tour::flagKey, true);
        ShellOptions options;
        options.config = quickConfig();
        options.platform = fakes.platform();
        options.exitLoop = [] {
        };
        FernholmApplication shell(std::move(options));
        shell.showWindow();
        QVERIFY(!shell.tray());

        // With no tray, closing minimises the window: hidden, it would leave nothing on screen.
        shell.window()->close();
        QVERIFY(shell.window()->isMinimized());
        QVERIFY(shell.window()->isVisible());
        QVERIFY(!shell.model().isShutDown());

        QProcess trayer;
        trayer.setProcessChannelMode(QProcess::ForwardedChannels);
        const auto startTrayer = [&trayer] {
            trayer.start(QStringLiteral("trayer"),
                         {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"),
                          QStringLiteral("right"), QStringLiteral("--widthtype"), QStringLiteral("request"),
                          QStringLiteral("--height"), QStringLiteral("24")});
            return trayer.waitForStarted();
        };
        QVERIFY2(startTrayer(), "trayer is not installed (scripts/install-deps installs it)");
        QTRY_VERIFY_WITH_TIMEOUT(shell.tray(), 20'000);
        QCOMPARE(shell.tray()->presence(), TrayHost::Presence::embedded);
        QVERIFY(shell.tray()->trayIcon()->isVisible());
        // Embedded: the tray gave the icon its place.
        QTRY_VERIFY_WITH_TIMEOUT(!shell.tray()->trayIcon()->geometry().isEmpty(), 20'000);
        // With the icon in the tray, closing puts the window away in it.
        shell.showWindow();
        shell.window()->close();
        QVERIFY(!shell.window()->isVisible());

        // The tray goes (its panel crashed, say): the window put away in it comes back minimised,
        // and closing minimises again.
        trayer.kill();
        QVERIFY(trayer.waitForFinished());
        QTRY_COMPARE_WITH_TIMEOUT(shell.tray()->presence(), TrayHost::Presence::none, 20'000);
        QTRY_VERIFY_WITH_TIMEOUT(shell.window()->isVisible(), 20'000);
        QVERIFY(shell.window()->isMinimized());
        shell.showWindow();
        shell.window()->close();
        QVERIFY(shell.window()->isVisible());

        // It comes back: so does the icon.
        QVERIFY(startTrayer());
        QTRY_COMPARE_WITH_TIMEOUT(shell.tray()->presence(), TrayHost::Presence::embedded, 20'000);
        QTRY_VERIFY_WITH_TIMEOUT(!shell.tray()->trayIcon()->geometry().isEmpty(), 20'000);
        trayer.terminate();
        trayer.waitForFinished();
    }
};

QTEST_MAIN(LateTrayTest)
#include "tst_latetray.moc"

// The application follows the desktop's colour scheme where the user left the appearance at
// "System": the desktop's settings portal (tests/support/settings_portal.py, see
// tst_desktopscheme.cmake) says prefer-dark or prefer-light, at the start and while it runs, and
// the main window's own pixels turn dark and back. A choice of "Light" or "Dark" stands whatever
// the desktop says, and a change of it while the program runs is followed too.
#include "FernholmApp/model/AppModel.h"
#include "FernholmApp/model/AppPreferences.h"
#include "FernholmApp/shell/FernholmApplication.h"
#include "FernholmApp/shell/MainWindow.h"
#include "FernholmApp/theme/Appearance.h"
#include "FernholmKit/text/L10n.h"
#include "app/support/TestPlatform.h"
#include "app/support/ViewTesting.h"
#include "support/BuildTree.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QProcess>
#include <QTest>

using namespace fernholm;
using namespace fernholm::test;

namespace {

constexpr int patienceMs = 20'000;

// The desktop's settings portal, as a process of its own on the session bus.
class SettingsPortal {
public:
    ~SettingsPortal() {
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }
    bool start(uint scheme) {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral("/usr/bin/python3"),
                        {fernholm::test::inSource(FERNHOLM_SETTINGS_PORTAL), QStringLiteral("--color-scheme"),
                         QString::number(scheme)});
        return m_process.waitForStarted() && m_process.waitForReadyRead(patienceMs) &&
               m_process.readLine().trimmed() == "ready";
    }
    // The user switches the desktop's style: the portal announces the new value.
    bool flip(uint scheme) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.portal.Desktop"), QStringLiteral("/org/freedesktop/portal/desktop"),
            QStringLiteral("org.fernholm.test.SettingsPortal"), QStringLiteral("SetColorScheme"));
        call << scheme;
        QDBusPendingCall pending = QDBusConnection::sessionBus().asyncCall(call);
        return QTest::qWaitFor([&] { return pending.isFinished(); }, patienceMs) && !pending.isError();
    }

private:
    QProcess m_process;
};

// The window's background beside the sidebar's entries, as the window draws it.
QColor windowBackground(QWidget* window) {
    const QImage corner = window->grab(QRect(0, window->height() - 12, 12, 12)).toImage();
    return corner.pixelColor(corner.width() / 2, corner.height() / 2);
}

bool isDark(QWidget* window) {
    return windowBackground(window).lightness() < 64;
}

bool isLight(QWidget* window) {
    return windowBackground(window).lightness() > 200;
}

} // namespace

class DesktopSchemeTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        useBundledResources();
        L10n::setLanguage(QStringLiteral("en"));
        QVERIFY2(QDBusConnection::sessionBus().isConnected(), "run on a private session bus (with-secret-service.sh)");
    }

    // `stored`: the appearance the user chose before the start. `atStart`, then each of
    // `flips`: the portal's colour scheme; `dark`: whether the window is dark at the start and
    // after each flip.
    void theWindowFollowsTheDesktop_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<uint>("atStart");
        QTest::addColumn<QList<uint>>("flips");
        QTest::addColumn<QList<bool>>("dark");
        QTest::newRow("System: the desktop turns dark, and light again")
            << "system" << 2u << QList<uint>{1, 2} << QList<bool>{false, true, false};
        QTest::newRow("System: dark before the start, then no preference")
            << "system" << 1u << QList<uint>{0} << QList<bool>{true, false};
        QTest::newRow("Light chosen: the desktop's dark is not followed")
            << "light" << 1u << QList<uint>{2, 1} << QList<bool>{false, false, false};
        QTest::newRow("Dark chosen: the desktop's light is not followed")
            << "dark" << 2u << QList<uint>{1, 2} << QList<bool>{true, true, true};
    }
    void theWindowFollowsTheDesktop() {
        QFETCH(QString, stored);
        QFETCH(uint, atStart);
        QFETCH(QList<uint>, flips);
        QFETCH(QList<bool>, dark);
        SettingsPortal portal;
        QVERIFY2(portal.start(atStart),
                 "the settings portal did not start (scripts/install-deps installs python3-dbus)");

        TestPlatform fakes;
        fakes.defaults->setValue(RootView::setupKey, true);
        fakes.defaults->setValue(Tour::flagKey, true);
        fakes.defaults->setValue(AppPreferences::appearanceKey, stored);
        ShellOptions options;
        options.config = quickConfig();
        options.platform = fakes.platform();
        options.tray = false;
        options.exitLoop = [] {
        };
        FernholmApplication shell(std::move(options));
        shell.showWindow();
        MainWindow* window = shell.window();
        const auto schemeIs = [&](bool wanted) {
            return wanted ? isDark(window) : isLight(window);
        };
        QTRY_VERIFY2_WITH_TIMEOUT(schemeIs(dark.at(0)), qPrintable(describe(windowBackground(window))), patienceMs);
        for (int i = 0; i < flips.size(); ++i) {
            QVERIFY(portal.flip(flips.at(i)));
            QTRY_VERIFY2_WITH_TIMEOUT(schemeIs(dark.at(i + 1)), qPrintable(describe(windowBackground(window))),
                                      patienceMs);
            if (dark.at(i + 1) && stored == QLatin1String("system")) {
                QVERIFY(!saveScreenshot(window->grab().toImage(), QStringLiteral("desktopscheme-dark")).isEmpty());
            }
        }
    }

    // Chosen "Light" while the desktop prefers dark, then "System" while the program runs: the
    // window turns dark at once.
    void choosingSystemWhileRunningFollowsTheDesktop() {
        SettingsPortal portal;
        QVERIFY(portal.start(1));
        TestPlatform fakes;
        fakes.defaults->setValue(RootView::setupKey, true);
        fakes.defaults->setValue(Tour::flagKey, true);
        fakes.defaults->setValue(AppPreferences::appearanceKey, QStringLiteral("light"));
        ShellOptions options;
        options.config = quickConfig();
        options.platform = fakes.platform();
        options.tray = false;
        options.exitLoop = [] {
        };
        FernholmApplication shell(std::move(options));
        shell.showWindow();
        QTRY_VERIFY_WITH_TIMEOUT(isLight(shell.window()), patienceMs);
        shell.model().storeSetting(AppPreferences::appearanceKey, QStringLiteral("system"));
        AppPreferences::applyAppearance(QStringLiteral("system"));
        QTRY_VERIFY_WITH_TIMEOUT(isDark(shell.window()), patienceMs);
    }
};

QTEST_MAIN(DesktopSchemeTest)
#include "tst_desktopscheme.moc"

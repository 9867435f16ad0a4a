// The desktop proxy tool against real GSettings, on the keyfile backend in a temporary
// configuration folder (set up in main, before GIO is first used).

#include "FernholmKit/platform/DesktopProxyTool.h"
#include "FernholmKit/supervision/SystemProxyCleaner.h"
#include "support/DesktopProxySettings.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace fernholm;
using namespace fernholm::test;

// Lets UserProxy be stored as QTest row data, as in the std::optional<UserProxy> column of
// clearDesktop_data.
Q_DECLARE_METATYPE(fernholm::UserProxy)

namespace {

// What another process reading the settings store sees.
QString readElsewhere(const QString& schema, const QString& key) {
    // A separate gsettings process reads the same keyfile store, so a match shows the value
    // reached the backend and is not only held in this process. Values come back in GVariant text
    // form, with strings in single quotes.
    QProcess gsettings;
    gsettings.start(QStringLiteral("gsettings"), {QStringLiteral("get"), schema, key});
    // A failure yields marker text that no single-quoted value can equal, so a later comparison
    // fails instead of passing.
    if (!gsettings.waitForFinished() || gsettings.exitCode() != 0) {
        return QStringLiteral("(gsettings failed)");
    }
    return QString::fromUtf8(gsettings.readAllStandardOutput()).trimmed();
}

} // namespace

class GSettingsProxyTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        // Never the desktop's real settings.
        verifyDesktopProxyTestSetup();
    }

    // Each row stores "before", runs the tool with the arguments, and expects both its answer text
    // and the desktop state "after"; an empty optional answer means the tool refused the command.
    void commands_data() {
        QTest::addColumn<DesktopProxy>("before");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<std::optional<QString>>("answer");
        QTest::addColumn<DesktopProxy>("after");
        using Answer = std::optional<QString>;
        const DesktopProxy clean;
        const DesktopProxy ours = DesktopProxy::manual(48080);

        QTest::newRow("list the one service")
            << clean << QStringList{"-listallnetworkservices"}
            << Answer("An asterisk (*) denotes that a network service is disabled.\nDesktop\n") << clean;
        QTest::newRow("web proxy, manual") << ours << QStringList{"-getwebproxy", "Desktop"}
                                           << Answer("Enabled: Yes\nServer: 127.0.0.1\nPort: 48080\n") << ours;
        DesktopProxy otherHttps = ours;
        otherHttps.httpsHost = "proxy.corp.example";
        otherHttps.httpsPort = 3128;
        QTest::newRow("secure web proxy, manual")
            << otherHttps << QStringList{"-getsecurewebproxy", "Desktop"}
            << Answer("Enabled: Yes\nServer: proxy.corp.example\nPort: 3128\n") << otherHttps;
        DesktopProxy notManual = ours;
        notManual.mode = "none";
        // Manual mode is required: with mode "none" the answer is "Enabled: No", although server
        // and port are still reported.
        QTest::newRow("a host without manual mode is off")
            << notManual << QStringList{"-getwebproxy", "Desktop"}
            << Answer("Enabled: No\nServer: 127.0.0.1\nPort: 48080\n") << notManual;
        DesktopProxy noHost = ours;
        noHost.httpHost.clear();
        QTest::newRow("manual mode without a host is off") << noHost << QStringList{"-getwebproxy", "Desktop"}
                                                           << Answer("Enabled: No\nServer: \nPort: 48080\n") << noHost;

        DesktopProxy httpOff = ours;
        httpOff.httpHost.clear();
        // Switching web off clears only the HTTP host; the port stays 48080, and the mode stays
        // manual because the secure host is still set.
        QTest::newRow("switch off web, secure stays manual")
            << ours << QStringList{"-setwebproxystate", "Desktop", "off"} << Answer("") << httpOff;
        DesktopProxy bothOff = httpOff;
        bothOff.httpsHost.clear();
        bothOff.mode = "none";
        // Clearing the last manual host also sets the mode to "none".
        QTest::newRow("switch off the last host, mode none")
            << httpOff << QStringList{"-setsecurewebproxystate", "Desktop", "off"} << Answer("") << bothOff;
        DesktopProxy withSocks = httpOff;
        withSocks.socksHost = "socks.example";
        DesktopProxy socksLeft = withSocks;
        socksLeft.httpsHost.clear();
        // A SOCKS host still counts as a manual host, so the mode stays manual when the secure
        // host is cleared.
        QTest::newRow("another manual host keeps manual mode")
            << withSocks << QStringList{"-setsecurewebproxystate", "Desktop", "off"} << Answer("") << socksLeft;
        DesktopProxy automatic = notManual;
        automatic.mode = "auto";
        automatic.autoconfigUrl = "http://wpad.example/proxy.pac";
        DesktopProxy automaticCleared = automatic;
        automaticCleared.httpHost.clear();
        // In automatic mode the host is cleared, but the mode and the autoconfiguration URL are
        // kept.
        QTest::newRow("an automatic mode is left alone")
            << automatic << QStringList{"-setwebproxystate", "Desktop", "off"} << Answer("") << automaticCleared;
        DesktopProxy company = httpOff;
        company.httpHost = "corp-proxy.example";
        company.httpPort = 3128;
        QTest::newRow("a web proxy set by hand")
            << httpOff << QStringList{"-setwebproxy", "Desktop", "corp-proxy.example", "3128"} << Answer("") << company;
        DesktopProxy companyOnly = clean;
        companyOnly.mode = "manual";
        companyOnly.httpsHost = "corp-proxy.example";
        companyOnly.httpsPort = 8443;
        // Setting a host from a clean state also switches the mode to manual.
        QTest::newRow("a secure web proxy set by hand, from none")
            << clean << QStringList{"-setsecurewebproxy", "Desktop", "corp-proxy.example", "8443"} << Answer("")
            << companyOnly;
        // The port has to parse as a whole number: "80a" is refused and nothing is written.
        QTest::newRow("a port that is no port")
            << clean << QStringList{"-setwebproxy", "Desktop", "corp-proxy.example", "80a"} << Answer() << clean;
        // Only "off" is accepted for a proxy state; only "on" for automatic discovery, below.
        QTest::newRow("switching on is not offered")
            << httpOff << QStringList{"-setwebproxystate", "Desktop", "on"} << Answer() << httpOff;

        DesktopProxy pac = clean;
        pac.mode = "auto";
        pac.autoconfigUrl = "http://wpad.example/proxy.pac";
        QTest::newRow("automatic configuration URL")
            << clean << QStringList{"-setautoproxyurl", "Desktop", "http://wpad.example/proxy.pac"} << Answer("")
            << pac;
        DesktopProxy discovery = clean;
        discovery.mode = "auto";
        QTest::newRow("automatic discovery on")
            << clean << QStringList{"-setproxyautodiscovery", "Desktop", "on"} << Answer("") << discovery;
        QTest::newRow("automatic discovery off is not offered")
            << ours << QStringList{"-setproxyautodiscovery", "Desktop", "off"} << Answer() << ours;

        QTest::newRow("bypass domains") << clean << QStringList{"-getproxybypassdomains", "Desktop"}
                                        << Answer("localhost\n127.0.0.0/8\n::1\n") << clean;
        DesktopProxy noBypass = clean;
        noBypass.ignoreHosts.clear();
        // With an empty list the answer is a sentence that names the service given, not an empty
        // text.
        QTest::newRow("no bypass domains") << noBypass << QStringList{"-getproxybypassdomains", "Desktop"}
                                           << Answer("There aren't any bypass domains set on Desktop.\n") << noBypass;
        DesktopProxy bypassSet = clean;
        bypassSet.ignoreHosts = QStringList{"*.corp.example", "10.0.0.0/8"};
        QTest::newRow("set bypass domains")
            << clean << QStringList{"-setproxybypassdomains", "Desktop", "*.corp.example", "10.0.0.0/8"} << Answer("")
            << bypassSet;

        // The desktop has one proxy setting: the connection the gateway names is that setting too.
        QTest::newRow("the gateway's service, read")
            << ours << QStringList{"-getwebproxy", "Wired connection 1"}
            << Answer("Enabled: Yes\nServer: 127.0.0.1\nPort: 48080\n") << ours;
        // Any service name reaches the one desktop setting: here switching off "Wired connection
        // 1" changes exactly what switching off "Desktop" would.
        QTest::newRow("the gateway's service, switched off")
            << ours << QStringList{"-setwebproxystate", "Wired connection 1", "off"} << Answer("") << httpOff;
        QTest::newRow("the gateway's service, no bypass domains")
            << noBypass << QStringList{"-getproxybypassdomains", "Wi-Fi"}
            << Answer("There aren't any bypass domains set on Wi-Fi.\n") << noBypass;
        // Malformed calls (empty service, unknown verb, missing or extra arguments) are all
        // refused and leave the settings untouched.
        QTest::newRow("an empty service") << ours << QStringList{"-setwebproxystate", "", "off"} << Answer() << ours;
        QTest::newRow("another verb") << ours << QStringList{"-getinfo", "Desktop"} << Answer() << ours;
        QTest::newRow("no service") << ours << QStringList{"-getwebproxy"} << Answer() << ours;
        QTest::newRow("no arguments") << ours << QStringList{} << Answer() << ours;
        QTest::newRow("listing with arguments")
            << ours << QStringList{"-listallnetworkservices", "Desktop"} << Answer() << ours;
    }
    void commands() {
        QFETCH(DesktopProxy, before);
        QFETCH(QStringList, arguments);
        QFETCH(std::optional<QString>, answer);
        QFETCH(DesktopProxy, after);
        storeDesktopProxy(before);
        // Checks the store and load helpers round-trip before the tool's effect is judged by the
        // same load.
        QCOMPARE(loadDesktopProxy(), before);
        // Built with no schema folder, unlike desktopWithoutTheProxySchema, which passes one of
        // its own.
        QCOMPARE(DesktopProxyTool()(arguments), answer);
        QCOMPARE(loadDesktopProxy(), after);
    }

    // The cleaner with the platform's own tool, from the thread pool, as the watch and the
    // shutdown run it.
    void clearDesktop_data() {
        QTest::addColumn<QString>("service"); // as the gateway reported it
        QTest::addColumn<DesktopProxy>("before");
        QTest::addColumn<QByteArray>("parked"); // empty: no parked file
        QTest::addColumn<QList<QStringList>>("ran");
        QTest::addColumn<DesktopProxy>("after");
        QTest::addColumn<std::optional<UserProxy>>("user"); // noted before the launch

        // "Switched off" keeps both ports at 48080 but clears the hosts, and the mode falls back
        // to "none".
        DesktopProxy off;
        off.httpPort = off.httpsPort = 48080;
        QTest::newRow("both ours, nothing parked") << "Desktop" << DesktopProxy::manual(48080) << QByteArray()
                                                   << QList<QStringList>{{"-setwebproxystate", "Desktop", "off"},
                                                                         {"-setsecurewebproxystate", "Desktop", "off"}}
                                                   << off << std::optional<UserProxy>();

        DesktopProxy restored = off;
        restored.mode = "auto";
        restored.autoconfigUrl = "http://wpad.example/proxy.pac";
        // The parked exceptions are localhost and *.corp.example; localhost is already among the
        // defaults, so the restored list is the defaults plus *.corp.example only.
        restored.ignoreHosts = defaultIgnoreHosts + QStringList{"*.corp.example"};
        QTest::newRow("both ours, automatic settings parked")
            << "Desktop" << DesktopProxy::manual(48080)
            << QByteArray("{\"Desktop\":{\"pac_url\":\"http://wpad.example/proxy.pac\","
                          "\"exceptions\":[\"localhost\",\"*.corp.example\"]}}")
            << QList<QStringList>{{"-setwebproxystate", "Desktop", "off"},
                                  {"-setsecurewebproxystate", "Desktop", "off"}}
            << restored << std::optional<UserProxy>();
        // The connection the gateway names is switched off and its parked settings put back; the
        // listed "Desktop" then finds nothing of ours left, so nothing counts as stuck.
        QTest::newRow("the gateway's own service name")
            << "Wired connection 1" << DesktopProxy::manual(48080)
            << QByteArray("{\"Wired connection 1\":{\"pac_url\":\"http://wpad.example/proxy.pac\","
                          "\"exceptions\":[\"localhost\",\"*.corp.example\"]}}")
            << QList<QStringList>{{"-setwebproxystate", "Wired connection 1", "off"},
                                  {"-setsecurewebproxystate", "Wired connection 1", "off"}}
            << restored << std::optional<UserProxy>();

        DesktopProxy someoneElses = DesktopProxy::manual(48080);
        someoneElses.httpsHost = "proxy.corp.example";
        DesktopProxy someoneElsesLeft = someoneElses;
        someoneElsesLeft.httpHost.clear();
        // The secure host is someone else's, so only the web proxy is switched off and the secure
        // setting stays.
        QTest::newRow("a proxy that is not ours stays")
            << "Desktop" << someoneElses << QByteArray() << QList<QStringList>{{"-setwebproxystate", "Desktop", "off"}}
            << someoneElsesLeft << std::optional<UserProxy>();

        // A company's manual proxy before the launch: the gateway took both kinds over and parked
        // nothing for it; the user's own comes back instead of none, ignore-hosts and all.
        DesktopProxy companyTaken = DesktopProxy::manual(48080);
        companyTaken.ignoreHosts = defaultIgnoreHosts + QStringList{"*.corp.example", "10.0.0.0/8"};
        DesktopProxy company = companyTaken;
        // The user's proxy noted before launch is written back in place of "none": both hosts
        // corp-proxy.example, both ports 8080, and the company's ignore-hosts kept.
        company.httpHost = company.httpsHost = "corp-proxy.example";
        company.httpPort = company.httpsPort = 8080;
        UserProxy companyNoted;
        companyNoted.web = companyNoted.secureWeb = {"corp-proxy.example", 8080};
        companyNoted.bypassDomains = companyTaken.ignoreHosts;
        QTest::newRow("a company proxy put back")
            << "Wired connection 1" << companyTaken << QByteArray()
            << QList<QStringList>{{"-setwebproxystate", "Wired connection 1", "off"},
                                  {"-setsecurewebproxystate", "Wired connection 1", "off"}}
            << company << std::optional<UserProxy>(companyNoted);

        // The user switched the proxy off while protection was on: the parked automatic settings
        // are no longer theirs, and nothing is written.
        QTest::newRow("the user chose Disabled since")
            << "Wired connection 1" << DesktopProxy()
            << QByteArray("{\"Wired connection 1\":{\"pac_url\":\"http://wpad.example/proxy.pac\"}}")
            << QList<QStringList>{} << DesktopProxy() << std::optional<UserProxy>(companyNoted);
        // ... or set a manual proxy of their own.
        DesktopProxy home;
        home.mode = "manual";
        home.httpHost = home.httpsHost = "home-proxy.example";
        home.httpPort = home.httpsPort = 3128;
        // A desktop that holds neither our proxy nor the parked settings runs no command and is
        // left exactly as it was.
        QTest::newRow("the user set a proxy of their own since")
            << "Wired connection 1" << home
            << QByteArray("{\"Wired connection 1\":{\"pac_url\":\"http://wpad.example/proxy.pac\"}}")
            << QList<QStringList>{} << home << std::optional<UserProxy>(companyNoted);
    }
    void clearDesktop() {
        QFETCH(QString, service);
        QFETCH(DesktopProxy, before);
        QFETCH(QByteArray, parked);
        QFETCH(QList<QStringList>, ran);
        QFETCH(DesktopProxy, after);
        QFETCH(std::optional<UserProxy>, user);
        storeDesktopProxy(before);

        QTemporaryDir folder;
        std::optional<QString> parkedPath;
        if (!parked.isEmpty()) {
            // The parked file name the cleaner is handed; rows with empty data pass no path at
            // all.
            parkedPath = folder.filePath(QStringLiteral("_proxy_parked.json"));
            QFile file(*parkedPath);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(parked);
        }

        // clearAsync runs the tool from the thread pool; waitFor drives the event loop until it
        // finishes. Each row expects the commands that ran, with the other two parts of the result
        // empty.
        const auto result = QCoro::waitFor(SystemProxyCleaner::clearAsync(service, 48080, parkedPath, user));
        QCOMPARE(result, (SystemProxyCleaner::Result{ran, {}, {}}));
        QCOMPARE(loadDesktopProxy(), after);
        // Reads mode and HTTP host from another process, so the cleaner's writes must have reached
        // the store itself.
        QCOMPARE(readElsewhere("org.gnome.system.proxy", "mode"), "'" + after.mode + "'");
        QCOMPARE(readElsewhere("org.gnome.system.proxy.http", "host"), "'" + after.httpHost + "'");
        // Every row with a parked file expects it gone afterwards, including rows in which nothing
        // was written.
        if (parkedPath) {
            QVERIFY(!QFile::exists(*parkedPath));
        }
    }

    // An empty folder given as the schema folder: the proxy schema cannot be found there.
    void desktopWithoutTheProxySchema() {
        QTemporaryDir noSchemas;
        const DesktopProxyTool tool(noSchemas.path());
        // Listing still answers, but only with its header line, since no service is listed.
        QCOMPARE(tool({"-listallnetworkservices"}),
                 std::optional<QString>("An asterisk (*) denotes that a network service is disabled.\n"));
        QCOMPARE(tool({"-getwebproxy", "Desktop"}), std::optional<QString>());
        QCOMPARE(tool({"-setautoproxyurl", "Desktop", "http://wpad.example/proxy.pac"}), std::optional<QString>());
        // Nothing of ours can be set there (and the gateway reports no service), so nothing to clear.
        const auto result = SystemProxyCleaner::clear(std::nullopt, 48080, std::nullopt, std::nullopt, tool);
        QCOMPARE(result, SystemProxyCleaner::Result{});
        QVERIFY(result.ok());
    }
};

int main(int argc, char** argv) {
    // Runs GSettingsProxyTest through the helper that sets up the keyfile settings, and returns
    // its exit code.
    return fernholm::test::runWithKeyfileSettings<GSettingsProxyTest>(argc, argv);
}

#include "tst_gsettingsproxy.moc"

/*
 * Tests SystemProxyCleaner, which finds network services whose web or secure web proxy points at
 * the gateway's loopback port, switches them off, and may put back settings noted earlier. It
 * works only through a Runner that runs one proxy-tool command line and returns its output, or
 * nullopt when the command fails. FakeProxyTool answers those command lines from memory: it
 * records every call, fails chosen lines, and updates its reads after set commands, so tests can
 * compare the exact commands issued and the Result (ran, stillOurs, notPutBack). pointsAt(),
 * readUserProxy() and restoreParked() are also tested on their own, and clearAsync() is checked to
 * call the runner off the calling thread.
 */
#include "FernholmKit/supervision/SystemProxyCleaner.h"

#include <QCoroTask>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <filesystem>
#include <functional>

using namespace fernholm;
using Result = SystemProxyCleaner::Result;

namespace {

// The first line of every listing; serviceList shows that it is never visited as a service.
const QString header = QStringLiteral("An asterisk (*) denotes that a network service is disabled.");

// A proxy tool with a memory: reads show what the switch-offs left behind. Any exact command
// line can be made to fail, or be given its own answer.
class FakeProxyTool {
public:
    // What one read shows: a read nobody pointed answers "Enabled: No" with an empty server and
    // port 0.
    struct Proxy {
        bool enabled = false;
        QString server;
        int port = 0;
    };

    // Setting it to nullopt makes -listallnetworkservices fail.
    std::optional<QString> listing = header + QStringLiteral("\nWi-Fi\n");
    QMap<QString, Proxy> proxies;      // "-getwebproxy Wi-Fi" -> what that read shows
    QSet<QString> failing;             // command lines that answer nothing
    QSet<QString> failingAfterFirst;   // command lines that answer once, then nothing
    QSet<QString> ignoredSwitchOffs;   // switch-offs that answer but change nothing
    QMap<QString, QString> answers;    // command lines with a scripted answer
    QMap<QString, QStringList> bypass; // each service's bypass domains
    // Every command line received, in order, failed ones included.
    QList<QStringList> calls;

    void point(const QString& read, const QString& service, int port = 48080, const QString& server = "127.0.0.1") {
        proxies[read + QLatin1Char(' ') + service] = {true, server, port};
    }

    // The lambda captures this, so the tool must outlive every call of the returned Runner.
    SystemProxyCleaner::Runner runner() {
        return [this](const QStringList& arguments) {
            return run(arguments);
        };
    }

private:
    // The order matters: every call is recorded first, then failing lines answer nothing, then a
    // failingAfterFirst line is moved into failing but still answers this once, then scripted
    // answers override the verbs. For example, with "-getwebproxy Wi-Fi" in failingAfterFirst, the
    // first read shows the proxy and the re-read after the switch-off fails.
    std::optional<QString> run(const QStringList& arguments) {
        calls.append(arguments);
        const QString line = arguments.join(QLatin1Char(' '));
        if (failing.contains(line)) {
            return std::nullopt;
        }
        if (failingAfterFirst.contains(line)) {
            failing.insert(line);
        }
        if (answers.contains(line)) {
            return answers.value(line);
        }
        const QString& verb = arguments.at(0);
        if (verb == QLatin1String("-listallnetworkservices")) {
            return listing;
        }
        if (verb == QLatin1String("-getwebproxy") || verb == QLatin1String("-getsecurewebproxy")) {
            // A line with no entry gives a default Proxy, so the answer reads "Enabled: No",
            // "Server: " and "Port: 0".
            const Proxy proxy = proxies.value(line);
            // The two-argument arg() fills %1 and %2, then the next arg() fills %3 with the port.
            return QStringLiteral("Enabled: %1\nServer: %2\nPort: %3\nAuthenticated Proxy Enabled: 0\n")
                .arg(proxy.enabled ? "Yes" : "No", proxy.server)
                .arg(proxy.port);
        }
        // A switch-off disables the matching read and keeps its server and port; a line in
        // ignoredSwitchOffs answers success but changes nothing, so the re-read still shows the
        // proxy.
        if (verb == QLatin1String("-setwebproxystate") || verb == QLatin1String("-setsecurewebproxystate")) {
            if (!ignoredSwitchOffs.contains(line)) {
                const QString read = verb == QLatin1String("-setwebproxystate") ? "-getwebproxy" : "-getsecurewebproxy";
                proxies[read + QLatin1Char(' ') + arguments.at(1)].enabled = false;
            }
            return QString();
        }
        if (verb == QLatin1String("-setwebproxy") || verb == QLatin1String("-setsecurewebproxy")) {
            const QString read = verb == QLatin1String("-setwebproxy") ? "-getwebproxy" : "-getsecurewebproxy";
            // Setting a proxy also enables it, with the host at index 2 and the port at index 3.
            proxies[read + QLatin1Char(' ') + arguments.at(1)] = {true, arguments.at(2), arguments.at(3).toInt()};
            return QString();
        }
        if (verb == QLatin1String("-getproxybypassdomains")) {
            const QStringList domains = bypass.value(arguments.at(1));
            // An empty list answers with a sentence rather than no lines, which restoreParked must
            // not take for a domain.
            return domains.isEmpty()
                       ? QStringLiteral("There aren't any bypass domains set on %1.\n").arg(arguments.at(1))
                       : domains.join(QLatin1Char('\n')) + QLatin1Char('\n');
        }
        if (verb == QLatin1String("-setproxybypassdomains")) {
            // Every argument after the service name is a domain.
            bypass[arguments.at(1)] = arguments.mid(2);
            return QString();
        }
        // Commands such as -setautoproxyurl and -setproxyautodiscovery change nothing here, so
        // tests find them only in calls.
        return QString(); // the other set commands succeed silently
    }
};

using Setup = std::function<void(FakeProxyTool&)>;

} // namespace

// Lets UserProxy serve as a QTest data column.
Q_DECLARE_METATYPE(fernholm::UserProxy)

namespace {

// offCommand("-setwebproxystate", "Wi-Fi") gives {"-setwebproxystate", "Wi-Fi", "off"}, the exact
// form clear() issues.
QStringList offCommand(const QString& verb, const QString& service) {
    return {verb, service, QStringLiteral("off")};
}

// JSON written with single quotes, to keep the tables readable.
QByteArray json(const char* text) {
    // Every single quote becomes a double quote, so these texts cannot hold an apostrophe inside a
    // value.
    return QByteArray(text).replace('\'', '"');
}

// A missing file reads as an empty array.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The file's permission bits, as in "0600".
int mode(const QString& path) {
    // Masking with perms::mask drops everything but the permission bits, so a file of mode 0600
    // gives 384 and compares equal to the literal 0600.
    return static_cast<int>(std::filesystem::status(path.toStdString()).permissions() & std::filesystem::perms::mask);
}

void writeFile(const QString& path, const QByteArray& bytes, int permissions) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    file.close();
    // The mode is set explicitly rather than left to the umask, and the QCOMPARE confirms it took.
    std::filesystem::permissions(path.toStdString(), static_cast<std::filesystem::perms>(permissions));
    QCOMPARE(mode(path), permissions);
}

} // namespace

namespace QTest {
// Lets a failed QCOMPARE print a Result as, for example, "ran [-setwebproxystate Wi-Fi off]
// stillOurs [] notPutBack []"; QTest frees the qstrdup copy.
template <> char* toString(const Result& result) {
    QStringList ran;
    for (const QStringList& command : result.ran) {
        ran.append(command.join(QLatin1Char(' ')));
    }
    return qstrdup(QStringLiteral("ran [%1] stillOurs [%2] notPutBack [%3]")
                       .arg(ran.join(QStringLiteral(", ")), result.stillOurs.join(QStringLiteral(", ")),
                            result.notPutBack.join(QStringLiteral(", ")))
                       .toUtf8()
                       .constData());
}
// nullopt prints "nothing", which keeps it apart from an empty UserProxy that prints empty hosts
// and port 0.
template <> char* toString(const std::optional<UserProxy>& proxy) {
    if (!proxy) {
        return qstrdup("nothing");
    }
    return qstrdup(QStringLiteral("web %1:%2 secure %3:%4 bypass [%5]")
                       .arg(proxy->web.host)
                       .arg(proxy->web.port)
                       .arg(proxy->secureWeb.host)
                       .arg(proxy->secureWeb.port)
                       .arg(proxy->bypassDomains.join(QStringLiteral(", ")))
                       .toUtf8()
                       .constData());
}
} // namespace QTest

class ProxyCleanerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pointsAt_data() {
        QTest::addColumn<QString>("output");
        QTest::addColumn<int>("port");
        QTest::addColumn<bool>("ours");
        QTest::newRow("on at our port") << "Enabled: Yes\nServer: 127.0.0.1\nPort: 48080\n" << 48080 << true;
        QTest::newRow("the tool's extra lines") << "Enabled: Yes\nServer: 127.0.0.1\nPort: 48080\n"
                                                   "Authenticated Proxy Enabled: 0\n"
                                                << 48080 << true;
        QTest::newRow("switched off") << "Enabled: No\nServer: 127.0.0.1\nPort: 48080\n" << 48080 << false;
        QTest::newRow("another server") << "Enabled: Yes\nServer: 127.0.0.2\nPort: 48080\n" << 48080 << false;
        QTest::newRow("another port") << "Enabled: Yes\nServer: 127.0.0.1\nPort: 8080\n" << 48080 << false;
        QTest::newRow("yes in lower case") << "Enabled: yes\nServer: 127.0.0.1\nPort: 48080\n" << 48080 << false;
        QTest::newRow("port with a leading zero") << "Enabled: Yes\nServer: 127.0.0.1\nPort: 048080\n"
                                                  << 48080 << false;
        QTest::newRow("port missing") << "Enabled: Yes\nServer: 127.0.0.1\n" << 48080 << false;
        QTest::newRow("empty output") << "" << 48080 << false;
        QTest::newRow("server with nothing after the colon") << "Enabled: Yes\nServer:\nPort: 48080\n"
                                                             << 48080 << false;
        QTest::newRow("empty server line does not erase an earlier one")
            << "Enabled: Yes\nServer: 127.0.0.1\nServer:\nPort: 48080\n"
            << 48080 << true;
        QTest::newRow("server of only blanks") << "Enabled: Yes\nServer: \t\nPort: 48080\n" << 48080 << false;
        QTest::newRow("a later line wins") << "Enabled: Yes\nServer: 10.0.0.1\nPort: 48080\nServer: 127.0.0.1\n"
                                           << 48080 << true;
        QTest::newRow("a later line wins, either way") << "Enabled: Yes\nServer: 127.0.0.1\nPort: 48080\nEnabled: No\n"
                                                       << 48080 << false;
        QTest::newRow("spaces and tabs trimmed") << "  Enabled:\tYes \n\tServer:   127.0.0.1\t\nPort:48080\n\n"
                                                 << 48080 << true;
        QTest::newRow("carriage returns are not trimmed") << "Enabled: Yes\r\nServer: 127.0.0.1\r\nPort: 48080\r\n"
                                                          << 48080 << false;
        QTest::newRow("split at the first colon only") << "Enabled: Yes\nServer: 127.0.0.1:48080\nPort: 48080\n"
                                                       << 48080 << false;
        QTest::newRow("a line without a key is ignored")
            << "Enabled: Yes\nServer: 127.0.0.1\nPort: 48080\n: 9\nno colon here\n"
            << 48080 << true;
    }
    void pointsAt() {
        QFETCH(QString, output);
        QFETCH(int, port);
        QFETCH(bool, ours);
        QCOMPARE(SystemProxyCleaner::pointsAt(output, port), ours);
    }

    // Which services clear() looks at, and in which order.
    void serviceList_data() {
        // Taken together the rows give the visiting rules: a non-empty given service comes first,
        // and the listed services follow in listing order, each once. Blank lines are skipped and
        // one leading '*' is removed, while a lone "*" is skipped; names are not trimmed, so "
        // Wi-Fi" and "Wi-Fi " are services of their own.
        QTest::addColumn<std::optional<QString>>("given");
        QTest::addColumn<QString>("listing");
        QTest::addColumn<QStringList>("visited");
        const QString wifiEthernet = header + "\nWi-Fi\n*Ethernet\nWi-Fi\n";
        QTest::newRow("given service first, listed ones once")
            << std::optional<QString>("USB LAN") << wifiEthernet << QStringList{"USB LAN", "Wi-Fi", "Ethernet"};
        QTest::newRow("given service also listed")
            << std::optional<QString>("Ethernet") << wifiEthernet << QStringList{"Ethernet", "Wi-Fi"};
        QTest::newRow("no given service")
            << std::optional<QString>() << wifiEthernet << QStringList{"Wi-Fi", "Ethernet"};
        QTest::newRow("empty given service")
            << std::optional<QString>("") << wifiEthernet << QStringList{"Wi-Fi", "Ethernet"};
        QTest::newRow("header only") << std::optional<QString>() << header + "\n" << QStringList{};
        QTest::newRow("blank lines before the header are dropped")
            << std::optional<QString>() << "\n\n" + header + "\n\nWi-Fi\n"
            << QStringList{"Wi-Fi"};
        QTest::newRow("one star removed, a lone star skipped")
            << std::optional<QString>() << header + "\n**Odd\n*\nWi-Fi" << QStringList{"*Odd", "Wi-Fi"};
        QTest::newRow("names are not trimmed") << std::optional<QString>("Wi-Fi") << header + "\n Wi-Fi\nWi-Fi \n"
                                               << QStringList{"Wi-Fi", " Wi-Fi", "Wi-Fi "};
        QTest::newRow("names with spaces stay one argument")
            << std::optional<QString>() << header + "\nUSB 10/100/1000 LAN\n"
            << QStringList{"USB 10/100/1000 LAN"};
    }
    void serviceList() {
        QFETCH(std::optional<QString>, given);
        QFETCH(QString, listing);
        QFETCH(QStringList, visited);
        FakeProxyTool tool;
        tool.listing = listing;
        // The tool points no proxy anywhere, so the outcome is an empty Result whatever was
        // visited.
        const Result result = SystemProxyCleaner::clear(given, 48080, std::nullopt, std::nullopt, tool.runner());
        QCOMPARE(result, Result{});

        QStringList webReads;
        QStringList secureReads;
        for (const QStringList& call : std::as_const(tool.calls)) {
            // Reads carry only a service name and the listing carries nothing, so a call of any
            // other size would mean that a set command ran.
            QVERIFY(call.size() == 1 || call.size() == 2);
            if (call.at(0) == QLatin1String("-getwebproxy")) {
                webReads.append(call.at(1));
            } else if (call.at(0) == QLatin1String("-getsecurewebproxy")) {
                secureReads.append(call.at(1));
            }
        }
        // Web and secure reads must both follow exactly the visiting order.
        QCOMPARE(webReads, visited);
        QCOMPARE(secureReads, visited);
    }

    void clear_data() {
        QTest::addColumn<Setup>("setup");
        QTest::addColumn<QList<QStringList>>("ran");
        QTest::addColumn<QStringList>("stillOurs");
        // Shorthands for the expected switch-off command lines.
        const auto web = [](const QString& s) {
            return offCommand("-setwebproxystate", s);
        };
        const auto secure = [](const QString& s) {
            return offCommand("-setsecurewebproxystate", s);
        };

        // A wrong port on the web proxy and a wrong server on the secure one: neither counts as
        // the gateway's.
        QTest::newRow("nothing of ours") << Setup([](FakeProxyTool& t) {
            t.point("-getwebproxy", "Wi-Fi", 8080);
            t.point("-getsecurewebproxy", "Wi-Fi", 48080, "10.0.0.1");
        }) << QList<QStringList>{} << QStringList{};
        QTest::newRow("web ours, secure not") << Setup([](FakeProxyTool& t) { t.point("-getwebproxy", "Wi-Fi"); })
                                              << QList<QStringList>{web("Wi-Fi")} << QStringList{};
        QTest::newRow("every proxy of two services, web first") << Setup([](FakeProxyTool& t) {
            t.listing = header + "\nWi-Fi\nEthernet\n";
            for (const char* service : {"Wi-Fi", "Ethernet"}) {
                t.point("-getwebproxy", service);
                t.point("-getsecurewebproxy", service);
            }
        }) << QList<QStringList>{web("Wi-Fi"), secure("Wi-Fi"), web("Ethernet"), secure("Ethernet")}
                                                                << QStringList{};
        // A failed read leaves the service in stillOurs, yet its secure proxy is still read and
        // switched off.
        QTest::newRow("read fails: still ours, nothing switched for that row") << Setup([](FakeProxyTool& t) {
            t.point("-getwebproxy", "Wi-Fi");
            t.point("-getsecurewebproxy", "Wi-Fi");
            t.failing.insert("-getwebproxy Wi-Fi");
        }) << QList<QStringList>{secure("Wi-Fi")} << QStringList{"Wi-Fi"};
        // A failed switch-off still appears in ran, since ran lists what was attempted.
        QTest::newRow("switch-off fails") << Setup([](FakeProxyTool& t) {
            t.point("-getwebproxy", "Wi-Fi");
            t.failing.insert("-setwebproxystate Wi-Fi off");
        }) << QList<QStringList>{web("Wi-Fi")}
                                          << QStringList{"Wi-Fi"};
        // The switch-off answers success, but the re-read still shows the proxy, so the service
        // stays in stillOurs.
        QTest::newRow("switch-off answers but the proxy stays on") << Setup([](FakeProxyTool& t) {
            t.point("-getsecurewebproxy", "Wi-Fi");
            t.ignoredSwitchOffs.insert("-setsecurewebproxystate Wi-Fi off");
        }) << QList<QStringList>{secure("Wi-Fi")} << QStringList{"Wi-Fi"};
        // The re-read after the switch-off fails, so the switch-off cannot be confirmed and the
        // service stays in stillOurs.
        QTest::newRow("re-check fails") << Setup([](FakeProxyTool& t) {
            t.point("-getwebproxy", "Wi-Fi");
            t.failingAfterFirst.insert("-getwebproxy Wi-Fi");
        }) << QList<QStringList>{web("Wi-Fi")}
                                        << QStringList{"Wi-Fi"};
        // Both reads of Wi-Fi fail, yet Wi-Fi appears once in stillOurs.
        QTest::newRow("a service listed once however often it fails") << Setup([](FakeProxyTool& t) {
            t.failing.insert("-getwebproxy Wi-Fi");
            t.failing.insert("-getsecurewebproxy Wi-Fi");
        }) << QList<QStringList>{} << QStringList{"Wi-Fi"};
        // Wi-Fi is the given service and so is visited first; its failed secure read puts it ahead
        // of Ethernet, whose switch-off is ignored, while Thunderbolt Bridge switches off cleanly.
        QTest::newRow("still ours in the order found") << Setup([](FakeProxyTool& t) {
            t.listing = header + "\nEthernet\nWi-Fi\nThunderbolt Bridge\n";
            t.point("-getwebproxy", "Ethernet");
            t.point("-getwebproxy", "Thunderbolt Bridge");
            t.ignoredSwitchOffs.insert("-setwebproxystate Ethernet off");
            t.failing.insert("-getsecurewebproxy Wi-Fi");
        }) << QList<QStringList>{web("Ethernet"), web("Thunderbolt Bridge")}
                                                       << QStringList{"Wi-Fi", "Ethernet"};
    }
    void clear() {
        QFETCH(Setup, setup);
        QFETCH(QList<QStringList>, ran);
        QFETCH(QStringList, stillOurs);
        FakeProxyTool tool;
        setup(tool);
        // Wi-Fi is passed as the given service, so it is always visited first in these rows.
        const Result result =
            SystemProxyCleaner::clear(QStringLiteral("Wi-Fi"), 48080, std::nullopt, std::nullopt, tool.runner());
        // With no parked file and no user proxy, notPutBack stays empty, and ok() is true exactly
        // when nothing is still the gateway's.
        QCOMPARE(result, (Result{ran, stillOurs, {}}));
        QCOMPARE(result.ok(), stillOurs.isEmpty());
    }

    void switchOffIsCheckedByReadingAgain() {
        FakeProxyTool tool;
        tool.point("-getwebproxy", "Wi-Fi");
        SystemProxyCleaner::clear(std::nullopt, 48080, std::nullopt, std::nullopt, tool.runner());
        // Per service: read the web proxy, switch it off, read it again to confirm, then read the
        // secure proxy, which is not the gateway's here and so is left alone.
        const QList<QStringList> expected{{"-listallnetworkservices"},
                                          {"-getwebproxy", "Wi-Fi"},
                                          {"-setwebproxystate", "Wi-Fi", "off"},
                                          {"-getwebproxy", "Wi-Fi"},
                                          {"-getsecurewebproxy", "Wi-Fi"}};
        QCOMPARE(tool.calls, expected);
    }

    // Without a listing clear() stops at once: not even the given service is read, the parked file
    // keeps its bytes, and stillOurs holds a marker text.
    void unreadableListingTouchesNothing() {
        QTemporaryDir dir;
        const QString parked = dir.filePath("_proxy_parked.json");
        const QByteArray parkedBytes = json("{'Wi-Fi':{'pac_url':'http://wpad/proxy.pac'}}");
        writeFile(parked, parkedBytes, 0600);

        FakeProxyTool tool;
        tool.listing.reset();
        tool.point("-getwebproxy", "Wi-Fi");
        const Result result =
            SystemProxyCleaner::clear(QStringLiteral("Wi-Fi"), 48080, parked, std::nullopt, tool.runner());
        QCOMPARE(result, (Result{{}, {"(network services unreadable)"}, {}}));
        QVERIFY(!result.ok());
        QCOMPARE(tool.calls, (QList<QStringList>{{"-listallnetworkservices"}}));
        QCOMPARE(readAll(parked), parkedBytes);
    }

    void parkedEntryOfAServiceStillOursStays() {
        QTemporaryDir dir;
        const QString parked = dir.filePath("_proxy_parked.json");
        writeFile(parked, json("{'Wi-Fi':{'pac_url':'http://a/x.pac'},'Ethernet':{'wpad_on':true}}"), 0600);
        FakeProxyTool tool;
        tool.listing = header + "\nWi-Fi\nEthernet\n";
        tool.point("-getwebproxy", "Wi-Fi");
        // The switch-off is ignored, so Wi-Fi stays the gateway's and its parked automatic URL
        // must not be set back.
        tool.ignoredSwitchOffs.insert("-setwebproxystate Wi-Fi off");

        const Result result = SystemProxyCleaner::clear(std::nullopt, 48080, parked, std::nullopt, tool.runner());
        QCOMPARE(result.stillOurs, QStringList{"Wi-Fi"});
        // Ethernet did not point at the gateway: its setting is the user's, and its entry goes
        // without being put back.
        QVERIFY(!tool.calls.contains(QStringList{"-setproxyautodiscovery", "Ethernet", "on"}));
        QVERIFY(!tool.calls.contains(QStringList{"-setautoproxyurl", "Wi-Fi", "http://a/x.pac"}));
        const QByteArray left = json("{'Wi-Fi':{'pac_url':'http://a/x.pac'}}");
        // The file is rewritten with only the entry of the service still the gateway's.
        QCOMPARE(QJsonDocument::fromJson(readAll(parked)).object(), QJsonDocument::fromJson(left).object());
    }

    // Parked settings go back only where this call found the gateway's proxy and switched it off;
    // where the user has set something else since, that stays and the entry goes.
    void parkedSettingsOnlyWhereTheGatewayWas_data() {
        QTest::addColumn<Setup>("setup");
        QTest::addColumn<bool>("restored");
        QTest::addColumn<bool>("entryLeft");
        // Both proxies were found pointing and were switched off, so the parked URL goes back and
        // the only entry, and with it the file, goes.
        QTest::newRow("still the gateway's") << Setup([](FakeProxyTool& t) {
            t.point("-getwebproxy", "Wi-Fi");
            t.point("-getsecurewebproxy", "Wi-Fi");
        }) << true << false;
        // Nothing points at the gateway, so nothing is restored, and the entry is dropped as the
        // user's choice.
        QTest::newRow("the user chose Disabled") << Setup([](FakeProxyTool&) {}) << false << false;
        QTest::newRow("the user set a company proxy") << Setup([](FakeProxyTool& t) {
            t.point("-getwebproxy", "Wi-Fi", 8080, "corp-proxy.example");
            t.point("-getsecurewebproxy", "Wi-Fi", 8080, "corp-proxy.example");
        }) << false << false;
        // The unreadable secure proxy keeps Wi-Fi in stillOurs, so the entry and the file stay.
        QTest::newRow("unreadable") << Setup([](FakeProxyTool& t) {
            t.point("-getwebproxy", "Wi-Fi");
            t.failing.insert("-getsecurewebproxy Wi-Fi");
        }) << false << true;
    }
    void parkedSettingsOnlyWhereTheGatewayWas() {
        QFETCH(Setup, setup);
        QFETCH(bool, restored);
        QFETCH(bool, entryLeft);
        QTemporaryDir dir;
        const QString parked = dir.filePath("_proxy_parked.json");
        writeFile(parked, json("{'Wi-Fi':{'pac_url':'http://wpad.example/proxy.pac'}}"), 0600);
        FakeProxyTool tool;
        setup(tool);
        SystemProxyCleaner::clear(QStringLiteral("Wi-Fi"), 48080, parked, std::nullopt, tool.runner());
        QCOMPARE(tool.calls.contains(QStringList{"-setautoproxyurl", "Wi-Fi", "http://wpad.example/proxy.pac"}),
                 restored);
        // The parked file holds only the Wi-Fi entry, so its existence tells whether that entry
        // was left.
        QCOMPARE(QFile::exists(parked), entryLeft);
        // Nothing but the parked settings' own commands changes the user's side.
        QVERIFY(!tool.calls.contains(QStringList{"-setproxyautodiscovery", "Wi-Fi", "on"}));
    }

    // The services named in the parked file are looked at right after the reported one, before
    // the listed ones: where one setting goes by several names, the parked name must be seen
    // still pointing before another name for the same setting switched it off.
    void parkedServicesComeBeforeTheListedOnes() {
        QTemporaryDir dir;
        const QString parked = dir.filePath("_proxy_parked.json");
        // "Wired connection 1" is not in the listing and no service is given, so only the parked
        // file can bring it into the visit.
        writeFile(parked, json("{'Wired connection 1':{'wpad_on':true}}"), 0600);
        FakeProxyTool tool;
        tool.listing = header + "\nDesktop\n";
        tool.point("-getwebproxy", "Wired connection 1");
        tool.point("-getwebproxy", "Desktop");
        SystemProxyCleaner::clear(std::nullopt, 48080, parked, std::nullopt, tool.runner());
        // Call 0 is the listing, so the parked service is the first one read, ahead of Desktop.
        QCOMPARE(tool.calls.at(1), (QStringList{"-getwebproxy", "Wired connection 1"}));
        QVERIFY(tool.calls.contains(QStringList{"-setproxyautodiscovery", "Wired connection 1", "on"}));
        // Its only entry was put back, so the whole file is deleted.
        QVERIFY(!QFile::exists(parked));
    }

    // The user's own manual proxy, noted before the launch, takes the place of the gateway's.
    void userProxyPutBack_data() {
        QTest::addColumn<Setup>("setup");
        QTest::addColumn<UserProxy>("user");
        QTest::addColumn<QList<QStringList>>("sets"); // the commands that put the user's proxy back
        QTest::addColumn<QStringList>("notPutBack");
        QTest::addColumn<QString>("webAfter"); // what the web proxy read shows afterwards
        // Both proxies are the gateway's and the current bypass list is just "localhost".
        const auto ours = Setup([](FakeProxyTool& t) {
            t.point("-getwebproxy", "Wi-Fi");
            t.point("-getsecurewebproxy", "Wi-Fi");
            t.bypass["Wi-Fi"] = QStringList{"localhost"};
        });
        UserProxy company;
        company.web = {"corp-proxy.example", 8080};
        company.secureWeb = {"corp-proxy.example", 8443};
        company.bypassDomains = {"localhost", "*.corp.example", "10.0.0.0/8"};
        // Every part differs from the current state, so the web proxy, the secure proxy and the
        // whole bypass list are all set.
        QTest::newRow("a company proxy with bypass domains")
            << ours << company
            << QList<QStringList>{{"-setwebproxy", "Wi-Fi", "corp-proxy.example", "8080"},
                                  {"-setsecurewebproxy", "Wi-Fi", "corp-proxy.example", "8443"},
                                  {"-setproxybypassdomains", "Wi-Fi", "localhost", "*.corp.example", "10.0.0.0/8"}}
            << QStringList{} << "corp-proxy.example:8080";
        UserProxy webOnly;
        webOnly.web = {"proxy.example", 3128};
        webOnly.bypassDomains = {"localhost"};
        // The secure host is left empty and the bypass list already matches, so only the web proxy
        // is set.
        QTest::newRow("the web proxy only, bypass list unchanged")
            << ours << webOnly << QList<QStringList>{{"-setwebproxy", "Wi-Fi", "proxy.example", "3128"}}
            << QStringList{} << "proxy.example:3128";
        // The failed set leaves the web proxy switched off and names Wi-Fi in notPutBack.
        QTest::newRow("putting it back fails") << Setup([ours](FakeProxyTool& t) {
            ours(t);
            t.failing.insert("-setwebproxy Wi-Fi proxy.example 3128");
        }) << webOnly << QList<QStringList>{{"-setwebproxy", "Wi-Fi", "proxy.example", "3128"}}
                                               << QStringList{"Wi-Fi"} << "off";
        // The web proxy points elsewhere, so nothing is switched off and the user's newer proxy is
        // not overwritten.
        QTest::newRow("the user set another one meanwhile")
            << Setup([](FakeProxyTool& t) { t.point("-getwebproxy", "Wi-Fi", 9000, "home-proxy.example"); }) << company
            << QList<QStringList>{} << QStringList{} << "home-proxy.example:9000";
    }
    void userProxyPutBack() {
        QFETCH(Setup, setup);
        QFETCH(UserProxy, user);
        QFETCH(QList<QStringList>, sets);
        QFETCH(QStringList, notPutBack);
        QFETCH(QString, webAfter);
        FakeProxyTool tool;
        setup(tool);
        const Result result =
            SystemProxyCleaner::clear(QStringLiteral("Wi-Fi"), 48080, std::nullopt, user, tool.runner());
        // Only the commands that put a proxy back are compared; reads and switch-offs are left
        // out.
        QList<QStringList> issued;
        for (const QStringList& call : std::as_const(tool.calls)) {
            if (call.at(0) == QLatin1String("-setwebproxy") || call.at(0) == QLatin1String("-setsecurewebproxy") ||
                call.at(0) == QLatin1String("-setproxybypassdomains")) {
                issued.append(call);
            }
        }
        QCOMPARE(issued, sets);
        QCOMPARE(result.notPutBack, notPutBack);
        // The gateway's proxy is gone either way.
        QVERIFY(result.ok());
        const FakeProxyTool::Proxy web = tool.proxies.value("-getwebproxy Wi-Fi");
        // "off" stands for a disabled web read, otherwise "server:port".
        QCOMPARE(web.enabled ? web.server + ':' + QString::number(web.port) : QStringLiteral("off"), webAfter);
    }

    // What a launch notes of the proxy it is about to replace.
    void readUserProxy_data() {
        // readUserProxy() gives the manual proxies and bypass list found, an empty UserProxy when
        // none is on, and nullopt when a read fails or any proxy is still the gateway's, as in the
        // row with a company web proxy but the gateway's secure one.
        QTest::addColumn<Setup>("setup");
        QTest::addColumn<std::optional<UserProxy>>("read");
        UserProxy company;
        company.web = {"corp-proxy.example", 8080};
        company.secureWeb = {"corp-proxy.example", 8443};
        company.bypassDomains = {"localhost", "*.corp.example"};
        QTest::newRow("a company proxy") << Setup([](FakeProxyTool& t) {
            t.point("-getwebproxy", "Wi-Fi", 8080, "corp-proxy.example");
            t.point("-getsecurewebproxy", "Wi-Fi", 8443, "corp-proxy.example");
            t.bypass["Wi-Fi"] = QStringList{"localhost", "*.corp.example"};
        }) << std::optional<UserProxy>(company);
        QTest::newRow("no manual proxy") << Setup([](FakeProxyTool&) {}) << std::optional<UserProxy>(UserProxy{});
        QTest::newRow("still the gateway's") << Setup([](FakeProxyTool& t) {
            t.point("-getwebproxy", "Wi-Fi", 8080, "corp-proxy.example");
            t.point("-getsecurewebproxy", "Wi-Fi");
        }) << std::optional<UserProxy>();
        QTest::newRow("unreadable") << Setup([](FakeProxyTool& t) { t.failing.insert("-getwebproxy Wi-Fi"); })
                                    << std::optional<UserProxy>();
    }
    void readUserProxy() {
        QFETCH(Setup, setup);
        QFETCH(std::optional<UserProxy>, read);
        FakeProxyTool tool;
        setup(tool);
        // No service is given, so the reads go to the listed Wi-Fi.
        QCOMPARE(SystemProxyCleaner::readUserProxy(std::nullopt, 48080, tool.runner()), read);
    }

    void restoreParked_data() {
        // Taken together the rows give restoreParked()'s rules: exceptions not in the current list
        // are appended to it, duplicates included, while values of the wrong type, false wpad and
        // empty fields issue nothing. A skipped service or a failed command keeps its entry, and
        // other entries are still tried. A file that is not JSON, not an object, or has an entry
        // that is not an object is left untouched and issues no command at all.
        QTest::addColumn<QByteArray>("parked");
        QTest::addColumn<QStringList>("skipping");
        QTest::addColumn<Setup>("setup");
        QTest::addColumn<QList<QStringList>>("commands"); // every command but the reads of bypass domains
        QTest::addColumn<QByteArray>("outcome");          // "deleted", "untouched", or the JSON left
        const Setup none = [](FakeProxyTool&) {
        };
        const auto bypass = [](const QString& service, const QString& current) {
            return Setup([=](FakeProxyTool& t) { t.answers.insert("-getproxybypassdomains " + service, current); });
        };

        QTest::newRow("exceptions added to the current list")
            << json("{'Wi-Fi':{'exceptions':['A','B']}}") << QStringList{} << bypass("Wi-Fi", "B\nC\n")
            << QList<QStringList>{{"-setproxybypassdomains", "Wi-Fi", "B", "C", "A"}} << QByteArray("deleted");
        QTest::newRow("the empty-list sentence is dropped")
            << json("{'Wi-Fi':{'exceptions':['A','B']}}") << QStringList{} << none
            << QList<QStringList>{{"-setproxybypassdomains", "Wi-Fi", "A", "B"}} << QByteArray("deleted");
        QTest::newRow("a missing exception parked twice is added twice")
            << json("{'Wi-Fi':{'exceptions':['A','A','B']}}") << QStringList{} << bypass("Wi-Fi", "B")
            << QList<QStringList>{{"-setproxybypassdomains", "Wi-Fi", "B", "A", "A"}} << QByteArray("deleted");
        QTest::newRow("automatic configuration and discovery")
            << json("{'Wi-Fi':{'pac_url':'http://wpad/proxy.pac','wpad_on':true}}") << QStringList{} << none
            << QList<QStringList>{{"-setautoproxyurl", "Wi-Fi", "http://wpad/proxy.pac"},
                                  {"-setproxyautodiscovery", "Wi-Fi", "on"}}
            << QByteArray("deleted");
        QTest::newRow("wpad false, empty pac and empty exceptions issue nothing")
            << json("{'Wi-Fi':{'wpad_on':false,'pac_url':'','exceptions':[]}}") << QStringList{} << none
            << QList<QStringList>{} << QByteArray("deleted");
        QTest::newRow("values of the wrong type issue nothing")
            << json("{'Wi-Fi':{'wpad_on':'true','pac_url':7,'exceptions':['A',3]}}") << QStringList{} << none
            << QList<QStringList>{} << QByteArray("deleted");
        QTest::newRow("a skipped service keeps its entry")
            << json("{'Wi-Fi':{'pac_url':'http://a/x.pac','note':1},'Ethernet':{'wpad_on':true}}")
            << QStringList{"Wi-Fi"} << none << QList<QStringList>{{"-setproxyautodiscovery", "Ethernet", "on"}}
            << json("{'Wi-Fi':{'pac_url':'http://a/x.pac','note':1}}");
        // QJsonObject iterates its keys in sorted order, so Ethernet's command comes before
        // Wi-Fi's; within an entry the URL comes before discovery.
        QTest::newRow("a failed command keeps the entry, the rest is still tried")
            << json("{'Wi-Fi':{'pac_url':'http://a/x.pac','wpad_on':true},'Ethernet':{'wpad_on':true}}")
            << QStringList{}
            << Setup([](FakeProxyTool& t) { t.failing.insert("-setautoproxyurl Wi-Fi http://a/x.pac"); })
            << QList<QStringList>{{"-setproxyautodiscovery", "Ethernet", "on"},
                                  {"-setautoproxyurl", "Wi-Fi", "http://a/x.pac"},
                                  {"-setproxyautodiscovery", "Wi-Fi", "on"}}
            << json("{'Wi-Fi':{'pac_url':'http://a/x.pac','wpad_on':true}}");
        QTest::newRow("unreadable bypass list keeps the entry")
            << json("{'Wi-Fi':{'exceptions':['A']}}") << QStringList{}
            << Setup([](FakeProxyTool& t) { t.failing.insert("-getproxybypassdomains Wi-Fi"); }) << QList<QStringList>{}
            << QByteArray("untouched");
        QTest::newRow("everything skipped") << json("{'Wi-Fi':{'wpad_on':true}}") << QStringList{"Wi-Fi"} << none
                                            << QList<QStringList>{} << QByteArray("untouched");
        QTest::newRow("an empty object") << QByteArray("{}") << QStringList{} << none << QList<QStringList>{}
                                         << QByteArray("deleted");
        QTest::newRow("not JSON") << json("{'Wi-Fi':") << QStringList{} << none << QList<QStringList>{}
                                  << QByteArray("untouched");
        QTest::newRow("not an object") << json("[{'wpad_on':true}]") << QStringList{} << none << QList<QStringList>{}
                                       << QByteArray("untouched");
        QTest::newRow("an entry that is not an object")
            << json("{'Wi-Fi':{'wpad_on':true},'Ethernet':true}") << QStringList{} << none << QList<QStringList>{}
            << QByteArray("untouched");
        // A null array means no file is written at all; the call then issues nothing and leaves no
        // file behind.
        QTest::newRow("no file") << QByteArray() << QStringList{} << none << QList<QStringList>{}
                                 << QByteArray("deleted");
    }
    void restoreParked() {
        QFETCH(QByteArray, parked);
        QFETCH(QStringList, skipping);
        QFETCH(Setup, setup);
        QFETCH(QList<QStringList>, commands);
        QFETCH(QByteArray, outcome);

        QTemporaryDir dir;
        const QString path = dir.filePath("_proxy_parked.json");
        // Readable by others beforehand, so that a rewrite visibly tightens it.
        const int before = 0644;
        // isNull() separates the no-file row from an empty file.
        if (!parked.isNull()) {
            writeFile(path, parked, before);
        }
        QFile old(path);
        if (!parked.isNull()) {
            // The old file is opened before the call, so a replaced file can be told apart from
            // one written over.
            QVERIFY(old.open(QIODevice::ReadOnly));
        }

        FakeProxyTool tool;
        setup(tool);
        SystemProxyCleaner::restoreParked(path, skipping, tool.runner());

        QList<QStringList> issued;
        for (const QStringList& call : std::as_const(tool.calls)) {
            if (call.at(0) != QLatin1String("-getproxybypassdomains")) {
                issued.append(call);
            }
        }
        QCOMPARE(issued, commands);

        if (outcome == "deleted") {
            QVERIFY(!QFile::exists(path));
        } else if (outcome == "untouched") {
            QCOMPARE(readAll(path), parked);
            QCOMPARE(mode(path), before);
        } else {
            QCOMPARE(QJsonDocument::fromJson(readAll(path)).object(), QJsonDocument::fromJson(outcome).object());
            // A rewrite comes out at 0600 even though the file was 0644 before.
            QCOMPARE(mode(path), 0600);
            // Replaced, not written over: a reader holding the old file still sees it whole.
            QCOMPARE(old.readAll(), parked);
        }
        // No temporary or backup file may be left beside the parked file.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 QFile::exists(path) ? QStringList{"_proxy_parked.json"} : QStringList{});
    }

    void clearAsyncRunsOnThePool() {
        FakeProxyTool tool;
        tool.point("-getsecurewebproxy", "Wi-Fi");
        QThread* ranOn = nullptr;
        // The wrapper notes the thread each command ran on, then answers through the tool.
        const SystemProxyCleaner::Runner runner = [&](const QStringList& arguments) {
            ranOn = QThread::currentThread();
            return tool.runner()(arguments);
        };
        const Result result =
            QCoro::waitFor(SystemProxyCleaner::clearAsync(std::nullopt, 48080, std::nullopt, std::nullopt, runner));
        QCOMPARE(result, (Result{{{"-setsecurewebproxystate", "Wi-Fi", "off"}}, {}, {}}));
        QVERIFY(ranOn != nullptr);
        // Every command ran on a thread other than the test's own.
        QVERIFY(ranOn != QThread::currentThread());
    }
};

QTEST_GUILESS_MAIN(ProxyCleanerTest)
#include "tst_proxycleaner.moc"

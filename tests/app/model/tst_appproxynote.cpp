// The system proxy a run leaves behind: the note of where the gateway points it, kept while
// protection is on and dropped by a clean end, and the next start that switches off a proxy still
// pointing there with nothing behind it, before its own gateway is launched. Over the real
// stand-in gateway, with the scripted proxy tool.
#include "FernholmApp/model/AlertsModel.h"
#include "FernholmApp/model/AppModel.h"
#include "FernholmApp/model/Supervision.h"
#include "FernholmKit/supervision/ProxyNote.h"
#include "FernholmKit/supervision/SidecarWatch.h"
#include "app/support/AppModelAccess.h"
#include "app/support/StandInCheckout.h"
#include "app/support/TestPlatform.h"
#include "support/LoopbackPort.h"
#include "support/SidecarPrinters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>

using namespace fernholm;
using namespace fernholm::test;

namespace {

constexpr int patienceMs = 30'000;

const QString pacUrl = QStringLiteral("http://wpad.example/proxy.pac");
const QString service = QStringLiteral("Wired connection 1");

bool writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// What the last run left: how the desktop's proxy stands, what answers on its port.
enum class Left { pointing, pointingStuck, pointingServed, notPointing, noNote, brokenNote };

} // namespace

Q_DECLARE_METATYPE(Left)

namespace QTest {
template <> inline char* toString(const LeftoverProxy& leftover) {
    switch (leftover) {
    case LeftoverProxy::none:
        return qstrdup("none");
    case LeftoverProxy::cleared:
        return qstrdup("cleared");
    case LeftoverProxy::stillOn:
        return qstrdup("stillOn");
    }
    return qstrdup("?");
}
} // namespace QTest

class AppProxyNoteTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<StandInCheckout> m_checkout;
    std::unique_ptr<TestPlatform> m_fakes;
    std::unique_ptr<AppModel> m_model;
    int m_proxyPort = 0;
    // Whether the gateway had been launched when each proxy command ran (the runner is called on
    // the thread pool).
    std::shared_ptr<QMutex> m_lock = std::make_shared<QMutex>();
    std::shared_ptr<QList<bool>> m_launchedAtCall = std::make_shared<QList<bool>>();

    QString notePath() const { return m_folder->filePath(QStringLiteral("data/proxy-note.json")); }
    QString parkedPath() const { return QDir(m_checkout->repo()).filePath(QStringLiteral("_proxy_parked.json")); }

    std::optional<QJsonObject> noteOnDisk() const {
        QFile file(notePath());
        if (!file.open(QIODevice::ReadOnly)) {
            return std::nullopt;
        }
        return QJsonDocument::fromJson(file.readAll()).object();
    }

    // A model whose launches find the stand-in with these switches, its proxy tool and note
    // watched.
    AppModel& makeModel(const Environment& extra) {
        Environment switches = extra;
        switches.insert(QStringLiteral("FAKE_GW_PROXY_PORT"), QString::number(m_proxyPort));
        m_fakes->environment = m_checkout->environment(switches);
        Platform platform = m_fakes->platform();
        const auto tool = m_fakes->proxyTool;
        platform.proxyRunner = [tool, lock = m_lock, calls = m_launchedAtCall,
                                checkout = m_checkout.get()](const QStringList& arguments) {
            {
                QMutexLocker locked(lock.get());
                calls->append(checkout->dumpedPid() > 0);
            }
            return (*tool)(arguments);
        };
        m_model = std::make_unique<AppModel>(quickConfig(freeLoopbackPort()), platform);
        return *m_model;
    }

    QList<bool> launchedAtCall() const {
        QMutexLocker locked(m_lock.get());
        return *m_launchedAtCall;
    }

private Q_SLOTS:
    void init() {
        m_folder = std::make_unique<QTemporaryDir>();
        QVERIFY(m_folder->isValid());
        m_checkout = std::make_unique<StandInCheckout>();
        QVERIFY(m_checkout->isValid());
        m_proxyPort = freeLoopbackPort();
        m_fakes = std::make_unique<TestPlatform>();
        m_fakes->proxyTool = std::make_shared<ScriptedProxyTool>(m_proxyPort);
        m_fakes->proxyNote = notePath();
        m_launchedAtCall->clear();
    }
    void cleanup() {
        m_model.reset();
        m_fakes.reset();
        m_checkout.reset();
        m_folder.reset();
    }

    // While protection is on the note says where the proxy points; an end that put the proxy back
    // drops it, one that could not keeps it for the next start.
    void aRunWithProtectionOnKeepsANote_data() {
        QTest::addColumn<bool>("stuck");
        QTest::newRow("the end puts the proxy back") << false;
        QTest::newRow("the proxy cannot be switched off") << true;
    }
    void aRunWithProtectionOnKeepsANote() {
        QFETCH(bool, stuck);
        AppModel& model = makeModel({{"FAKE_GW_PROTECTION_ON", "1"}});
        QSignalSpy polls(&model, test::AppModelAccess::pollEnded());
        model.start();
        QTRY_VERIFY_WITH_TIMEOUT(polls.size() >= 1 && model.supervision().link() == SidecarLink::trusted, patienceMs);
        QTRY_VERIFY_WITH_TIMEOUT(noteOnDisk().has_value(), patienceMs);
        const QJsonObject expected{{"port", m_proxyPort}, {"service", service}, {"parked", parkedPath()}};
        QCOMPARE(*noteOnDisk(), expected);
        QCOMPARE(QFileInfo(notePath()).permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());

        m_fakes->proxyTool->pointAtGateway();
        m_fakes->proxyTool->setStuck(stuck);
        model.shutdown();
        QVERIFY(m_fakes->proxyTool->calls().contains(QStringList{"-setwebproxystate", service, "off"}));
        if (stuck) {
            QCOMPARE(*noteOnDisk(), expected);
        } else {
            QVERIFY(!QFileInfo::exists(notePath()));
        }
    }

    // Protection off: the gateway leaves the proxy alone, and the note from before the launch, where
    // it would point it, stays until the end.
    void aRunWithProtectionOffKeepsTheNoteFromBeforeTheLaunch() {
        AppModel& model = makeModel({});
        QSignalSpy polls(&model, test::AppModelAccess::pollEnded());
        model.start();
        QTRY_VERIFY_WITH_TIMEOUT(polls.size() >= 2, patienceMs);
        QCOMPARE(model.supervision().link(), SidecarLink::trusted);
        const QJsonObject before{{"port", SidecarWatch::defaultProxyPort}, {"parked", parkedPath()}};
        QCOMPARE(noteOnDisk(), std::optional<QJsonObject>(before));
        model.shutdown();
        QVERIFY(!QFileInfo::exists(notePath()));
    }

    // A company's manual proxy set before the start: noted before the launch, and put back in place
    // of the gateway's at the end.
    void aCompanyProxyComesBackAtTheEnd() {
        m_fakes->proxyTool->setUserProxy(QStringLiteral("corp-proxy.example"), 8080);
        AppModel& model = makeModel({{"FAKE_GW_PROTECTION_ON", "1"}});
        model.start();
        QTRY_VERIFY_WITH_TIMEOUT(noteOnDisk() && noteOnDisk()->contains("service"), patienceMs);
        const QJsonObject user = noteOnDisk()->value("user_proxy").toObject();
        QCOMPARE(user.value("web").toObject(), (QJsonObject{{"host", "corp-proxy.example"}, {"port", 8080}}));
        QCOMPARE(user.value("secure_web").toObject(), (QJsonObject{{"host", "corp-proxy.example"}, {"port", 8080}}));

        m_fakes->proxyTool->pointAtGateway();
        model.shutdown();
        const QList<QStringList> calls = m_fakes->proxyTool->calls();
        QVERIFY(calls.contains(QStringList{"-setwebproxy", service, "corp-proxy.example", "8080"}));
        QVERIFY(calls.contains(QStringList{"-setsecurewebproxy", service, "corp-proxy.example", "8080"}));
        QCOMPARE((*m_fakes->proxyTool)({"-getwebproxy", "Desktop"}).value_or(QString()).section('\n', 1, 1),
                 QStringLiteral("Server: corp-proxy.example"));
        QVERIFY(!QFileInfo::exists(notePath()));
    }

    // A note that cannot be written (a folder in its place) is not taken for written: it is tried
    // again on a later status once its pause is over.
    void aNoteThatCouldNotBeWrittenIsTriedAgain() {
        QVERIFY(QDir().mkpath(notePath()));
        AppModel& model = makeModel({{"FAKE_GW_PROTECTION_ON", "1"}});
        QSignalSpy polls(&model, test::AppModelAccess::pollEnded());
        model.start();
        QTRY_VERIFY_WITH_TIMEOUT(polls.size() >= 3 && model.supervision().link() == SidecarLink::trusted, patienceMs);
        QVERIFY(QFileInfo(notePath()).isDir());
        QVERIFY(QDir(notePath()).removeRecursively());
        // Within the pause, later statuses do not try again.
        const qsizetype seen = polls.size();
        QTRY_VERIFY_WITH_TIMEOUT(polls.size() >= seen + 2, patienceMs);
        QVERIFY(!QFileInfo::exists(notePath()));
        m_fakes->monotonicNow += std::chrono::minutes(2);
        QTRY_VERIFY_WITH_TIMEOUT(noteOnDisk().has_value(), patienceMs);
        const QJsonObject expected{{"port", m_proxyPort}, {"service", service}, {"parked", parkedPath()}};
        QCOMPARE(*noteOnDisk(), expected);
    }

    // A start finds what the last run left, and deals with it before its own gateway is launched.
    void aStartPutsBackWhatTheLastRunLeft_data() {
        QTest::addColumn<Left>("left");
        QTest::addColumn<LeftoverProxy>("leftover");
        QTest::addColumn<bool>("switchedOff"); // the start switched a proxy off
        QTest::addColumn<bool>("noteKept");    // the last run's note still stands after the launch
        QTest::addColumn<bool>("parkedRestored");
        QTest::addColumn<bool>("parkedLeft");

        QTest::newRow("pointing at a port where nothing answers")
            << Left::pointing << LeftoverProxy::cleared << true << false << true << false;
        QTest::newRow("pointing, and switching it off fails")
            << Left::pointingStuck << LeftoverProxy::stillOn << true << true << false << true;
        QTest::newRow("pointing at a port that something still serves")
            << Left::pointingServed << LeftoverProxy::none << false << true << false << true;
        // Set otherwise since (by the user): that stays, and the parked settings are no longer
        // theirs to put back.
        QTest::newRow("no longer pointing there")
            << Left::notPointing << LeftoverProxy::none << false << false << false << false;
        QTest::newRow("no note") << Left::noNote << LeftoverProxy::none << false << false << false << true;
        QTest::newRow("a note that is no note")
            << Left::brokenNote << LeftoverProxy::none << false << false << false << true;
    }
    void aStartPutsBackWhatTheLastRunLeft() {
        QFETCH(Left, left);
        QFETCH(LeftoverProxy, leftover);
        QFETCH(bool, switchedOff);
        QFETCH(bool, noteKept);
        QFETCH(bool, parkedRestored);
        QFETCH(bool, parkedLeft);

        const QByteArray noteBytes =
            left == Left::brokenNote
                ? QByteArray(R"({"port": "many", "service": "Wired connection 1"})")
                : QJsonDocument(QJsonObject{{"port", m_proxyPort}, {"service", service}, {"parked", parkedPath()}})
                      .toJson();
        if (left != Left::noNote) {
            QVERIFY(writeFile(notePath(), noteBytes));
        }
        QVERIFY(writeFile(parkedPath(), QStringLiteral(R"({"%1": {"pac_url": "%2"}})").arg(service, pacUrl).toUtf8()));
        if (left != Left::notPointing) {
            m_fakes->proxyTool->pointAtGateway();
        }
        m_fakes->proxyTool->setStuck(left == Left::pointingStuck);
        QTcpServer served;
        if (left == Left::pointingServed) {
            QVERIFY(served.listen(QHostAddress::LocalHost, static_cast<quint16>(m_proxyPort)));
        }

        AppModel& model = makeModel({});
        model.start();
        QTRY_COMPARE_WITH_TIMEOUT(model.supervision().sidecarState(), SidecarState::ready(), patienceMs);

        QCOMPARE(model.supervision().leftoverProxy(), leftover);
        const QList<QStringList> calls = m_fakes->proxyTool->calls();
        QCOMPARE(calls.contains(QStringList{"-setwebproxystate", service, "off"}), switchedOff);
        QCOMPARE(calls.contains(QStringList{"-setautoproxyurl", service, pacUrl}), parkedRestored);
        QCOMPARE(QFileInfo::exists(parkedPath()), parkedLeft);
        // A note that stays says where the new gateway points until its first status; otherwise
        // the new run's own note from before its launch stands there.
        QFile note(notePath());
        QVERIFY(note.open(QIODevice::ReadOnly));
        if (noteKept) {
            QCOMPARE(note.readAll(), noteBytes);
        } else {
            // (Where nothing said the proxy was the gateway's, a 127.0.0.1 server on another port
            // than the expected one counts as the user's own, and is noted with it.)
            QJsonObject noted = QJsonDocument::fromJson(note.readAll()).object();
            noted.remove("user_proxy");
            const QJsonObject before{{"port", SidecarWatch::defaultProxyPort}, {"parked", parkedPath()}};
            QCOMPARE(noted, before);
        }
        // All of it before the gateway was launched (the stand-in notes itself when it starts).
        QVERIFY(!launchedAtCall().contains(true));
        QVERIFY(launchedAtCall().size() > 0);

        // Said where the user looks: a notice when it went well, a warning when it did not.
        const AlertLayout& alerts = model.alerts().layout(false);
        const bool noticed = alerts.notice && alerts.notice->id == QLatin1String("proxy_left_cleared");
        QCOMPARE(noticed, leftover == LeftoverProxy::cleared);
        const bool warned = std::any_of(alerts.warnings.cbegin(), alerts.warnings.cend(), [](const AppAlert& alert) {
            return alert.id == QLatin1String("proxy_left_on");
        });
        QCOMPARE(warned, leftover == LeftoverProxy::stillOn);
    }

    // Without a gateway to launch at all, a start still puts back what the last run left.
    void aStartWithoutAGatewayStillPutsItBack() {
        QVERIFY(writeFile(notePath(), QJsonDocument(QJsonObject{{"port", m_proxyPort}}).toJson()));
        m_fakes->proxyTool->pointAtGateway();
        m_model = std::make_unique<AppModel>(quickConfig(freeLoopbackPort()), m_fakes->platform());
        m_model->start();
        QTRY_COMPARE_WITH_TIMEOUT(m_model->supervision().leftoverProxy(), LeftoverProxy::cleared, patienceMs);
        QCOMPARE(m_model->supervision().sidecarState(), SidecarState::failed(QStringLiteral("runtime not found")));
        QVERIFY(m_fakes->proxyTool->calls().contains(QStringList{"-setwebproxystate", "Desktop", "off"}));
        QVERIFY(!QFileInfo::exists(notePath()));
    }

    // A start-up crash: the last run was killed after its note from before the launch, before any
    // status named the gateway's service. The start puts the proxy back all the same.
    void aNoteFromBeforeTheLaunchIsRepairedToo() {
        QVERIFY(writeFile(notePath(),
                          QJsonDocument(QJsonObject{{"port", m_proxyPort}, {"parked", parkedPath()}}).toJson()));
        QVERIFY(writeFile(parkedPath(), QStringLiteral(R"({"%1": {"pac_url": "%2"}})").arg(service, pacUrl).toUtf8()));
        m_fakes->proxyTool->pointAtGateway();
        AppModel& model = makeModel({});
        model.start();
        QTRY_COMPARE_WITH_TIMEOUT(model.supervision().leftoverProxy(), LeftoverProxy::cleared, patienceMs);
        const QList<QStringList> calls = m_fakes->proxyTool->calls();
        QVERIFY(calls.contains(QStringList{"-setwebproxystate", service, "off"}));
        QVERIFY(calls.contains(QStringList{"-setautoproxyurl", service, pacUrl}));
        QVERIFY(!QFileInfo::exists(parkedPath()));
    }
};

QTEST_GUILESS_MAIN(AppProxyNoteTest)
#include "tst_appproxynote.moc"

// The way out: shutdown() over real stand-in gateway processes, and uninstall() on a temporary home
// folder with its XDG folders, a settings file, an autostart entry and the desktop's real trash,
// the gateway's certificate removal answered by a loopback server.
#include "FernholmApp/model/AppModel.h"
#include "FernholmApp/model/ProtectionStatus.h"
#include "FernholmApp/model/Supervision.h"
#include "FernholmKit/async/WriteBehind.h"
#include "FernholmKit/platform/AppDataFolder.h"
#include "FernholmKit/platform/Installation.h"
#include "FernholmKit/platform/XdgAutostart.h"
#include "FernholmKit/text/L10n.h"
#include "app/support/AppModelAccess.h"
#include "app/support/StandInCheckout.h"
#include "app/support/TestPlatform.h"
#include "support/LoopbackPort.h"
#include "support/MemoryLoginItem.h"
#include "support/SidecarPrinters.h"
#include "support/StuckWriter.h"
#include "support/TestHttpServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>
#include <optional>

using namespace fernholm;
using namespace fernholm::test;

namespace {

// Upper bound, in milliseconds, for each QTRY wait below; a wait whose condition holds returns at
// once, so only a failing test waits the full 30 seconds.
constexpr int patienceMs = 30'000;

// The auto-proxy URL written into the parked settings. A later `-setautoproxyurl` call that
// carries it shows the parked file was read and applied.
const QString pacUrl = QStringLiteral("http://wpad.example/proxy.pac");

// Creates any missing parent folders first, so tests can name deep paths directly. Returns false
// if the open fails or fewer bytes were written than given. The one-byte default suits tests that
// only need the file to exist.
bool writeFile(const QString& path, const QByteArray& bytes = "x") {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Shared check for the trace and trash assertions; it takes files and folders alike.
bool exists(const QString& path) {
    return QFileInfo::exists(path);
}

// What the certificate removal is answered with; an empty body is no server at all.
struct CAReply {
    // Read only when the body is non-empty; a closed server has no status to give.
    int status = 200;
    // Empty makes installed() close the loopback server, so the removal request finds nothing
    // listening and fails in transport instead of getting an answer.
    QByteArray body;
};

} // namespace

// Lets CAReply be a QTest data column in aFailedCertificateRemovalRemovesNothing_data.
Q_DECLARE_METATYPE(CAReply)

class AppShutdownTest : public QObject {
    Q_OBJECT

    // shutdown()
    std::unique_ptr<StandInCheckout> m_checkout;

    // uninstall(): a home folder with the application's traces in it
    std::unique_ptr<QTemporaryDir> m_root;
    // The temporary home folder under m_root; init() builds HOME and all three XDG folders from
    // it.
    QString m_home;
    // Environment given to the model and used by dataFolder() and cacheFolder(). The test's paths
    // and the model's therefore agree. Trash rows add their own variables to it before
    // installed().
    Environment m_env;
    // Loopback HTTP server that plays the gateway for the certificate removal; installed() gives
    // its port to the model's config.
    std::unique_ptr<TestHttpServer> m_gateway;
    // Settings file under the temporary home, holding appLanguage "pl" from init(), so the
    // "settings" trace is present.
    std::shared_ptr<SettingsDefaults> m_settings;
    // A registered autostart entry in the temporary XDG folders, so the "autostart entry" trace is
    // present.
    std::shared_ptr<XdgAutostartItem> m_autostart;
    std::shared_ptr<LoginItem> m_loginItem; // the autostart entry, unless a test says otherwise

    // Fake keychain, proxy tool, studio, quit counter and trash list that the model's Platform is
    // built from; the tests read their counters afterwards.
    std::unique_ptr<TestPlatform> m_fakes;
    std::unique_ptr<AppModel> m_model;

    // Resolves a path relative to the temporary home folder.
    QString home(const QString& path) const { return QDir(m_home).filePath(path); }
    // Resolves a path relative to the temporary root, where the trash rows place their files.
    QString root(const QString& path) const { return QDir(m_root->path()).filePath(path); }
    // Derived from m_env each time, so it follows any variables a test added after init().
    QString dataFolder() const { return appDataFolder(m_env); }
    QString cacheFolder() const { return appCacheFolder(m_env); }
    // Lists the files folder of the XDG trash under the temporary home, hidden entries included.
    // init() pointed XDG_DATA_HOME there, so items the desktop trashed land in it.
    QStringList inTheTrash() const {
        return QDir(home(".local/share/Trash/files")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }

    // The model of an installed application whose gateway answers the certificate removal.
    AppModel& installed(const CAReply& reply = {200, R"({"ok": true})"}, bool proven = true) {
        // The scripted JSON reply carries the row's HTTP status, so a 500 row reaches the model as
        // an HTTP error and not as a decoding error.
        if (!reply.body.isEmpty()) {
            m_gateway->setReply("/api/ca/remove", ScriptedReply::json(reply.body, reply.status));
        } else {
            // With the server closed, the removal gets a transport error (see
            // aCertificateRemovalWithoutAGatewayRemovesNothing).
            m_gateway->close();
        }
        // The fakes get the same environment and folders as the test, so the model removes exactly
        // the folders init() filled.
        m_fakes->environment = m_env;
        m_fakes->dataFolder = dataFolder();
        m_fakes->cacheFolder = cacheFolder();
        // A copy of the fake platform with the real settings file and the current login item put
        // in. The login item is set before the model is built, so a test that swaps in a refusing
        // item must do it before calling installed().
        Platform platform = m_fakes->platform();
        platform.defaults = m_settings;
        platform.loginItem = m_loginItem;
        // The config's port is the loopback server's, so the model's client sends the certificate
        // removal there.
        m_model = std::make_unique<AppModel>(quickConfig(m_gateway->port()), platform);
        // Marks the gate as proven now. Without this, the rows show that removal fails with
        // "unverified" and nothing else is removed.
        if (proven) {
            m_model->client().gate()->proven(Clock::now());
        }
        return *m_model;
    }

    // Everything the application put on this computer, as far as these tests place it.
    QStringList traces() const {
        // Names are added in a fixed order: data key, data folder, autostart entry, cache folder,
        // settings. The tests compare whole lists, so that order is part of every expected value.
        QStringList present;
        const auto note = [&present](const QString& name, bool there) {
            if (there) {
                present << name;
            }
        };
        // The key counts as present while the fake keychain still holds a value; init() stores 32
        // bytes.
        note("data key", m_fakes->keychain->stored.has_value());
        note("data folder", exists(dataFolder()));
        note("autostart entry", exists(m_autostart->entryPath()));
        note("cache folder", exists(cacheFolder()));
        note("settings", exists(m_settings->fileName()));
        return present;
    }

    // Busy from the call until the end, which may come at once.
    void uninstallAndWait(AppModel& model) {
        // Collects busy() after each busyChanged. An exact {true, false} means one busy span, with
        // no extra flips in between.
        QList<bool> busy;
        // Context object for the connection. The connection ends when this function returns, so
        // later busy changes cannot write into the destroyed list.
        QObject listening;
        connect(&model.supervision(), &Supervision::busyChanged, &listening,
                [&] { busy.append(model.supervision().busy()); });
        // The connection is made before the call, so a change emitted inside uninstall() itself is
        // still recorded.
        model.uninstall();
        // Waits until the span has both begun and ended. This also covers an uninstall that goes
        // back to idle before returning.
        QTRY_COMPARE_WITH_TIMEOUT(busy, (QList<bool>{true, false}), patienceMs);
    }

private Q_SLOTS:
    void init() {
        // English by default, so error strings compare against the English rows. Rows that need
        // Polish switch later, and cleanup() switches back.
        L10n::setLanguage(QStringLiteral("en"));
        m_checkout = std::make_unique<StandInCheckout>();
        QVERIFY(m_checkout->isValid());
        m_fakes = std::make_unique<TestPlatform>();
        // Puts a 32-byte key in the fake keychain, so the "data key" trace starts out present.
        m_fakes->keychain->stored = QByteArray(32, 'k');

        m_root = std::make_unique<QTemporaryDir>();
        QVERIFY(m_root->isValid());
        // Each test gets a fresh home under its own temporary root, so files from one row never
        // reach the next.
        m_home = root(QStringLiteral("home"));
        m_env = {{"HOME", m_home},
                 {"XDG_DATA_HOME", home(".local/share")},
                 {"XDG_CACHE_HOME", home(".cache")},
                 {"XDG_CONFIG_HOME", home(".config")}};
        // The desktop's trash follows the process's own folders.
        for (auto it = m_env.cbegin(); it != m_env.cend(); ++it) {
            // These process variables stay set after the test. Each init() overwrites them with
            // the new root, so the trash always follows the current home.
            qputenv(qPrintable(it.key()), it.value().toUtf8());
        }
        // One file each in the data folder and the cache folder, so both exist and removing them
        // is observable.
        QVERIFY(writeFile(QDir(dataFolder()).filePath("vault/events.db")));
        QVERIFY(writeFile(QDir(dataFolder()).filePath("WebEngine/Cookies")));
        QVERIFY(writeFile(QDir(cacheFolder()).filePath("WebEngine/Cache/data_0")));
        // A real settings file in the temporary XDG config folder. sync() writes it so the
        // "settings" trace exists on disk from the start.
        m_settings = std::make_shared<SettingsDefaults>(home(".config/Orvendale/Tarvine.conf"));
        m_settings->setValue("appLanguage", "pl");
        m_settings->sync();
        m_autostart = std::make_shared<XdgAutostartItem>(m_env, home(".local/bin/tarvine"));
        // registerItem() returns no error on success; a failure would show here as a message and
        // fail init().
        QCOMPARE(m_autostart->registerItem(), std::nullopt);
        // By default the model's login item is this autostart entry; only the refusing row
        // replaces it.
        m_loginItem = m_autostart;
        m_gateway = std::make_unique<TestHttpServer>();
        QVERIFY(m_gateway->listen());
        // Baseline for every test: all five traces present, in traces() order.
        QCOMPARE(traces(), (QStringList{"data key", "data folder", "autostart entry", "cache folder", "settings"}));
    }
    void cleanup() {
        // The model is destroyed first, while the fakes, server and settings it uses still exist;
        // the temporary root goes last, after everything writing under it.
        m_model.reset();
        m_fakes.reset();
        m_gateway.reset();
        m_settings.reset();
        m_autostart.reset();
        m_loginItem.reset();
        m_checkout.reset();
        m_root.reset();
        // Undoes any Polish set by a row, so the next test starts in English.
        L10n::setLanguage(QStringLiteral("en"));
    }

    // --- shutdown() ---

    // The gateway is stopped (killed after the grace when it ignores SIGTERM), its proof revoked,
    // and on the first call only the system proxies are put back, with the settings the gateway
    // parked in its working folder.
    void shutdownStopsTheGatewayAndPutsTheProxiesBackOnce_data() {
        QTest::addColumn<bool>("ignoresTerm");
        QTest::newRow("gateway ends on SIGTERM") << false;
        QTest::newRow("gateway ignores SIGTERM") << true;
    }
    void shutdownStopsTheGatewayAndPutsTheProxiesBackOnce() {
        QFETCH(bool, ignoresTerm);
        Config config = quickConfig(freeLoopbackPort());
        // A short grace keeps the SIGTERM-ignoring row fast. The elapsed time is then checked to
        // be at least this grace, showing shutdown waited before killing.
        config.terminateGrace = Seconds(0.3);
        m_fakes->environment =
            m_checkout->environment(ignoresTerm ? Environment{{"FAKE_GW_IGNORE_SIGTERM", "1"}} : Environment{});
        // Makes the fake proxy tool report the proxies as pointing at the gateway, so shutdown has
        // something to switch off.
        m_fakes->proxyTool->pointAtGateway();
        m_model = std::make_unique<AppModel>(config, m_fakes->platform());
        AppModel& model = *m_model;
        model.start();
        QTRY_COMPARE_WITH_TIMEOUT(model.supervision().sidecarState(), SidecarState::ready(), patienceMs);
        // The PID the checkout's gateway dumped when it started; it is used to check the process
        // is gone after shutdown.
        const qint64 pid = m_checkout->dumpedPid();
        QVERIFY(processExists(pid));
        QVERIFY(test::AppModelAccess::isPolling(model));
        // Parked settings for the service "Desktop", written after the start into the gateway's
        // working folder. Shutdown is expected to restore the PAC URL from it and then delete it.
        QVERIFY(writeFile(QDir(m_checkout->repo()).filePath("_proxy_parked.json"),
                          QStringLiteral(R"({"Desktop": {"pac_url": "%1"}})").arg(pacUrl).toUtf8()));
        Status status;
        status.protection = Protection::on;
        // Gives the model a status with protection on before shutdown; shutdown() is then expected
        // to clear that status.
        test::AppModelAccess::setStatus(model, status);

        // steady_clock measures the shutdown's wall time without being affected by changes to the
        // system clock.
        const auto asked = std::chrono::steady_clock::now();
        model.shutdown();
        const Seconds took = std::chrono::steady_clock::now() - asked;
        // All of it done by the time the call returns.
        QVERIFY(!processExists(pid));
        // No gateway process is still running when shutdown() returns; nothing is left to finish
        // later.
        QVERIFY(!test::AppModelAccess::sidecar(model)->isRunning());
        if (ignoresTerm) {
            QVERIFY2(took.count() >= 0.3, qPrintable(QString::number(took.count())));
        }
        QVERIFY(model.isShutDown());
        QVERIFY(!test::AppModelAccess::isPolling(model));
        QVERIFY(!model.client().gate()->holds());
        QCOMPARE(model.protection().status(), std::nullopt);
        QCOMPARE(model.supervision().sidecarState(), SidecarState::exited(0));
        // Snapshot of every proxy command so far; the second shutdown must add none to it.
        const QList<QStringList> calls = m_fakes->proxyTool->calls();
        QVERIFY(calls.contains(QStringList{"-setwebproxystate", "Desktop", "off"}));
        QVERIFY(calls.contains(QStringList{"-setsecurewebproxystate", "Desktop", "off"}));
        QVERIFY(calls.contains(QStringList{"-setautoproxyurl", "Desktop", pacUrl}));
        QVERIFY(!exists(QDir(m_checkout->repo()).filePath("_proxy_parked.json")));

        // Again, as quitting after an uninstall does: the proxies are left as they are now.
        m_fakes->proxyTool->pointAtGateway();
        model.shutdown();
        // An identical list means the second call sent no proxy command at all, not even a query.
        QCOMPARE(m_fakes->proxyTool->calls(), calls);
        QCOMPARE(model.supervision().sidecarState(), SidecarState::exited(0));
        QVERIFY(!model.client().gate()->holds());

        // Nothing comes back to life: the exit of the stopped gateway changes nothing, and no
        // replace starts another one.
        QCoreApplication::processEvents();
        QCOMPARE(model.supervision().sidecarState(), SidecarState::exited(0));
        test::AppModelAccess::replaceSidecar(model);
        // After shutdown, a replace request starts nothing, and the gate's generation stays at 1,
        // as it was after the only start.
        QVERIFY(!test::AppModelAccess::isReplacing(model));
        QCOMPARE(model.client().gate()->generation(), 1);
    }

    // The last changes the user made, written off the GUI thread, are on disk when shutdown()
    // returns; a disk that does not answer holds it no longer than its bound, and what it held
    // lands once the disk answers.
    void shutdownWritesTheLastChanges_data() {
        QTest::addColumn<bool>("stuck");
        QTest::newRow("the disk answers") << false;
        QTest::newRow("the disk does not answer") << true;
    }
    void shutdownWritesTheLastChanges() {
        QFETCH(bool, stuck);
        // Non-ASCII quotes, Polish letters and an emoji, so the test can only pass if the write
        // keeps UTF-8 intact.
        const QString polish = QStringLiteral("pl „zażółć” 🛡️");
        AppModel& model = installed();
        std::optional<test::StuckWriter> writer;
        if (stuck) {
            // While the StuckWriter is active it holds back the off-thread writes; active()
            // confirms it took hold before any change is made.
            writer.emplace();
            QVERIFY(writer->active());
        }
        // Two writes to one key: the later, Polish value must be the one on disk.
        model.storeSetting(QStringLiteral("appLanguage"), QStringLiteral("en"));
        model.storeSetting(QStringLiteral("appLanguage"), polish);
        // Asks for the autostart entry to be removed; that is also done off the GUI thread.
        model.setOpenAtLogin(false);
        model.shutdown();
        if (writer) {
            // The entry is still there, so shutdown() returned within its bound without waiting
            // for the held disk.
            QVERIFY(exists(m_autostart->entryPath()));
            writer->release();
            // Once released, both the settings file and the autostart entry report their held
            // writes as done.
            QTRY_VERIFY(m_settings->writes()->isWritten() && m_autostart->writes()->isWritten());
        }
        // A fresh SettingsDefaults on the same file reads from disk, not from the model's own
        // instance in memory.
        QCOMPARE(SettingsDefaults(m_settings->fileName()).string(QStringLiteral("appLanguage")),
                 std::optional<QString>(polish));
        QVERIFY(!exists(m_autostart->entryPath()));
    }

    // A quit while the gateway is still starting: the start has its answer by the time the call
    // returns, instead of waiting in a loop that no longer turns.
    void shutdownDuringTheStartEndsTheStart() {
        // The gateway process runs but never listens, so it stays in the starting phase until
        // shutdown.
        m_fakes->environment = m_checkout->environment(Environment{{"FAKE_GW_NEVER_LISTEN", "1"}});
        m_model = std::make_unique<AppModel>(quickConfig(freeLoopbackPort()), m_fakes->platform());
        AppModel& model = *m_model;
        model.start();
        // The first condition guards the second: the sidecar object may not exist yet when the
        // wait begins.
        QTRY_VERIFY_WITH_TIMEOUT(
            test::AppModelAccess::sidecar(model) && test::AppModelAccess::sidecar(model)->isRunning(), patienceMs);
        // Confirms the quit really lands during the start, not after the gateway became ready.
        QVERIFY(test::AppModelAccess::sidecar(model)->isStarting());

        model.shutdown();
        QVERIFY(!test::AppModelAccess::sidecar(model)->isRunning());
        QVERIFY(!test::AppModelAccess::sidecar(model)->isStarting());
        // The interrupted start still ends as exited(0), the same as a shutdown after a full
        // start.
        QCOMPARE(model.supervision().sidecarState(), SidecarState::exited(0));
        QVERIFY(!model.client().gate()->holds());
    }

    void shutdownWithoutAGatewayStillRevokesAndClears() {
        m_model = std::make_unique<AppModel>(quickConfig(freeLoopbackPort()), m_fakes->platform());
        AppModel& model = *m_model;
        // Proven by hand, so the revocation by shutdown() can be seen even with no gateway.
        model.client().gate()->proven(Clock::now());
        Status status;
        // A status with protection off is still cleared by shutdown().
        status.protection = Protection::off;
        test::AppModelAccess::setStatus(model, status);

        model.shutdown();
        QCOMPARE(test::AppModelAccess::sidecar(model), nullptr);
        QVERIFY(!model.client().gate()->holds());
        QCOMPARE(model.protection().status(), std::nullopt);
        QCOMPARE(model.supervision().sidecarState(), SidecarState::exited(0));
        // Whatever a gateway of an earlier run may have left pointing at itself.
        QVERIFY(m_fakes->proxyTool->calls().contains(QStringList{"-listallnetworkservices"}));
    }

    // --- uninstall() ---

    // Without the certificate removed nothing else is: the error line says why, and the
    // application keeps running.
    void aFailedCertificateRemovalRemovesNothing_data() {
        QTest::addColumn<CAReply>("reply");
        QTest::addColumn<bool>("proven");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("error");
        // The gateway's own reason is shown as given, so it stays English even in the Polish row
        // below.
        QTest::newRow("refused with a reason")
            << CAReply{200, R"({"ok": false, "error": "The certificate store is locked."})"} << true << "en"
            << "The certificate store is locked.";
        QTest::newRow("refused with a reason, in Polish")
            << CAReply{200, R"({"ok": false, "error": "The certificate store is locked."})"} << true << "pl"
            << "The certificate store is locked.";
        QTest::newRow("refused without a reason") << CAReply{200, R"({"ok": false})"} << true << "en"
                                                  << "Could not remove the certificate";
        // A reason that is only whitespace is treated like no reason: the generic message appears.
        QTest::newRow("refused with a blank reason") << CAReply{200, R"({"ok": false, "error": " "})"} << true << "en"
                                                     << "Could not remove the certificate";
        QTest::newRow("refused without a reason, in Polish")
            << CAReply{200, R"({"ok": false, "error": null})"} << true << "pl"
            << "Nie udało się usunąć certyfikatu";
        // A non-2xx answer shows as http(status), appended to the generic message.
        QTest::newRow("server error") << CAReply{500, R"({"detail": "boom"})"} << true << "en"
                                      << "Could not remove the certificate: http(500)";
        // A reply without the "ok" key fails decoding, and the decoder's message is shown quoted
        // after "decoding".
        QTest::newRow("undecodable reply")
            << CAReply{200, R"({"removed": true})"} << true << "en"
            << "Could not remove the certificate: decoding(\"keyNotFound: no value for key \\\"ok\\\" at coding path \\\"\\\"\")";
        // With the gate not proven the removal fails as "unverified", even though the server would
        // answer ok.
        QTest::newRow("gateway not proven") << CAReply{200, R"({"ok": true})"} << false << "en"
                                            << "Could not remove the certificate: unverified";
        // Only the fixed prefix is translated; the error code after the colon stays as it is.
        QTest::newRow("gateway not proven, in Polish") << CAReply{200, R"({"ok": true})"} << false << "pl"
                                                       << "Nie udało się usunąć certyfikatu: unverified";
    }
    void aFailedCertificateRemovalRemovesNothing() {
        QFETCH(CAReply, reply);
        QFETCH(bool, proven);
        QFETCH(QString, language);
        QFETCH(QString, error);
        // The language is set before the model is built, so the model's messages use it.
        L10n::setLanguage(language);
        AppModel& model = installed(reply, proven);
        // An earlier error and detail are set first. The check below shows the error is replaced
        // and the detail cleared, not left over.
        test::AppModelAccess::setAppError(model, QStringLiteral("an earlier error"));
        test::AppModelAccess::setAppErrorDetail(model, QStringLiteral("its detail"));

        uninstallAndWait(model);
        QCOMPARE(model.supervision().appError().value_or(QStringLiteral("<none>")), error);
        QCOMPARE(model.supervision().appErrorDetail(), std::nullopt);
        // All five traces remain in their original order: a failed certificate removal stops
        // everything else.
        QCOMPARE(traces(), (QStringList{"data key", "data folder", "autostart entry", "cache folder", "settings"}));
        QCOMPARE(m_fakes->keychain->deletes, 0);
        QCOMPARE(m_fakes->studio.webDataRemovals, 0);
        QCOMPARE(m_fakes->quits, 0);
        QVERIFY(!model.isShutDown());
        // No proxy command ran, so the failed uninstall never reached shutdown().
        QVERIFY(m_fakes->proxyTool->calls().isEmpty());
    }

    void aCertificateRemovalWithoutAGatewayRemovesNothing() {
        // An empty body closes the server, so the removal fails with a transport error.
        AppModel& model = installed(CAReply{200, {}});
        uninstallAndWait(model);
        QVERIFY(
            model.supervision().appError()->startsWith(QStringLiteral("Could not remove the certificate: transport(")));
        // All five traces remain, the same as in the refused rows.
        QCOMPARE(traces().size(), 5);
        QCOMPARE(m_fakes->quits, 0);
    }

    // Everything goes, in order, whatever is already missing or refuses to go; then one quit.
    void uninstallRemovesEverythingThenQuits_data() {
        QTest::addColumn<bool>("tracesThere");
        QTest::addColumn<bool>("removalsFail");
        QTest::addColumn<QStringList>("atStudio"); // still there when the studio's web data goes
        QTest::addColumn<QStringList>("left");     // still there at the quit, and after
        // By the time the studio's web data goes, the data key, data folder and autostart entry
        // are already gone; the cache folder and settings go after.
        QTest::newRow("everything there") << true << false << QStringList{"cache folder", "settings"} << QStringList{};
        // With the folders, key and entry removed beforehand, only settings remain at the studio
        // step; nothing fails on what is missing.
        QTest::newRow("folders, key and entry missing") << false << false << QStringList{"settings"} << QStringList{};
        // The refused key and entry survive to the end, yet the removal goes on past them to the
        // data folder, the cache and the settings.
        QTest::newRow("the keychain and the login item refuse")
            << true << true << QStringList{"data key", "autostart entry", "cache folder", "settings"}
            << QStringList{"data key", "autostart entry"};
    }
    void uninstallRemovesEverythingThenQuits() {
        QFETCH(bool, tracesThere);
        QFETCH(bool, removalsFail);
        QFETCH(QStringList, atStudio);
        QFETCH(QStringList, left);
        std::shared_ptr<MemoryLoginItem> refusing;
        if (removalsFail) {
            // A login item that reports itself enabled and fails its one unregister with
            // "Permission denied".
            refusing = std::make_shared<MemoryLoginItem>();
            refusing->current = LoginItemState::enabled;
            refusing->unregisterFailures.push_back(QStringLiteral("Permission denied"));
            m_loginItem = refusing;
        }
        AppModel& model = installed();
        if (!tracesThere) {
            QVERIFY(QDir(dataFolder()).removeRecursively());
            QVERIFY(QDir(cacheFolder()).removeRecursively());
            // The entry is unregistered through the real autostart item, which returns no error on
            // success.
            QCOMPARE(m_autostart->unregisterItem(), std::nullopt);
            m_fakes->keychain->stored.reset();
        }
        if (removalsFail) {
            // One queued keychain status makes the single delete attempt fail.
            m_fakes->keychain->deleteStatuses.push_back(keychain::notAvailable);
        }
        // Proxies pointing at the gateway, so uninstall's shutdown has something to switch off.
        m_fakes->proxyTool->pointAtGateway();

        // What is still there when the studio's web data is removed, and at the quit, which runs
        // the shell's own shutdown.
        QStringList stillAtStudio;
        // Records the traces at the moment the studio's web data is removed, to check the order of
        // removals.
        m_fakes->studio.onRemoveWebData = [&] {
            stillAtStudio = traces();
        };
        QStringList stillAtQuit;
        // -1 marks "the quit never ran", so a missing quit cannot pass for a count.
        qsizetype proxyCallsBeforeQuit = -1;
        bool busyAtQuit = false;
        // Acts as the shell's quit. It records what is left and whether the model is still busy,
        // then runs shutdown() as quitting would.
        m_fakes->onQuit = [&] {
            stillAtQuit = traces();
            busyAtQuit = model.supervision().busy();
            proxyCallsBeforeQuit = m_fakes->proxyTool->calls().size();
            model.shutdown();
        };

        uninstallAndWait(model);
        QCOMPARE(m_fakes->quits, 1);
        QCOMPARE(m_fakes->studio.webDataRemovals, 1);
        QCOMPARE(stillAtStudio, atStudio);
        QCOMPARE(stillAtQuit, left);
        QCOMPARE(traces(), left);
        // The quit comes inside the busy span, before busy drops to false.
        QVERIFY(busyAtQuit);
        // The key is deleted once in every row, even when nothing was stored.
        QCOMPARE(m_fakes->keychain->deletes, 1);
        if (refusing) {
            QCOMPARE(refusing->unregisters, 1);
        }
        // Refused or missing removals leave no error line; only a failed certificate removal sets
        // one.
        QCOMPARE(model.supervision().appError(), std::nullopt);

        // shutdown() ran first, and the second one at the quit left the proxies alone.
        QVERIFY(model.isShutDown());
        QCOMPARE(model.supervision().sidecarState(), SidecarState::exited(0));
        QVERIFY(m_fakes->proxyTool->calls().contains(QStringList{"-setwebproxystate", "Desktop", "off"}));
        // The count is taken before the shutdown in onQuit and equals the final count, so that
        // second shutdown sent no proxy command.
        QCOMPARE(m_fakes->proxyTool->calls().size(), proxyCallsBeforeQuit);
        // The test program is no installation of the user's: nothing went to the trash.
        QVERIFY(m_fakes->trashed.isEmpty());
    }

    // Only an installation that is the user's own goes to the trash, and of it exactly what its
    // install put there: the files its list names, the program's own folders whole when nothing
    // else lies in them.
    void theInstallationGoesToTheTrashOnlyWhenItIsTheUsers_data() {
        // Placed under the temporary root ("home/..." is in the home folder); "link->target" makes a link.
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("program");        // the running program
        QTest::addColumn<QStringList>("manifest");   // its install's list, beside it; "@" the root
        QTest::addColumn<Environment>("env");        // on top of the home and XDG folders, "@" the root
        QTest::addColumn<QStringList>("unwritable"); // folders whose owner may not write
        QTest::addColumn<QStringList>("toTrash");
        QTest::addColumn<QStringList>("staying");

        // Entries ending in "/" name folders the install claims whole. The metainfo file is listed
        // but never created.
        const QStringList installed{
            "lib/tarvine/",
            "share/tarvine/",
            "bin/tarvine",
            "lib/tarvine/libFernholmKit.so",
            "share/applications/com.orvendale.tarvine.desktop",
            "share/icons/hicolor/16x16/apps/com.orvendale.tarvine.png",
            "share/metainfo/com.orvendale.tarvine.metainfo.xml", // listed, but already gone
            "share/tarvine/Brand/mark.svg",
            "share/tarvine/installed-files",
        };
        // The files actually placed on disk for the prefix rows; this is the installed list
        // without its folders, the metainfo file and the list file itself.
        const QStringList installedFiles{
            "bin/tarvine",
            "lib/tarvine/libFernholmKit.so",
            "share/applications/com.orvendale.tarvine.desktop",
            "share/icons/hicolor/16x16/apps/com.orvendale.tarvine.png",
            "share/tarvine/Brand/mark.svg",
        };
        // Prefixes each path, e.g. "home/.local/" + "bin/tarvine" gives "home/.local/bin/tarvine".
        const auto under = [](const QString& prefix, const QStringList& paths) {
            QStringList placed;
            for (const QString& path : paths) {
                placed << prefix + path;
            }
            return placed;
        };

        // APPIMAGE names the image and APPDIR contains the running program, so only the image file
        // is trashed. Its folder and the mount stay.
        QTest::newRow("AppImage") << QStringList{"home/Applications/Tarvine.AppImage", "mount/usr/bin/tarvine"}
                                  << "mount/usr/bin/tarvine" << QStringList{}
                                  << Environment{{"APPIMAGE", "@/home/Applications/Tarvine.AppImage"},
                                                 {"APPDIR", "@/mount"}}
                                  << QStringList{} << QStringList{"home/Applications/Tarvine.AppImage"}
                                  << QStringList{"home/Applications", "mount/usr/bin/tarvine"};
        // The AppImage variables name another program's image, whose mount does not contain the
        // running program. The variables are ignored, and the prefix install's list decides
        // instead; the editor's image stays.
        QTest::newRow("another program's AppImage, inherited")
            << QStringList{"home/Applications/Editor.AppImage", "home/.local/bin/tarvine",
                           "home/.local/share/tarvine/Fonts/a.ttf"}
            << "home/.local/bin/tarvine"
            << QStringList{"share/tarvine/", "bin/tarvine", "share/tarvine/Fonts/a.ttf",
                           "share/tarvine/installed-files"}
            << Environment{{"APPIMAGE", "@/home/Applications/Editor.AppImage"}, {"APPDIR", "@/editor-mount"}}
            << QStringList{} << QStringList{"home/.local/bin/tarvine", "home/.local/share/tarvine"}
            << QStringList{"home/Applications/Editor.AppImage", "home/.local/bin"};
        // lib/tarvine and share/tarvine go whole because nothing unlisted lies in them. lib itself
        // and the icons folder stay, the latter holding another program's icon.
        QTest::newRow("prefix install in the home folder")
            << under("home/.local/", installedFiles + QStringList{"bin/other-tool", "share/applications/other.desktop",
                                                                  "share/icons/hicolor/16x16/apps/other.png"})
            << "home/.local/bin/tarvine" << installed << Environment{} << QStringList{}
            << under("home/.local/", {"bin/tarvine", "lib/tarvine", "share/applications/com.orvendale.tarvine.desktop",
                                      "share/icons/hicolor/16x16/apps/com.orvendale.tarvine.png", "share/tarvine"})
            << under("home/.local/",
                     {"bin/other-tool", "share/applications/other.desktop", "share/icons/hicolor/16x16/apps/other.png",
                      "share/icons/hicolor/16x16/apps", "lib"});
        // An unlisted file inside share/tarvine keeps the folder, so only its listed files are
        // trashed one by one.
        QTest::newRow("a file the user put into the program's folder stays")
            << under("home/.local/", installedFiles + QStringList{"share/tarvine/sidecar/sidecar"})
            << "home/.local/bin/tarvine" << installed << Environment{} << QStringList{}
            << under("home/.local/", {"bin/tarvine", "lib/tarvine", "share/applications/com.orvendale.tarvine.desktop",
                                      "share/icons/hicolor/16x16/apps/com.orvendale.tarvine.png",
                                      "share/tarvine/Brand/mark.svg", "share/tarvine/installed-files"})
            << under("home/.local/", {"share/tarvine/sidecar/sidecar"});
        // Lines that climb out with "..", an absolute path, and a path through a symlink leading
        // out of the prefix are all refused. "bin/./tarvine" names the same file as "bin/tarvine",
        // which appears only once in the expected trash.
        QTest::newRow("list lines that lead out of the prefix")
            << QStringList{"home/.local/bin/tarvine", "home/victim", "victim", "outside/icons/x.png",
                           "home/.local/share/icons->../../../outside/icons"}
            << "home/.local/bin/tarvine" << QStringList{"bin/tarvine",  "share/tarvine/installed-files",
                                                        "../victim",    "share/../../victim",
                                                        "@/victim",     "share/icons/x.png",
                                                        "share/icons/", "bin/./tarvine"}
            << Environment{} << QStringList{} << under("home/.local/", {"bin/tarvine", "share/tarvine/installed-files"})
            << QStringList{"home/victim", "victim", "outside/icons/x.png", "home/.local/share/icons"};
        // The prefix folder is made read-only for its owner, so nothing is trashed.
        QTest::newRow("prefix the user may not write")
            << under("home/opt/", installedFiles) << "home/opt/bin/tarvine" << installed << Environment{}
            << QStringList{"home/opt"} << QStringList{} << under("home/opt/", installedFiles);
        // A prefix under the root but not under the home folder is left whole.
        QTest::newRow("prefix outside the home folder")
            << under("usr/", installedFiles) << "usr/bin/tarvine" << installed << Environment{} << QStringList{}
            << QStringList{} << under("usr/", installedFiles);
        // A program with no list and no AppImage variables, as in a build tree, trashes nothing.
        QTest::newRow("build tree") << QStringList{"home/src/tarvine/build/src/FernholmApp/tarvine",
                                                   "home/src/tarvine/resources/x"}
                                    << "home/src/tarvine/build/src/FernholmApp/tarvine" << QStringList{}
                                    << Environment{} << QStringList{} << QStringList{}
                                    << QStringList{"home/src/tarvine/build/src/FernholmApp/tarvine"};
        // The same files as an install, but with no list, so nothing is trashed.
        QTest::newRow("program without its list")
            << under("home/.local/", installedFiles) << "home/.local/bin/tarvine" << QStringList{} << Environment{}
            << QStringList{} << QStringList{} << under("home/.local/", installedFiles);
        // A list that does not name the running program is not taken as its install's list.
        QTest::newRow("a list that does not name the program")
            << under("home/.local/", installedFiles) << "home/.local/bin/tarvine"
            << QStringList{"share/tarvine/", "share/tarvine/Brand/mark.svg", "share/tarvine/installed-files"}
            << Environment{} << QStringList{} << QStringList{} << under("home/.local/", installedFiles);
    }
    void theInstallationGoesToTheTrashOnlyWhenItIsTheUsers() {
        QFETCH(QStringList, files);
        QFETCH(QString, program);
        QFETCH(QStringList, manifest);
        QFETCH(Environment, env);
        QFETCH(QStringList, unwritable);
        QFETCH(QStringList, toTrash);
        QFETCH(QStringList, staying);
        for (const QString& file : files) {
            // "link->target" creates a symlink at the left path pointing at the right one. The
            // target is taken as written, so a relative target resolves from the link's folder.
            if (file.contains(QLatin1String("->"))) {
                const QString link = root(file.section(QLatin1String("->"), 0, 0));
                QVERIFY(QDir().mkpath(QFileInfo(link).absolutePath()));
                QVERIFY(QFile::link(file.section(QLatin1String("->"), 1), link));
            } else {
                QVERIFY(writeFile(root(file)));
            }
        }
        if (!manifest.isEmpty()) {
            // The prefix is the parent of the program's folder, e.g. root/home/.local/bin/tarvine
            // gives root/home/.local; the list is written at InstallManifest::path under it.
            const QString prefix = QFileInfo(QFileInfo(root(program)).absolutePath()).absolutePath();
            // "@" becomes the temporary root, so a line can name an absolute path; the list ends
            // with a newline.
            const QByteArray lines = manifest.join(u'\n').replace(u'@', m_root->path()).toUtf8() + '\n';
            QVERIFY(writeFile(QDir(prefix).filePath(InstallManifest::path), lines));
        }
        for (auto it = env.cbegin(); it != env.cend(); ++it) {
            // Row variables are added to m_env before installed() copies it into the fakes, with
            // "@" again standing for the root.
            m_env.insert(it.key(), QString(it.value()).replace(u'@', m_root->path()));
        }
        for (const QString& folder : unwritable) {
            // Read and search for the owner only, so the prefix cannot have entries removed from
            // it.
            QVERIFY(QFile::setPermissions(root(folder), QFile::ReadOwner | QFile::ExeOwner));
        }
        // Restores write permission even when a QVERIFY returns early, so the temporary root can
        // still be deleted.
        const auto writableAgain = qScopeGuard([&] {
            for (const QString& folder : unwritable) {
                QFile::setPermissions(root(folder), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            }
        });
        // The model treats this path as the running program when it looks for its installation.
        m_fakes->executablePath = root(program);

        AppModel& model = installed();
        uninstallAndWait(model);
        QCOMPARE(m_fakes->quits, 1);
        QStringList expected;
        for (const QString& item : toTrash) {
            expected << root(item);
        }
        // The exact trashed paths, in toTrash order.
        QCOMPARE(m_fakes->trashed, expected);
        for (const QString& item : toTrash) {
            QVERIFY2(!exists(root(item)), qPrintable(item));
        }
        // As many entries in the XDG trash under the temporary home as items trashed, so each one
        // really landed there.
        QCOMPARE(inTheTrash().size(), toTrash.size());
        for (const QString& item : staying) {
            QVERIFY2(exists(root(item)), qPrintable(item));
        }
    }
};

int main(int argc, char** argv) {
    // A plain QCoreApplication: no GUI, but an event loop for the QTRY waits and queued signals.
    QCoreApplication app(argc, argv);
    AppShutdownTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_appshutdown.moc"

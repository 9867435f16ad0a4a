/*
 * Tests the host that puts the studio web page in a view: it loads the page from a loopback
 * gateway only when the model allows it, tracks the page's busy state, reloads on a language
 * change, limits navigation, saves stamped copies through dialogs, retries failed loads and
 * follows the application's colour scheme. Each test gets a fresh server, temporary folder and
 * host from init(). The model side and the dialogs are small test types that read and write shared
 * state, so a test can change their answers after the host holds them and can read back what the
 * host did. A host must be made, then attached, before the page is used.
 */
#include "FernholmApp/studio/StudioEngine.h"
#include "FernholmApp/studio/StudioHost.h"
#include "FernholmApp/studio/StudioPage.h"
#include "FernholmApp/studio/StudioScreen.h"
#include "FernholmApp/theme/Appearance.h"
#include "FernholmApp/theme/Theme.h"
#include "FernholmKit/text/L10n.h"
#include "app/support/PixelProbes.h"
#include "app/support/ViewTesting.h"
#include "support/BuildTree.h"
#include "support/ClientFixtures.h"
#include "support/FileSizeLimit.h"
#include "support/LoopbackPort.h"
#include "support/StandInGateway.h"
#include "support/TestHttpServer.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMessageBox>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>
#include <QWebEngineLoadingInfo>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <memory>

using namespace fernholm;
using namespace fernholm::test;
using fernholm::test::FileSizeLimit;
using fernholm::test::freeLoopbackPort;
using fernholm::test::RecordedRequest;
using fernholm::test::ScriptedReply;
using fernholm::test::StandInGateway;
using fernholm::test::TestHttpServer;
using fernholm::test::testToken;

namespace {

// What the model side of a test says, and what the host told it.
struct ModelState {
    // What the link hands out as the launch token. Resetting it to nothing leaves the host with no
    // token, and then no load may start.
    std::optional<QString> token = testToken;
    // Empty until init() builds a client on the test server. The "model gone" row of the save test
    // empties it again.
    std::optional<GatewayClient> client;
    int port = 0;
    // Goes up by one for each syncStudio() the host calls. Tests read it before an action and
    // compare against that count afterwards.
    int syncs = 0;
};

// Answers every question from the shared state at the moment it is asked, so a change the test
// makes after attach() is seen on the host's next call.
class TestLink : public StudioModelLink {
public:
    explicit TestLink(std::shared_ptr<ModelState> state) : m_state(std::move(state)) {}
    std::optional<QString> launchToken() const override { return m_state->token; }
    std::optional<GatewayClient> client() const override { return m_state->client; }
    int port() const override { return m_state->port; }
    // Only counts the call. It never calls back into the host, so the next sync of the host comes
    // only from the test itself.
    void syncStudio() override { ++m_state->syncs; }

private:
    // Shared with the fixture's m_model. The host owns this link, but the state lives on after the
    // host is deleted.
    std::shared_ptr<ModelState> m_state;
};

// The user's side of the dialogs: the answers they give and what they were shown.
struct DialogState {
    // Every file name the host asked to save, in order. Tests compare the whole list, so an extra
    // ask fails them.
    QStringList askedNames;
    std::optional<QString> savePath; // nothing: the user cancels
    // Runs inside askSavePath(), after the name is recorded and before the path is handed back.
    // The failed-write test uses it to set a size limit only for that one write.
    std::function<void()> onAnswer;  // runs just before the answer goes back
    // One pair of message and detail for each error shown.
    QList<QPair<QString, QString>> errors;
    // What chooseFile() returns. Nothing means the user cancelled.
    std::optional<QString> chosenFile;
};

// Answers at once, inside askSavePath() itself. The system dialogs tested near the end only answer
// after the call has returned.
class TestDialogs : public StudioDialogs {
public:
    explicit TestDialogs(std::shared_ptr<DialogState> state) : m_state(std::move(state)) {}
    // Order matters: record the name, run the hook, then give the answer. A limit set by the hook
    // is therefore in force before the host writes anything.
    void askSavePath(QWidget*, const QString& fileName, SavePathAnswer answer) override {
        m_state->askedNames << fileName;
        if (m_state->onAnswer) {
            m_state->onAnswer();
        }
        answer(m_state->savePath);
    }
    void showSaveError(QWidget*, const QString& message, const QString& detail) override {
        m_state->errors << qMakePair(message, detail);
    }
    std::optional<QString> chooseFile(QWidget*) override { return m_state->chosenFile; }

private:
    std::shared_ptr<DialogState> m_state;
};

// Reads from the source tree's studio test data. A missing file stops the whole run through qFatal
// rather than failing one test.
QByteArray fixture(const QString& name) {
    QFile file(fernholm::test::inSource(FERNHOLM_TEST_DATA "/studio/") + name);
    if (!file.open(QIODevice::ReadOnly)) {
        qFatal("missing fixture %s", qPrintable(name));
    }
    return file.readAll();
}

// Status 200 unless given. The wrong-token row passes 403 to get an error answer that still has a
// body.
ScriptedReply html(const QByteArray& body, int status = 200) {
    ScriptedReply reply;
    reply.status = status;
    reply.body = body;
    reply.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("text/html; charset=utf-8")));
    return reply;
}

// Served with a stylesheet type so that the scheme page can link it as CSS.
ScriptedReply css(const QByteArray& body) {
    ScriptedReply reply;
    reply.body = body;
    reply.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("text/css")));
    return reply;
}

// Used to serve qwebchannel.js from the gateway's own origin, with a script type.
ScriptedReply script(const QByteArray& body) {
    ScriptedReply reply;
    reply.body = body;
    reply.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/javascript")));
    return reply;
}

// Gives the marker "<missing>" when the file cannot be opened, so a missing file cannot pass as an
// empty one in a comparison.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// True only when the file opened and every byte was written.
bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Two overloads: one reads a query item from a URL the page requested, the other from the raw
// query the server recorded, decoded as Latin-1.
QString queryValue(const QUrl& url, const QString& key) {
    return QUrlQuery(url).queryItemValue(key);
}

QString queryValue(const RecordedRequest& request, const QString& key) {
    return QUrlQuery(QString::fromLatin1(request.query)).queryItemValue(key);
}

// The one timeout used for every wait in the file.
constexpr auto kLoadWait = 15'000; // ms; a web page on a loaded two-core machine

} // namespace

class StudioHostTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_folder;
    // Stands in for the gateway on loopback. It replies to each path as set up in init() or by a
    // test.
    std::unique_ptr<TestHttpServer> m_server;
    // The same object the host's TestLink reads, so writing here changes what the host is told
    // next.
    std::shared_ptr<ModelState> m_model;
    std::shared_ptr<DialogState> m_dialogs;
    // Owned by the test. makeHost() and cleanup() delete it, and cleanup() also nulls it so the
    // next delete is harmless.
    StudioHost* m_host = nullptr;

    // The defaults match the standard setup's retry delay of 1000 ms and load limit of 60000 ms.
    // Tests pass shorter values to keep their waits small.
    StudioSetup setup(std::chrono::milliseconds retryDelay = std::chrono::milliseconds(1000),
                      std::chrono::milliseconds loadLimit = std::chrono::milliseconds(60'000)) const {
        StudioSetup setup;
        setup.profileName.clear(); // off the record: nothing on disk, nothing shared between tests
        setup.storagePath = m_folder->filePath(QStringLiteral("storage"));
        setup.cachePath = m_folder->filePath(QStringLiteral("cache"));
        setup.retryDelay = retryDelay;
        setup.loadLimit = loadLimit;
        return setup;
    }

    // Only one host lives at a time. A new host has no link until attach() is called, so every
    // test that remakes the host calls attach() right after.
    void makeHost(StudioSetup hostSetup) {
        delete m_host;
        m_host = new StudioHost(std::move(hostSetup), std::make_unique<TestDialogs>(m_dialogs));
    }

    // Each call hands the host a new TestLink over the same shared state.
    void attach() { m_host->attach(std::make_unique<TestLink>(m_model)); }

    // webView() builds the view the first time it is called; the sample test shows hasWebView() is
    // false before that. Every use of page() therefore creates the view as a side effect.
    QWebEnginePage* page() { return m_host->webView()->page(); }

    // Each request for the sign-in address, in the order they arrived.
    QList<RecordedRequest> signIns() const { return m_server->requests("/studio/auth"); }

    // The studio page as the gateway serves it, once loaded and idle.
    bool showStudio() {
        // The spy is connected before sync() so the finished load cannot be missed. Success needs
        // a successful finish and a URL the host counts as the studio on the model's port.
        QSignalSpy loaded(page(), &QWebEnginePage::loadFinished);
        m_host->sync(true, true);
        return loaded.wait(kLoadWait) && loaded.first().first().toBool() && isStudioShown();
    }

    bool isStudioShown() { return StudioHost::isStudio(page()->url(), m_model->port); }

    // Fire and forget: no result comes back and nothing waits.
    void run(const QString& js) { page()->runJavaScript(js); }

    // /api/hold is set in init() to never answer, so the work POST stays open. The test waits
    // until the host reports busy.
    bool makeBusy() {
        run(QStringLiteral("work('/api/hold')"));
        return QTest::qWaitFor([this] { return m_host->busy(); }, kLoadWait);
    }

    // The statuses the page's loads go through, from now on.
    std::shared_ptr<QList<QWebEngineLoadingInfo::LoadStatus>> recordLoads() {
        // Shared so the caller and the slot see the same list. The connection's context is the
        // page, so recording ends when the page goes.
        auto statuses = std::make_shared<QList<QWebEngineLoadingInfo::LoadStatus>>();
        connect(page(), &QWebEnginePage::loadingChanged, page(),
                [statuses](const QWebEngineLoadingInfo& info) { statuses->append(info.status()); });
        return statuses;
    }

    // Checks first for a signal that has already arrived, because wait() only returns on a new one
    // and would run out the timeout after a load that was quick.
    static bool waitLoaded(QSignalSpy& loaded) { return !loaded.isEmpty() || loaded.wait(kLoadWait); }

    // What a script in the page's own world gives back, as text; empty when it did not answer.
    QString evaluate(const QString& js) {
        // Filled by the engine's callback. If nothing comes within kLoadWait, an empty string is
        // returned.
        std::optional<QString> result;
        page()->runJavaScript(js, [&result](const QVariant& value) { result = value.toString(); });
        return QTest::qWaitFor([&result] { return result.has_value(); }, kLoadWait) ? *result : QString();
    }

    // Where the page's element with `id` is drawn, in the view's coordinates.
    QRectF boundsOf(const QString& id) {
        // The script joins left, top, width and height with spaces, which is split back into four
        // numbers here.
        const QStringList box =
            evaluate(QStringLiteral("(function (r) { return [r.left, r.top, r.width, r.height].join(' '); })"
                                    "(document.getElementById('%1').getBoundingClientRect())")
                         .arg(id))
                .split(u' ');
        // Anything but four parts gives an empty rectangle, which the caller's isEmpty() check
        // rejects.
        return box.size() == 4 ? QRectF(box[0].toDouble(), box[1].toDouble(), box[2].toDouble(), box[3].toDouble())
                               : QRectF();
    }

    // The colour drawn near the view's bottom-right corner, where no page draws anything.
    static QColor corner(QWidget* view) {
        // For a 400 by 300 view the sampled point is (396, 296).
        const QImage image = view->grab().toImage();
        return sample(image, QPointF(view->width() - 4, view->height() - 4));
    }

private Q_SLOTS:
    void init() {
        // The language is set to en so that the lang query item of the first sign-in is known.
        // Tests that switch to pl rely on cleanup() putting it back.
        L10n::setLanguage(QStringLiteral("en"));
        m_folder = std::make_unique<QTemporaryDir>();
        m_server = std::make_unique<TestHttpServer>();
        QVERIFY(m_server->listen());
        m_server->setReply("/studio/auth", html(fixture(QStringLiteral("auth.html"))));
        // /studio serves the frame fixture, which tests load in frames or reach after sign-in.
        m_server->setReply("/studio", html(fixture(QStringLiteral("frame.html"))));
        // The channel script comes from Qt's resources and is served by the gateway, so pages load
        // it from their own origin.
        QFile channel(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
        QVERIFY(channel.open(QIODevice::ReadOnly));
        m_server->setReply("/qwebchannel.js", script(channel.readAll()));
        // Never answers, so a page that posts here stays busy.
        m_server->setReply("/api/hold", ScriptedReply::never());
        m_server->setReply("/api/quick", ScriptedReply::json("{}"));
        m_server->setReply("/log", ScriptedReply::json("{}"));
        // Decodes data_b64, puts "stamped:" in front and encodes it again. For example, "page
        // bytes" comes back as "stamped:page bytes", which the save rows expect.
        m_server->setHandler("/api/stamp_copy", [](const RecordedRequest& request) {
            const QJsonObject body = QJsonDocument::fromJson(request.body).object();
            const QByteArray bytes = QByteArray::fromBase64(body.value("data_b64").toString().toLatin1());
            const QByteArray stamped = "stamped:" + bytes;
            return ScriptedReply::json(QJsonDocument(QJsonObject{{"data_b64", QString::fromLatin1(stamped.toBase64())}})
                                           .toJson(QJsonDocument::Compact));
        });
        m_model = std::make_shared<ModelState>();
        m_model->port = m_server->port();
        // The client carries a proven gate, so the host may ask for stamps unless a test replaces
        // it.
        m_model->client = GatewayClient(m_server->port(), testToken, test::provenGate());
        m_dialogs = std::make_shared<DialogState>();
        // The host comes before attach(), and attach() comes before any test runs.
        makeHost(setup());
        attach();
    }

    void cleanup() {
        delete m_host;
        m_host = nullptr;
        // The host is deleted above, before the server that serves its page.
        m_server.reset();
        m_folder.reset();
        L10n::setLanguage(QStringLiteral("en"));
    }

    // The standard paths come from the given environment: a HOME of /h puts storage under
    // /h/.local/share/Tarvine/WebEngine, and an XDG_CACHE_HOME of /c puts the cache under
    // /c/Tarvine/WebEngine.
    void theStandardSetupKeepsItsDataInTheApplicationsFolders() {
        const StudioSetup standard = StudioSetup::standard({{"HOME", "/h"}, {"XDG_CACHE_HOME", "/c"}});
        QCOMPARE(standard.profileName, QStringLiteral("studio"));
        QCOMPARE(standard.storagePath, QStringLiteral("/h/.local/share/Tarvine/WebEngine"));
        QCOMPARE(standard.cachePath, QStringLiteral("/c/Tarvine/WebEngine"));
        QCOMPARE(standard.retryDelay, std::chrono::milliseconds(1000));
        QCOMPARE(standard.loadLimit, std::chrono::milliseconds(60'000));

        StudioSetup named = setup();
        named.profileName = QStringLiteral("studio");
        // A named profile is kept on disk, unlike the empty name that setup() gives. The page the
        // view shows uses this same profile.
        makeHost(named);
        QWebEngineProfile* profile = m_host->profile();
        QVERIFY(!profile->isOffTheRecord());
        QCOMPARE(profile->storageName(), QStringLiteral("studio"));
        QCOMPARE(profile->persistentStoragePath(), named.storagePath);
        QCOMPARE(profile->cachePath(), named.cachePath);
        QCOMPARE(m_host->webView()->page()->profile(), profile);
    }

    // What the model's word does to a blank or a shown page, busy or not.
    void syncKeepsLoadsOrBlanks_data() {
        // A blank page loads the studio only when mayLoad is set, whatever keep says. A shown page
        // stays when keep is set and goes blank when it is not, busy or not. Busy only lasts in
        // the row where the page is kept.
        QTest::addColumn<bool>("shown");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<bool>("keep");
        QTest::addColumn<bool>("mayLoad");
        // "unchanged" means the requested URL after sync() is the one from before it.
        QTest::addColumn<QString>("then"); // "studio" loaded, "blank" loaded, or "unchanged"
        QTest::addColumn<bool>("busyAfter");
        QTest::newRow("blank, not allowed") << false << false << false << false << "unchanged" << false;
        QTest::newRow("blank, kept but not allowed") << false << false << true << false << "unchanged" << false;
        QTest::newRow("blank, allowed") << false << false << true << true << "studio" << false;
        QTest::newRow("blank, allowed, keep does not matter") << false << false << false << true << "studio" << false;
        QTest::newRow("shown, kept") << true << false << true << true << "unchanged" << false;
        QTest::newRow("shown, dropped") << true << false << false << false << "blank" << false;
        QTest::newRow("shown and busy, kept while the link wavers")
            << true << true << true << false << "unchanged" << true;
        QTest::newRow("shown and busy, dropped") << true << true << false << false << "blank" << false;
    }
    void syncKeepsLoadsOrBlanks() {
        QFETCH(bool, shown);
        QFETCH(bool, busy);
        QFETCH(bool, keep);
        QFETCH(bool, mayLoad);
        QFETCH(QString, then);
        QFETCH(bool, busyAfter);

        // The view is made first so there is a page to check. Its empty requested URL shows that
        // nothing loads before a sync.
        m_host->webView();
        QCOMPARE(page()->requestedUrl(), QUrl()); // nothing loads before the model allows it
        if (shown) {
            QVERIFY(showStudio());
        }
        if (busy) {
            QVERIFY(makeBusy());
        }
        // Taken after any show and busy step, so the branches below compare only what this sync()
        // did.
        const QUrl before = page()->requestedUrl();
        const qsizetype signInsBefore = signIns().size();

        // The call under test: keep first, mayLoad second.
        m_host->sync(keep, mayLoad);

        // A loaded studio carries the model's token as t and the current language as lang. The
        // server must see exactly one more sign-in.
        if (then == QLatin1String("studio")) {
            QVERIFY(StudioHost::isStudio(page()->requestedUrl(), m_model->port));
            QCOMPARE(queryValue(page()->requestedUrl(), "t"), testToken);
            QCOMPARE(queryValue(page()->requestedUrl(), "lang"), QStringLiteral("en"));
            QTRY_COMPARE_WITH_TIMEOUT(signIns().size(), signInsBefore + 1, kLoadWait);
        } else if (then == QLatin1String("blank")) {
            QCOMPARE(page()->requestedUrl(), QUrl(QStringLiteral("about:blank")));
            QTRY_COMPARE_WITH_TIMEOUT(page()->url(), QUrl(QStringLiteral("about:blank")), kLoadWait);
        } else {
            QCOMPARE(page()->requestedUrl(), before);
        }
        QCOMPARE(m_host->busy(), busyAfter);
    }

    // With no token, neither sync() nor openSample() starts a load, and the server sees no request
    // at all.
    void nothingLoadsWithoutAToken() {
        m_model->token.reset();
        m_host->webView();
        m_host->sync(true, true);
        m_host->openSample();
        QCOMPARE(page()->requestedUrl(), QUrl());
        QVERIFY(m_server->requests().isEmpty());
    }

    void busyFollowsThePagesPostRequests() {
        QVERIFY(showStudio());
        QSignalSpy messages(m_host, &StudioHost::messageArrived);
        // A 300 ms delay keeps the POST open long enough for the host to report busy before idle.
        m_server->setReply("/api/slow", [] {
            ScriptedReply reply = ScriptedReply::json("{}");
            reply.delay = std::chrono::milliseconds(300);
            return reply;
        }());

        // A GET is no work of the page's to wait for; the POST after it is.
        run(QStringLiteral("fetch('/api/quick'); work('/api/slow')"));
        QTRY_VERIFY_WITH_TIMEOUT(m_host->busy(), kLoadWait);
        // One sync of the model per change: one when busy starts, then a second at idle.
        // messageArrived fires once for each.
        QCOMPARE(m_model->syncs, 1);
        QCOMPARE(messages.size(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!m_host->busy(), kLoadWait);
        QCOMPARE(m_model->syncs, 2);
        QCOMPARE(messages.size(), 2);
        QCOMPARE(m_server->requests("/api/quick").size(), 1);
    }

    void busyMessagesWhileBlankAreIgnored() {
        QVERIFY(showStudio());
        QSignalSpy blanked(page(), &QWebEnginePage::loadFinished);
        // Not kept, not allowed: the page goes blank.
        m_host->sync(false, false);
        QVERIFY(waitLoaded(blanked));
        QCOMPARE(page()->url(), QUrl(QStringLiteral("about:blank")));
        const int syncs = m_model->syncs;

        // The blank page carries the host's script too; its POST reports in vain.
        QSignalSpy messages(m_host, &StudioHost::messageArrived);
        // The full address is needed, because a path like /api/hold does not resolve against
        // about:blank.
        run(QStringLiteral("fetch('%1/api/hold', {method: 'POST', body: 'x'})")
                .arg(QStringLiteral("http://127.0.0.1:%1").arg(m_server->port())));
        QVERIFY(messages.wait(kLoadWait));
        // The message arrives with its first argument false. Neither busy nor the model's sync
        // count moves.
        QCOMPARE(messages.first().first().toBool(), false);
        QVERIFY(!m_host->busy());
        QCOMPARE(m_model->syncs, syncs);
    }

    // A language change while the page works must wait. The reload happens once the page is idle,
    // and it happens only once.
    void aLanguageChangeWhileBusyReloadsOnceWhenIdle() {
        QVERIFY(showStudio());
        QVERIFY(makeBusy());
        const QUrl shownURL = page()->requestedUrl();

        L10n::setLanguage(QStringLiteral("pl"));
        m_host->languageChanged();
        // The change is held back: same URL, still one sign-in.
        QCOMPARE(page()->requestedUrl(), shownURL); // the page's work is not cut short
        QCOMPARE(signIns().size(), 1);

        QSignalSpy reloaded(page(), &QWebEnginePage::loadFinished);
        run(QStringLiteral("finishWork()"));
        QTRY_VERIFY_WITH_TIMEOUT(!m_host->busy(), kLoadWait);
        // The pending reload starts as soon as the page is idle, with lang=pl.
        QCOMPARE(queryValue(page()->requestedUrl(), "lang"), QStringLiteral("pl"));
        QVERIFY(waitLoaded(reloaded));
        QCOMPARE(signIns().size(), 2);
        QCOMPARE(queryValue(signIns().last(), "lang"), QStringLiteral("pl"));

        // The reloaded page going busy and idle again brings no second reload.
        QVERIFY(makeBusy());
        run(QStringLiteral("finishWork()"));
        QTRY_VERIFY_WITH_TIMEOUT(!m_host->busy(), kLoadWait);
        // Still two sign-ins, so the pending reload was cleared once it ran.
        QCOMPARE(signIns().size(), 2);
        QCOMPARE(queryValue(page()->requestedUrl(), "lang"), QStringLiteral("pl"));
    }

    void aLanguageChangeWhileIdleReloadsAtOnce() {
        QVERIFY(showStudio());
        L10n::setLanguage(QStringLiteral("pl"));
        m_host->languageChanged();
        // With no work in the way, the request with lang=pl starts at once.
        QCOMPARE(queryValue(page()->requestedUrl(), "lang"), QStringLiteral("pl"));
        QTRY_COMPARE_WITH_TIMEOUT(signIns().size(), 2, kLoadWait);
    }

    // A change held back while busy must not be lost by a blank, and must not fire later on its
    // own.
    void aLanguageChangeWhileBusyThenBlankedComesBackInTheNewLanguage() {
        QVERIFY(showStudio());
        QVERIFY(makeBusy());
        L10n::setLanguage(QStringLiteral("pl"));
        m_host->languageChanged();
        QSignalSpy blanked(page(), &QWebEnginePage::loadFinished);
        // The page goes blank while the reload is still pending.
        m_host->sync(false, false);
        QVERIFY(waitLoaded(blanked));
        QCOMPARE(page()->url(), QUrl(QStringLiteral("about:blank")));

        QVERIFY(showStudio());
        // Showing again gives exactly one new sign-in, already in pl.
        QCOMPARE(signIns().size(), 2);
        QCOMPARE(queryValue(signIns().last(), "lang"), QStringLiteral("pl"));

        // A save finishing later (the page busy, then idle) reloads nothing.
        QVERIFY(makeBusy());
        run(QStringLiteral("finishWork()"));
        QTRY_VERIFY_WITH_TIMEOUT(!m_host->busy(), kLoadWait);
        run(QStringLiteral("fetch('/api/quick')"));
        // Waits for either the quick fetch or a stray third sign-in, whichever comes first. A
        // wrong reload is caught without running out the whole timeout.
        QTRY_VERIFY_WITH_TIMEOUT(m_server->requests("/api/quick").size() == 1 || signIns().size() > 2, kLoadWait);
        QCOMPARE(signIns().size(), 2);
    }

    // The retry delay is zero, so the retry would be due at once. The sample request, made on the
    // first failure, must replace it rather than follow it.
    void aNewerLoadStopsAPendingRetry() {
        // The first sign-in finds no answer; the sample, asked for before the retry is due, is the
        // one load after it.
        const QByteArray studio = fixture(QStringLiteral("auth.html"));
        m_server->setHandler("/studio/auth", [studio](const RecordedRequest& request) {
            // Only a request with sample=1 gets the page. Every other sign-in finds the connection
            // closed.
            return queryValue(request, "sample") == QLatin1String("1") ? html(studio) : ScriptedReply::closed();
        });
        makeHost(setup(std::chrono::milliseconds(0)));
        attach();
        bool failed = false;
        // The slot's context is the host, so it ends with the host. The flag makes sure
        // openSample() is called on the first failure only.
        connect(page(), &QWebEnginePage::loadingChanged, m_host, [this, &failed](const QWebEngineLoadingInfo& info) {
            if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus && !failed) {
                failed = true;
                m_host->openSample();
            }
        });
        m_host->sync(true, true);
        QTRY_VERIFY_WITH_TIMEOUT(failed, kLoadWait);
        QTRY_VERIFY_WITH_TIMEOUT(isStudioShown() && queryValue(page()->url(), "sample") == QLatin1String("1"),
                                 kLoadWait);
        // A full round trip gives any late retry time to show. Exactly two sign-ins, the last with
        // sample=1, means none came.
        run(QStringLiteral("fetch('/api/quick')"));
        QTRY_COMPARE_WITH_TIMEOUT(m_server->requests("/api/quick").size(), 1, kLoadWait);
        QCOMPARE(signIns().size(), 2);
        QCOMPARE(queryValue(signIns().last(), "sample"), QStringLiteral("1"));
    }

    void whatIsAskedForWhileLoadingIsNotAllowedShowsOnceItIs_data() {
        QTest::addColumn<bool>("sample"); // else a new language
        QTest::newRow("the sample") << true;
        QTest::newRow("a new language") << false;
    }
    void whatIsAskedForWhileLoadingIsNotAllowedShowsOnceItIs() {
        QFETCH(bool, sample);
        QVERIFY(showStudio());
        const QUrl shownURL = page()->requestedUrl();
        // Kept, but not allowed to load (the proof is being renewed).
        m_host->sync(true, false);
        if (sample) {
            m_host->openSample();
        } else {
            L10n::setLanguage(QStringLiteral("pl"));
            m_host->languageChanged();
        }
        // Neither the sample nor the language change has started a load yet.
        QCOMPARE(page()->requestedUrl(), shownURL);

        QSignalSpy loaded(page(), &QWebEnginePage::loadFinished);
        // Allowing loads starts the one held-back request. The server sees its second sign-in,
        // with sample=1 or lang=pl.
        m_host->sync(true, true);
        QVERIFY(loaded.wait(kLoadWait));
        QCOMPARE(signIns().size(), 2);
        if (sample) {
            QCOMPARE(queryValue(signIns().last(), "sample"), QStringLiteral("1"));
        } else {
            QCOMPARE(queryValue(signIns().last(), "lang"), QStringLiteral("pl"));
        }
        // Once shown, a further sync reloads nothing.
        m_host->sync(true, true);
        run(QStringLiteral("fetch('/api/quick')"));
        QTRY_VERIFY_WITH_TIMEOUT(m_server->requests("/api/quick").size() == 1 || signIns().size() > 2, kLoadWait);
        QCOMPARE(signIns().size(), 2);
    }

    void theViewShowsTheThemesPanelWhileBlankOrLoading_data() {
        QTest::addColumn<QString>("appearance");
        QTest::addColumn<QString>("switchedTo");
        QTest::newRow("light, then dark") << "light"
                                          << "dark";
        QTest::newRow("dark, then light") << "dark"
                                          << "light";
    }
    void theViewShowsTheThemesPanelWhileBlankOrLoading() {
        QFETCH(QString, appearance);
        QFETCH(QString, switchedTo);
        const QString before = Appearance::instance().appAppearance();
        // The guard puts the old appearance back on any return, including a failed check, so later
        // tests start from it.
        const auto restore = qScopeGuard([before] { Appearance::instance().setAppAppearance(before); });
        Appearance::instance().setAppAppearance(appearance);
        // A load that never finishes: the view stays on its own background.
        m_server->setReply("/studio/auth", ScriptedReply::never());
        m_host->sync(true, true);
        QWebEngineView* view = m_host->webView();
        view->resize(400, 300);
        // The expected colour is the panel colour for the current scheme. Colours may differ by up
        // to 2 in the comparison.
        const QColor panel = Theme::panel.resolve(Appearance::instance().scheme());
        FERNHOLM_COMPARE_COLOR(corner(view), panel, 2);

        Appearance::instance().setAppAppearance(switchedTo);
        const QColor switched = Theme::panel.resolve(Appearance::instance().scheme());
        // The two schemes must give different panels, or the second check would prove nothing.
        QVERIFY(switched != panel);
        FERNHOLM_COMPARE_COLOR(corner(view), switched, 2);
    }

    // The stand-in's page declares both schemes and paints no background: the view's panel shows
    // through, and its text is drawn in the scheme of the application, whatever the engine was
    // told when it started (this test runs with the engine started light, and again started dark),
    // then in the other one once the application switches while the page is shown.
    void theStandInsStudioPageReadsInTheApplicationsScheme_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("appearance");
        QTest::addColumn<QString>("switchedTo");
        // Four rows: en and pl, each going from light to dark and from dark to light.
        for (const char* language : {"en", "pl"}) {
            QTest::addRow("%s, light, then dark", language) << language << "light"
                                                            << "dark";
            QTest::addRow("%s, dark, then light", language) << language << "dark"
                                                            << "light";
        }
    }
    void theStandInsStudioPageReadsInTheApplicationsScheme() {
        QFETCH(QString, language);
        QFETCH(QString, appearance);
        QFETCH(QString, switchedTo);
        const QString before = Appearance::instance().appAppearance();
        const auto restore = qScopeGuard([before] { Appearance::instance().setAppAppearance(before); });
        Appearance::instance().setAppAppearance(appearance);
        StandInGateway standIn(fernholm::test::inBuild(FERNHOLM_FAKE_GATEWAY));
        QCOMPARE(standIn.start(), SidecarState::ready());
        m_model->port = standIn.port();
        m_model->token = standIn.token();
        m_model->client = standIn.client();
        L10n::setLanguage(language);
        QWebEngineView* view = m_host->webView();
        view->resize(640, 360);
        // Shown, or the engine draws nothing.
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view));
        QVERIFY(showStudio());
        // The title's box is where the text colour is read, so it must have a size.
        const QRectF title = boundsOf(QStringLiteral("title"));
        QVERIFY(!title.isEmpty());

        for (const QString& scheme : {appearance, switchedTo}) {
            Appearance::instance().setAppAppearance(scheme);
            const ColorScheme shown = Appearance::instance().scheme();
            const QColor panel = Theme::panel.resolve(shown);
            // The engine draws asynchronously: the render settles into the new scheme.
            QImage image;
            QColor ink;
            // Readable means three things: the corner shows the panel within 2, the title ink
            // against the panel reaches a contrast of at least 7:1, and the ink is lighter than
            // the panel exactly when the scheme is dark.
            const auto readable = [&] {
                image = view->grab().toImage();
                ink = mostDistinct(image, title, panel);
                return near(sample(image, QPointF(view->width() - 4, view->height() - 4)), panel, 2) &&
                       contrastRatio(ink, panel) >= 7.0 &&
                       (shown == ColorScheme::dark) == (ink.lightness() > panel.lightness());
            };
            // On failure the message shows the panel, the ink and the ratio to one decimal.
            QTRY_VERIFY2_WITH_TIMEOUT(readable(),
                                      qPrintable(QStringLiteral("panel %1, title ink %2 (%3:1)")
                                                     .arg(describe(panel), describe(ink))
                                                     .arg(contrastRatio(ink, panel), 0, 'f', 1)),
                                      kLoadWait);
            // The last image is saved under the scheme and the language.
            saveScreenshot(image, QStringLiteral("studio-page-%1-%2").arg(scheme, language));
        }
    }

    // A page's own prefers-color-scheme rules follow the application's scheme, and a page that
    // offers one scheme only keeps it.
    void aPagesOwnSchemeRulesFollowTheApplication_data() {
        QTest::addColumn<QString>("appearance");
        QTest::addColumn<QString>("switchedTo");
        QTest::newRow("light, then dark") << "light"
                                          << "dark";
        QTest::newRow("dark, then light") << "dark"
                                          << "light";
    }
    void aPagesOwnSchemeRulesFollowTheApplication() {
        QFETCH(QString, appearance);
        QFETCH(QString, switchedTo);
        const QString before = Appearance::instance().appAppearance();
        const auto restore = qScopeGuard([before] { Appearance::instance().setAppAppearance(before); });
        Appearance::instance().setAppAppearance(appearance);
        m_server->setReply("/studio/auth", html(fixture(QStringLiteral("schemes.html"))));
        // The linked sheet sets #linked to rgb(3, 3, 3). That value appears in the expected list
        // only for dark.
        m_server->setReply("/schemes.css", css("#linked { color: rgb(3, 3, 3); }"));
        m_server->setReply("/studio", html(fixture(QStringLiteral("only-light.html"))));
        QVERIFY(showStudio());
        // Adds the only-light page served at /studio as a frame.
        run(QStringLiteral("addFrame('/studio')"));

        for (const QString& scheme : {appearance, switchedTo}) {
            Appearance::instance().setAppAppearance(scheme);
            const bool dark = Appearance::instance().scheme() == ColorScheme::dark;
            // schemes() in the page gives four colours joined by " | ". In dark the list is
            // "rgb(200, 210, 220) | rgb(3, 3, 3) | rgb(255, 255, 255) | rgb(0, 0, 0)". Only the
            // fourth entry is the same in both schemes.
            const QString expected =
                QStringList{dark ? "rgb(200, 210, 220)" : "rgb(10, 20, 30)", dark ? "rgb(3, 3, 3)" : "rgb(0, 0, 0)",
                            dark ? "rgb(255, 255, 255)" : "rgb(0, 0, 0)", "rgb(0, 0, 0)"}
                    .join(QStringLiteral(" | "));
            QString seen;
            // The assignment keeps the last answer, so a failure shows what was seen.
            QTRY_VERIFY2_WITH_TIMEOUT((seen = evaluate(QStringLiteral("schemes()"))) == expected,
                                      qPrintable(seen + QStringLiteral(" instead of ") + expected), kLoadWait);
        }
    }

    void messagesFromAFrameOfThePageAreIgnored() {
        QVERIFY(showStudio());
        // One round trip first, so the page's own channel is up before the frame takes its transport.
        run(QStringLiteral("work('/api/quick')"));
        QSignalSpy messages(m_host, &StudioHost::messageArrived);
        QTRY_COMPARE_WITH_TIMEOUT(messages.size(), 2, kLoadWait);
        messages.clear();

        run(QStringLiteral("addFrame('/studio?frame=1')"));
        // The host asking about after-frame.txt is the point after which logs and messages are
        // counted.
        QTRY_COMPARE_WITH_TIMEOUT(m_dialogs->askedNames, QStringList{"after-frame.txt"}, kLoadWait);

        // The frame had no script of ours, reached its parent's channel, and posted twice in vain.
        const QList<RecordedRequest> logs = m_server->requests("/log");
        // One log request, whose own and parent items show the frame lacked the host's script but
        // could reach the parent's channel.
        QCOMPARE(logs.size(), 1);
        QCOMPARE(queryValue(logs.first(), "own"), QStringLiteral("undefined"));
        QCOMPARE(queryValue(logs.first(), "parent"), QStringLiteral("object"));
        // Only the third message is taken. The two false ones changed nothing, and the page is not
        // busy.
        QCOMPARE(messages.size(), 3);
        QCOMPARE(messages.at(0).first().toBool(), false);
        QCOMPARE(messages.at(1).first().toBool(), false);
        QCOMPARE(messages.at(2).first().toBool(), true);
        QVERIFY(!m_host->busy());
    }

    void navigationStaysInTheStudio_data() {
        QTest::addColumn<QString>("url"); // "@" stands for http://127.0.0.1:<the gateway's port>
        QTest::addColumn<bool>("mainFrame");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("sign-in") << "@/studio/auth" << true << true;
        QTest::newRow("sign-in with query") << "@/studio/auth?t=x&lang=pl" << true << true;
        QTest::newRow("studio") << "@/studio" << true << true;
        QTest::newRow("studio in a frame") << "@/studio?frame=1" << false << true;
        QTest::newRow("blank") << "about:blank" << true << true;
        QTest::newRow("blank in a frame") << "about:blank" << false << true;
        QTest::newRow("another gateway path") << "@/api/status" << true << false;
        QTest::newRow("https") << "https://127.0.0.1:@port/studio" << true << false;
        QTest::newRow("localhost") << "http://localhost:@port/studio" << true << false;
        QTest::newRow("another port") << "http://127.0.0.1:1/studio" << true << false;
        QTest::newRow("a frame elsewhere") << "https://example.org/" << false << false;
        QTest::newRow("a frame on another gateway path") << "@/api/status" << false << false;
        QTest::newRow("a frame's own document") << "about:srcdoc" << false << false;
        QTest::newRow("a data address") << "data:text/html,hi" << true << false;
    }
    void navigationStaysInTheStudio() {
        QFETCH(QString, url);
        QFETCH(bool, mainFrame);
        QFETCH(bool, allowed);
        const QString port = QString::number(m_model->port);
        // "@port" is replaced before "@". Reversed, the "@" of "@port" would turn into a whole
        // address.
        url.replace(QLatin1String("@port"), port).replace(QLatin1Char('@'), QLatin1String("http://127.0.0.1:") + port);
        auto* studioPage = qobject_cast<StudioPage*>(page());
        QVERIFY(studioPage);
        // The override is called directly, as for a clicked link, with no load taking place.
        QCOMPARE(studioPage->acceptNavigationRequest(QUrl(url), QWebEnginePage::NavigationTypeLinkClicked, mainFrame),
                 allowed);
    }

    void theEngineAsksThePolicyForFrames() {
        QVERIFY(showStudio());
        TestHttpServer elsewhere;
        QVERIFY(elsewhere.listen());
        elsewhere.setFallback([](const RecordedRequest&) { return html("<p>elsewhere</p>"); });

        // One frame points at another server on loopback, the other at the gateway's studio path.
        run(QStringLiteral("addFrame('http://127.0.0.1:%1/studio'); addFrame('/studio?frame=2')")
                .arg(elsewhere.port()));
        // The gateway sees the allowed frame's /studio and a /log request while the other server
        // sees none, so the engine asks the page's policy for frames too.
        QTRY_COMPARE_WITH_TIMEOUT(m_server->requests("/studio").size(), 1, kLoadWait);
        QTRY_COMPARE_WITH_TIMEOUT(m_server->requests("/log").size(), 1, kLoadWait);
        QCOMPARE(elsewhere.requests().size(), 0);
    }

    void theSampleAskedForEarlyIsLoadedOnceTrusted_data() {
        QTest::addColumn<bool>("beforeTheModel");
        QTest::addColumn<bool>("viewBeforeTrust");
        QTest::newRow("before the model, view after trust") << true << false;
        QTest::newRow("view after trust") << false << false;
        QTest::newRow("view before trust") << false << true;
    }
    void theSampleAskedForEarlyIsLoadedOnceTrusted() {
        QFETCH(bool, beforeTheModel);
        QFETCH(bool, viewBeforeTrust);
        // In the first row the sample is asked for before any link exists. The host must remember
        // it until the model is attached.
        if (beforeTheModel) {
            makeHost(setup());
            m_host->openSample();
            attach();
        } else {
            m_host->openSample();
        }
        // Asking for the sample does not create the view.
        QVERIFY(!m_host->hasWebView());
        if (viewBeforeTrust) {
            m_host->webView();
            // A view made before trust stays empty until sync() allows loading.
            QCOMPARE(page()->requestedUrl(), QUrl());
            m_host->sync(true, true);
        } else {
            m_host->sync(true, true);
            // Trust alone does not create the view either. The held-back sample starts once
            // webView() makes one.
            QVERIFY(!m_host->hasWebView());
            m_host->webView();
        }
        QSignalSpy loaded(page(), &QWebEnginePage::loadFinished);
        QVERIFY(loaded.wait(kLoadWait));
        // Either way, exactly one sign-in, and it has sample=1.
        QCOMPARE(signIns().size(), 1);
        QCOMPARE(queryValue(signIns().first(), "sample"), QStringLiteral("1"));
        QVERIFY(isStudioShown());
    }

    void theSampleReplacesABusyPage() {
        QVERIFY(showStudio());
        QVERIFY(makeBusy());
        const int syncs = m_model->syncs;
        // The sample replaces the busy page at once. The host reports idle, which is one more sync
        // of the model.
        m_host->openSample();
        // The busy page's requests end with it; the sample starts idle.
        QVERIFY(!m_host->busy());
        QCOMPARE(m_model->syncs, syncs + 1);
        QCOMPARE(queryValue(page()->requestedUrl(), "sample"), QStringLiteral("1"));
        QTRY_COMPARE_WITH_TIMEOUT(signIns().size(), 2, kLoadWait);
    }

    void aClosedServerIsTriedAgainAfterASecond() {
        // Nothing listens on this port yet, so the first load fails.
        const int port = freeLoopbackPort();
        m_model->port = port;
        TestHttpServer gateway;
        gateway.setReply("/studio/auth", html(fixture(QStringLiteral("auth.html"))));
        QElapsedTimer clock;
        clock.start();
        qint64 failedAt = -1;
        qint64 askedAt = -1;
        // The gateway comes up the moment the first load has failed.
        connect(page(), &QWebEnginePage::loadingChanged, &gateway, [&](const QWebEngineLoadingInfo& info) {
            if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus && failedAt < 0) {
                failedAt = clock.elapsed();
                QVERIFY(gateway.listen(quint16(port)));
            }
        });
        // Records when the first request reaches the server, on the same clock.
        connect(&gateway, &TestHttpServer::requestReceived, &gateway, [&] {
            if (askedAt < 0) {
                askedAt = clock.elapsed();
            }
        });

        m_host->sync(true, true);
        QTRY_VERIFY_WITH_TIMEOUT(askedAt >= 0, kLoadWait);
        QVERIFY(failedAt >= 0);
        // The default delay is 1000 ms. 950 leaves 50 ms for timer slack, so a retry with no delay
        // fails the check.
        QVERIFY2(askedAt - failedAt >= 950, qPrintable(QString::number(askedAt - failedAt)));
        QTRY_VERIFY_WITH_TIMEOUT(isStudioShown(), kLoadWait);
    }

    void noRetryOnceLoadingIsNotAllowed_data() {
        QTest::addColumn<bool>("keep");
        QTest::newRow("kept, not allowed") << true;
        QTest::newRow("dropped") << false;
    }
    // Once loading is withdrawn, a failed load must not be tried again, whether the page is kept
    // or dropped.
    void noRetryOnceLoadingIsNotAllowed() {
        QFETCH(bool, keep);
        // A short retry so that the waits stay short: 4 × 150 = 600 ms.
        constexpr auto retry = std::chrono::milliseconds(150);
        makeHost(setup(retry));
        attach();
        const int port = freeLoopbackPort();
        m_model->port = port;
        TestHttpServer gateway;
        bool failed = false;
        // The model withdraws its permission the moment the load has failed, and the gateway
        // comes up: any retry would reach it.
        connect(page(), &QWebEnginePage::loadingChanged, &gateway, [&](const QWebEngineLoadingInfo& info) {
            if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus && !failed) {
                failed = true;
                // Loading is withdrawn before the server listens. Any retry after this would reach
                // it and be counted.
                m_host->sync(keep, false);
                QVERIFY(gateway.listen(quint16(port)));
            }
        });
        m_host->sync(true, true);
        QTRY_VERIFY_WITH_TIMEOUT(failed, kLoadWait);
        QTest::qWait(int(4 * retry.count()));
        QCOMPARE(gateway.requests().size(), 0);
    }

    void anAnswerIsNotRetried_data() {
        QTest::addColumn<QString>("what");
        QTest::newRow("a refused navigation") << "refused";
        QTest::newRow("an error status") << "status";
    }
    // A load that got an answer is never tried again. A navigation the policy refused ends as
    // stopped, and a 403 ends as failed.
    void anAnswerIsNotRetried() {
        QFETCH(QString, what);
        constexpr auto retry = std::chrono::milliseconds(150);
        makeHost(setup(retry));
        attach();
        std::shared_ptr<QList<QWebEngineLoadingInfo::LoadStatus>> loads;
        QWebEngineLoadingInfo::LoadStatus ending;
        if (what == QLatin1String("refused")) {
            QVERIFY(showStudio());
            loads = recordLoads();
            ending = QWebEngineLoadingInfo::LoadStoppedStatus;
            // /api/status is not a studio path, so the host refuses the navigation.
            run(QStringLiteral("location.href = '/api/status'"));
        } else {
            m_server->setReply("/studio/auth", html("<p>wrong token</p>", 403));
            loads = recordLoads();
            ending = QWebEngineLoadingInfo::LoadFailedStatus;
            m_host->sync(true, true);
        }
        QTRY_VERIFY_WITH_TIMEOUT(loads->contains(ending), kLoadWait);
        QTest::qWait(int(4 * retry.count())); // any retry would have reached the gateway by now
        QCOMPARE(m_server->requests("/api/status").size(), 0);
        // Still one sign-in: neither the refusal nor the 403 brought a second.
        QCOMPARE(signIns().size(), 1);
    }

    void aLoadPastItsLimitIsStoppedAndTriedAgain() {
        // A load limit of 1000 ms with a retry 100 ms later.
        makeHost(setup(std::chrono::milliseconds(100), std::chrono::milliseconds(1000)));
        attach();
        // Shared so that the count lives in the server's copy of the handler.
        auto calls = std::make_shared<int>(0);
        const QByteArray page = fixture(QStringLiteral("auth.html"));
        m_server->setHandler("/studio/auth", [calls, page](const RecordedRequest&) {
            // The first sign-in never answers. Only a later try gets the page.
            return ++*calls == 1 ? ScriptedReply::never() : html(page);
        });
        QSignalSpy loaded(this->page(), &QWebEnginePage::loadFinished);
        m_host->sync(true, true);
        // Waits for a load that finished with success. The first one was stopped at its limit, so
        // at least two sign-ins were made.
        QTRY_VERIFY_WITH_TIMEOUT(!loaded.isEmpty() && loaded.last().first().toBool(), kLoadWait);
        QVERIFY(signIns().size() >= 2);
        QVERIFY(isStudioShown());
    }

    void savesTheStampedCopy_data() {
        QTest::addColumn<QString>("gateway"); // how stamping goes
        QTest::addColumn<bool>("stampAsked");
        QTest::addColumn<QByteArray>("saved");
        // The stamped copy is saved only when stamping works. A refusal, an answer that is not
        // base64, an unproven gate or no client all save the page's own bytes.
        QTest::newRow("stamped") << "stamps" << true << QByteArray("stamped:page bytes");
        QTest::newRow("stamp refused") << "500" << true << QByteArray("page bytes");
        QTest::newRow("stamp reply not base64") << "bad reply" << true << QByteArray("page bytes");
        QTest::newRow("gateway unproven") << "unproven" << false << QByteArray("page bytes");
        QTest::newRow("model gone") << "no client" << false << QByteArray("page bytes");
    }
    void savesTheStampedCopy() {
        QFETCH(QString, gateway);
        QFETCH(bool, stampAsked);
        QFETCH(QByteArray, saved);
        if (gateway == QLatin1String("500")) {
            m_server->setHandler("/api/stamp_copy", [](const RecordedRequest&) {
                return ScriptedReply::json(R"({"error": "busy"})", 500);
            });
        } else if (gateway == QLatin1String("bad reply")) {
            m_server->setHandler("/api/stamp_copy", [](const RecordedRequest&) {
                return ScriptedReply::json(R"({"data_b64": "not base64!"})");
            });
        } else if (gateway == QLatin1String("unproven")) {
            // A new ProofGate that was never proven, so the host asks for no stamp.
            m_model->client = GatewayClient(m_server->port(), testToken, std::make_shared<ProofGate>());
        } else if (gateway == QLatin1String("no client")) {
            m_model->client.reset();
        }
        QVERIFY(showStudio());
        const QString path = m_folder->filePath(QStringLiteral("chosen.txt"));
        m_dialogs->savePath = path;

        // The page gives a name with a folder. The dialog is asked about report.txt only, without
        // the drafts part.
        run(QStringLiteral("save('drafts/report.txt', '%1')")
                .arg(QString::fromLatin1(QByteArray("page bytes").toBase64())));

        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(path), kLoadWait);
        QCOMPARE(readFile(path), saved);
        QCOMPARE(m_dialogs->askedNames, QStringList{"report.txt"});
        const QList<RecordedRequest> stamps = m_server->requests("/api/stamp_copy");
        QCOMPARE(stamps.size(), stampAsked ? 1 : 0);
        if (stampAsked) {
            // The stamp request carries the page's base64 unchanged.
            QCOMPARE(QJsonDocument::fromJson(stamps.first().body).object().value("data_b64").toString(),
                     QString::fromLatin1(QByteArray("page bytes").toBase64()));
        }
        // Even a failed stamp shows no error; the page's bytes are saved instead.
        QVERIFY(m_dialogs->errors.isEmpty());
    }

    void aCancelledSaveWritesNothing() {
        QVERIFY(showStudio());
        m_dialogs->savePath.reset();
        // Both saves reach the dialog, so one cancel does not block the next.
        run(QStringLiteral("save('a.txt', 'aGk='); save('b.txt', 'aGk=')"));
        QTRY_COMPARE_WITH_TIMEOUT(m_dialogs->askedNames, (QStringList{"a.txt", "b.txt"}), kLoadWait);
        QCOMPARE(m_server->requests("/api/stamp_copy").size(), 0);
        // Cancelling asks for no stamp and leaves no file in the folder.
        QCOMPARE(QDir(m_folder->path()).entryList(QDir::Files), QStringList());
    }

    void aMalformedSaveOpensNoDialog_data() {
        QTest::addColumn<QString>("call");
        // Rows: text that is not base64, base64 without its padding ("aGk" rather than "aGk="), no
        // name, and bytes that are not a string.
        QTest::newRow("not base64") << "save('bad.txt', 'not base64!')";
        QTest::newRow("base64 without padding") << "save('bad.txt', 'aGk')";
        QTest::newRow("no name") << "post({save: {b64: 'aGk='}})";
        QTest::newRow("bytes not text") << "post({save: {name: 'bad.txt', b64: 42}})";
    }
    void aMalformedSaveOpensNoDialog() {
        QFETCH(QString, call);
        QVERIFY(showStudio());
        // A good save follows each bad one. Only good.txt is asked about, so the bad message is
        // dropped without a dialog and does not stop the next.
        run(call + QStringLiteral("; save('good.txt', 'aGk=')"));
        QTRY_VERIFY_WITH_TIMEOUT(!m_dialogs->askedNames.isEmpty(), kLoadWait);
        QCOMPARE(m_dialogs->askedNames, QStringList{"good.txt"});
    }

    void aFailedWriteKeepsTheOldFile_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("fileTooLarge");
        QTest::newRow("the write fails midway") << "report.txt" << true;
        QTest::newRow("the folder is gone") << "gone/report.txt" << false;
    }
    // A write that fails, either partway or because the folder is missing, leaves the existing
    // file as it was and leaves nothing else behind.
    void aFailedWriteKeepsTheOldFile() {
        QFETCH(QString, target);
        QFETCH(bool, fileTooLarge);
        const QString existing = m_folder->filePath(QStringLiteral("report.txt"));
        QVERIFY(writeFile(existing, "the user's old text"));
        QVERIFY(showStudio());
        m_dialogs->savePath = m_folder->filePath(target);
        std::unique_ptr<FileSizeLimit> limit;
        if (fileTooLarge) {
            // Only while this save runs: the page is loaded and the profile keeps nothing on disk.
            m_dialogs->onAnswer = [&limit] {
                // A 1024-byte limit, set just before the host gets its path, so the 64 KiB write
                // fails partway.
                limit = std::make_unique<FileSizeLimit>(1024);
            };
        }

        // 64 × 1024 = 65536 bytes, far past the 1024-byte limit.
        const QByteArray document(64 * 1024, 'n');
        run(QStringLiteral("save('report.txt', '%1')").arg(QString::fromLatin1(document.toBase64())));
        QTRY_COMPARE_WITH_TIMEOUT(m_dialogs->errors.size(), 1, kLoadWait);
        // The limit is lifted as soon as the error is seen, so the checks below can read files.
        limit.reset();

        // The message names the file as the page gave it. The detail must not be empty.
        QCOMPARE(m_dialogs->errors.first().first,
                 QString::fromUtf8("The document could not be saved as “report.txt”."));
        QVERIFY(!m_dialogs->errors.first().second.isEmpty());
        QCOMPARE(readFile(existing), QByteArray("the user's old text"));
        // Hidden files are listed too. Only report.txt may be there, with its old text.
        QCOMPARE(QDir(m_folder->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"report.txt"});
    }

    void theFileInputTakesOneExistingFile_data() {
        // The data are a chosen path, a selection mode as an int, and the list expected back.
        QTest::addColumn<QString>("chosen"); // "" cancels; "@" stands for the temporary folder
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("handed");
        QTest::newRow("a file") << "@/in.txt" << int(QWebEnginePage::FileSelectOpen) << "@/in.txt";
        QTest::newRow("a file where many were allowed")
            << "@/in.txt" << int(QWebEnginePage::FileSelectOpenMultiple) << "@/in.txt";
        QTest::newRow("cancelled") << "" << int(QWebEnginePage::FileSelectOpen) << "";
        QTest::newRow("a folder") << "@" << int(QWebEnginePage::FileSelectOpen) << "";
        QTest::newRow("a missing file") << "@/gone.txt" << int(QWebEnginePage::FileSelectOpen) << "";
    }
    void theFileInputTakesOneExistingFile() {
        QFETCH(QString, chosen);
        QFETCH(int, mode);
        QFETCH(QString, handed);
        QVERIFY(writeFile(m_folder->filePath(QStringLiteral("in.txt")), "in"));
        if (!chosen.isEmpty()) {
            // replace() changes chosen in place before it is stored.
            m_dialogs->chosenFile = chosen.replace(QLatin1Char('@'), m_folder->path());
        }
        auto* studioPage = qobject_cast<StudioPage*>(page());
        QVERIFY(studioPage);
        const QStringList files =
            studioPage->chooseFiles(QWebEnginePage::FileSelectionMode(mode), {}, {QStringLiteral("image/*")});
        // A folder, a missing file or a cancel all give an empty list.
        QCOMPARE(files,
                 handed.isEmpty() ? QStringList() : QStringList{handed.replace(QLatin1Char('@'), m_folder->path())});
    }

    void theScreenBorrowsTheViewAndGivesItBack() {
        QVERIFY(showStudio());
        const QPointer<QWebEngineView> view = m_host->webView();
        const QUrl shownURL = page()->url();
        {
            // A screen takes the view when shown. A second screen takes it away, and the first
            // takes it back when shown again.
            StudioScreen first(*m_host);
            first.resize(640, 480);
            first.show();
            QCOMPARE(view->parentWidget(), &first);
            // QTRY because the layout sets the geometry after show().
            QTRY_COMPARE(view->geometry(), first.rect());

            StudioScreen second(*m_host);
            second.show();
            QCOMPARE(view->parentWidget(), &second);
            first.hide();
            first.show(); // the first screen takes the view back when it shows again
            QCOMPARE(view->parentWidget(), &first);
        }
        // With both screens gone, the view survives without a parent. The host hands out the same
        // view, still on the same URL.
        QVERIFY(view);
        QCOMPARE(view->parentWidget(), nullptr);
        QCOMPARE(m_host->webView(), view.data());
        QCOMPARE(page()->url(), shownURL);

        // A new screen takes the view as soon as it is built, before any show().
        StudioScreen again(*m_host);
        QCOMPARE(view->parentWidget(), &again);
    }
    // The desktop's dialogs answer later: nothing waits on them while they are open.
    void theSaveDialogAsksWithoutBlocking_data() {
        QTest::addColumn<bool>("accepted");
        QTest::newRow("saved") << true;
        QTest::newRow("cancelled") << false;
    }
    void theSaveDialogAsksWithoutBlocking() {
        QFETCH(bool, accepted);
        // The real dialogs, which answer only after the call has returned.
        SystemStudioDialogs dialogs;
        // The outer optional is empty until an answer comes. An empty inner one means the user
        // cancelled.
        std::optional<std::optional<QString>> answer;
        dialogs.askSavePath(nullptr, QStringLiteral("report.txt"),
                            [&answer](std::optional<QString> path) { answer = path; });
        QVERIFY(!answer);

        QFileDialog* dialog = nullptr;
        // The dialog is found among the top-level widgets as the visible QFileDialog.
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* found = qobject_cast<QFileDialog*>(widget); found && found->isVisible()) {
                dialog = found;
            }
        }
        QVERIFY(dialog);
        QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
        // The proposed name is in one of the dialog's line edits.
        QVERIFY(dialog->nameFilters().size() <= 1); // nothing imposed beyond "all files"
        const QList<QLineEdit*> fields = dialog->findChildren<QLineEdit*>();
        QVERIFY(std::any_of(fields.begin(), fields.end(),
                            [](QLineEdit* field) { return field->text() == QLatin1String("report.txt"); }));

        const QPointer<QFileDialog> open = dialog;
        if (accepted) {
            dialog->setDirectory(m_folder->path());
            dialog->selectFile(QStringLiteral("report.txt"));
            static_cast<QDialog*>(dialog)->accept(); // public there, as the Save button calls it
        } else {
            dialog->reject();
        }
        // The answer arrives while accept() or reject() runs: the chosen full path, or nothing.
        QVERIFY(answer);
        QCOMPARE(*answer, accepted ? std::optional<QString>(m_folder->filePath(QStringLiteral("report.txt")))
                                   : std::optional<QString>());
        // The dialog is deleted once it has closed.
        QTRY_VERIFY(!open); // closed and gone
    }

    void theSaveErrorIsShownWithoutBlocking() {
        SystemStudioDialogs dialogs;
        // Returns with the box still open, and nothing waits for it.
        dialogs.showSaveError(nullptr, QStringLiteral("It failed."), QStringLiteral("No space left on device"));
        QMessageBox* box = nullptr;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* found = qobject_cast<QMessageBox*>(widget); found && found->isVisible()) {
                box = found;
            }
        }
        QVERIFY(box);
        QCOMPARE(box->text(), QStringLiteral("It failed."));
        QCOMPARE(box->informativeText(), QStringLiteral("No space left on device"));
        // Accepting closes the box, and the QPointer shows it is then deleted.
        const QPointer<QMessageBox> open = box;
        box->accept();
        QTRY_VERIFY(!open);
    }

    // --- The stand-in gateway's own studio page ---

    void theStandInsStudioPageSavesItsSampleThroughTheSavePath_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("title");
        QTest::newRow("English") << "en"
                                 << "Document studio";
        QTest::newRow("Polish") << "pl"
                                << "Studio dokumentów";
    }
    void theStandInsStudioPageSavesItsSampleThroughTheSavePath() {
        QFETCH(QString, language);
        QFETCH(QString, title);
        StandInGateway standIn(fernholm::test::inBuild(FERNHOLM_FAKE_GATEWAY));
        QCOMPARE(standIn.start(), SidecarState::ready());
        m_model->port = standIn.port();
        m_model->token = standIn.token();
        m_model->client = standIn.client();
        L10n::setLanguage(language);

        // Entered at /studio/auth with the token, shown at /studio.
        QVERIFY(showStudio());
        // The URL ends at /studio after the sign-in at /studio/auth.
        QCOMPARE(page()->url().path(), QStringLiteral("/studio"));
        QTRY_COMPARE_WITH_TIMEOUT(page()->title(), title, kLoadWait);

        const QString target = m_folder->filePath(QStringLiteral("saved.txt"));
        m_dialogs->savePath = target;
        // Clicks the page's own save button. The path from the shared dialog state is used, and
        // the file is written.
        run(QStringLiteral("document.getElementById('save').click()"));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(target).size() > 0, kLoadWait);
        QCOMPARE(m_dialogs->askedNames, QStringList{QStringLiteral("sample-agreement.txt")});
        // The page's document, stamped by the gateway on its way to the file.
        QCOMPARE(readFile(target), QByteArray("Agreement between Jan Kowalski and Example Ltd.\n"
                                              "Contact: jan.kowalski@example.com, +48 600 100 200\n"
                                              "\n% stamped by the gateway\n"));
    }

    void theStandInsStudioRefusesAWrongToken() {
        StandInGateway standIn(fernholm::test::inBuild(FERNHOLM_FAKE_GATEWAY));
        QCOMPARE(standIn.start(), SidecarState::ready());
        m_model->port = standIn.port();
        m_model->token = QStringLiteral("not-the-token");
        QSignalSpy loaded(page(), &QWebEnginePage::loadFinished);
        m_host->sync(true, true);
        QVERIFY(loaded.wait(kLoadWait));
        // The load finishes but stays at /studio/auth, with no move on to /studio.
        QCOMPARE(page()->url().path(), QStringLiteral("/studio/auth"));
        // The refusal, not the studio: no session, no page with a save button.
        QTRY_COMPARE_WITH_TIMEOUT(page()->title(), QStringLiteral("Studio"), kLoadWait);
        std::optional<bool> hasSaveButton;
        // The script answers true or false. The check waits for the answer, then needs false.
        page()->runJavaScript(QStringLiteral("document.getElementById('save') !== null"),
                              [&hasSaveButton](const QVariant& result) { hasSaveButton = result.toBool(); });
        QTRY_VERIFY_WITH_TIMEOUT(hasSaveButton.has_value(), kLoadWait);
        QVERIFY(!*hasSaveButton);
    }
};

int main(int argc, char** argv) {
    // Qt WebEngine needs shared OpenGL contexts to be set before the application object exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    // The engine keeps the scheme it was told as it started for the life of the process: the
    // colour tests run once with each (FERNHOLM_ENGINE_SCHEME=dark in the second run).
    const bool dark = qEnvironmentVariable("FERNHOLM_ENGINE_SCHEME") == QLatin1String("dark");
    // The scheme comes from FERNHOLM_ENGINE_SCHEME: dark gives dark, any other value or none gives
    // light. startEngine() also gets a function that creates a default QWebEngineProfile and
    // deletes it.
    startEngine(dark ? ColorScheme::dark : ColorScheme::light, [] { delete new QWebEngineProfile; });
    StudioHostTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_studiohost.moc"

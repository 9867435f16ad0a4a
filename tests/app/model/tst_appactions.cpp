// The model's user actions and certificate and data-key actions: what each sends, what a good
// reply changes, and the one error line each failure leaves: a scripted 500 from the stand-in
// gateway, a closed port (a proof standing, nothing listening) and an unproven gateway.
#include "FernholmApp/model/ActivityFeed.h"
#include "FernholmApp/model/AlertsModel.h"
#include "FernholmApp/model/AppModel.h"
#include "FernholmApp/model/ProtectionStatus.h"
#include "FernholmApp/model/Supervision.h"
#include "FernholmKit/text/L10n.h"
#include "app/support/AppModelAccess.h"
#include "app/support/RedactionDraftAccess.h"
#include "app/support/StandInModel.h"
#include "app/support/TestPlatform.h"
#include "support/ClientFixtures.h"
#include "support/LoopbackPort.h"
#include "support/SidecarPrinters.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTest>

#include <QCoroTask>

#include <memory>

using namespace fernholm;
using namespace fernholm::test;

namespace {

constexpr int patienceMs = 30'000;

// The seven model actions under test; toggle and restart share one gateway path.
enum class Action { toggle, restart, provider, save, installCA, removeCA, retire };
enum class Outcome { ok, http500, closedPort, unproven };

const QString earlier = QStringLiteral("an earlier error");

// Maps each action to the gateway path it posts to. The same path both scripts a reply and filters
// the request log. The final return is reached only for a value outside the enum.
QString actionPath(Action action) {
    switch (action) {
    case Action::toggle:
    case Action::restart:
        return QStringLiteral("/api/protection");
    case Action::provider:
        return QStringLiteral("/api/providers");
    case Action::save:
        return QStringLiteral("/api/redaction");
    case Action::installCA:
        return QStringLiteral("/api/ca/install");
    case Action::removeCA:
        return QStringLiteral("/api/ca/remove");
    case Action::retire:
        return QStringLiteral("/api/ca/retire");
    }
    return {};
}

// Provider and save never touch busy(). actionOutcomes requires exactly a true then a false from
// the other five, and no busyChanged at all from these two.
bool setsBusy(Action action) {
    return action != Action::provider && action != Action::save;
}

// Compact JSON. Tests compare it as an exact string with logged request bodies, so spacing and key
// order must match what the model sends.
QString body(const QJsonObject& object) {
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// A scripted gateway answer: an HTTP status and a body text, to which callers may add delay_ms.
// With no text, reply(500) is a 500 with an empty body.
QJsonObject reply(int status, const QString& text = {}) {
    return {{QStringLiteral("status"), status}, {QStringLiteral("body"), text}};
}

} // namespace

// The enums travel in QTest data columns, which need metatypes for QFETCH.
Q_DECLARE_METATYPE(Action)
Q_DECLARE_METATYPE(Outcome)

class AppActionsTest : public QObject, public StandInModel {
    Q_OBJECT

    // A model whose stand-in gateway is up, polled once, with its providers loaded.
    AppModel& up(const Environment& extra = {}) {
        // The spy is attached before start(), so the first poll cannot end unseen.
        makeModel(extra);
        AppModel& model = *m_model;
        QSignalSpy polls(&model, test::AppModelAccess::pollEnded());
        model.start();
        // The QTRY macros end a failing check with a plain return, which only a void function
        // allows. The lambda gives them one. On failure, up() still returns the model, with the
        // test already marked failed.
        [&] {
            // On a timeout the message shows the supervision state, to tell a gateway that never
            // came up from one that never answered.
            QTRY_VERIFY2_WITH_TIMEOUT(polls.size() >= 1, qPrintable(supervisionText(model)), patienceMs);
            QTRY_VERIFY(!model.protection().providers().isEmpty());
        }();
        return model;
    }

    // A model that never started: nothing listens on its port. With `proven`, its client believes
    // in a gateway there and meets a closed port; without, it sends nothing at all.
    AppModel& idle(bool proven) {
        m_model = std::make_unique<AppModel>(m_config, m_fakes->platform());
        if (proven) {
            // Marking the gate as proven makes the client send requests, which then meet a closed
            // port. Without it the client refuses to send and reports the gateway as unverified.
            m_model->client().gate()->proven(Clock::now());
        }
        // An empty status rather than none, since toggleProtection sends nothing when there is no
        // status.
        test::AppModelAccess::setStatus(*m_model, Status{});
        return *m_model;
    }

    // The ok and 500 rows need a live gateway. The closed-port and unproven rows differ only in
    // whether the gate is proven. The last return is reached only for a value outside the enum.
    AppModel& modelFor(Outcome outcome) {
        switch (outcome) {
        case Outcome::ok:
        case Outcome::http500:
            return up();
        case Outcome::closedPort:
        case Outcome::unproven:
            return idle(outcome == Outcome::closedPort);
        }
        return idle(false);
    }

    // The rules as the model's gateway holds them.
    RedactionPage gatewayRules() const {
        // Reads the rules straight from the gateway, bypassing the model. A failed exchange gives
        // an empty page, and a reply that does not decode fails through value().
        const auto raw = gatewayExchange(*m_model, "GET", QStringLiteral("/api/redaction"));
        return raw ? json::decode<RedactionPage>(raw.value()).value() : RedactionPage{};
    }

    // The bodies of every request the gateway received on one path, oldest first.
    QStringList bodiesOf(const QString& path) const {
        // Scans this model's whole gateway log, so the bodies include any earlier requests on the
        // same path.
        QStringList bodies;
        for (const QJsonValue& entry : gatewayLog(*m_model)) {
            if (entry[QLatin1String("path")].toString() == path) {
                bodies.append(entry[QLatin1String("body")].toString());
            }
        }
        return bodies;
    }

    QStringList stdinLines() const { return m_checkout->dump().value(QLatin1String("stdin")).toString().split(u'\n'); }

private Q_SLOTS:
    // The long poll interval is set before any model is built, because up() and idle() both read
    // m_config.
    void init() {
        QVERIFY(setUpStandIn());
        m_config.pollInterval = std::chrono::hours(1); // one poll after the start, then quiet
        L10n::setLanguage(QStringLiteral("en"));
    }
    // The language is reset here too, since certificateReplies switches to Polish part-way through
    // a test.
    void cleanup() {
        tearDownStandIn();
        L10n::setLanguage(QStringLiteral("en"));
    }

    // Every action against each kind of answer: the error line exactly, busy, and what the
    // action leaves of the status, the providers and the rules.
    void actionOutcomes_data() {
        QTest::addColumn<Action>("action");
        QTest::addColumn<Outcome>("outcome");
        QTest::addColumn<QString>("sentence"); // the error line's template
        QTest::addColumn<QString>("after");    // what the action leaves, as summarised below

        // One sentence template per action and three expected summaries: after success, after a
        // gateway failure (500), and with no gateway (closed port and unproven share one).
        const struct {
            const char* name;
            Action action;
            const char* sentence;
            const char* afterOk;
            const char* afterGatewayFailure;
            const char* afterNoGateway;
        } actions[] = {
            {"toggle", Action::toggle, "Toggle failed: {error}", "on", "off", "off"},
            {"restart", Action::restart, "Toggle failed: {error}", "on", "off", "off"},
            // The switched-off provider disappears from the enabled ones; after a failure the
            // list is the gateway's again (the model's had been emptied), or stays empty.
            {"provider", Action::provider, "provider toggle failed: {error}", "chatgpt gemini", "chatgpt claude gemini",
             ""},
            // Whether the edits are still unsaved, and whether the saved copy is the gateway's.
            {"save", Action::save, "Redaction save failed: {error}", "saved, gateway's", "unsaved, gateway's",
             "unsaved, stale"},
            {"install", Action::installCA, "CA install failed: {error}", "", "", ""},
            {"remove", Action::removeCA, "Could not remove the certificate: {error}", "", "", ""},
            {"retire", Action::retire, "The old certificate is still trusted: {error}", "", "", ""},
        };
        // Four rows per action. The ok row carries no sentence, because success must leave the
        // earlier line instead.
        for (const auto& a : actions) {
            QTest::addRow("%s, ok", a.name) << a.action << Outcome::ok << QString() << QString(a.afterOk);
            QTest::addRow("%s, 500", a.name)
                << a.action << Outcome::http500 << QString(a.sentence) << QString(a.afterGatewayFailure);
            QTest::addRow("%s, closed port", a.name)
                << a.action << Outcome::closedPort << QString(a.sentence) << QString(a.afterNoGateway);
            QTest::addRow("%s, unproven", a.name)
                << a.action << Outcome::unproven << QString(a.sentence) << QString(a.afterNoGateway);
        }
    }
    // Each row sets the same starting state and runs one action. It then checks busy's turns, the
    // summary and the exact error line; for save it also checks the draft against the gateway.
    void actionOutcomes() {
        QFETCH(Action, action);
        QFETCH(Outcome, outcome);
        QFETCH(QString, sentence);
        QFETCH(QString, after);
        AppModel& model = modelFor(outcome);
        const bool gateway = outcome == Outcome::ok || outcome == Outcome::http500;
        // Providers are emptied, so the provider summary shows only what the action loaded again;
        // with no gateway it stays empty.
        test::AppModelAccess::setProviders(model, {});
        // The edits are the gateway's rules plus one allowlist entry, or just that entry on an
        // empty page when no gateway runs.
        RedactionPage edits = gateway ? gatewayRules() : RedactionPage{};
        edits.allowlist.append(QStringLiteral("ACME Sp. z o.o."));
        test::RedactionDraftAccess::setEdited(model.redactionDraft(), edits);
        // The saved copy is an empty page, so it has no categories and the summary reads "stale"
        // until the gateway's rules replace it. After a 500 save, for example, saved becomes the
        // gateway's page and the summary is "unsaved, gateway's".
        test::RedactionDraftAccess::setSaved(model.redactionDraft(),
                                             RedactionPage{}); // stale: not what the gateway holds
        // A known earlier line lets a failure show up as a change, and lets success be held to
        // leaving it in place.
        test::AppModelAccess::setAppError(model, earlier);
        if (outcome == Outcome::http500) {
            // Only the action's own path is scripted, so the polls that up() already ran are
            // unaffected.
            QVERIFY(scriptGateway(model, actionPath(action), {reply(500)}));
        }
        // Records the value of busy() at every busyChanged, in order; the full list is compared
        // later.
        QList<bool> busy;
        connect(&model.supervision(), &Supervision::busyChanged, this,
                [&] { busy.append(model.supervision().busy()); });

        switch (action) {
        case Action::toggle:
            model.toggleProtection();
            break;
        case Action::restart:
            model.restartProtection();
            break;
        case Action::provider:
            model.setProvider(QStringLiteral("claude"), false);
            break;
        case Action::save:
            model.saveRedaction();
            break;
        case Action::installCA:
            model.installCA();
            break;
        case Action::removeCA:
            model.removeCA();
            break;
        case Action::retire:
            model.retireOldRoots();
            break;
        }
        // Busy from the call on (an unproven gateway answers before the call returns).
        QCOMPARE(busy.value(0, false), setsBusy(action));

        // The summary is the protection name or "none" for toggle and restart, and the enabled
        // providers in list order, space-joined, for provider. For save it is the draft's state,
        // and for the certificate actions it is empty. Disabling claude when all three are
        // enabled, for example, gives "chatgpt gemini".
        const auto summary = [&]() -> QString {
            switch (action) {
            case Action::toggle:
            case Action::restart:
                return model.protection().status() ? protectionName(model.protection().status()->protection)
                                                   : QStringLiteral("none");
            case Action::provider: {
                QStringList enabled;
                for (const Provider& provider : model.protection().providers()) {
                    if (provider.enabled) {
                        enabled.append(provider.name);
                    }
                }
                return enabled.join(u' ');
            }
            case Action::save:
                return QStringLiteral("%1, %2").arg(
                    model.redactionDraft().hasChanges() ? QStringLiteral("unsaved") : QStringLiteral("saved"),
                    model.redactionDraft().saved().categories.isEmpty() ? QStringLiteral("stale")
                                                                        : QStringLiteral("gateway's"));
            default:
                return QString();
            }
        };
        // For a failing row the summary may already match before the action is handled, so the
        // wait on a changed error line comes first.
        if (outcome != Outcome::ok) {
            QTRY_VERIFY_WITH_TIMEOUT(model.supervision().appError() != earlier, patienceMs);
        }
        QTRY_COMPARE_WITH_TIMEOUT(summary(), after, patienceMs);
        QTRY_VERIFY(!model.supervision().busy());
        // The busyTurns list is exactly one true then one false for actions that set busy, and
        // empty otherwise.
        const QList<bool> busyTurns = setsBusy(action) ? QList<bool>{true, false} : QList<bool>();
        QCOMPARE(busy, busyTurns);

        switch (outcome) {
        case Outcome::ok:
            QCOMPARE(model.supervision().appError(), earlier); // success never clears an error line
            break;
        case Outcome::http500: {
            // The protection switch takes a 500 as the gateway's status, which an empty body is not.
            const bool statusReply = action == Action::toggle || action == Action::restart;
            // The expected error is whatever the decoder reports for an empty body taken as a
            // Status, or http(500) for every other action.
            const GatewayError error =
                statusReply ? json::decode<Status>(QByteArray()).error() : GatewayError::http(500);
            QCOMPARE(model.supervision().appError(),
                     QString(sentence).replace(QLatin1String("{error}"), error.rendered()));
            break;
        }
        case Outcome::closedPort: {
            // Qt's own words for the refused connection come in between.
            const QString line = model.supervision().appError().value_or(QString());
            // Everything up to transport(" is fixed. The line must end with ") and hold at least
            // one character of Qt's own text in between, whose wording is not pinned.
            const QString prefix = QString(sentence).replace(QLatin1String("{error}"), QLatin1String("transport(\""));
            QVERIFY2(line.startsWith(prefix) && line.endsWith(QLatin1String("\")")), qPrintable(line));
            QVERIFY(line.size() > prefix.size() + 2);
            break;
        }
        case Outcome::unproven:
            // With no proof the gate sends nothing and the template's {error} becomes unverified.
            QCOMPARE(model.supervision().appError(),
                     QString(sentence).replace(QLatin1String("{error}"), QLatin1String("unverified")));
            break;
        }
        // A failed save keeps the edits as they were, while the saved copy is refreshed to the
        // gateway's rules.
        if (action == Action::save && outcome == Outcome::http500) {
            QCOMPARE(model.redactionDraft().edited(), edits);
            QCOMPARE(model.redactionDraft().saved(), gatewayRules());
        }
        // After a good save the draft equals the gateway's rules, and those hold the added entry,
        // so the entry reached the gateway.
        if (action == Action::save && outcome == Outcome::ok) {
            QCOMPARE(model.redactionDraft().edited(), gatewayRules());
            QVERIFY(model.redactionDraft().edited().allowlist.contains(QStringLiteral("ACME Sp. z o.o.")));
        }
    }

    // Off, starting and error ask for on, on asks for off; without a status nothing is sent.
    void toggleAsksForTheOtherState_data() {
        QTest::addColumn<std::optional<Protection>>("current");
        QTest::addColumn<QStringList>("sent");
        const QString on = body({{QStringLiteral("on"), true}});
        const QString off = body({{QStringLiteral("on"), false}});
        QTest::newRow("off") << std::optional(Protection::off) << QStringList{on};
        QTest::newRow("starting") << std::optional(Protection::starting) << QStringList{on};
        QTest::newRow("error") << std::optional(Protection::error) << QStringList{on};
        QTest::newRow("on") << std::optional(Protection::on) << QStringList{off};
        // With no status there is nothing to invert: no request, and busy never turns on.
        QTest::newRow("no status") << std::optional<Protection>() << QStringList{};
    }
    // busy() is read right after the call: true when a request went out, false when there was no
    // status.
    void toggleAsksForTheOtherState() {
        QFETCH(std::optional<Protection>, current);
        QFETCH(QStringList, sent);
        AppModel& model = up();
        std::optional<Status> status;
        if (current) {
            status = Status{};
            status->protection = *current;
        }
        test::AppModelAccess::setStatus(model, status);
        model.toggleProtection();
        QCOMPARE(model.supervision().busy(), current.has_value());
        QTRY_VERIFY(!model.supervision().busy());
        QCOMPARE(bodiesOf(QStringLiteral("/api/protection")), sent);
    }

    // A status is shown only while the link is trusted, also one that answers an action.
    void aReplyWhileTheLinkIsInDoubtIsNotShown() {
        // The link is put in doubt after a trusted poll. The toggle is still sent once, but its
        // reply is neither shown nor reported as an error.
        AppModel& model = up();
        const std::optional<Status> before = model.protection().status();
        QVERIFY(before);
        test::AppModelAccess::setLink(model, SidecarLink::checking);
        model.toggleProtection();
        QTRY_VERIFY(!model.supervision().busy());
        QCOMPARE(bodiesOf(QStringLiteral("/api/protection")).size(), 1);
        QCOMPARE(model.protection().status(), before);
        QCOMPARE(model.supervision().appError(), std::nullopt);
    }

    // Off, then on; when the first call fails, the second is never sent.
    void restartSwitchesOffThenOn_data() {
        // The replies are scripted in order for /api/protection. An empty array leaves the gateway
        // to answer by itself, and a null entry is swapped for a 200 that carries the gateway's
        // current status.
        QTest::addColumn<QJsonArray>("replies");
        QTest::addColumn<int>("sent");
        QTest::addColumn<bool>("fails");
        QTest::newRow("both answered") << QJsonArray() << 2 << false;
        QTest::newRow("off fails") << QJsonArray{reply(503)} << 1 << true;
        QTest::newRow("on fails") << QJsonArray{QJsonValue(), reply(503)} << 2 << true;
    }
    void restartSwitchesOffThenOn() {
        QFETCH(QJsonArray, replies);
        QFETCH(int, sent);
        QFETCH(bool, fails);
        AppModel& model = up();
        // A null reply stands for the gateway's own status.
        const auto status = gatewayExchange(model, "GET", QStringLiteral("/api/status"));
        QVERIFY(status);
        // Iterating a non-const QJsonArray yields QJsonValueRef proxies, so assigning to entry
        // writes into replies itself.
        for (auto&& entry : replies) {
            if (entry.isNull()) {
                entry = reply(200, QString::fromUtf8(status.value()));
            }
        }
        QVERIFY(scriptGateway(model, QStringLiteral("/api/protection"), replies));
        model.restartProtection();
        QTRY_VERIFY(!model.supervision().busy());
        const QStringList bodies = bodiesOf(QStringLiteral("/api/protection"));
        // One body when the off call fails and two otherwise; the first is always the request for
        // off.
        QCOMPARE(bodies.size(), sent);
        QCOMPARE(bodies.first(), body({{QStringLiteral("on"), false}}));
        // A 503 with no body renders as http(503) in the toggle template.
        QCOMPARE(model.supervision().appError(),
                 fails ? std::optional(QStringLiteral("Toggle failed: http(503)")) : std::nullopt);
        QCOMPARE(model.protection().status()->protection, fails ? Protection::off : Protection::on);
    }

    // The gateway's answers to the certificate actions: a refusal in its own words stays as
    // sent, in any language; a refusal without words gets ours; success keeps an earlier line.
    void certificateReplies_data() {
        QTest::addColumn<Action>("action");
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("line");

        // Refusals come in three forms: with no error text, with words from the system, and with
        // blank words, which count as none.
        const QJsonObject refused{{QStringLiteral("ok"), false}};
        const QJsonObject refusedWithWords{{QStringLiteral("ok"), false},
                                           {QStringLiteral("error"), QStringLiteral("security: user canceled")}};
        const QJsonObject refusedBlank{{QStringLiteral("ok"), false}, {QStringLiteral("error"), QStringLiteral(" ")}};
        const QJsonObject done{{QStringLiteral("ok"), true}};
        // Builds a 200 retire answer from the roots still trusted and the error texts.
        const auto retired = [](QStringList oldRoots, QStringList errors) {
            return reply(200, body({{QStringLiteral("old_roots_trusted"), QJsonArray::fromStringList(oldRoots)},
                                    {QStringLiteral("errors"), QJsonArray::fromStringList(errors)}}));
        };
        const QString en = QStringLiteral("en");
        const QString pl = QStringLiteral("pl");

        // A refusal with no words gets our sentence, with no ": error" part, in the current
        // language.
        QTest::newRow("install refused") << Action::installCA << reply(200, body(refused)) << en << "CA install failed";
        QTest::newRow("install refused, Polish")
            << Action::installCA << reply(200, body(refused)) << pl << "Nie udało się zainstalować certyfikatu";
        QTest::newRow("install refused in words")
            << Action::installCA << reply(200, body(refusedWithWords)) << en << "security: user canceled";
        QTest::newRow("install refused in words, Polish")
            << Action::installCA << reply(200, body(refusedWithWords)) << pl << "security: user canceled";
        QTest::newRow("install refused, blank words")
            << Action::installCA << reply(200, body(refusedBlank)) << en << "CA install failed";
        QTest::newRow("install done") << Action::installCA << reply(200, body(done)) << en << earlier;
        QTest::newRow("install fails, Polish")
            << Action::installCA << reply(500) << pl << "Nie udało się zainstalować certyfikatu: http(500)";
        QTest::newRow("remove refused") << Action::removeCA << reply(200, body(refused)) << en
                                        << "Could not remove the certificate";
        QTest::newRow("remove refused in words")
            << Action::removeCA << reply(200, body(refusedWithWords)) << en << "security: user canceled";
        QTest::newRow("remove done") << Action::removeCA << reply(200, body(done)) << en << earlier;
        QTest::newRow("retire leaves old roots, two errors")
            << Action::retire << retired({"Tarvine Root 2022"}, {"SecTrustSettings: denied", "user canceled"}) << en
            << "The old certificate is still trusted: SecTrustSettings: denied; user canceled";
        // Old roots remain but no errors came, so the template's {error} is empty and the line
        // ends in ": ".
        QTest::newRow("retire leaves old roots, no errors")
            << Action::retire << retired({"Tarvine Root 2022"}, {}) << en << "The old certificate is still trusted: ";
        // No old root remains, so the retire counts as done whatever errors came with it, and the
        // earlier line stays.
        QTest::newRow("retire done despite errors")
            << Action::retire << retired({}, {"one root was already gone"}) << en << earlier;
        // A body without old_roots_trusted fails to decode. The trailing parenthesis marks the
        // expected line as a prefix only.
        QTest::newRow("retire, broken reply") << Action::retire << reply(200, QStringLiteral("{\"errors\": []}")) << en
                                              << "The old certificate is still trusted: decoding(";
    }
    // The script is set before the language, and the earlier line after both. busy() is checked
    // right after the call, since the reply can only arrive later.
    void certificateReplies() {
        QFETCH(Action, action);
        QFETCH(QJsonObject, answer);
        QFETCH(QString, language);
        QFETCH(QString, line);
        AppModel& model = up();
        QVERIFY(scriptGateway(model, actionPath(action), {answer}));
        L10n::setLanguage(language);
        test::AppModelAccess::setAppError(model, earlier);
        if (action == Action::installCA) {
            model.installCA();
        } else if (action == Action::removeCA) {
            model.removeCA();
        } else {
            model.retireOldRoots();
        }
        QVERIFY(model.supervision().busy());
        QTRY_VERIFY(!model.supervision().busy());
        if (line.endsWith(u'(')) { // the decoder's own words follow
            QVERIFY2(model.supervision().appError().value_or(QString()).startsWith(line),
                     qPrintable(*model.supervision().appError()));
        } else {
            QCOMPARE(model.supervision().appError(), line);
        }
        // Exactly one request went out, so a refusal is never retried.
        QCOMPARE(bodiesOf(actionPath(action)).size(), 1);
    }

    // A save sends the rules as they were when it began; edits made while it was under way stay
    // unsaved, carried onto the gateway's answer, which keeps what the gateway added.
    void editsDuringASaveStayUnsaved() {
        AppModel& model = up();
        // Loaded first, so the draft holds the gateway's rules before it is edited.
        QCoro::waitFor(model.loadRedaction());
        RedactionPage first = model.redactionDraft().edited();
        first.allowlist.append(QStringLiteral("ACME"));
        RedactionPage saved = first;
        saved.allowlist.append(QStringLiteral("added by the gateway"));
        // The scripted answer is the gateway's current page, with its allowlist replaced by the
        // first edit plus one gateway addition. It is delayed 300 ms, so the second edit lands
        // while the save is still under way.
        QJsonObject slow =
            reply(200, QString::fromUtf8(gatewayExchange(model, "GET", QStringLiteral("/api/redaction")).value()));
        QJsonObject savedJson = QJsonDocument::fromJson(slow[QLatin1String("body")].toString().toUtf8()).object();
        savedJson.insert(QStringLiteral("allowlist"), QJsonArray::fromStringList(saved.allowlist));
        slow.insert(QStringLiteral("body"), body(savedJson));
        slow.insert(QStringLiteral("delay_ms"), 300);
        QVERIFY(scriptGateway(model, QStringLiteral("/api/redaction"), {slow}));

        test::RedactionDraftAccess::setEdited(model.redactionDraft(), first);
        model.saveRedaction();
        RedactionPage second = first;
        second.allowlist.append(QStringLiteral("typed meanwhile"));
        // The second edit is made after saveRedaction() returned and before its reply arrived.
        test::RedactionDraftAccess::setEdited(model.redactionDraft(), second);
        QTRY_COMPARE(model.redactionDraft().saved().allowlist, saved.allowlist);
        // The answer plus the edit typed meanwhile. The allowlist ends in ACME, then the gateway's
        // addition, then the edit typed meanwhile.
        RedactionPage carried = model.redactionDraft().saved();
        carried.allowlist.append(QStringLiteral("typed meanwhile"));
        QCOMPARE(model.redactionDraft().edited(), carried);
        QVERIFY(model.redactionDraft().hasChanges());

        // Discarding drops the edit typed meanwhile and brings the draft back to the saved copy.
        model.redactionDraft().discard();
        QCOMPARE(model.redactionDraft().edited(), model.redactionDraft().saved());
        QVERIFY(!model.redactionDraft().hasChanges());
    }

    // Two actions under way at once: busy() lasts until the last of them ends, whichever
    // started first.
    void busyLastsUntilTheLastActionEnds_data() {
        QTest::addColumn<int>("protectionDelayMs");
        QTest::addColumn<int>("certificateDelayMs");
        // The delays set which 500 reply arrives first; both orders must keep busy() up until the
        // second one.
        QTest::newRow("the first to start ends first") << 100 << 1500;
        QTest::newRow("the first to start ends last") << 1500 << 100;
    }
    void busyLastsUntilTheLastActionEnds() {
        QFETCH(int, protectionDelayMs);
        QFETCH(int, certificateDelayMs);
        AppModel& model = up();
        QJsonObject protection = reply(500);
        protection.insert(QStringLiteral("delay_ms"), protectionDelayMs);
        QJsonObject certificate = reply(500);
        certificate.insert(QStringLiteral("delay_ms"), certificateDelayMs);
        QVERIFY(scriptGateway(model, QStringLiteral("/api/protection"), {protection}));
        QVERIFY(scriptGateway(model, QStringLiteral("/api/ca/install"), {certificate}));
        // Each finished signal from the manager is one reply, which tells when the first reply has
        // been handled and the second has not.
        QSignalSpy finished(model.client().session()->manager(), &QNetworkAccessManager::finished);
        QSignalSpy busy(&model.supervision(), &Supervision::busyChanged);

        model.toggleProtection();
        model.installCA();
        QVERIFY(model.supervision().busy());
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, patienceMs);
        // The first reply has been handled, the second is still on its way.
        QTRY_VERIFY(model.supervision().appError().has_value());
        QVERIFY(model.supervision().busy());
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 2, patienceMs);
        QTRY_VERIFY(!model.supervision().busy());
        // Two requests overlapping still give only one true and one false.
        QCOMPARE(busy.size(), 2); // on once, off once
    }

    // What the cache holds after one fetch, and whether a second call fetches again.
    void detailFetches_data() {
        QTest::addColumn<QString>("reqId");
        QTest::addColumn<QJsonArray>("replies");
        QTest::addColumn<bool>("record");
        // A stored record is not fetched again, so one fetch in all. Holding none, a failure or a
        // broken reply is fetched again, so two.
        QTest::addColumn<int>("fetches"); // after a second loadDetail of the same id
        const QString known = QStringLiteral("2024-05-01T10:00:00Z");
        QTest::newRow("a record is held") << known << QJsonArray() << true << 1;
        // This id matches no posted request, so the gateway holds no record for it.
        QTest::newRow("the gateway keeps none") << QStringLiteral("2024-05-01T11:11:11Z") << QJsonArray() << false << 2;
        QTest::newRow("a failure is fetched again") << known << QJsonArray{reply(500)} << false << 2;
        QTest::newRow("a broken reply is fetched again")
            << known << QJsonArray{reply(200, QStringLiteral("{\"records\": 3}"))} << false << 2;
    }
    void detailFetches() {
        QFETCH(QString, reqId);
        QFETCH(QJsonArray, replies);
        QFETCH(bool, record);
        QFETCH(int, fetches);
        AppModel& model = up();
        // Seeds the gateway with one request whose timestamp is the known id; the email in its
        // text is what the record's after-text redacts.
        QVERIFY(gatewayExchange(model, "POST", QStringLiteral("/fake/request"),
                                {{QStringLiteral("text"), QStringLiteral("Mail jan.kowalski@example.pl")},
                                 {QStringLiteral("ts"), QStringLiteral("2024-05-01T10:00:00Z")}}));
        QVERIFY(scriptGateway(model, QStringLiteral("/api/detail"), replies));

        model.activity().loadDetail(reqId);
        // The cache gains the id even when no record came, with an empty value in that case.
        QTRY_VERIFY(model.activity().detailCache().contains(reqId));
        QCOMPARE(model.activity().detailCache().value(reqId).has_value(), record);
        if (record) {
            QCOMPARE(model.activity().detailCache().value(reqId)->afterText, QStringLiteral("Mail [EMAIL_ADDRESS_1]"));
        }
        // A failed detail fetch leaves no error line.
        QCOMPARE(model.supervision().appError(), std::nullopt);

        model.activity().loadDetail(reqId);
        QTRY_COMPARE(bodiesOf(QStringLiteral("/api/detail")).size(), fetches);
        // A second fetch of a known request brings its record.
        QTRY_COMPARE(model.activity().detailCache().value(reqId).has_value(),
                     reqId.startsWith(QLatin1String("2024-05-01T10")));
    }

    // Two fetches of one request at once: the record comes first, the other fetch fails later.
    // The failure does not erase the record.
    void aLateFailureKeepsTheRecord() {
        AppModel& model = up();
        const QString reqId = QStringLiteral("2024-05-01T10:00:00Z");
        QVERIFY(gatewayExchange(
            model, "POST", QStringLiteral("/fake/request"),
            {{QStringLiteral("text"), QStringLiteral("Call 600 700 800")}, {QStringLiteral("ts"), reqId}}));
        QJsonObject slowFailure = reply(500);
        slowFailure.insert(QStringLiteral("delay_ms"), 300);
        // Only one answer is scripted: the first fetch gets the slow 500 and the second gets the
        // gateway's own record, which arrives first.
        QVERIFY(scriptGateway(model, QStringLiteral("/api/detail"), {slowFailure}));
        QSignalSpy finished(model.client().session()->manager(), &QNetworkAccessManager::finished);
        QSignalSpy changes(&model.activity(), &ActivityFeed::detailCacheChanged);

        model.activity().loadDetail(reqId);
        model.activity().loadDetail(reqId); // no record yet: this one goes out too
        QTRY_VERIFY(model.activity().detailCache().value(reqId).has_value());
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 2, patienceMs);
        // Both replies have finished; this lets their handlers run before the cache is checked.
        QCoreApplication::processEvents();
        QVERIFY(model.activity().detailCache().value(reqId).has_value());
        // Only the record changed the cache; the late failure signalled nothing.
        QCOMPARE(changes.size(), 1);
    }

    void reportsAndPageRequests() {
        // No gateway is needed: these requests only change the model's own state.
        AppModel& model = idle(false);
        QSignalSpy reports(&model, &AppModel::issueRequestChanged);
        model.reportProblem(QStringLiteral("2024-05-01T10:00:00Z"), QStringLiteral("wrongly_blocked"));
        const IssueRequest first = *model.issueRequest();
        // The same arguments again still make a new request with a fresh id, and signal again.
        model.reportProblem(QStringLiteral("2024-05-01T10:00:00Z"), QStringLiteral("wrongly_blocked"));
        QCOMPARE(reports.size(), 2);
        QVERIFY(first.id != model.issueRequest()->id);
        QVERIFY(!first.id.isNull());
        QCOMPARE(model.issueRequest()->row, QStringLiteral("2024-05-01T10:00:00Z"));
        QCOMPARE(model.issueRequest()->category, QStringLiteral("wrongly_blocked"));
        // With no row, the request carries none.
        model.reportProblem(std::nullopt, QStringLiteral("other"));
        QCOMPARE(model.issueRequest()->row, std::nullopt);

        // Closing the form of a replaced request leaves the newer one; closing its own ends it.
        const QUuid current = model.issueRequest()->id;
        model.closeIssueRequest(first.id);
        QCOMPARE(model.issueRequest()->id, current);
        model.closeIssueRequest(current);
        QVERIFY(!model.issueRequest());

        // homeRequest counts calls, so two calls give 2 and two signals even though nothing else
        // differs.
        QSignalSpy homes(&model, &AppModel::homeRequestChanged);
        model.showHome();
        model.showHome();
        QCOMPARE(model.homeRequest(), 2);
        QCOMPARE(homes.size(), 2);
        model.showPrompts();
        QCOMPARE(model.promptRequest(), 1);
    }

    // The inputs are read from the current state, with onSetup taken from the argument. The
    // expected aggregate is the status, the stopped link, the stuck proxy, the error and its
    // detail, onSetup true, no leftover proxy, and an error coming from an action.
    void alertInputsAreTheCurrentState() {
        AppModel& model = idle(false);
        Status status;
        status.protection = Protection::on;
        test::AppModelAccess::setStatus(model, status);
        test::AppModelAccess::setLink(model, SidecarLink::stopped);
        test::AppModelAccess::setProxyStuck(model, true);
        test::AppModelAccess::setAppError(model, QStringLiteral("broken"));
        test::AppModelAccess::setAppErrorDetail(model, QStringLiteral("trace"));
        const AlertInputs expected{status,
                                   SidecarLink::stopped,
                                   true,
                                   QStringLiteral("broken"),
                                   QStringLiteral("trace"),
                                   true,
                                   LeftoverProxy::none,
                                   AppErrorSource::action};
        QVERIFY(alertInputs(model.protection(), model.supervision(), true) == expected);
        QVERIFY(!alertInputs(model.protection(), model.supervision(), false).onSetup);
    }

    // The notice of a replaced data key is forgotten here at once, whatever the gateway answers.
    void dismissingTheDataKeyResetForgetsItFirst_data() {
        QTest::addColumn<bool>("gateway");
        QTest::newRow("gateway answers") << true;
        QTest::newRow("gateway unproven") << false;
    }
    void dismissingTheDataKeyResetForgetsItFirst() {
        QFETCH(bool, gateway);
        // Stored in the defaults before the model is built, as a notice left from an earlier run.
        m_fakes->defaults->setValue(test::AppModelAccess::dataKeyResetKey(), QStringLiteral("2023-11-14T22:13:20Z"));
        AppModel& model = gateway ? up() : idle(false);
        if (gateway) {
            // Reported after the start: the gateway's status carries the notice.
            QTRY_VERIFY(bodiesOf(QStringLiteral("/api/data_key_reset")).size() == 1);
            QCoro::waitFor(test::AppModelAccess::pollOnce(model));
            QVERIFY(model.protection().status()->degraded && !model.protection().status()->degraded->isEmpty());
        }
        // Dismissing removes it from the defaults at once, checked for both rows, including the
        // one whose gateway is unproven.
        model.dismissDataKeyReset();
        QCOMPARE(m_fakes->defaults->value(test::AppModelAccess::dataKeyResetKey()), QVariant());
        if (gateway) {
            QTRY_VERIFY(model.protection().status()->degraded && model.protection().status()->degraded->isEmpty());
            // The last report clears it with an at of null.
            QCOMPARE(bodiesOf(QStringLiteral("/api/data_key_reset")).last(),
                     body({{QStringLiteral("at"), QJsonValue()}}));
        }
        // Even with no gateway, dismissing leaves no error line.
        QCOMPARE(model.supervision().appError(), std::nullopt);
    }

    void dismissingClearedRulesTakesTheGatewaysStatus() {
        AppModel& model = up();
        QVERIFY(
            gatewayExchange(model, "POST", QStringLiteral("/fake/status"),
                            {{QStringLiteral("degraded"),
                              QJsonArray{QJsonObject{{QStringLiteral("code"), QStringLiteral("rules_cleared")}}}}}));
        QCoro::waitFor(test::AppModelAccess::pollOnce(model));
        QCOMPARE(model.protection().status()->degraded->size(), 1);
        model.dismissRulesCleared();
        // The count drops after the dismiss request, which is sent exactly once.
        QTRY_COMPARE(model.protection().status()->degraded->size(), 0);
        QCOMPARE(bodiesOf(QStringLiteral("/api/rules_cleared/dismiss")).size(), 1);
    }

    // A second read of the data key: with a key, a fresh gateway gets it; without one, the
    // running gateway is left alone.
    void retryingTheDataKey_data() {
        QTest::addColumn<bool>("readable");
        QTest::newRow("keychain readable") << true;
        QTest::newRow("keychain unreadable") << false;
    }
    void retryingTheDataKey() {
        QFETCH(bool, readable);
        AppModel& model = up();
        // The current process id and keychain read count, to compare after the retry.
        const qint64 pid = m_checkout->dumpedPid();
        const int reads = m_fakes->keychain->copies;
        if (!readable) {
            // The next keychain read returns notAvailable.
            m_fakes->keychain->copyStatuses = {keychain::notAvailable};
        }
        model.retryDataKey();
        QVERIFY(!test::AppModelAccess::isReplacing(model)); // the keychain is asked off the GUI thread first
        QTRY_COMPARE(m_fakes->keychain->copies, reads + 1);
        if (readable) {
            // A second gate generation means a new gateway was started and proven. It runs as a
            // new process, read the stored key in hex on stdin, and left the link trusted.
            QTRY_COMPARE_WITH_TIMEOUT(model.client().gate()->generation(), 2, patienceMs);
            QTRY_VERIFY_WITH_TIMEOUT(!test::AppModelAccess::isReplacing(model), patienceMs);
            QVERIFY(m_checkout->dumpedPid() != pid);
            QCOMPARE(stdinLines().value(0).toLatin1(), m_fakes->keychain->stored->toHex());
            QCOMPARE(model.supervision().link(), SidecarLink::trusted);
        } else {
            // qWaitFor returns false if replacing never starts within 300 ms.
            QVERIFY(!QTest::qWaitFor([&] { return test::AppModelAccess::isReplacing(model); }, 300));
            QCOMPARE(model.client().gate()->generation(), 1);
            QCOMPARE(m_checkout->dumpedPid(), pid);
            // The running gateway is still the same process, and still alive.
            QVERIFY(processExists(pid));
        }
    }
};

// No widgets here, so the GUI-less main suffices.
QTEST_GUILESS_MAIN(AppActionsTest)
#include "tst_appactions.moc"

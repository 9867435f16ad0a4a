// The stand-in gateway (tests/fakegateway) speaks the control API with state: launched as the
// application launches the gateway and spoken to through the real client.
#include "FernholmKit/control/GatewayClient.h"
#include "FernholmKit/control/Telemetry.h"
#include "FernholmKit/presentation/Workbench.h"
#include "support/BuildTree.h"
#include "support/ClientFixtures.h"
#include "support/KitPrinters.h"
#include "support/SidecarPrinters.h"
#include "support/StandInGateway.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

#include <QCoroTask>

#include <memory>

using namespace fernholm;
using namespace fernholm::test;

namespace {

// A request time stamp whose offset and ampersand a form parser would garble unless encoded.
const QString oddStamp = QStringLiteral("2024-05-01T14:03:07+02:00 & more");

// Collects the codes of the status's degraded conditions in the order they are held. An absent
// list gives an empty one, so callers compare without a null check.
QStringList degradedCodes(const Status& status) {
    QStringList codes;
    for (const Degraded& condition : status.degraded.value_or(QList<Degraded>())) {
        codes.append(condition.code);
    }
    return codes;
}

// Answers the first type, in category order and then type order, whose locked flag equals
// `locked`, or nullptr when none does. The pointer points into `page`, so it is only good while
// that page's lists keep their size.
RedactionType* firstType(RedactionPage& page, bool locked) {
    for (RedactionCategory& category : page.categories) {
        for (RedactionType& type : category.types) {
            if (type.locked == locked) {
                return &type;
            }
        }
    }
    return nullptr;
}

QJsonObject passing(const QString& text, const QString& ts = {}) {
    QJsonObject body{{QStringLiteral("text"), text}, {QStringLiteral("surface"), QStringLiteral("claude_web")}};
    if (!ts.isEmpty()) {
        body.insert(QStringLiteral("ts"), ts);
    }
    return body;
}

} // namespace

class FakeGatewayTest : public QObject {
    Q_OBJECT

    std::unique_ptr<StandInGateway> m_gateway;

    GatewayClient client() const { return m_gateway->client(); }

    // A request passes through the gateway; answers its event's time stamp.
    QString pass(const QJsonObject& body) {
        const auto reply = m_gateway->hook("POST", QStringLiteral("/fake/request"), body);
        // On a failed hook this warns and answers an empty string. A caller's later comparison
        // then fails, rather than this helper ending the test.
        if (!reply) {
            qWarning("request hook failed: %s", qPrintable(reply.error().rendered()));
            return {};
        }
        // The hook answers JSON with the recorded event under "event". That event's "ts" is what
        // events() reports and what detail() later takes as the request's id.
        return jsonObject(reply.value()).value(QLatin1String("event")).toObject().value(QLatin1String("ts")).toString();
    }

    // Posts the rules and reads them back: both must equal `expected`.
    void roundTrip(const RedactionPage& posted, const RedactionPage& expected) {
        // A failing QVERIFY here returns from this helper only; the calling test keeps running but
        // is already marked failed. Both the post's own answer and a fresh read must equal
        // `expected`, so the answer and the stored rules have to agree.
        const auto answer = QCoro::waitFor(client().postRedaction(posted));
        QVERIFY2(answer, qPrintable(failureText(answer)));
        QVERIFY(answer.value() == expected);
        const auto reread = QCoro::waitFor(client().redaction());
        QVERIFY2(reread, qPrintable(failureText(reread)));
        QVERIFY(reread.value() == expected);
    }

private Q_SLOTS:
    void init() {
        m_gateway = std::make_unique<StandInGateway>(fernholm::test::inBuild(FERNHOLM_FAKE_GATEWAY));
        QCOMPARE(m_gateway->start(), SidecarState::ready());
    }
    void cleanup() { m_gateway.reset(); }

    void rulesRoundTrip() {
        const auto read = QCoro::waitFor(client().redaction());
        QVERIFY2(read, qPrintable(failureText(read)));
        const RedactionPage original = read.value();
        // The edit below needs at least one category in which to find a type.
        QVERIFY(!original.categories.isEmpty());

        RedactionPage edited = original;
        RedactionType* type = firstType(edited, false);
        QVERIFY(type && type->enabled);
        type->enabled = false;
        edited.allowlist = QStringList{QStringLiteral("Heron Street Bakery"), QStringLiteral("ACME")};
        edited.blocklist = {{QStringLiteral("Blue Falcon"), QStringLiteral("codename")},
                            {QStringLiteral("hunter2"), QStringLiteral("custom_secret")}};
        edited.document = {QStringLiteral("black"), QStringLiteral("keep")};
        // Guards against a round trip that would pass only because nothing was edited.
        QVERIFY(!(edited == original));
        roundTrip(edited, edited);

        // And back, with empty lists.
        RedactionPage restored = edited;
        // firstType searches by the locked flag, not by enabled, so this finds the same type that
        // was switched off above.
        firstType(restored, false)->enabled = true;
        restored.allowlist.clear();
        restored.blocklist.clear();
        // An empty document value, together with empty allow and block lists, must survive the
        // round trip as well.
        restored.document = {};
        roundTrip(restored, restored);
    }

    // The answer is the rules as held, which need not be what was posted.
    void lockedTypeKeepsItsSwitch() {
        const auto read = QCoro::waitFor(client().redaction());
        QVERIFY2(read, qPrintable(failureText(read)));
        RedactionPage posted = read.value();
        RedactionType* locked = firstType(posted, true);
        QVERIFY(locked && locked->enabled);
        locked->enabled = false;
        roundTrip(posted, read.value());
    }

    void malformedRulesChangeNothing_data() {
        QTest::addColumn<QJsonObject>("body");
        const QJsonObject document{{QStringLiteral("box_style"), QStringLiteral("black")},
                                   {QStringLiteral("codes"), QStringLiteral("keep")}};
        // Pairs one malformed field with a well-formed document, so each row is wrong in exactly
        // that field. The last two rows malform the document itself instead.
        const auto with = [&](const char* key, const QJsonValue& value) {
            return QJsonObject{{QLatin1String(key), value}, {QStringLiteral("document"), document}};
        };
        QTest::newRow("allowlist not a list") << with("allowlist", QStringLiteral("ACME"));
        QTest::newRow("a type key not a text") << with("disabled_types", QJsonArray{QStringLiteral("PERSON"), 7});
        QTest::newRow("blocklist entry without a label")
            << with("blocklist", QJsonArray{QJsonObject{{QStringLiteral("keyword"), QStringLiteral("x")}}});
        QTest::newRow("unknown box style") << QJsonObject{
            {QStringLiteral("document"), QJsonObject{{QStringLiteral("box_style"), QStringLiteral("red")},
                                                     {QStringLiteral("codes"), QStringLiteral("keep")}}}};
        QTest::newRow("document without codes") << QJsonObject{
            {QStringLiteral("document"), QJsonObject{{QStringLiteral("box_style"), QStringLiteral("black")}}}};
    }
    void malformedRulesChangeNothing() {
        QFETCH(QJsonObject, body);
        const auto before = QCoro::waitFor(client().redaction());
        QVERIFY2(before, qPrintable(failureText(before)));
        const auto answer = QCoro::waitFor(GatewayClient::exchange(client(), GatewayClient::Method::post,
                                                                   QStringLiteral("/api/redaction"),
                                                                   GatewayClient::compactJson(body), {200}, {}));
        QVERIFY(!answer);
        QCOMPARE(answer.error(), GatewayError::http(400));
        const auto after = QCoro::waitFor(client().redaction());
        QVERIFY2(after, qPrintable(failureText(after)));
        // The rules read after the refused post equal those read before it, so the refused post
        // changed nothing at all.
        QVERIFY(after.value() == before.value());
    }

    // Like a live gateway, the stand-in's uptime grows with time and its latency moves from one
    // reply to the next; a value a test set stays as set.
    void telemetryMovesAsALiveGatewaysDoes() {
        const auto first = QCoro::waitFor(client().status());
        QVERIFY2(first, qPrintable(failureText(first)));
        const auto second = QCoro::waitFor(client().status());
        QVERIFY2(second, qPrintable(failureText(second)));
        // All three telemetry values must be present before any of them can be compared.
        QVERIFY(first.value().uptimeS && first.value().memoryMb && first.value().counters.medianLatencyMs);
        QVERIFY(second.value().counters.medianLatencyMs != first.value().counters.medianLatencyMs);
        // Apart from telemetry the two replies are equal, so only those fields move between polls.
        QCOMPARE(withoutTelemetry(second.value()), withoutTelemetry(first.value()));
        const qint64 uptime = *first.value().uptimeS;
        // Polls for up to 10 000 ms, asking for a fresh status on each try, until the reported
        // uptime exceeds the first reading.
        QTRY_VERIFY_WITH_TIMEOUT(QCoro::waitFor(client().status()).value().uptimeS > uptime, 10'000);

        QVERIFY(m_gateway->hook("POST", QStringLiteral("/fake/status"), {{QStringLiteral("uptime_s"), 7}}));
        // Read twice after the hook set it to 7: both reads give 7, so the set value does not keep
        // growing like live uptime.
        QCOMPARE(QCoro::waitFor(client().status()).value().uptimeS, std::optional<qint64>(7));
        QCOMPARE(QCoro::waitFor(client().status()).value().uptimeS, std::optional<qint64>(7));
    }

    void protectionAndCertificate() {
        const auto on = QCoro::waitFor(client().setProtection(true));
        QVERIFY2(on, qPrintable(failureText(on)));
        // setProtection answers a full status. A poll made right after it matches that status
        // apart from telemetry, and shows the system proxy switched on along with protection.
        QCOMPARE(on.value().protection, Protection::on);
        const auto polled = QCoro::waitFor(client().status());
        QVERIFY2(polled, qPrintable(failureText(polled)));
        QVERIFY(withoutTelemetry(polled.value()) == withoutTelemetry(on.value()));
        QVERIFY(polled.value().sysproxy.enabled);
        const auto off = QCoro::waitFor(client().setProtection(false));
        QVERIFY2(off, qPrintable(failureText(off)));
        QCOMPARE(off.value().protection, Protection::off);

        const auto installed = QCoro::waitFor(client().installCA());
        QVERIFY2(installed && installed.value().ok, qPrintable(failureText(installed)));
        // Install and removal are each confirmed by the next status's CA state, not only by their
        // own ok flag.
        QCOMPARE(QCoro::waitFor(client().status()).value().ca, CAStatus::ok);
        const auto removed = QCoro::waitFor(client().removeCA());
        QVERIFY2(removed && removed.value().ok, qPrintable(failureText(removed)));
        QCOMPARE(QCoro::waitFor(client().status()).value().ca, CAStatus::missing);

        // Seeds one trusted old root through the status hook so that retiring has something to
        // remove. Afterwards both the reply and the next status list none.
        QVERIFY(m_gateway->hook("POST", QStringLiteral("/fake/status"),
                                {{QStringLiteral("old_roots_trusted"), QJsonArray{QStringLiteral("Old Root 2023")}}}));
        const auto retired = QCoro::waitFor(client().retireOldRoots());
        QVERIFY2(retired, qPrintable(failureText(retired)));
        QCOMPARE(retired.value().oldRootsTrusted, QStringList());
        QCOMPARE(QCoro::waitFor(client().status()).value().oldRootsTrusted, std::optional(QStringList()));
    }

    void noticesComeAndGo() {
        const QJsonObject rulesCleared{{QStringLiteral("code"), QStringLiteral("rules_cleared")}};
        const QJsonObject other{{QStringLiteral("code"), QStringLiteral("proxy_gated")}};
        // Seeds two notices first. The calls below then show that each one adds or removes only
        // its own code, while the others keep their order.
        QVERIFY(m_gateway->hook("POST", QStringLiteral("/fake/status"),
                                {{QStringLiteral("degraded"), QJsonArray{rulesCleared, other}}}));

        const QString at = QStringLiteral("2024-05-01T12:00:00Z");
        const auto reported = QCoro::waitFor(client().reportDataKeyReset(at));
        QVERIFY2(reported, qPrintable(failureText(reported)));
        // A reported reset is appended after the seeded notices, and the given time becomes its
        // detail.
        QCOMPARE(degradedCodes(reported.value()), QStringList({"rules_cleared", "proxy_gated", "data_key_reset"}));
        QCOMPARE(reported.value().degraded->last().detail, std::optional(at));

        // Reporting with no time withdraws the reset notice and leaves the seeded ones in place.
        const auto dismissed = QCoro::waitFor(client().reportDataKeyReset(std::nullopt));
        QVERIFY2(dismissed, qPrintable(failureText(dismissed)));
        QCOMPARE(degradedCodes(dismissed.value()), QStringList({"rules_cleared", "proxy_gated"}));

        const auto cleared = QCoro::waitFor(client().dismissRulesCleared());
        QVERIFY2(cleared, qPrintable(failureText(cleared)));
        QCOMPARE(degradedCodes(cleared.value()), QStringList({"proxy_gated"}));
        QVERIFY(withoutTelemetry(QCoro::waitFor(client().status()).value()) == withoutTelemetry(cleared.value()));
    }

    void eventsAfterACursorAndTheirDetail() {
        const auto empty = QCoro::waitFor(client().events(0));
        QVERIFY2(empty, qPrintable(failureText(empty)));
        QCOMPARE(empty.value().events.size(), 0);
        QCOMPARE(empty.value().cursor, 0);

        // The first request carries oddStamp, so the stamp handed back here has passed through the
        // hook's encoding whole.
        const QString first = pass(passing(QStringLiteral("Write to anna@example.com"), oddStamp));
        pass(passing(QStringLiteral("Nothing here")));
        const auto page = QCoro::waitFor(client().events(0));
        QVERIFY2(page, qPrintable(failureText(page)));
        QCOMPARE(page.value().events.size(), 2);
        QCOMPARE(page.value().events.first().ts, first);
        QCOMPARE(page.value().events.first().status, QStringLiteral("redacted"));
        // The email address makes the first request redacted, with one EMAIL_ADDRESS entity. The
        // second request has nothing to find and passes unchanged.
        QCOMPARE(page.value().events.first().entities, (QMap<QString, qint64>{{QStringLiteral("EMAIL_ADDRESS"), 1}}));
        QCOMPARE(page.value().events.last().status, QStringLiteral("passed"));

        pass(passing(QStringLiteral("Call Jan Kowalski")));
        // Asking from the cursor returned above yields only the event added since then. With three
        // events in all, the new cursor is 3, and asking from 3 yields none.
        const auto later = QCoro::waitFor(client().events(page.value().cursor));
        QVERIFY2(later, qPrintable(failureText(later)));
        QCOMPARE(later.value().events.size(), 1);
        QCOMPARE(later.value().events.first().tokens.size(), 1);
        QCOMPARE(later.value().cursor, 3);
        QCOMPARE(QCoro::waitFor(client().events(3)).value().events.size(), 0);

        // Detail is looked up by the event's stamp, which comes back as reqId.
        const auto detail = QCoro::waitFor(client().detail(first));
        QVERIFY2(detail, qPrintable(failureText(detail)));
        QVERIFY(detail.value().has_value());
        QCOMPARE(detail.value()->reqId, first);
        QCOMPARE(detail.value()->details.size(), 1);
        QCOMPARE(detail.value()->details.first().value, QStringLiteral("anna@example.com"));
        // afterText is the request text with the address swapped for the token that the events
        // list reported.
        QCOMPARE(detail.value()->afterText,
                 std::optional(QStringLiteral("Write to ") + page.value().events.first().tokens.first()));

        // This is oddStamp cut off at its ampersand. It must not match the first request, which it
        // would if the stamp had been split at the '&' on its way in or out.
        const auto unknown = QCoro::waitFor(client().detail(QStringLiteral("2024-05-01T14:03:07+02:00")));
        QVERIFY2(unknown, qPrintable(failureText(unknown)));
        QVERIFY(!unknown.value().has_value());
    }

    void scanThenRestore() {
        WorkbenchChoices choices;
        // The address to keep is given in capitals while the text holds it in lower case. The scan
        // must still keep it, as the check below confirms.
        Workbench::restore(choices, QStringLiteral("JAN@example.com"));
        Workbench::hide(choices, QStringLiteral("Blue Falcon"));
        const QString text = QStringLiteral("Mail anna@example.com or jan@example.com about Blue Falcon, IBAN "
                                            "PL61 1090 1014 0000 0712 1981 2874.");
        const auto scanned = QCoro::waitFor(client().scan(text, choices));
        QVERIFY2(scanned, qPrintable(failureText(scanned)));
        const ScanResult& result = scanned.value();
        QCOMPARE(result.beforeText, text);
        // There are three detections, in text order: the first address, the phrase chosen to hide,
        // and the IBAN. Each one's token appears in the scanned text and its value does not.
        QCOMPARE(result.details.size(), 3);
        QStringList kinds;
        for (const DetectionDetail& detail : result.details) {
            kinds.append(detail.entityType);
            QVERIFY2(result.afterText.contains(detail.token) && !result.afterText.contains(detail.value),
                     qPrintable(result.afterText));
        }
        QCOMPARE(kinds, QStringList({"EMAIL_ADDRESS", "HIDDEN", "IBAN"}));
        QVERIFY(result.afterText.contains(QStringLiteral("jan@example.com"))); // kept
        // The scan also answers display names for the entity types it found.
        QVERIFY(result.typeNames && result.typeNames->contains(QStringLiteral("IBAN")));

        // An AI reply quoting two of the tokens and one the gateway never handed out, after a
        // character that takes two UTF-16 code units.
        const QString email = result.details.at(0).token;
        const QString hidden = result.details.at(1).token;
        const QString reply = QStringLiteral("\U0001F600 %1 wrote about %2 and [PERSON_99].").arg(email, hidden);
        const auto restoredReply = QCoro::waitFor(client().restore(reply));
        QVERIFY2(restoredReply, qPrintable(failureText(restoredReply)));
        const RestoreResult& restored = restoredReply.value();
        QCOMPARE(restored.text, QStringLiteral("\U0001F600 anna@example.com wrote about Blue Falcon and [PERSON_99]."));
        // A token the gateway never issued is left as it stands and listed as unrestored.
        QCOMPARE(restored.unrestored, QStringList({"[PERSON_99]"}));
        // Worked offsets: the emoji fills UTF-16 units 0 and 1 and the space unit 2, so the email
        // starts at 3, and its 16 units end at 19. " wrote about " adds 13 units, reaching 32, and
        // "Blue Falcon" ends at 43. The spans are therefore half-open offsets into the restored
        // text.
        QCOMPARE(restored.restored, (QList<RestoredSpan>{{3, 19, email}, {32, 43, hidden}}));
    }

    void stampedCopy() {
        // The explicit length keeps the bytes after the zero byte; a constructor taking only a
        // char pointer would stop at it.
        const QByteArray bytes("%PDF-1.7\n\x00\xff binary", 19);
        const auto stamped = QCoro::waitFor(client().stampCopy(bytes));
        QVERIFY2(stamped, qPrintable(failureText(stamped)));
        // The stamped copy keeps the original bytes as its prefix and adds more after them.
        QVERIFY(stamped.value().startsWith(bytes));
        QVERIFY(stamped.value().size() > bytes.size());
    }

    void providers() {
        const auto listed = QCoro::waitFor(client().providers());
        QVERIFY2(listed, qPrintable(failureText(listed)));
        QVERIFY(listed.value().providers.size() > 1);
        const Provider first = listed.value().providers.first();

        // Flips only the first provider. The re-read list must equal the first listing with just
        // that one flag flipped, so no other provider changed.
        const auto switched = QCoro::waitFor(client().setProvider(first.name, !first.enabled));
        QVERIFY2(switched, qPrintable(failureText(switched)));
        QCOMPARE(switched.value().providers.first().enabled, !first.enabled);
        QList<Provider> expected = listed.value().providers;
        expected.first().enabled = !first.enabled;
        QCOMPARE(QCoro::waitFor(client().providers()).value().providers, expected);

        const auto unknown = QCoro::waitFor(client().setProvider(QStringLiteral("no-such-provider"), true));
        QVERIFY(!unknown);
        // An unknown provider name is refused with 404.
        QCOMPARE(unknown.error(), GatewayError::http(404));
    }

    void problemReport() {
        // The event stamp returned here is the row that the issue draft and the report refer to
        // below.
        const QString ts = pass(passing(QStringLiteral("Blocked upload"), oddStamp));
        const auto bare = QCoro::waitFor(client().issueDraft(std::nullopt));
        QVERIFY2(bare, qPrintable(failureText(bare)));
        QCOMPARE(bare.value().attachments.row, std::nullopt);
        // Only one request has passed so far, so the draft holds one event and eventsUntil is 1.
        QCOMPARE(bare.value().eventsUntil, 1);
        QCOMPARE(bare.value().events->size(), 1);

        const auto aboutRow = QCoro::waitFor(client().issueDraft(ts));
        QVERIFY2(aboutRow, qPrintable(failureText(aboutRow)));
        QVERIFY(aboutRow.value().attachments.row.has_value());
        QCOMPARE(aboutRow.value().attachments.row->ts, std::optional(ts));
        // The row's surface is the one that passing() put in the request body.
        QCOMPARE(aboutRow.value().attachments.row->surface, std::optional(QStringLiteral("claude_web")));

        const auto preview = QCoro::waitFor(client().issuePreview(QStringLiteral("Jan Kowalski saw it")));
        QVERIFY2(preview, qPrintable(failureText(preview)));
        // The preview swaps the name for a PERSON token and leaves the rest of the description as
        // written.
        QVERIFY2(preview.value().description.startsWith(QStringLiteral("[PERSON_")) &&
                     preview.value().description.endsWith(QStringLiteral("] saw it")),
                 qPrintable(preview.value().description));

        IssueInclude include;
        // Leaves the os section out. The stored report's include must then match exactly what was
        // sent.
        include.set(QStringLiteral("os"), false);
        const auto sent = QCoro::waitFor(
            client().reportIssue(QStringLiteral("wrongly_blocked"), QStringLiteral("It blocked me"), include, ts, 1));
        QVERIFY2(sent, qPrintable(failureText(sent)));
        QVERIFY(sent.value().ok);
        QVERIFY(sent.value().id.has_value());

        const auto kept = m_gateway->hook("GET", QStringLiteral("/fake/report"));
        QVERIFY2(kept, qPrintable(failureText(kept)));
        const QJsonObject report = jsonObject(kept.value());
        QCOMPARE(report.value(QLatin1String("id")).toString(), *sent.value().id);
        QCOMPARE(report.value(QLatin1String("row")).toString(), ts);
        QCOMPARE(report.value(QLatin1String("category")).toString(), QStringLiteral("wrongly_blocked"));
        QCOMPARE(report.value(QLatin1String("include")).toObject(), include.toJson());
    }

    // Scripted replies stand in, in order, for one path's handler; the log shows what came in.
    void scriptedRepliesAndTheLog() {
        const QJsonObject scripted{
            {QStringLiteral("path"), QStringLiteral("/api/status")},
            {QStringLiteral("replies"),
             QJsonArray{QJsonObject{{QStringLiteral("status"), 500}},
                        QJsonObject{{QStringLiteral("body"), QStringLiteral(R"({"protection": "on")")}}}},
        };
        const auto queued = m_gateway->hook("POST", QStringLiteral("/fake/script"), scripted);
        QVERIFY2(queued, qPrintable(failureText(queued)));

        const auto first = QCoro::waitFor(client().status());
        QVERIFY(!first);
        QCOMPARE(first.error(), GatewayError::http(500));
        const auto second = QCoro::waitFor(client().status());
        QVERIFY(!second);
        QCOMPARE(second.error().kind(), GatewayError::Kind::decoding);
        const auto third = QCoro::waitFor(client().status());
        QVERIFY2(third, qPrintable(failureText(third)));
        QCOMPARE(third.value().protection, Protection::off);
        // One real POST is made so the log holds a protection request whose body and header can be
        // checked.
        QVERIFY(QCoro::waitFor(client().setProtection(true)));

        const auto log = m_gateway->hook("GET", QStringLiteral("/fake/log"));
        QVERIFY2(log, qPrintable(failureText(log)));
        QStringList seen;
        QString protectionBody;
        for (const QJsonValue& entry : jsonObject(log.value()).value(QLatin1String("requests")).toArray()) {
            const QJsonObject request = entry.toObject();
            seen.append(request.value(QLatin1String("method")).toString() + u' ' +
                        request.value(QLatin1String("path")).toString());
            if (request.value(QLatin1String("path")).toString() == QLatin1String("/api/protection")) {
                protectionBody = request.value(QLatin1String("body")).toString();
                QCOMPARE(request.value(QLatin1String("headers")).toObject().value(QLatin1String("authorization")),
                         QJsonValue(QStringLiteral("Bearer ") + m_gateway->token()));
            }
        }
        // The launch's own proof comes first; the hooks are not listed.
        QCOMPARE(seen.last(4),
                 (QStringList{"GET /api/status", "GET /api/status", "GET /api/status", "POST /api/protection"}));
        // The last four entries are the three status calls and the protection post.
        QVERIFY(seen.first().startsWith(QLatin1String("GET /api/hello")));
        // The logged body parses to exactly {"on": true}.
        QCOMPARE(jsonObject(protectionBody.toUtf8()), (QJsonObject{{QStringLiteral("on"), true}}));
    }

    // A reply that never comes, or comes late, holds the call until the client gives up; the
    // next request is answered as usual.
    void scriptedWait_data() {
        QTest::addColumn<QJsonObject>("reply");
        QTest::newRow("hang") << QJsonObject{{QStringLiteral("hang"), true}};
        // A delay of 5000 ms is far past the impatient client's 300 ms limit, so the delayed reply
        // counts as late.
        QTest::newRow("delay") << QJsonObject{{QStringLiteral("delay_ms"), 5000},
                                              {QStringLiteral("body"), QStringLiteral(R"({"providers": []})")}};
    }
    void scriptedWait() {
        QFETCH(QJsonObject, reply);
        const QJsonObject scripted{
            {QStringLiteral("path"), QStringLiteral("/api/providers")},
            {QStringLiteral("replies"), QJsonArray{reply}},
        };
        QVERIFY(m_gateway->hook("POST", QStringLiteral("/fake/script"), scripted));
        const GatewayClient impatient(
            m_gateway->port(), std::make_shared<GatewaySession>(m_gateway->token(), std::chrono::milliseconds(300)),
            provenGate());
        const auto answer = QCoro::waitFor(impatient.providers());
        QVERIFY(!answer);
        // Giving up on a slow reply is a transport error, not an HTTP one.
        QCOMPARE(answer.error().kind(), GatewayError::Kind::transport);
        const auto next = QCoro::waitFor(client().providers());
        QVERIFY2(next, qPrintable(failureText(next)));
        QVERIFY(!next.value().providers.isEmpty());
    }

    void malformedScriptsAreRefused_data() {
        QTest::addColumn<QJsonObject>("body");
        QTest::newRow("no path") << QJsonObject{{QStringLiteral("replies"), QJsonArray()}};
        QTest::newRow("no replies") << QJsonObject{{QStringLiteral("path"), QStringLiteral("/api/status")}};
        QTest::newRow("a body that is not text")
            << QJsonObject{{QStringLiteral("path"), QStringLiteral("/api/status")},
                           {QStringLiteral("replies"), QJsonArray{QJsonObject{{QStringLiteral("body"), 1}}}}};
    }
    void malformedScriptsAreRefused() {
        QFETCH(QJsonObject, body);
        // Each row lacks a required part or has a body that is not text, and the script is refused
        // with 400.
        const auto reply = m_gateway->hook("POST", QStringLiteral("/fake/script"), body);
        QVERIFY(!reply);
        QCOMPARE(reply.error(), GatewayError::http(400));
        // Status still answers normally, so a refused script queued nothing for /api/status.
        QVERIFY(QCoro::waitFor(client().status()));
    }

    void hooksWantTheToken() {
        const GatewayClient stranger(m_gateway->port(), testToken, provenGate());
        const auto reply = QCoro::waitFor(GatewayClient::exchange(stranger, GatewayClient::Method::get,
                                                                  QStringLiteral("/fake/report"), {}, {200}, {}));
        QVERIFY(!reply);
        QCOMPARE(reply.error(), GatewayError::http(401));
    }
};

QTEST_GUILESS_MAIN(FakeGatewayTest)
#include "tst_fakegateway.moc"

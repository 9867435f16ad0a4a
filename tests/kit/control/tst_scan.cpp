/*
 * Checks the gateway client's scan, restore and copy-stamping exchanges against a local scripted
 * HTTP server: what each request carries, and which reply bodies decode and which fail. init gives
 * every test function a fresh server with a decodable default reply on all three paths, so a test
 * scripts only the path it changes, and the server's recorded requests show what was sent.
 * client() builds a new client over a proven gate on each call. Undecodable replies must come back
 * as decoding errors, while HTTP status failures and an unproven gate come back as their own
 * errors.
 */
#include "FernholmKit/control/GatewayClient.h"
#include "FernholmKit/control/ScanModels.h"
#include "FernholmKit/presentation/Workbench.h"
#include "support/ClientFixtures.h"
#include "support/KitPrinters.h"
#include "support/TestHttpServer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <QCoroTask>

using namespace fernholm;
using fernholm::test::jsonObject;
using fernholm::test::provenGate;
using fernholm::test::ScriptedReply;
using fernholm::test::TestHttpServer;
using fernholm::test::testToken;

namespace {

// One detection with all its fields. scanReplyDecodes reads it back, and failuresPassThrough sends
// the same decodable body with status 500 to show that the status alone decides the error.
const QByteArray scanReply = R"({"before_text": "Ann Smith", "after_text": "[PERSON_1]", "details": [
    {"entity_type": "PERSON", "detected_by": "ner", "action": "replaced", "value": "Ann Smith",
     "token": "[PERSON_1]", "confidence": 0.91}]})";

} // namespace

class ScanTest : public QObject {
    Q_OBJECT

    TestHttpServer* m_server = nullptr;

    // The port is read on each call, so this needs the server that init made; each client gets a
    // gate of its own that is already proven.
    GatewayClient client() const { return GatewayClient(m_server->port(), testToken, provenGate()); }

private Q_SLOTS:
    void init() {
        // A new server per test function keeps the recorded requests to that test alone, so
        // requests().first() is always this test's request.
        m_server = new TestHttpServer(this);
        QVERIFY(m_server->listen());
        m_server->setReply("/api/scan", ScriptedReply::json(scanReply));
        // A restore reply decodes only with text, unrestored and restored all present (see
        // restoreReplyDecoding), so the default carries all three, empty.
        m_server->setReply("/api/restore", ScriptedReply::json(R"({"text": "", "unrestored": [], "restored": []})"));
        m_server->setReply("/api/stamp_copy", ScriptedReply::json(R"({"data_b64": ""})"));
    }
    void cleanup() {
        // Deleting the server here stops its listener before the next test's init makes a new one.
        delete m_server;
        m_server = nullptr;
    }

    // --- Requests ---

    void scanSendsTheChoices_data() {
        QTest::addColumn<QStringList>("kept");
        QTest::addColumn<QStringList>("hidden");
        QTest::addColumn<QByteArray>("expected");
        // Empty lists leave their keys out of the body instead of sending empty arrays.
        QTest::newRow("no choices") << QStringList{} << QStringList{} << QByteArray(R"({"text": "Hi Ann"})");
        QTest::newRow("kept only") << QStringList{"Ann"} << QStringList{}
                                   << QByteArray(R"({"text": "Hi Ann", "keep": ["Ann"]})");
        QTest::newRow("hidden only") << QStringList{} << QStringList{"Hi", "x"}
                                     << QByteArray(R"({"text": "Hi Ann", "hide": ["Hi", "x"]})");
        QTest::newRow("both") << QStringList{"Ann"} << QStringList{"Hi"}
                              << QByteArray(R"({"text": "Hi Ann", "keep": ["Ann"], "hide": ["Hi"]})");
    }
    void scanSendsTheChoices() {
        QFETCH(QStringList, kept);
        QFETCH(QStringList, hidden);
        QFETCH(QByteArray, expected);
        // WorkbenchChoices takes the kept words first, then the hidden ones.
        const auto result = QCoro::waitFor(client().scan(QStringLiteral("Hi Ann"), WorkbenchChoices{kept, hidden}));
        QVERIFY2(result, qPrintable(failureText(result)));
        // One scan is one request: nothing else reaches the server.
        QCOMPARE(m_server->requests().size(), 1);
        const auto request = m_server->requests().first();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.target, QByteArray("/api/scan"));
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
        // Compared as JSON objects, so key order and spacing in the sent body do not matter.
        QCOMPARE(jsonObject(request.body), QJsonDocument::fromJson(expected).object());
    }

    // The choices are taken when scan is called. Here "Ann" is hidden, the scan starts, then "Ann"
    // is restored and "Hi", which was never hidden, is restored too; the body still says hide
    // ["Ann"].
    void scanTakesTheChoicesAsTheyStoodAtTheStart() {
        WorkbenchChoices choices;
        Workbench::hide(choices, QStringLiteral("Ann"));
        auto task = client().scan(QStringLiteral("Hi Ann"), choices);
        Workbench::restore(choices, QStringLiteral("Ann"));
        Workbench::restore(choices, QStringLiteral("Hi"));
        QVERIFY(QCoro::waitFor(std::move(task)));
        QCOMPARE(jsonObject(m_server->requests().first().body),
                 QJsonDocument::fromJson(R"({"text": "Hi Ann", "hide": ["Ann"]})").object());
    }

    // Only the text goes out: no keep or hide keys, unlike a scan.
    void restoreSendsTheTextAlone() {
        const auto result = QCoro::waitFor(client().restore(QStringLiteral("Dear [PERSON_1],")));
        QVERIFY2(result, qPrintable(failureText(result)));
        const auto request = m_server->requests().first();
        QCOMPARE(request.target, QByteArray("/api/restore"));
        QCOMPARE(jsonObject(request.body), QJsonDocument::fromJson(R"({"text": "Dear [PERSON_1],"})").object());
    }

    // --- Scan replies ---

    void scanReplyDecodes() {
        const auto result = QCoro::waitFor(client().scan(QStringLiteral("Ann Smith"), {}));
        QVERIFY2(result, qPrintable(failureText(result)));
        const ScanResult& scan = result.value();
        QCOMPARE(scan.beforeText, QStringLiteral("Ann Smith"));
        QCOMPARE(scan.afterText, QStringLiteral("[PERSON_1]"));
        QCOMPARE(scan.details.size(), 1);
        // A detail's id joins its entity type, token and value with "|".
        QCOMPARE(scan.details.first().id(), QStringLiteral("PERSON|[PERSON_1]|Ann Smith"));
        // Neither key is in scanReply, so both stay empty rather than taking a default.
        QCOMPARE(scan.typeNames, std::nullopt);
        QCOMPARE(scan.latencyMs, std::nullopt);
    }

    void scanReplyDecoding_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("decodes");
        QTest::addColumn<bool>("hasTypeNames");
        // An absent or null type_names gives no names, while an empty object gives an empty map,
        // so has_value tells them apart. A name that is not text, or a missing required field,
        // fails the whole reply.
        QTest::newRow("type names absent")
            << QByteArray(R"({"before_text": "a", "after_text": "a", "details": []})") << true << false;
        QTest::newRow("type names null")
            << QByteArray(R"({"before_text": "a", "after_text": "a", "details": [], "type_names": null})") << true
            << false;
        QTest::newRow("type names empty")
            << QByteArray(R"({"before_text": "a", "after_text": "a", "details": [], "type_names": {}})") << true
            << true;
        QTest::newRow("type name not text")
            << QByteArray(R"({"before_text": "a", "after_text": "a", "details": [], "type_names": {"E": 1}})") << false
            << false;
        QTest::newRow("no details") << QByteArray(R"({"before_text": "a", "after_text": "a"})") << false << false;
        QTest::newRow("no after text") << QByteArray(R"({"before_text": "a", "details": []})") << false << false;
        QTest::newRow("before text null")
            << QByteArray(R"({"before_text": null, "after_text": "a", "details": []})") << false << false;
        // The detail lacks only detected_by, and that alone is enough to fail the reply.
        QTest::newRow("detection without detector")
            << QByteArray(R"({"before_text": "a", "after_text": "[E]", "details": [{"entity_type": "E",
                 "action": "replaced", "value": "a", "token": "[E]"}]})")
            << false << false;
    }
    void scanReplyDecoding() {
        QFETCH(QByteArray, body);
        QFETCH(bool, decodes);
        QFETCH(bool, hasTypeNames);
        m_server->setReply("/api/scan", ScriptedReply::json(body));
        const auto result = QCoro::waitFor(client().scan(QStringLiteral("a"), {}));
        QCOMPARE(result.ok(), decodes);
        if (decodes) {
            QCOMPARE(result.value().typeNames.has_value(), hasTypeNames);
        } else {
            QCOMPARE(result.error().kind(), GatewayError::Kind::decoding);
        }
    }

    void typeNamesAndLatencyDecode() {
        // Decoded directly, without the server or a client, to check the optional fields on their
        // own.
        const auto scan = json::decode<ScanResult>(R"({"before_text": "a", "after_text": "a", "details": [],
            "type_names": {"PERSON": "Person", "EMAIL_ADDRESS": "Email address"}, "latency_ms": 4.25})");
        QVERIFY(scan);
        const QMap<QString, QString> names{{"PERSON", "Person"}, {"EMAIL_ADDRESS", "Email address"}};
        QCOMPARE(scan.value().typeNames, std::optional(names));
        // The fractional latency is kept as it came, not rounded.
        QCOMPARE(scan.value().latencyMs, std::optional(4.25));
    }

    // --- Restore replies ---

    void restoreReplyDecoding_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("decodes");
        // In "Dear Ann" the name runs from 5 to 8, with the end one past the last character. An
        // unrestored token stays a plain string.
        QTest::newRow("complete") << QByteArray(R"({"text": "Dear Ann", "unrestored": ["[X_9]"],
            "restored": [{"start": 5, "end": 8, "token": "[PERSON_1]"}]})")
                                  << true;
        // Span positions must be whole numbers: 5.5 fails the reply instead of being truncated to
        // 5.
        QTest::newRow("fractional start") << QByteArray(R"({"text": "Dear Ann", "unrestored": [],
            "restored": [{"start": 5.5, "end": 8, "token": "[PERSON_1]"}]})")
                                          << false;
        QTest::newRow("span without token") << QByteArray(R"({"text": "Dear Ann", "unrestored": [],
            "restored": [{"start": 5, "end": 8}]})")
                                            << false;
        QTest::newRow("span without end") << QByteArray(R"({"text": "Dear Ann", "unrestored": [],
            "restored": [{"start": 5, "token": "[PERSON_1]"}]})")
                                          << false;
        QTest::newRow("no unrestored") << QByteArray(R"({"text": "Dear Ann", "restored": []})") << false;
        QTest::newRow("no restored") << QByteArray(R"({"text": "Dear Ann", "unrestored": []})") << false;
        QTest::newRow("no text") << QByteArray(R"({"unrestored": [], "restored": []})") << false;
    }
    void restoreReplyDecoding() {
        QFETCH(QByteArray, body);
        QFETCH(bool, decodes);
        m_server->setReply("/api/restore", ScriptedReply::json(body));
        const auto result = QCoro::waitFor(client().restore(QStringLiteral("Dear [PERSON_1]")));
        QCOMPARE(result.ok(), decodes);
        if (decodes) {
            // Only the "complete" row decodes, so this one expected value serves every passing
            // row.
            const RestoreResult expected{QStringLiteral("Dear Ann"),
                                         {QStringLiteral("[X_9]")},
                                         {RestoredSpan{5, 8, QStringLiteral("[PERSON_1]")}}};
            QVERIFY(result.value() == expected);
        } else {
            QCOMPARE(result.error().kind(), GatewayError::Kind::decoding);
        }
    }

    // --- Copy stamping ---

    void stampSendsStandardBase64_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("sent");
        // No bytes are sent as an empty string, not as a missing key or null.
        QTest::newRow("no bytes") << QByteArray() << QString();
        QTest::newRow("one byte, padded") << QByteArray("A") << QStringLiteral("QQ==");
        // 0xfb 0xef 0xbe splits into four 6-bit groups of 62, so 20 repeats, 60 bytes, give 80
        // "+"; 60 bytes of 0xFF give 80 "/" the same way. The 160 characters must arrive on one
        // line.
        QTest::newRow("plus and slash, no line breaks")
            << QByteArray::fromHex("fbefbe").repeated(20) + QByteArray(60, char(0xFF))
            << QString(80, u'+') + QString(80, u'/');
    }
    void stampSendsStandardBase64() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, sent);
        QVERIFY(QCoro::waitFor(client().stampCopy(bytes)));
        const auto request = m_server->requests().first();
        QCOMPARE(request.target, QByteArray("/api/stamp_copy"));
        const QJsonObject body = jsonObject(request.body);
        // data_b64 must be the only key in the body.
        QCOMPARE(body.keys(), QStringList{"data_b64"});
        QVERIFY(body.value("data_b64").isString());
        QCOMPARE(body.value("data_b64").toString(), sent);
    }

    void stampReply_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("decodes");
        QTest::addColumn<QByteArray>("bytes");
        // Replies are read strictly: standard alphabet, full padding, and no white space anywhere.
        QTest::newRow("empty is no bytes") << QByteArray(R"({"data_b64": ""})") << true << QByteArray();
        QTest::newRow("whole groups") << QByteArray(R"({"data_b64": "QUJD"})") << true << QByteArray("ABC");
        QTest::newRow("one pad") << QByteArray(R"({"data_b64": "QUI="})") << true << QByteArray("AB");
        QTest::newRow("two pads") << QByteArray(R"({"data_b64": "QQ=="})") << true << QByteArray("A");
        QTest::newRow("plus and slash") << QByteArray(R"({"data_b64": "+/8="})") << true << QByteArray("\xfb\xff", 2);
        QTest::newRow("line break") << QByteArray(R"({"data_b64": "QUJD\nQUJD"})") << false << QByteArray();
        QTest::newRow("trailing line break") << QByteArray(R"({"data_b64": "QUJD\n"})") << false << QByteArray();
        QTest::newRow("space") << QByteArray(R"({"data_b64": "QU JD"})") << false << QByteArray();
        QTest::newRow("unpadded") << QByteArray(R"({"data_b64": "QQ"})") << false << QByteArray();
        QTest::newRow("three pads") << QByteArray(R"({"data_b64": "Q==="})") << false << QByteArray();
        QTest::newRow("pad inside") << QByteArray(R"({"data_b64": "QQ==QUJD"})") << false << QByteArray();
        QTest::newRow("pad before a letter") << QByteArray(R"({"data_b64": "QQ=A"})") << false << QByteArray();
        QTest::newRow("URL-safe alphabet") << QByteArray(R"({"data_b64": "-_8="})") << false << QByteArray();
        QTest::newRow("non-ASCII") << QByteArray(R"({"data_b64": "QUJé"})") << false << QByteArray();
        // The bits past the last byte must be zero: "QR==" and "QUJ=" would be second spellings of
        // "QQ==" and "QUI=".
        QTest::newRow("two pads, lowest bit left over")
            << QByteArray(R"({"data_b64": "QR=="})") << false << QByteArray();
        // "Q" and "Y" are 16 and 24: 010000 011000 gives the byte 0x41 with 1000 left over, which
        // is not zero.
        QTest::newRow("two pads, highest bit left over")
            << QByteArray(R"({"data_b64": "QY=="})") << false << QByteArray();
        // "QUJ" is 16, 20, 9: 010000 010100 001001 gives 0x41 0x42 with 01 left over.
        QTest::newRow("one pad, lowest bit left over")
            << QByteArray(R"({"data_b64": "QUJ="})") << false << QByteArray();
        // "K" is 10, so the 6-bit group is 001010, which leaves 10 over after the two bytes.
        QTest::newRow("one pad, highest bit left over")
            << QByteArray(R"({"data_b64": "QUK="})") << false << QByteArray();
        // Not a raw string: moc takes the "//" in one for the start of a comment.
        QTest::newRow("one pad, all letters zero-ended")
            << QByteArray("{\"data_b64\": \"//8=\"}") << true << QByteArray("\xff\xff", 2);
    }
    void stampReply() {
        QFETCH(QByteArray, body);
        QFETCH(bool, decodes);
        QFETCH(QByteArray, bytes);
        m_server->setReply("/api/stamp_copy", ScriptedReply::json(body));
        // The sent byte does not matter: the scripted reply comes back whatever was sent.
        const auto result = QCoro::waitFor(client().stampCopy(QByteArray("x")));
        QCOMPARE(result.ok(), decodes);
        if (decodes) {
            QCOMPARE(result.value(), bytes);
        } else {
            // Every undecodable row fails with this exact text, whichever rule it breaks.
            QCOMPARE(result.error(), GatewayError::decoding(QStringLiteral("undecodable data_b64 in stamp reply")));
        }
    }

    void stampReplyWithoutData() {
        // The data sits under the wrong key. This fails as decoding too, but with an error text
        // that names the missing key.
        m_server->setReply("/api/stamp_copy", ScriptedReply::json(R"({"data": "QUJD"})"));
        const auto result = QCoro::waitFor(client().stampCopy(QByteArray("x")));
        QVERIFY(!result);
        QCOMPARE(result.error().kind(), GatewayError::Kind::decoding);
        QVERIFY2(result.error().text().contains(QLatin1String("data_b64")), qPrintable(result.error().text()));
    }

    void failuresPassThrough() {
        // The scan and stamp bodies would decode, yet the status alone becomes the error.
        m_server->setReply("/api/scan", ScriptedReply::json(scanReply, 500));
        m_server->setReply("/api/restore", ScriptedReply::json("{}", 404));
        m_server->setReply("/api/stamp_copy", ScriptedReply::json(R"({"data_b64": ""})", 413));
        QCOMPARE(QCoro::waitFor(client().scan(QStringLiteral("a"), {})).error(), GatewayError::http(500));
        QCOMPARE(QCoro::waitFor(client().restore(QStringLiteral("a"))).error(), GatewayError::http(404));
        QCOMPARE(QCoro::waitFor(client().stampCopy(QByteArray("a"))).error(), GatewayError::http(413));

        // A new ProofGate has not been proven, so these calls fail as unverified without a
        // request. The server still counts only the three requests made above.
        const GatewayClient unproven(m_server->port(), testToken, std::make_shared<ProofGate>());
        QCOMPARE(QCoro::waitFor(unproven.scan(QStringLiteral("a"), {})).error(), GatewayError::unverified());
        QCOMPARE(QCoro::waitFor(unproven.stampCopy(QByteArray("a"))).error(), GatewayError::unverified());
        QCOMPARE(m_server->requests().size(), 3);
    }
};

// Runs the tests without a GUI application.
QTEST_GUILESS_MAIN(ScanTest)
#include "tst_scan.moc"

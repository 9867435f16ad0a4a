/*
 * Tests how json::decode turns the gateway's status reply, and two smaller replies, into model
 * values. The result holds either a value or a GatewayError. Each test feeds in a body: a fixture
 * file from the source tree, a fixture edited in memory, or inline text. It then checks either the
 * decoded members or that decoding failed with kind decoding and an error text naming the faulty
 * key, value or path. Further tests pin down the order in which keys are read, the exact 64-bit
 * integer range, and the paths that json::numbersReadAsSmallest reports for numbers below that
 * range.
 */
#include "FernholmKit/control/Models.h"
#include "support/BuildTree.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <limits>
#include <optional>

using namespace fernholm;

namespace {

// Reads a fixture from the status folder of the test data under the source tree. A missing or
// unreadable file aborts the whole run through qFatal instead of failing one test, so no test goes
// on with an empty body.
QByteArray fixture(const QString& name) {
    QFile file(fernholm::test::inSource(FERNHOLM_TEST_DATA "/status/") + name);
    if (!file.open(QIODevice::ReadOnly)) {
        qFatal("missing fixture %s", qPrintable(name));
    }
    return file.readAll();
}

// A fixture with one member (a dotted path) removed or set to null.
QByteArray mutate(const QString& file, const QString& dottedPath, bool makeNull) {
    // Parse errors are not checked here. An unparsable fixture gives an empty object, and the edit
    // then acts on that.
    QJsonObject root = QJsonDocument::fromJson(fixture(file)).object();
    // Only the first two parts are used, so a path reaches at most one record deep. For example,
    // "counters.total" edits key total inside counters.
    const QStringList parts = dottedPath.split(u'.');
    if (parts.size() == 1) {
        if (makeNull) {
            root.insert(parts[0], QJsonValue::Null);
        } else {
            root.remove(parts[0]);
        }
    } else {
        // If the outer member is missing or is not an object, toObject gives an empty object, and
        // the write-back below replaces the member with that object holding only the null or
        // nothing.
        QJsonObject inner = root.value(parts[0]).toObject();
        if (makeNull) {
            inner.insert(parts[1], QJsonValue::Null);
        } else {
            inner.remove(parts[1]);
        }
        // QJsonObject is a value type. Without writing the edited copy back, root would still hold
        // the original record.
        root.insert(parts[0], inner);
    }
    // The body is written out again by QJsonDocument, so its spacing and key order differ from the
    // fixture text.
    return QJsonDocument(root).toJson();
}

// Decodes a body that the test expects to be valid. A failure aborts the run and prints the
// rendered error, and value() is reached only on success.
Status decodeOk(const QByteArray& body) {
    auto result = json::decode<Status>(body);
    if (!result) {
        qFatal("decode failed: %s", qPrintable(result.error().rendered()));
    }
    return result.value();
}

} // namespace

// Each private slot is one test. A slot ending in _data fills the table, and the slot of the same
// name without that suffix runs once per row.
class StatusDecodingTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The minimal fixture carries only the required members. Every optional member must stay
    // unset, the sysproxy details absent and counters equal to Counters::empty. Its port 48080 is
    // the text that the integer tests overwrite.
    void minimalLeavesOptionalsAbsent() {
        const Status s = decodeOk(fixture(QStringLiteral("minimal.json")));
        QCOMPARE(s.protection, Protection::off);
        QCOMPARE(s.ca, CAStatus::missing);
        QCOMPARE(s.proxyPort, 48080);
        QVERIFY(!s.protected_);
        QVERIFY(!s.degraded);
        QVERIFY(!s.browserBypass);
        QVERIFY(!s.error && !s.caRenewal && !s.oldRootsTrusted && !s.retireErrors);
        QVERIFY(!s.uptimeS && !s.memoryMb && !s.detector && !s.modelError);
        QVERIFY(!s.sysproxy.service && !s.sysproxy.host && !s.sysproxy.port);
        QCOMPARE(s.counters, Counters::empty);
    }

    // The full fixture sets every member. The list records degraded and browserBypass are then
    // checked element by element, including which degraded entry counts as critical.
    void fullDecodesEveryMember() {
        const Status s = decodeOk(fixture(QStringLiteral("full.json")));
        QCOMPARE(s.protection, Protection::on);
        QCOMPARE(s.protected_, std::optional<bool>(true));
        QVERIFY(!s.error); // null reads as absent
        QCOMPARE(s.sysproxy.service, std::optional<QString>(QStringLiteral("Wi-Fi")));
        QCOMPARE(s.sysproxy.port, std::optional<qint64>(48080));
        QVERIFY(isTrusted(s.ca));
        QCOMPARE(s.oldRootsTrusted, std::optional<QStringList>(QStringList{QStringLiteral("Tarvine Root 2024")}));
        QCOMPARE(s.retireErrors, std::optional<QStringList>(QStringList{}));
        QCOMPARE(s.uptimeS, std::optional<qint64>(86400));
        QCOMPARE(s.memoryMb, std::optional<double>(212.5));
        QCOMPARE(s.counters.entities.value(QStringLiteral("PL_PESEL")), 9);
        QCOMPARE(s.counters.unfilteredHosts.size(), 2);
        QCOMPARE(s.counters.medianLatencyMs, std::optional<double>(41.7));
        QCOMPARE(s.detector, std::optional<QString>(QStringLiteral("mmbert")));

        QVERIFY(s.degraded);
        QCOMPARE(s.degraded->size(), 2);
        const Degraded& renewal = s.degraded->at(0);
        QCOMPARE(renewal.detail, std::optional<QString>(QStringLiteral("in 12 days")));
        QCOMPARE(renewal.title.value(QStringLiteral("pl")), QStringLiteral("Czas odnowić certyfikat"));
        QVERIFY(!renewal.isCritical());
        QVERIFY(s.degraded->at(1).isCritical());

        QVERIFY(s.browserBypass);
        QCOMPARE(s.browserBypass->size(), 3);
        const BrowserFinding& firefox = s.browserBypass->at(0);
        // id() is the kind followed by a colon and a second part, which may be empty, as the third
        // finding's "unsupported_app:" shows.
        QCOMPARE(firefox.id(), QStringLiteral("bypass:ff-default"));
        QCOMPARE(firefox.setBy, std::optional<QString>(QStringLiteral("settings")));
        QCOMPARE(firefox.extensions.size(), 1);
        QCOMPARE(firefox.extensions[0].mode, std::optional<QString>(QStringLiteral("on_request")));
        QVERIFY(s.browserBypass->at(1).extensions.isEmpty()); // null list reads as empty
        QCOMPARE(s.browserBypass->at(2).id(), QStringLiteral("unsupported_app:"));
    }

    // Adds two rows per required member, one with it removed and one with it set to null, so 13
    // members give 26 rows. The column named is the last part of the path: "counters.total" gives
    // "total".
    void requiredMemberMissingOrNull_data() {
        QTest::addColumn<QString>("member");
        QTest::addColumn<bool>("makeNull");
        QTest::addColumn<QString>("named"); // what the error must name
        const QStringList required = {"protection",
                                      "proxy_alive",
                                      "sysproxy",
                                      "ca",
                                      "proxy_port",
                                      "counters",
                                      "sysproxy.enabled",
                                      "counters.total",
                                      "counters.redacted",
                                      "counters.blocked",
                                      "counters.passed",
                                      "counters.entities",
                                      "counters.unfiltered_hosts"};
        for (const QString& member : required) {
            const QString key = member.section(u'.', -1);
            QTest::addRow("%s missing", qPrintable(member)) << member << false << key;
            QTest::addRow("%s null", qPrintable(member)) << member << true << key;
        }
    }
    // The error text must hold the key in double quotes, such as "total" with its quotes, so the
    // key appearing inside another word does not count. For a nested path the text must also hold
    // the outer record's name, here "counters".
    void requiredMemberMissingOrNull() {
        QFETCH(QString, member);
        QFETCH(bool, makeNull);
        QFETCH(QString, named);
        auto result = json::decode<Status>(mutate(QStringLiteral("minimal.json"), member, makeNull));
        QVERIFY(!result);
        QCOMPARE(result.error().kind(), GatewayError::Kind::decoding);
        QVERIFY2(result.error().text().contains(QLatin1Char('"') + named + QLatin1Char('"')),
                 qPrintable(result.error().text()));
        if (member.contains(u'.')) {
            // The coding path names the record that lacks it.
            QVERIFY2(result.error().text().contains(member.section(u'.', 0, 0)), qPrintable(result.error().text()));
        }
    }

    // The first check makes sure the full fixture has the latency value, so the check after
    // removing it cannot pass trivially.
    void optionalCountersMemberMayBeMissing() {
        QVERIFY(decodeOk(fixture(QStringLiteral("full.json"))).counters.medianLatencyMs);
        const Status s =
            decodeOk(mutate(QStringLiteral("full.json"), QStringLiteral("counters.median_latency_ms"), false));
        QVERIFY(!s.counters.medianLatencyMs);
    }

    // Keys are read in a fixed order, so of two faults the error names the first one read.
    void firstFaultReadIsNamed_data() {
        // Each row has two faults. In this first row protection is "ON", which is not accepted,
        // and proxy_alive is missing. The error must quote "ON" and not mention proxy_alive.
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("named");
        QTest::addColumn<QString>("notNamed");
        QTest::newRow("protection before proxy_alive")
            << QByteArray(R"({"protection": "ON", "sysproxy": {"enabled": false}, "ca": "ok", "proxy_port": 1,
                 "counters": {"total": 0, "redacted": 0, "blocked": 0, "passed": 0, "entities": {}, "unfiltered_hosts": []}})")
            << "\"ON\""
            << "proxy_alive";
        // Here counters lacks unfiltered_hosts and proxy_port is missing. Naming unfiltered_hosts
        // shows that counters is read before proxy_port.
        QTest::newRow("counters before proxy_port")
            << QByteArray(R"({"protection": "on", "proxy_alive": true, "sysproxy": {"enabled": false}, "ca": "ok",
                 "counters": {"total": 0, "redacted": 0, "blocked": 0, "passed": 0, "entities": {}}})")
            << "unfiltered_hosts"
            << "proxy_port";
        // ca holds an unknown state and the degraded entry has a numeric severity. The ca value
        // must be the one reported.
        QTest::newRow("ca before degraded")
            << QByteArray(R"({"protection": "on", "proxy_alive": true, "sysproxy": {"enabled": false}, "ca": "nope",
                 "proxy_port": 1, "degraded": [{"severity": 1}],
                 "counters": {"total": 0, "redacted": 0, "blocked": 0, "passed": 0, "entities": {}, "unfiltered_hosts": []}})")
            << "\"nope\""
            << "degraded";
    }
    // named must appear and notNamed must not, which shows that decoding stops at its first fault
    // instead of collecting them all.
    void firstFaultReadIsNamed() {
        QFETCH(QByteArray, body);
        QFETCH(QString, named);
        QFETCH(QString, notNamed);
        auto result = json::decode<Status>(body);
        QVERIFY(!result);
        QVERIFY2(result.error().text().contains(named), qPrintable(result.error().text()));
        QVERIFY2(!result.error().text().contains(notNamed), qPrintable(result.error().text()));
    }

    // Integers decode exactly within the 64-bit range and fail, naming their key, outside it, also
    // where the number rounds onto the range's end as a double, which the JSON reader then gives
    // as that integer.
    void integerRange_data() {
        QTest::addColumn<QByteArray>("number");
        QTest::addColumn<bool>("inEntities");                // a map entry in counters.entities, else proxy_port
        QTest::addColumn<std::optional<qint64>>("expected"); // nothing: a decoding error
        const auto smallest = std::optional<qint64>(std::numeric_limits<qint64>::min());
        const auto none = std::optional<qint64>();
        // -9223372036854775808 is -2^63, the smallest qint64. Written as -9.223372036854775808e18
        // it is the same value, so both rows decode to it.
        QTest::newRow("smallest") << QByteArray("-9223372036854775808") << false << smallest;
        QTest::newRow("smallest with an exponent") << QByteArray("-9.223372036854775808e18") << false << smallest;
        QTest::newRow("largest") << QByteArray("9223372036854775807") << false
                                 << std::optional<qint64>(std::numeric_limits<qint64>::max());
        // -2^63 - 1 rounds to -2^63 as a double, so the JSON reader alone would give the smallest
        // integer. The decoder must still see that the text lies below the range.
        QTest::newRow("one below the smallest") << QByteArray("-9223372036854775809") << false << none;
        // This is -9223372036854776000, 192 below -2^63. It also rounds onto -2^63 as a double and
        // must fail.
        QTest::newRow("below the smallest, short") << QByteArray("-9.223372036854776e18") << false << none;
        QTest::newRow("far below the smallest") << QByteArray("-9223372036854777000") << false << none;
        // 2^63 is one above the largest qint64.
        QTest::newRow("one above the largest") << QByteArray("9223372036854775808") << false << none;
        // 4.8e4 is whole, so an exponent alone does not make a number fractional, and it decodes
        // to 48000.
        QTest::newRow("whole number with an exponent") << QByteArray("4.8e4") << false << std::optional<qint64>(48000);
        QTest::newRow("smallest in a map") << QByteArray("-9223372036854775808") << true << smallest;
        QTest::newRow("one below the smallest in a map") << QByteArray("-9223372036854775809") << true << none;
    }
    void integerRange() {
        QFETCH(QByteArray, number);
        QFETCH(bool, inEntities);
        QFETCH(std::optional<qint64>, expected);
        // The body is built by text replacement in minimal.json. Each replace needs the exact
        // spelling in the fixture ("entities": {}, "ca": "missing", 48080). QByteArray::replace
        // leaves the body unchanged where that text is absent.
        QByteArray body = fixture("minimal.json");
        if (inEntities) {
            // The same text in a string, before it, is no number.
            body.replace("\"entities\": {}", "\"entities\": {\"a\\\"b\": 1, \"PERSON\": " + number + "}");
            body.replace("\"ca\": \"missing\"", "\"ca\": \"missing\", \"error\": \"" + number + "\"");
        } else {
            body.replace("48080", number);
        }
        const auto result = json::decode<Status>(body);
        // ok() must match whether a value is expected. On failure the error must quote the key,
        // and on success the decoded number must equal the expected one exactly.
        QCOMPARE(result.ok(), expected.has_value());
        const QString key = inEntities ? "\"counters.entities.PERSON\"" : "\"proxy_port\"";
        if (!expected) {
            QCOMPARE(result.error().kind(), GatewayError::Kind::decoding);
            QVERIFY2(result.error().text().contains(key), qPrintable(result.error().text()));
        } else if (inEntities) {
            QCOMPARE(result.value().counters.entities.value("PERSON"), *expected);
        } else {
            QCOMPARE(result.value().proxyPort, *expected);
        }
    }

    // Where the numbers that read as -2^63 but lie below it stand, as the decoder names the paths
    // it reads: every kind of value before one in an array counts as an element.
    void numbersReadAsSmallestByPath_data() {
        // Paths use dots for members and [i] for array elements. A string holding "[" or an
        // escaped quote must not shift the count. The smallest value itself is in range, so it
        // yields no path.
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QStringList>("paths");
        const QByteArray below("-9223372036854775809");
        QTest::newRow("a member") << "{\"a\": " + below + "}" << QStringList{"a"};
        QTest::newRow("the smallest itself") << QByteArray("{\"a\": -9223372036854775808}") << QStringList{};
        QTest::newRow("after a string in an array") << "{\"a\": [\"x\", " + below + "]}" << QStringList{"a[1]"};
        QTest::newRow("after strings with brackets and quotes")
            << "{\"a\": [\"[\", \"\\\"]\", " + below + "]}" << QStringList{"a[2]"};
        QTest::newRow("after a number, a literal and an object")
            << "{\"a\": [1, true, null, {\"b\": \"c\"}, " + below + "]}" << QStringList{"a[4]"};
        QTest::newRow("in an array within an array")
            << "{\"a\": [\"x\", [\"y\", \"z\", " + below + "]]}" << QStringList{"a[1][2]"};
        QTest::newRow("a string value before, in an object")
            << "{\"s\": \"x\", \"a\": " + below + "}" << QStringList{"a"};
    }
    void numbersReadAsSmallestByPath() {
        QFETCH(QByteArray, json);
        QFETCH(QStringList, paths);
        // First checks that the input is a valid JSON object, so a path mismatch cannot come from
        // a malformed test string.
        QVERIFY2(QJsonDocument::fromJson(json).isObject(), json.constData());
        // Only the values of the returned collection are compared. They are sorted so that their
        // order does not matter.
        QStringList found = json::numbersReadAsSmallest(json).values();
        found.sort();
        QCOMPARE(found, paths);
    }
    // Each faulty fixture must fail with the bad value or its path in the error. "On" shows that
    // protection is matched by exact case, and a fractional total is no integer.
    void faultyFixturesFail_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("mentions");
        QTest::newRow("protection in another case") << "protection-wrong-case.json"
                                                    << "\"On\"";
        QTest::newRow("unknown certificate state") << "ca-unknown.json"
                                                   << "\"expired\"";
        QTest::newRow("numeric severity") << "severity-number.json"
                                          << "degraded[0].severity";
        QTest::newRow("fractional count") << "count-fractional.json"
                                          << "counters.total";
    }
    void faultyFixturesFail() {
        QFETCH(QString, file);
        QFETCH(QString, mentions);
        auto result = json::decode<Status>(fixture(file));
        QVERIFY(!result);
        QCOMPARE(result.error().kind(), GatewayError::Kind::decoding);
        QVERIFY2(result.error().text().contains(mentions), qPrintable(result.error().text()));
    }

    // HTML, an empty body, and JSON that is not an object must all fail with kind decoding, not
    // some other kind.
    void notJsonOrNotAnObject_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("html page") << QByteArray("<html><body>Internal Server Error</body></html>");
        QTest::newRow("empty body") << QByteArray();
        QTest::newRow("array") << QByteArray("[1,2]");
        QTest::newRow("string") << QByteArray("\"status\"");
    }
    void notJsonOrNotAnObject() {
        QFETCH(QByteArray, body);
        auto result = json::decode<Status>(body);
        QVERIFY(!result);
        QCOMPARE(result.error().kind(), GatewayError::Kind::decoding);
    }

    // Degraded entries are read leniently. A missing or null severity becomes "warning", a numeric
    // detail is dropped, and a title that is a plain string, or a map with a non-text value,
    // becomes empty. isCritical does not accept "Critical" with a capital.
    void degradedReadsTolerantMembers() {
        const Status s = decodeOk(fixture(QStringLiteral("degraded-tolerant.json")));
        QCOMPARE(s.degraded->size(), 3);
        const Degraded& bare = s.degraded->at(0);
        QCOMPARE(bare.severity, QStringLiteral("warning"));
        QVERIFY(!bare.isCritical());
        QVERIFY(bare.title.isEmpty() && bare.body.isEmpty() && !bare.detail);

        const Degraded& odd = s.degraded->at(1);
        QCOMPARE(odd.code, QStringLiteral("rules_cleared"));
        QCOMPARE(odd.severity, QStringLiteral("warning")); // null severity
        QVERIFY(!odd.detail);                              // numeric detail
        QVERIFY(odd.title.isEmpty());                      // plain string title
        QCOMPARE(odd.body.value(QStringLiteral("en")), QStringLiteral("Rules were reset."));

        const Degraded& capital = s.degraded->at(2);
        QCOMPARE(capital.severity, QStringLiteral("Critical"));
        QVERIFY(!capital.isCritical());
        QVERIFY(capital.title.isEmpty()); // a map with a non-text value
    }

    // A finding with no members gets kind "unknown" and id "unknown:". An extension without an id
    // gets an empty id but keeps its name.
    void findingDefaults() {
        const Status s = decodeOk(fixture(QStringLiteral("findings-defaults.json")));
        const BrowserFinding& empty = s.browserBypass->at(0);
        QCOMPARE(empty.kind, QStringLiteral("unknown"));
        QCOMPARE(empty.id(), QStringLiteral("unknown:"));
        QVERIFY(!empty.browser && !empty.family && !empty.manage && !empty.profileId && !empty.profile);
        QVERIFY(!empty.setBy && !empty.mode && empty.extensions.isEmpty());
        QCOMPARE(s.browserBypass->at(1).id(), QStringLiteral("bypass:p1"));
        QCOMPARE(s.browserBypass->at(2).extensions.at(0).id, QString());
        QCOMPARE(s.browserBypass->at(2).extensions.at(0).name, std::optional<QString>(QStringLiteral("No id")));
    }

    // extra-keys.json must decode exactly as minimal.json plus one degraded entry whose only set
    // member is code "x". This means keys the model does not know leave no trace, which Status's
    // equality checks.
    void extraKeysAreIgnored() {
        const Status withExtras = decodeOk(fixture(QStringLiteral("extra-keys.json")));
        Status plain = decodeOk(fixture(QStringLiteral("minimal.json")));
        Degraded x;
        x.code = QStringLiteral("x");
        plain.degraded = QList<Degraded>{x};
        QCOMPARE(withExtras, plain);
    }

    // CAInstallResult requires ok. false without error text still decodes, while a body holding
    // only error fails.
    void certificateReplies_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("decodes");
        QTest::addColumn<bool>("ok");
        QTest::newRow("ok") << QByteArray(R"({"ok": true})") << true << true;
        QTest::newRow("refused without text") << QByteArray(R"({"ok": false})") << true << false;
        QTest::newRow("no ok") << QByteArray(R"({"error": "denied"})") << false << false;
    }
    // In every row that decodes, error stays unset.
    void certificateReplies() {
        QFETCH(QByteArray, body);
        QFETCH(bool, decodes);
        QFETCH(bool, ok);
        auto result = json::decode<CAInstallResult>(body);
        QCOMPARE(result.ok(), decodes);
        if (decodes) {
            QCOMPARE(result.value().ok, ok);
            QVERIFY(!result.value().error);
        }
    }

    // RetireResult requires both lists, so a body with only errors fails to decode.
    void retireNeedsBothLists() {
        QVERIFY(!json::decode<RetireResult>(R"({"errors": []})"));
        auto both = json::decode<RetireResult>(R"({"old_roots_trusted": ["A"], "errors": ["no admin"]})");
        QVERIFY(both);
        QCOMPARE(both.value().oldRootsTrusted, QStringList{QStringLiteral("A")});
    }
};

QTEST_GUILESS_MAIN(StatusDecodingTest)
#include "tst_statusdecoding.moc"

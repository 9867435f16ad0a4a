/*
 * Checks the studio's rules one at a time, without a window or the web engine's pages. The cases
 * cover how the engine's command line gets the colour scheme, what `startEngine` sets only while
 * the engine starts, which addresses count as the studio, how channel messages are read, which
 * name the save dialog starts with, and how `writeDocument` replaces a file. Most tests are
 * table-driven: each `_data` slot adds rows that the slot of the same name fetches and checks
 * against one call.
 */
#include "FernholmApp/studio/DocumentWriter.h"
#include "FernholmApp/studio/StudioColorScheme.h"
#include "FernholmApp/studio/StudioEngine.h"
#include "FernholmApp/studio/StudioHost.h"
#include "FernholmApp/studio/StudioMessage.h"
#include "support/FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <limits>

using namespace fernholm;

namespace {

// A message as the web channel hands it over: JSON text turned into a variant.
QVariant channelValue(const QByteArray& json) {
    // `fromJson` is given the text inside brackets so that a bare value such as the "number" row's
    // `1` still parses, as the first element of an array. If parsing fails, `value(0)` is an
    // invalid variant, which `readsMessages` rejects before reading.
    return QJsonDocument::fromJson("[" + json + "]").toVariant().toList().value(0);
}

QByteArray contents(const QString& path) {
    QFile file(path);
    // A failed read returns a marker instead of empty bytes, so it can never compare equal to an
    // expected document, not even an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // True only when the file opened and every byte was written; a short write counts as a
    // failure.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The gateway port the address rows measure against; rows with `kPort + 1` or no port at all test
// the port check.
constexpr int kPort = 47001;

} // namespace

class StudioRulesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The engine's extra command line, with the application's scheme as its preference.
    void theEnginesFlagsCarryThePreferredScheme_data() {
        QTest::addColumn<QString>("flags");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("expected");
        // Dark maps to 0 and light to 1. The later rows show that runs of spaces collapse to one,
        // other flags keep their order, and other blink settings are kept with the preference
        // appended after a comma.
        QTest::newRow("none, dark") << "" << true << "--blink-settings=preferredColorScheme=0";
        QTest::newRow("none, light") << "" << false << "--blink-settings=preferredColorScheme=1";
        QTest::newRow("other flags kept") << "--disable-gpu  --no-first-run" << true
                                          << "--disable-gpu --no-first-run --blink-settings=preferredColorScheme=0";
        QTest::newRow("other settings kept") << "--blink-settings=hideScrollbars=true" << false
                                             << "--blink-settings=hideScrollbars=true,preferredColorScheme=1";
        // An existing preference is removed from its place and the new one is appended at the end
        // of the settings list, while the flag itself stays first on the line.
        QTest::newRow("a preference replaced")
            << "--blink-settings=preferredColorScheme=1,hideScrollbars=true --disable-gpu" << true
            << "--blink-settings=hideScrollbars=true,preferredColorScheme=0 --disable-gpu";
    }
    void theEnginesFlagsCarryThePreferredScheme() {
        QFETCH(QString, flags);
        QFETCH(bool, dark);
        QFETCH(QString, expected);
        QCOMPARE(flagsPreferring(flags, dark ? ColorScheme::dark : ColorScheme::light), expected);
    }

    // What the engine reads as it starts is there while it starts, and only then: a process
    // started later (a browser opening a link) inherits none of it. The engine starts once.
    void theEngineIsToldWhatItReadsOnlyAsItStarts() {
        // A flag already in the environment and an unset GL variable are the starting state; the
        // engine's values must be added to the first and then restore both exactly.
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
        qunsetenv("QT_XCB_GL_INTEGRATION");
        QStringList seen;
        // Runs while the engine starts and records the two variables and the Qt Quick backend as
        // they are at that moment.
        const auto record = [&seen] {
            seen << qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS") << qEnvironmentVariable("QT_XCB_GL_INTEGRATION")
                 << QQuickWindow::sceneGraphBackend();
        };
        // `startEngine` returns the scheme the engine really started with.
        QCOMPARE(startEngine(ColorScheme::dark, record), ColorScheme::dark);
        QCOMPARE(seen, (QStringList{QStringLiteral("--disable-gpu --blink-settings=preferredColorScheme=0"),
                                    QStringLiteral("none"), QStringLiteral("software")}));
        // After the start, the flags are back to their value from before the call and the GL
        // variable is unset again, so a later child process inherits none of it.
        QCOMPARE(qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS"), QStringLiteral("--disable-gpu"));
        QVERIFY(!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION"));

        seen.clear();
        // A second call neither runs the callback nor changes the scheme: the first start's dark
        // scheme is reported even though light is asked for.
        QCOMPARE(startEngine(ColorScheme::light, record), ColorScheme::dark);
        QCOMPARE(seen, QStringList());
    }

    void studioAddresses_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<int>("port");
        QTest::addColumn<bool>("studio");
        const QString gateway = QStringLiteral("http://127.0.0.1:%1").arg(kPort);
        QTest::newRow("studio") << gateway + "/studio" << kPort << true;
        QTest::newRow("sign-in") << gateway + "/studio/auth" << kPort << true;
        QTest::newRow("sign-in with query") << gateway + "/studio/auth?t=abc&lang=pl&sample=1" << kPort << true;
        QTest::newRow("studio with query and fragment") << gateway + "/studio?doc=1#top" << kPort << true;
        QTest::newRow("another gateway path") << gateway + "/api/status" << kPort << false;
        QTest::newRow("below the studio") << gateway + "/studio/auth/x" << kPort << false;
        QTest::newRow("trailing slash") << gateway + "/studio/" << kPort << false;
        QTest::newRow("encoded slash") << gateway + "/studio%2Fauth" << kPort << false;
        QTest::newRow("other case") << gateway + "/Studio" << kPort << false;
        QTest::newRow("https") << QStringLiteral("https://127.0.0.1:%1/studio").arg(kPort) << kPort << false;
        QTest::newRow("localhost") << QStringLiteral("http://localhost:%1/studio").arg(kPort) << kPort << false;
        QTest::newRow("IPv6 loopback") << QStringLiteral("http://[::1]:%1/studio").arg(kPort) << kPort << false;
        QTest::newRow("another port") << QStringLiteral("http://127.0.0.1:%1/studio").arg(kPort + 1) << kPort << false;
        QTest::newRow("the port left out") << QStringLiteral("http://127.0.0.1/studio") << kPort << false;
        // With the port left out, the http default of 80 is what is compared, so the same address
        // counts as the studio only when the gateway listens on 80.
        QTest::newRow("the port left out, gateway on 80") << QStringLiteral("http://127.0.0.1/studio") << 80 << true;
        QTest::newRow("blank") << QStringLiteral("about:blank") << kPort << false;
        QTest::newRow("nothing") << QString() << kPort << false;
    }
    void studioAddresses() {
        QFETCH(QString, url);
        QFETCH(int, port);
        QFETCH(bool, studio);
        QCOMPARE(StudioHost::isStudio(QUrl(url), port), studio);
    }

    void readsMessages_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<StudioMessage>("expected");
        // A message that carries only a busy count.
        const auto busy = [](qint64 n) {
            return StudioMessage{n, std::nullopt};
        };
        const auto save = [](const char* name, const char* bytes) {
            return StudioMessage{std::nullopt, SaveRequest{QString::fromUtf8(name), QByteArray(bytes)}};
        };
        const StudioMessage none;
        constexpr qint64 most = std::numeric_limits<qint64>::max();

        // The rows show that `busy` takes any integer-valued number, negative ones included, and
        // clamps a value beyond 64 bits to the largest `qint64`. A fraction, boolean, string or
        // null yields no busy value.
        QTest::newRow("busy") << QByteArray(R"({"busy": 2})") << busy(2);
        QTest::newRow("idle") << QByteArray(R"({"busy": 0})") << busy(0);
        QTest::newRow("negative") << QByteArray(R"({"busy": -1})") << busy(-1);
        QTest::newRow("whole double") << QByteArray(R"({"busy": 3.0})") << busy(3);
        QTest::newRow("beyond 64 bits") << QByteArray(R"({"busy": 1e300})") << busy(most);
        QTest::newRow("fraction") << QByteArray(R"({"busy": 2.5})") << none;
        QTest::newRow("true") << QByteArray(R"({"busy": true})") << none;
        QTest::newRow("text") << QByteArray(R"({"busy": "1"})") << none;
        QTest::newRow("null") << QByteArray(R"({"busy": null})") << none;

        // `save` needs a text name and text in standard, padded base64 with no spaces; any other
        // shape yields no save. `aGVsbG8=` decodes to "hello", and an empty string gives an empty
        // file.
        QTest::newRow("save") << QByteArray(R"({"save": {"name": "a.txt", "b64": "aGVsbG8="}})")
                              << save("a.txt", "hello");
        QTest::newRow("save of an empty file")
            << QByteArray(R"({"save": {"name": "e.txt", "b64": ""}})") << save("e.txt", "");
        // A busy value that is rejected does not stop the save beside it from being read.
        QTest::newRow("save beside a fractional busy")
            << QByteArray(R"({"busy": 0.5, "save": {"name": "a.txt", "b64": "aGk="}})") << save("a.txt", "hi");
        // When a valid busy value is present, the save beside it is dropped and only the busy
        // count is kept.
        QTest::newRow("busy beside a save")
            << QByteArray(R"({"busy": 1, "save": {"name": "a.txt", "b64": "aGk="}})") << busy(1);
        QTest::newRow("base64 with a space") << QByteArray(R"({"save": {"name": "a", "b64": "aGVs bG8="}})") << none;
        QTest::newRow("base64 without padding") << QByteArray(R"({"save": {"name": "a", "b64": "aGVsbG8"}})") << none;
        QTest::newRow("URL-safe base64") << QByteArray(R"({"save": {"name": "a", "b64": "-_-_"}})") << none;
        QTest::newRow("base64 not text") << QByteArray(R"({"save": {"name": "a", "b64": 12}})") << none;
        QTest::newRow("no name") << QByteArray(R"({"save": {"b64": "aGk="}})") << none;
        QTest::newRow("name not text") << QByteArray(R"({"save": {"name": 7, "b64": "aGk="}})") << none;
        QTest::newRow("empty save") << QByteArray(R"({"save": {}})") << none;
        QTest::newRow("save not an object") << QByteArray(R"({"save": "aGk="})") << none;
        QTest::newRow("empty object") << QByteArray("{}") << none;
        // A body that is not an object, such as an array or a number, gives an empty message.
        QTest::newRow("array") << QByteArray(R"([{"busy": 1}])") << none;
        QTest::newRow("number") << QByteArray("1") << none;
    }
    void readsMessages() {
        QFETCH(QByteArray, json);
        QFETCH(StudioMessage, expected);
        const QVariant body = channelValue(json);
        QVERIFY2(body.isValid(), json.constData());
        const StudioMessage read = readStudioMessage(body);
        QCOMPARE(read.busy, expected.busy);
        QCOMPARE(read.save.has_value(), expected.save.has_value());
        // The save's fields are compared only when one is expected; the line above already checked
        // that presence matches.
        if (expected.save) {
            QCOMPARE(read.save->name, expected.save->name);
            QCOMPARE(read.save->bytes, expected.save->bytes);
        }
    }

    void saveDialogStartsWithTheBaseName_data() {
        QTest::addColumn<QString>("suggested");
        QTest::addColumn<QString>("name");
        // The rows show that only the last path component survives, with both `/` and `\` as
        // separators. A trailing separator or `..` leaves an empty name, control characters are
        // removed, and letters beyond ASCII are kept.
        QTest::newRow("plain") << "report.docx"
                               << "report.docx";
        QTest::newRow("folders") << "a/b/report.docx"
                                 << "report.docx";
        QTest::newRow("climbing out") << "../../.profile"
                                      << ".profile";
        QTest::newRow("backslashes") << "C:\\Users\\ann\\report.docx"
                                     << "report.docx";
        QTest::newRow("folder only") << "drafts/"
                                     << "";
        QTest::newRow("parent folder") << ".."
                                       << "";
        QTest::newRow("control characters") << "re\nport\t.txt"
                                            << "report.txt";
        QTest::newRow("letters beyond ASCII")
            << QString::fromUtf8("Umowa – żółw.pdf") << QString::fromUtf8("Umowa – żółw.pdf");
    }
    void saveDialogStartsWithTheBaseName() {
        QFETCH(QString, suggested);
        QFETCH(QString, name);
        QCOMPARE(saveDialogName(suggested), name);
    }

    void writesDocuments_data() {
        QTest::addColumn<QString>("target"); // in the temporary folder
        QTest::addColumn<bool>("existing");  // the target holds "old text" before
        QTest::addColumn<bool>("written");
        QTest::newRow("new file") << "doc.txt" << false << true;
        QTest::newRow("over a file") << "doc.txt" << true << true;
        QTest::newRow("into a missing folder") << "gone/doc.txt" << false << false;
        QTest::newRow("onto a folder") << "folder" << false << false;
    }
    void writesDocuments() {
        QFETCH(QString, target);
        QFETCH(bool, existing);
        QFETCH(bool, written);
        QTemporaryDir dir;
        // The `folder` directory exists in every row, so the "onto a folder" row targets a
        // directory. The file count at the end excludes it because it lists files only.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
        const QString path = dir.filePath(target);
        if (existing) {
            QVERIFY(writeFile(path, "old text"));
        }
        // 5000 bytes of `d`, so a partial write would show up in the content comparison.
        const QByteArray document(5000, 'd');

        const std::optional<QString> failure = writeDocument(path, document);

        QCOMPARE(!failure.has_value(), written);
        if (written) {
            QCOMPARE(contents(path), document);
        } else {
            // A failure always carries a non-empty message.
            QVERIFY(!failure->isEmpty());
        }
        // Hidden files are counted too: after success exactly one file remains, and after a
        // failure only a file that was there before, with no temporary file left beside it.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), existing || written ? 1 : 0);
    }

    // A write that fails midway (the disk full, a size limit) leaves the file it was to replace.
    void aWriteFailingMidwayLeavesTheOldFile() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("doc.txt"));
        QVERIFY(writeFile(path, "old text"));
        std::optional<QString> failure;
        {
            // The limit holds only inside this block: 64 × 1024 bytes exceed its 1024, so the
            // write fails partway.
            test::FileSizeLimit limit(1024);
            QVERIFY(limit.active());
            failure = writeDocument(path, QByteArray(64 * 1024, 'n'));
        }
        QVERIFY(failure);
        QVERIFY(!failure->isEmpty());
        QCOMPARE(contents(path), QByteArray("old text"));
        // Only `doc.txt` is left in the folder, and the check includes hidden files, so the failed
        // write left nothing behind.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"doc.txt"});
    }
};

// The tests run without a GUI application object; `QQuickWindow::sceneGraphBackend` is static and
// needs no window.
QTEST_GUILESS_MAIN(StudioRulesTest)
#include "tst_studiorules.moc"

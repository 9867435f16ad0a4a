/*
 * Checks that a proxy note survives a trip through a JSON file. Reading gives no note for any text
 * that is not an object with a whole port from 1 to 65535. Writing makes missing folders, replaces
 * the file whole, and leaves it readable and writable by its owner alone. Removing counts an
 * absent file as removed. Each check works in a fresh temporary folder.
 */
#include "FernholmKit/supervision/ProxyNote.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace fernholm;

Q_DECLARE_METATYPE(std::optional<ProxyNote>)

namespace QTest {
// Lets QCOMPARE print a note as its port, service and parked path, with "-" for a missing service
// or parked path; the user proxy is not printed. QTest frees the qstrdup copy itself.
template <> inline char* toString(const std::optional<ProxyNote>& note) {
    if (!note) {
        return qstrdup("no note");
    }
    // The two-string arg fills %2 and %3 in one pass, so a service that itself contains "%3" is
    // not substituted again.
    return qstrdup(QStringLiteral("port %1, service %2, parked %3")
                       .arg(note->port)
                       .arg(note->service.value_or(QStringLiteral("-")), note->parked.value_or(QStringLiteral("-")))
                       .toUtf8()
                       .constData());
}
} // namespace QTest

class ProxyNoteTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A note is read as written by any run; anything else is no note, never a wrong one.
    void read_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<std::optional<ProxyNote>>("note");
        // Members go in order: service, port, parked path, then the user proxy, left empty.
        QTest::newRow("everything") << QByteArray(R"({"port": 48080, "service": "Wired connection 1", "parked": "/p"})")
                                    << std::optional(ProxyNote{"Wired connection 1", 48080, "/p", {}});
        QTest::newRow("the port alone") << QByteArray(R"({"port": 3128})")
                                        << std::optional(ProxyNote{{}, 3128, {}, {}});
        // A service that is not a string is dropped rather than failing the note, and an unknown
        // member is ignored; only the port decides.
        QTest::newRow("other members are left alone") << QByteArray(R"({"port": 3128, "service": 7, "later": true})")
                                                      << std::optional(ProxyNote{{}, 3128, {}, {}});
        QTest::newRow("no port") << QByteArray(R"({"service": "Wi-Fi"})") << std::optional<ProxyNote>();
        QTest::newRow("port as text") << QByteArray(R"({"port": "48080"})") << std::optional<ProxyNote>();
        // Ports 0 and 65536 bound the accepted range 1 to 65535 from both sides.
        QTest::newRow("port 0") << QByteArray(R"({"port": 0})") << std::optional<ProxyNote>();
        QTest::newRow("port past 65535") << QByteArray(R"({"port": 65536})") << std::optional<ProxyNote>();
        QTest::newRow("a fraction") << QByteArray(R"({"port": 48080.5})") << std::optional<ProxyNote>();
        QTest::newRow("an array") << QByteArray(R"([48080])") << std::optional<ProxyNote>();
        QTest::newRow("cut short") << QByteArray(R"({"port": 480)") << std::optional<ProxyNote>();
        // Empty bytes are no JSON at all, so they read as no note, like the cut-off object above.
        QTest::newRow("empty file") << QByteArray() << std::optional<ProxyNote>();
    }
    void read() {
        QFETCH(QByteArray, bytes);
        QFETCH(std::optional<ProxyNote>, note);
        // A fresh folder for each row, removed when the row ends, so no row reads another's file.
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("note.json"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        QCOMPARE(ProxyNote::read(path), note);
    }

    void writtenWholeForTheOwnerOnly() {
        QTemporaryDir folder;
        // Two folders deep that do not exist yet: reading finds no note, and writing must make
        // both folders.
        const QString path = folder.filePath(QStringLiteral("data/Tarvine/proxy-note.json"));
        QCOMPARE(ProxyNote::read(path), std::optional<ProxyNote>());
        const ProxyNote note{"Wired connection 1", 48080, folder.filePath(QStringLiteral("_proxy_parked.json")), {}};
        // An empty answer from write means success; a failure comes back as its message.
        QCOMPARE(note.write(path), std::optional<QString>());
        QCOMPARE(ProxyNote::read(path), std::optional(note));
        // ReadUser and WriteUser are masked out because they mirror the owner bits for the running
        // user; what is left must be owner read and write, with no group, other or execute bit.
        QCOMPARE(QFileInfo(path).permissions() & ~(QFile::ReadUser | QFile::WriteUser),
                 QFile::ReadOwner | QFile::WriteOwner);
        const ProxyNote other{{}, 3128, {}, {}};
        // Over the first note: the service and parked path must vanish, so the file is rewritten
        // whole, not merged.
        QCOMPARE(other.write(path), std::optional<QString>());
        QCOMPARE(ProxyNote::read(path), std::optional(other));
        QVERIFY(ProxyNote::remove(path));
        QVERIFY(!QFileInfo::exists(path));
        QVERIFY(ProxyNote::remove(path)); // nothing left to remove is no failure
    }

    void aFolderThatCannotBeMadeIsAFailedWrite() {
        QTemporaryDir folder;
        const QString blocker = folder.filePath(QStringLiteral("file"));
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        const ProxyNote note{{}, 48080, {}, {}};
        // A plain file stands where a folder must be made, so write has to answer with a message.
        QVERIFY(note.write(blocker + QStringLiteral("/proxy-note.json")).has_value());
    }
};

QTEST_GUILESS_MAIN(ProxyNoteTest)
#include "tst_proxynote.moc"

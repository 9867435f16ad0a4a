/*
 * Tests BackupScope, which arranges a data folder so that its transient and certs subfolders carry
 * a CACHEDIR.TAG and the data folder itself carries none. apply() moves the vault store and detail
 * log from the data folder into transient, creates the excluded folders owner-only, tags each one,
 * and removes a tag left in the data folder; environment() and excluded() only compute paths from
 * a string. Each test function gets its own temporary directory from init() and works under its
 * "Tarvine" subfolder. The last test hands BackupScope::write to a WriteBehind queue and checks it
 * with ReadOnlyFolder and StuckWriter blocking the disk.
 */
#include "FernholmKit/supervision/BackupScope.h"
#include "support/ReadOnlyFolder.h"
#include "support/StuckWriter.h"

#include <QCoroTask>
#include <QSignalSpy>
#include <QTimer>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace fernholm;

namespace {

// tagged() requires this exact first line in CACHEDIR.TAG, and tests also write it themselves to
// plant a tag that apply() must take away.
const QByteArray signatureLine("Signature: 8a477f597d28d172789f06886806bc55");

// True only when the tag file opens and its first line, trimmed of whitespace, equals
// signatureLine; a missing file, a folder in its place or any other first line gives false.
bool tagged(const QString& folder) {
    QFile tag(QDir(folder).filePath(QStringLiteral("CACHEDIR.TAG")));
    return tag.open(QIODevice::ReadOnly) && tag.readLine().trimmed() == signatureLine;
}

// Creates missing parent folders first, so a test can plant files deep inside a data folder that
// does not exist yet.
void write(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A file that cannot be opened reads as "<missing>", so a failed QCOMPARE shows the absence
// instead of an empty array.
QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Mode 0700, which apply() must give to the folders it creates itself.
const QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

QFile::Permissions permissions(const QString& path) {
    // QFileInfo adds the "user" bits of the current user; compare owner and others only.
    return QFileInfo(path).permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
}

} // namespace

class BackupScopeTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_temp;
    // init() only names this path; each test's own writes, or apply(), create the folder.
    QString m_data;

private Q_SLOTS:
    void init() {
        // A new QTemporaryDir for every test function and data row, so no test sees files left by
        // another; the previous one is deleted when the pointer is replaced.
        m_temp = std::make_unique<QTemporaryDir>();
        QVERIFY(m_temp->isValid());
        m_data = m_temp->filePath(QStringLiteral("Tarvine"));
    }

    void environmentNamesTheFilesInTransient() {
        const QMap<QString, QString> expected{
            {"TARVINE_VAULT_STORE", "/data/F/transient/_vault_store.json"},
            {"TARVINE_DETAIL_LOG", "/data/F/transient/_detail.jsonl"},
        };
        // Pure path arithmetic: "/data/F" need not exist.
        QCOMPARE(BackupScope::environment(QStringLiteral("/data/F")), expected);
        QCOMPARE(BackupScope::excluded(QStringLiteral("/data/F")), QStringList({"/data/F/transient", "/data/F/certs"}));
    }

    void applyPreparesAFreshFolder() {
        write(QDir(m_data).filePath("_vault_store.json"), "vault");
        write(QDir(m_data).filePath("_detail.jsonl"), "detail");
        // A tag in the data folder would mark all of it, so apply() must remove it rather than
        // keep it.
        write(QDir(m_data).filePath("CACHEDIR.TAG"), signatureLine + "\n"); // left from elsewhere

        QVERIFY(BackupScope::apply(m_data));

        // Each excluded folder must exist, have exactly mode 0700 and carry the tag, and both
        // files must have moved rather than been copied.
        QVERIFY(!tagged(m_data));
        QVERIFY(!QFileInfo::exists(QDir(m_data).filePath("CACHEDIR.TAG")));
        for (const QString& folder : BackupScope::excluded(m_data)) {
            QVERIFY2(QFileInfo(folder).isDir(), qPrintable(folder));
            QCOMPARE(permissions(folder), ownerOnly);
            QVERIFY2(tagged(folder), qPrintable(folder));
        }
        const QDir transient(QDir(m_data).filePath("transient"));
        QCOMPARE(contents(transient.filePath("_vault_store.json")), QByteArray("vault"));
        QCOMPARE(contents(transient.filePath("_detail.jsonl")), QByteArray("detail"));
        QVERIFY(!QFileInfo::exists(QDir(m_data).filePath("_vault_store.json")));
        QVERIFY(!QFileInfo::exists(QDir(m_data).filePath("_detail.jsonl")));

        // Again: nothing changes, and it still succeeds.
        QVERIFY(BackupScope::apply(m_data));
        QCOMPARE(contents(transient.filePath("_vault_store.json")), QByteArray("vault"));
    }

    // When both copies exist the one already in transient wins: apply() neither overwrites it nor
    // deletes the old copy at the top level, and still answers true.
    void fileAlreadyInTransientStays() {
        write(QDir(m_data).filePath("_vault_store.json"), "old");
        write(QDir(m_data).filePath("transient/_vault_store.json"), "new");
        QVERIFY(BackupScope::apply(m_data));
        QCOMPARE(contents(QDir(m_data).filePath("_vault_store.json")), QByteArray("old"));
        QCOMPARE(contents(QDir(m_data).filePath("transient/_vault_store.json")), QByteArray("new"));
    }

    void existingFolderKeepsItsPermissions() {
        const QString certs = QDir(m_data).filePath("certs");
        QVERIFY(QDir().mkpath(certs));
        // 0700 plus group read and execute plus other read, that is 0754; apply() tags a folder it
        // did not create but leaves its mode alone.
        const QFile::Permissions open = ownerOnly | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther;
        QVERIFY(QFile::setPermissions(certs, open));
        QVERIFY(BackupScope::apply(m_data));
        QCOMPARE(permissions(certs), open);
        QVERIFY(tagged(certs));
    }

    // Tagging fails where a file stands in the folder's place, as root too (a read-only folder
    // does not stop root).
    void answersNoOnlyWhenASettingFails_data() {
        QTest::addColumn<QString>("blocker"); // a path made a non-empty folder or a file
        QTest::addColumn<bool>("asFolder");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("transientTagged");
        // With nothing in the way every step succeeds; the vault store written below still has to
        // be moved.
        QTest::newRow("nothing in the way") << QString() << false << true << true;
        // A plain file named "certs" cannot be tagged, so apply() answers false while transient is
        // still tagged.
        QTest::newRow("certs is a file") << "certs" << false << false << true;
        // A file named "transient" blocks the move and the tag there, and certs is still tried and
        // tagged.
        QTest::newRow("transient is a file") << "transient" << false << false << false;
        // A non-empty folder named CACHEDIR.TAG in the data folder cannot be removed, so apply()
        // answers false even though both subfolders get tagged.
        QTest::newRow("data folder's tag cannot be removed") << "CACHEDIR.TAG" << true << false << true;
    }
    void answersNoOnlyWhenASettingFails() {
        QFETCH(QString, blocker);
        QFETCH(bool, asFolder);
        QFETCH(bool, ok);
        QFETCH(bool, transientTagged);
        write(QDir(m_data).filePath("_vault_store.json"), "vault");
        // The first row leaves the path empty and plants nothing.
        if (!blocker.isEmpty()) {
            const QString path = QDir(m_data).filePath(blocker);
            if (asFolder) {
                write(QDir(path).filePath("inside"), "x");
            } else {
                write(path, "in the way");
            }
        }
        QCOMPARE(BackupScope::apply(m_data), ok);
        QCOMPARE(tagged(QDir(m_data).filePath("transient")), transientTagged);
        // "certs" is tried even when "transient" failed.
        QCOMPARE(tagged(QDir(m_data).filePath("certs")), blocker != "certs");
    }

    // The marks set off the caller's thread before a launch: they land, in a folder named with
    // Polish letters and an emoji; a tag that cannot be written is said and set again on its own
    // once it can; and while the disk does not answer the caller goes on and the way out waits no
    // longer than its bound. (Every wish sets the same marks, so no wish can overtake another.)
    void marksSetOffTheCallersThread_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("lands") << "lands";
        QTest::newRow("a folder in the tag's place: said, set later") << "folder";
        QTest::newRow("a read-only folder: said, set later") << "read-only";
        QTest::newRow("the disk does not answer: the caller goes on") << "stuck";
    }
    void marksSetOffTheCallersThread() {
        QFETCH(QString, how);
        // The path holds Polish letters and an emoji, so the marks must reach a folder whose name
        // is not plain ASCII.
        const QString data = m_temp->filePath(QStringLiteral("Dane zażółć 🛡/Tarvine"));
        const QString transient = QDir(data).filePath(QStringLiteral("transient"));
        WriteBehind writes(QStringLiteral("the backup marks"),
                           WriteBehind::Pauses{std::chrono::milliseconds(10), std::chrono::milliseconds(40)});
        QSignalSpy written(&writes, &WriteBehind::written);
        QSignalSpy failed(&writes, &WriteBehind::failed);

        if (how == QLatin1String("lands")) {
            // want() resolves to nullopt once the marks have landed, so the tag must already be
            // there.
            QCOMPARE(QCoro::waitFor(writes.want(BackupScope::write(data))), std::nullopt);
            QVERIFY(tagged(transient));
        } else if (how == QLatin1String("folder") || how == QLatin1String("read-only")) {
            std::unique_ptr<test::ReadOnlyFolder> readOnly;
            QVERIFY(QDir().mkpath(transient));
            if (how == QLatin1String("folder")) {
                // A folder named CACHEDIR.TAG stands where the tag file has to go, so writing the
                // tag cannot succeed.
                QVERIFY(QDir().mkpath(QDir(transient).filePath(QStringLiteral("CACHEDIR.TAG"))));
            } else {
                readOnly = std::make_unique<test::ReadOnlyFolder>(transient);
                QVERIFY2(readOnly->active(), "the folder could not be made read-only");
            }
            // want() still resolves, now with a non-empty text describing the failure.
            const std::optional<QString> failure = QCoro::waitFor(writes.want(BackupScope::write(data)));
            QVERIFY(failure && !failure->isEmpty());
            QVERIFY(failed.wait()); // tried again on its own
            if (readOnly) {
                // Dropping the ReadOnlyFolder lifts its block, and removing the folder above
                // clears the other blocker; the next retry must then land and emit written.
                readOnly.reset();
            } else {
                QVERIFY(QDir(QDir(transient).filePath(QStringLiteral("CACHEDIR.TAG"))).removeRecursively());
            }
            QVERIFY(written.wait());
            QVERIFY(tagged(transient));
        } else {
            test::StuckWriter stuck;
            QVERIFY(stuck.active());
            // wish() is not awaited: the test goes straight on while the writer is held.
            writes.wish(BackupScope::write(data));
            bool fired = false;
            // A zero-time timer with writes as context; seeing it fire proves the caller's event
            // loop keeps turning while the disk hangs.
            QTimer::singleShot(0, &writes, [&fired] { fired = true; });
            QTRY_VERIFY(fired);
            // While the writer is stuck, not even the data folder has been created.
            QVERIFY(!QFileInfo::exists(data));
            // finishAll with a 50 ms bound returns false instead of waiting for the stuck write.
            QVERIFY(!WriteBehind::finishAll(std::chrono::milliseconds(50)));
            stuck.release();
            // Once released, the queued marks land on their own and the tag appears.
            QVERIFY(written.wait());
            QVERIFY(tagged(transient));
        }
    }
};

QTEST_GUILESS_MAIN(BackupScopeTest)
#include "tst_backupscope.moc"

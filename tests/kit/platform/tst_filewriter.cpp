// Whole-file writes: a file is replaced only by a complete new one. A write that fails, in the
// middle or only at its last flush, says why and leaves the old file and nothing beside it.
#include "FernholmKit/platform/FileWriter.h"
#include "support/FileSizeLimit.h"
#include "support/ReadOnlyFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace fernholm;

Q_DECLARE_METATYPE(std::optional<QFileDevice::Permissions>)

namespace {

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

bool plainWrite(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

constexpr auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr auto ownerAndOthersRead = ownerOnly | QFileDevice::ReadGroup | QFileDevice::ReadOther;

// The file's mode bits, without the ones QFile adds for the user running the test.
QFileDevice::Permissions modeOf(const QString& path) {
    const auto mode = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                      QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                      QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    return QFile::permissions(path) & mode;
}

} // namespace

class FileWriterTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void writesWholeFiles_data() {
        QTest::addColumn<QString>("target"); // in the temporary folder
        QTest::addColumn<bool>("existing");  // the target holds "old text" (owner only) before
        QTest::addColumn<std::optional<QFileDevice::Permissions>>("permissions");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("written");
        QTest::addColumn<QFileDevice::Permissions>("mode"); // after, when written; the umask is 022
        const std::optional<QFileDevice::Permissions> none;
        const QByteArray bytes(5000, 'n');
        const QFileDevice::Permissions private_(ownerOnly);
        const QFileDevice::Permissions readable(ownerAndOthersRead);
        QTest::newRow("new file") << "file" << false << none << bytes << true << readable;
        QTest::newRow("over a file, its permissions kept") << "file" << true << none << bytes << true << private_;
        QTest::newRow("over a file, permissions given")
            << "file" << true << std::optional<QFileDevice::Permissions>(readable) << bytes << true << readable;
        QTest::newRow("new file, owner only")
            << "file" << false << std::optional<QFileDevice::Permissions>(private_) << bytes << true << private_;
        QTest::newRow("empty, over a file") << "file" << true << none << QByteArray() << true << private_;
        QTest::newRow("into a missing folder") << "gone/file" << false << none << bytes << false << private_;
        QTest::newRow("onto a folder") << "folder" << false << none << bytes << false << private_;
    }
    void writesWholeFiles() {
        QFETCH(QString, target);
        QFETCH(bool, existing);
        QFETCH(std::optional<QFileDevice::Permissions>, permissions);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, written);
        QFETCH(QFileDevice::Permissions, mode);
        const mode_t mask = ::umask(022);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
        const QString path = dir.filePath(target);
        if (existing) {
            QVERIFY(plainWrite(path, "old text"));
            QVERIFY(QFile::setPermissions(path, ownerOnly));
        }

        const std::optional<QString> failure = writeWholeFile(path, bytes, permissions);
        ::umask(mask);

        QCOMPARE(!failure.has_value(), written);
        if (written) {
            QCOMPARE(contents(path), bytes);
            QCOMPARE(modeOf(path), mode);
        } else {
            QVERIFY(!failure->isEmpty());
        }
        QCOMPARE(filesIn(dir.path()), existing || written ? QStringList{"file"} : QStringList{});
    }

    // A write cut short by a size limit fails as one cut short by a full disk would, whether it
    // fails while the bytes are written or only when they are flushed at the end (which Qt's own
    // commit let through): the old file stands, and nothing is left beside it.
    void aWriteCutShortKeepsTheOldFile_data() {
        QTest::addColumn<int>("size");
        // QFileDevice buffers up to 16 KiB and writes larger blocks at once.
        QTest::newRow("cut short while written") << 64 * 1024;
        QTest::newRow("cut short at the last flush") << 4096;
    }
    void aWriteCutShortKeepsTheOldFile() {
        QFETCH(int, size);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("file"));
        QVERIFY(plainWrite(path, "old text"));
        std::optional<QString> failure;
        {
            test::FileSizeLimit limit(1024);
            QVERIFY(limit.active());
            failure = writeWholeFile(path, QByteArray(size, 'n'));
        }
        QVERIFY(failure);
        QCOMPARE(*failure, qt_error_string(EFBIG));
        QCOMPARE(contents(path), QByteArray("old text"));
        QCOMPARE(filesIn(dir.path()), QStringList{"file"});
        // The next write that can be made is made whole.
        QCOMPARE(writeWholeFile(path, QByteArray(size, 'm')), std::nullopt);
        QCOMPARE(contents(path), QByteArray(size, 'm'));
    }

    // A removal: a file goes, a link to nowhere goes too, a file that is not there is already gone,
    // and a folder that refuses keeps the file and says why.
    void removesFiles_data() {
        QTest::addColumn<QString>("what");
        QTest::newRow("a file, its name in Polish with an emoji") << "file";
        QTest::newRow("a link to nowhere") << "dangling link";
        QTest::newRow("nothing there") << "nothing";
        QTest::newRow("a folder that refuses") << "read-only";
    }
    void removesFiles() {
        QFETCH(QString, what);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("zażółć 🛡.json"));
        if (what == QLatin1String("file") || what == QLatin1String("read-only")) {
            QVERIFY(plainWrite(path, "{}"));
        } else if (what == QLatin1String("dangling link")) {
            QVERIFY(QFile::link(dir.filePath(QStringLiteral("gone")), path));
        }
        if (what == QLatin1String("read-only")) {
            test::ReadOnlyFolder readOnly(dir.path());
            QVERIFY2(readOnly.active(), "the folder could not be made read-only");
            const std::optional<QString> failure = removeFile(path);
            QVERIFY(failure && !failure->isEmpty());
            QVERIFY(QFile::exists(path));
            return;
        }
        QCOMPARE(removeFile(path), std::nullopt);
        QVERIFY(!QFileInfo(path).exists() && !QFileInfo(path).isSymLink());
    }
};

QTEST_GUILESS_MAIN(FileWriterTest)
#include "tst_filewriter.moc"

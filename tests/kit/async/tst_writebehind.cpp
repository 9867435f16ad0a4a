// A file kept in step off the owner's thread: the newest wish lands, a write the disk refuses is
// said and made again on its own, wishes made while a write is under way give way to the newest,
// the owner's thread goes on while the writer is stuck, and the way out waits for the newest wish
// within its bound.
#include "FernholmKit/async/WriteBehind.h"
#include "FernholmKit/platform/FileWriter.h"
#include "support/ReadOnlyFolder.h"
#include "support/StuckWriter.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <memory>

using namespace fernholm;
using namespace std::chrono_literals;

namespace {

enum class Case { lands, folderInItsPlace, readOnlyFolder, changedWhileWritten, writerStuck };

const QString polish = QStringLiteral("Zażółć gęślą jaźń 🛡️ — język: polski");

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Writes `text` whole; first, when `gate` names a FIFO, waits until someone reads it. Counts its
// runs in `runs`.
WriteBehind::Write writeText(const QString& path, const QString& text, const QString& gate = QString(),
                             std::shared_ptr<std::atomic<int>> runs = nullptr) {
    return [path, bytes = text.toUtf8(), gate, runs]() -> std::optional<QString> {
        if (runs) {
            ++*runs;
        }
        if (!gate.isEmpty()) {
            QFile fifo(gate);
            if (!fifo.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
                return fifo.errorString();
            }
            fifo.write("x");
        }
        return writeWholeFile(path, bytes);
    };
}

// Reads a FIFO to its end: a write waiting in it goes on.
void openGate(const QString& fifo) {
    const int fd = ::open(QFile::encodeName(fifo).constData(), O_RDONLY);
    QVERIFY(fd >= 0);
    char byte = 0;
    while (::read(fd, &byte, 1) > 0) {
    }
    ::close(fd);
}

} // namespace

Q_DECLARE_METATYPE(Case)

class WriteBehindTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aWish_data() {
        QTest::addColumn<Case>("how");
        QTest::newRow("lands, with Polish letters and an emoji") << Case::lands;
        QTest::newRow("a folder in the file's place: said, tried again") << Case::folderInItsPlace;
        QTest::newRow("a read-only folder: said, tried again") << Case::readOnlyFolder;
        QTest::newRow("changed twice while the first is written: the newest wins") << Case::changedWhileWritten;
        QTest::newRow("the writer stuck: the owner goes on, the way out is bounded") << Case::writerStuck;
    }
    void aWish() {
        QFETCH(Case, how);
        QTemporaryDir home;
        const QString folder = home.filePath(QStringLiteral("config"));
        QVERIFY(QDir().mkpath(folder));
        const QString path = QDir(folder).filePath(QStringLiteral("Tarvine.conf"));
        WriteBehind writes(QStringLiteral("the test's file"), WriteBehind::Pauses{10ms, 40ms});
        QSignalSpy written(&writes, &WriteBehind::written);
        QSignalSpy failed(&writes, &WriteBehind::failed);

        switch (how) {
        case Case::lands: {
            QCOMPARE(QCoro::waitFor(writes.want(writeText(path, polish))), std::nullopt);
            QCOMPARE(contents(path), polish.toUtf8());
            QCOMPARE(written.size(), 1);
            QVERIFY(writes.isWritten());
            break;
        }
        case Case::folderInItsPlace:
        case Case::readOnlyFolder: {
            std::unique_ptr<test::ReadOnlyFolder> readOnly;
            if (how == Case::folderInItsPlace) {
                QVERIFY(QDir().mkpath(path));
            } else {
                QCOMPARE(writeWholeFile(path, "before"), std::nullopt);
                readOnly = std::make_unique<test::ReadOnlyFolder>(folder);
                QVERIFY2(readOnly->active(), "the folder could not be made read-only");
            }
            const std::optional<QString> failure = QCoro::waitFor(writes.want(writeText(path, polish)));
            QVERIFY(failure && !failure->isEmpty());
            QCOMPARE(failed.size(), 1);
            QCOMPARE(writes.failure(), failure);
            QVERIFY(!writes.isWritten());
            // Tried again on its own, and once the way is clear it lands with no new wish.
            QVERIFY(failed.wait());
            if (readOnly) {
                QCOMPARE(contents(path), QByteArray("before"));
                readOnly.reset();
            } else {
                QVERIFY(QDir(path).removeRecursively());
            }
            QTRY_COMPARE(written.size(), 1);
            QCOMPARE(contents(path), polish.toUtf8());
            QVERIFY(!writes.failure());
            break;
        }
        case Case::changedWhileWritten: {
            const QString gate = home.filePath(QStringLiteral("gate"));
            QCOMPARE(::mkfifo(QFile::encodeName(gate).constData(), 0600), 0);
            const auto runs = std::make_shared<std::atomic<int>>(0);
            QCoro::Task<std::optional<QString>> first = writes.want(writeText(path, QStringLiteral("en"), gate, runs));
            QTRY_COMPARE(runs->load(), 1); // under way, and held at the gate
            QCoro::Task<std::optional<QString>> second = writes.want(writeText(path, QStringLiteral("pl"), {}, runs));
            QCoro::Task<std::optional<QString>> third = writes.want(writeText(path, polish, {}, runs));
            QVERIFY(!writes.isWritten());
            openGate(gate);
            QCOMPARE(QCoro::waitFor(std::move(third)), std::nullopt);
            QCOMPARE(QCoro::waitFor(std::move(second)), std::nullopt); // answered by the newest's write
            QCOMPARE(QCoro::waitFor(std::move(first)), std::nullopt);
            QCOMPARE(contents(path), polish.toUtf8());
            QCOMPARE(runs->load(), 2); // the one in between was never written
            QCOMPARE(written.size(), 1);
            break;
        }
        case Case::writerStuck: {
            test::StuckWriter stuck;
            QVERIFY(stuck.active());
            writes.wish(writeText(path, polish));
            // The owner's thread goes on: a timer fires, a queued call arrives.
            bool fired = false;
            QTimer::singleShot(0, &writes, [&fired] { fired = true; });
            QTRY_VERIFY(fired);
            bool delivered = false;
            QMetaObject::invokeMethod(
                &writes, [&delivered] { delivered = true; }, Qt::QueuedConnection);
            QTRY_VERIFY(delivered);
            QVERIFY(!writes.isWritten());
            QVERIFY(!QFile::exists(path));
            // The way out gives up at its bound rather than wait for a disk that does not answer.
            QVERIFY(!WriteBehind::finishAll(50ms));
            stuck.release();
            QTRY_COMPARE(written.size(), 1);
            QCOMPARE(contents(path), polish.toUtf8());
            break;
        }
        }
    }

    // The way out writes the newest wish, and gives one that failed one more try at once rather
    // than after its pause.
    void theWayOutWritesTheNewest() {
        QTemporaryDir home;
        const QString path = home.filePath(QStringLiteral("ids.json"));
        WriteBehind writes(QStringLiteral("the test's file"), WriteBehind::Pauses{60s, 60s});
        writes.wish(writeText(path, QStringLiteral("en")));
        writes.wish(writeText(path, polish));
        QVERIFY(writes.finish(10s));
        QCOMPARE(contents(path), polish.toUtf8());

        QVERIFY(QFile::remove(path));
        QVERIFY(QDir().mkpath(path));
        QVERIFY(QCoro::waitFor(writes.want(writeText(path, QStringLiteral("pl")))).has_value());
        QVERIFY(QDir(path).removeRecursively());
        QVERIFY(writes.finish(10s));
        QCOMPARE(contents(path), QByteArray("pl"));
    }

    // A write on the calling thread comes after the one under way and stands against it.
    void aWriteMadeAtOnceComesLast() {
        QTemporaryDir home;
        const QString path = home.filePath(QStringLiteral("Tarvine.conf"));
        WriteBehind writes(QStringLiteral("the test's file"));
        writes.wish(writeText(path, QStringLiteral("en")));
        QCOMPARE(writes.writeNow(writeText(path, polish)), std::nullopt);
        QCOMPARE(contents(path), polish.toUtf8());
        QVERIFY(writes.isWritten());
        QVERIFY(writes.finish(10s));
        QCOMPARE(contents(path), polish.toUtf8());
    }
};

QTEST_GUILESS_MAIN(WriteBehindTest)
#include "tst_writebehind.moc"

// A reply's body handed to its reader through the pipe: every piece, whole and in order; a small
// body read where the pipe is closed, a large one on a worker as it arrives; a reader that stops
// the reading ends it.
#include "FernholmKit/control/BodyPipe.h"

#include <QMutex>
#include <QTest>
#include <QThread>

using namespace fernholm;

namespace {

// What the reader was handed, and on which threads.
struct Seen {
    QMutex mutex;
    QByteArray bytes;
    int pieces = 0;
    bool onCallersThread = false;
    bool onOtherThread = false;
};

QByteArrayList piecesOf(int count, int size) {
    QByteArrayList pieces;
    for (int i = 0; i < count; ++i) {
        pieces << QByteArray(size, char('a' + i % 26));
    }
    return pieces;
}

} // namespace

class BodyPipeTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyPieceInOrder_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("onWorker");
        QTest::newRow("a poll's small body, read at the close") << 3 << 40 << false;
        QTest::newRow("just within the inline limit") << 4 << 16 * 1024 << false;
        QTest::newRow("a backlog, read on a worker") << 40 << 16 * 1024 << true;
    }
    void everyPieceInOrder() {
        QFETCH(int, count);
        QFETCH(int, size);
        QFETCH(bool, onWorker);
        Seen seen;
        QThread* caller = QThread::currentThread();
        const auto pipe = BodyPipe::create([&seen, caller](QByteArrayView piece) {
            const QMutexLocker lock(&seen.mutex);
            seen.bytes += piece.toByteArray();
            ++seen.pieces;
            (QThread::currentThread() == caller ? seen.onCallersThread : seen.onOtherThread) = true;
            return true;
        });
        const QByteArrayList pieces = piecesOf(count, size);
        for (const QByteArray& piece : pieces) {
            while (pipe->room() < piece.size()) {
                QThread::yieldCurrentThread(); // the worker makes room
            }
            pipe->put(piece);
        }
        if (!onWorker) {
            // Nothing is read before the body is whole.
            const QMutexLocker lock(&seen.mutex);
            QCOMPARE(seen.pieces, 0);
        }
        pipe->close().waitForFinished();
        QCOMPARE(seen.bytes, pieces.join());
        QCOMPARE(seen.pieces, count);
        QCOMPARE(seen.onOtherThread, onWorker);
        QCOMPARE(seen.onCallersThread, !onWorker);
        QVERIFY(!pipe->rejected());
    }

    void aReaderThatStopsEndsTheReading_data() {
        QTest::addColumn<int>("size");
        QTest::newRow("small body") << 40;
        QTest::newRow("large body") << 40 * 1024;
    }
    void aReaderThatStopsEndsTheReading() {
        QFETCH(int, size);
        Seen seen;
        const auto pipe = BodyPipe::create([&seen](QByteArrayView) {
            const QMutexLocker lock(&seen.mutex);
            return ++seen.pieces < 2;
        });
        for (const QByteArray& piece : piecesOf(5, size)) {
            pipe->put(piece);
        }
        pipe->close().waitForFinished();
        QVERIFY(pipe->rejected());
        QCOMPARE(seen.pieces, 2);
    }

    // A pipe given up on reads nothing more and still finishes.
    void anAbandonedPipeFinishes() {
        Seen seen;
        const auto pipe = BodyPipe::create([&seen](QByteArrayView) {
            const QMutexLocker lock(&seen.mutex);
            ++seen.pieces;
            return true;
        });
        pipe->put(QByteArray(40, 'x'));
        pipe->abandon();
        QFuture<void> done = pipe->close();
        done.waitForFinished();
        QVERIFY(done.isFinished());
        QCOMPARE(seen.pieces, 0);
    }
};

QTEST_GUILESS_MAIN(BodyPipeTest)
#include "tst_bodypipe.moc"

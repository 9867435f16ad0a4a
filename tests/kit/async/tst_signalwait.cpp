#include "FernholmKit/async/SignalWait.h"

#include <QCoroTask>
#include <QTest>
#include <QTimer>

#include <optional>

using namespace fernholm;
using namespace std::chrono_literals;

namespace {

class Sender : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void ping(int value);
};

struct Outcome {
    std::optional<bool> emitted;
    int resumes = 0;
};

// Free functions, not lambdas: GCC 12 mishandles capturing lambda coroutines.
QCoro::Task<> waitOnce(Sender* sender, std::chrono::milliseconds timeout, Outcome* outcome) {
    SignalWait wait(sender, &Sender::ping, timeout);
    const bool emitted = co_await wait;
    ++outcome->resumes;
    outcome->emitted = emitted;
}

// Waits again after every emission until one wait times out, as a launch loop does.
QCoro::Task<> waitInLoop(Sender* sender, Outcome* outcome) {
    for (;;) {
        SignalWait wait(sender, &Sender::ping, 0ms);
        if (!co_await wait) {
            break;
        }
        ++outcome->resumes;
    }
    ++outcome->resumes;
    outcome->emitted = false;
}

} // namespace

class TestSignalWait : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void endsOnTheSignalOrTheTimeOut_data() {
        QTest::addColumn<bool>("emits");
        QTest::addColumn<int>("timeoutMs");
        QTest::addColumn<bool>("emitted");
        QTest::newRow("signal, with a time-out") << true << 60'000 << true;
        QTest::newRow("signal, no time-out") << true << -1 << true;
        QTest::newRow("time-out") << false << 0 << false;
    }
    void endsOnTheSignalOrTheTimeOut() {
        QFETCH(bool, emits);
        QFETCH(int, timeoutMs);
        QFETCH(bool, emitted);
        Sender sender;
        Outcome outcome;
        auto task = waitOnce(&sender, std::chrono::milliseconds(timeoutMs), &outcome);
        QCOMPARE(outcome.resumes, 0);
        if (emits) {
            Q_EMIT sender.ping(1);
            // Queued: the coroutine never resumes inside the emitter.
            QCOMPARE(outcome.resumes, 0);
        }
        QTRY_VERIFY(outcome.emitted.has_value());
        QCOMPARE(*outcome.emitted, emitted);
        QCOMPARE(outcome.resumes, 1);
    }

    void theSendersEndEndsAWaitWithoutTimeOut() {
        auto* sender = new Sender();
        Outcome outcome;
        auto task = waitOnce(sender, -1ms, &outcome);
        delete sender;
        QTRY_VERIFY(outcome.emitted.has_value());
        QCOMPARE(*outcome.emitted, false);
    }

    void noSenderEndsAtOnce() {
        Outcome outcome;
        auto task = waitOnce(nullptr, -1ms, &outcome);
        QCOMPARE(outcome.resumes, 1);
        QCOMPARE(*outcome.emitted, false);
    }

    // The race that crashed start-up: an emission is queued, then the time-out fires before the
    // queued call is delivered. Both timers expire in the same pass of the event loop and fire in
    // the order they were started, so the emission is queued first and the time-out still wins.
    // The coroutine must resume once, and the queued call must never reach the finished wait.
    void anEmissionQueuedBeforeTheTimeOutIsDroppedWithTheWait() {
        Sender sender;
        QTimer emitter;
        emitter.setSingleShot(true);
        emitter.setInterval(0ms);
        QObject::connect(&emitter, &QTimer::timeout, &sender, [&sender] { Q_EMIT sender.ping(2); });
        emitter.start();
        Outcome outcome;
        auto task = waitOnce(&sender, 0ms, &outcome);
        QTRY_VERIFY(outcome.emitted.has_value());
        QCOMPARE(*outcome.emitted, false);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QCOMPARE(outcome.resumes, 1);
    }

    // Two emissions queued at once: the first ends the wait; the second, delivered while the
    // loop's next wait is already under way, belongs to the old wait and is dropped with it.
    void aSecondQueuedEmissionDoesNotResumeTheNextWait() {
        Sender sender;
        Outcome outcome;
        auto task = waitInLoop(&sender, &outcome);
        Q_EMIT sender.ping(1);
        Q_EMIT sender.ping(2);
        QTRY_VERIFY(outcome.emitted.has_value());
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        // One resume for the first emission, one for the time-out of the second wait.
        QCOMPARE(outcome.resumes, 2);
    }
};

QTEST_GUILESS_MAIN(TestSignalWait)
#include "tst_signalwait.moc"

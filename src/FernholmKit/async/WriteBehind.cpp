#include "FernholmKit/async/WriteBehind.h"

#include "FernholmKit/async/SignalWait.h"

#include <QDeadlineTimer>
#include <QFutureWatcher>
#include <QList>
#include <QPointer>
#include <QSemaphore>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cstdio>

namespace fernholm {

// One write given to the writer: its outcome, and a count the writer raises once the outcome is
// set, which the owner's thread takes before it reads it (at once after the end is signalled, or
// within a bound on the way out).
struct WriteBehind::Job {
    quint64 serial = 0;
    QSemaphore done;
    std::optional<QString> failure;
};

namespace {

// Every keeper there is, for finishAll(); they are made and ended on the application's thread.
QList<WriteBehind*>& keepers() {
    static QList<WriteBehind*> all;
    return all;
}

} // namespace

WriteBehind::WriteBehind(QString what, QObject* parent) : WriteBehind(std::move(what), Pauses{}, parent) {}

WriteBehind::WriteBehind(QString what, Pauses pauses, QObject* parent)
    : QObject(parent), m_what(std::move(what)), m_pauses(pauses) {
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, [this] {
        if (!m_running && !isWritten()) {
            start();
        }
    });
    keepers().append(this);
}

WriteBehind::~WriteBehind() {
    keepers().removeOne(this);
}

QThreadPool& WriteBehind::writer() {
    // Never destroyed: a pool that ends waits for its work, and a write stuck on a dead mount would
    // then hold the program's end for good.
    static QThreadPool* const pool = [] {
        auto* made = new QThreadPool;
        made->setObjectName(QStringLiteral("WriteBehind"));
        made->setMaxThreadCount(1);
        return made;
    }();
    return *pool;
}

void WriteBehind::wish(Write write) {
    m_newest = std::move(write);
    ++m_serial;
    m_retry.stop();
    if (!m_running) {
        start();
    }
}

QCoro::Task<std::optional<QString>> WriteBehind::want(Write write) {
    const QPointer<WriteBehind> self(this);
    wish(std::move(write));
    const quint64 mine = m_serial;
    while (self && m_done < mine) {
        SignalWait ended(this, &WriteBehind::settled);
        co_await ended;
    }
    if (!self) {
        co_return QStringLiteral("the program ended before it was written");
    }
    // A copy: QCoro moves from an lvalue handed to co_return.
    co_return std::optional<QString>(m_outcome);
}

std::optional<QString> WriteBehind::writeNow(const Write& write) {
    waitForJob(-1);
    m_newest = write;
    ++m_serial;
    m_retry.stop();
    const std::optional<QString> failure = write();
    record(m_serial, failure);
    return failure;
}

bool WriteBehind::isWritten() const {
    return m_done == m_serial && !m_failure;
}

void WriteBehind::start() {
    auto job = std::make_shared<Job>();
    job->serial = m_serial;
    m_running = job;
    // A watcher, not QFuture::then() with this keeper as context: Qt 6.4 asserts that the context
    // still lives when the write ends, which a keeper gone meanwhile (the program's end) does not.
    auto* watcher = new QFutureWatcher<void>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, job, watcher] {
        watcher->deleteLater();
        ended(job);
    });
    watcher->setFuture(QtConcurrent::run(&writer(), [job, write = m_newest] {
        job->failure = write();
        job->done.release();
    }));
}

void WriteBehind::ended(const std::shared_ptr<Job>& job) {
    if (m_running != job) {
        return; // already taken on the way out, or by a write made at once
    }
    waitForJob(-1);
}

bool WriteBehind::waitForJob(int milliseconds) {
    if (!m_running) {
        return true;
    }
    if (!m_running->done.tryAcquire(1, milliseconds)) {
        return false;
    }
    const std::shared_ptr<Job> job = std::exchange(m_running, nullptr);
    record(job->serial, job->failure);
    return true;
}

void WriteBehind::record(quint64 serial, const std::optional<QString>& failure) {
    m_done = std::max(m_done, serial);
    m_outcome = failure;
    if (serial == m_serial) {
        if (failure) {
            // Said once per run of failures, not at every try.
            if (!m_failure) {
                std::fprintf(stderr, "tarvine: could not write %s (%s); trying again later\n", qPrintable(m_what),
                             qPrintable(*failure));
            }
            m_failure = failure;
            m_pause = m_pause.count() == 0 ? m_pauses.first : std::min(m_pause * 2, m_pauses.longest);
            if (!m_finishing) {
                m_retry.start(m_pause);
            }
            Q_EMIT failed(*failure);
        } else {
            m_failure.reset();
            m_pause = std::chrono::milliseconds(0);
            Q_EMIT written();
        }
    } else if (!m_finishing && !m_running) {
        start(); // a newer wish waited for this write
    }
    Q_EMIT settled();
}

bool WriteBehind::finish(std::chrono::milliseconds bound) {
    const QDeadlineTimer deadline(bound);
    m_finishing = true;
    m_retry.stop();
    bool tried = false;
    bool onDisk = false;
    for (;;) {
        if (!waitForJob(static_cast<int>(deadline.remainingTime()))) {
            break;
        }
        if (isWritten()) {
            onDisk = true;
            break;
        }
        if (tried) {
            break;
        }
        tried = true;
        start();
    }
    m_finishing = false;
    if (!onDisk) {
        std::fprintf(stderr, "tarvine: ending without writing %s%s%s\n", qPrintable(m_what),
                     m_failure ? ": " : " (the disk did not answer in time)", m_failure ? qPrintable(*m_failure) : "");
        // Should the program go on after all, so do the tries.
        if (!m_running) {
            m_retry.start(m_pause);
        }
    }
    return onDisk;
}

bool WriteBehind::finishAll(std::chrono::milliseconds bound) {
    const QDeadlineTimer deadline(bound);
    QList<QPointer<WriteBehind>> all;
    for (WriteBehind* keeper : keepers()) {
        all.append(keeper);
    }
    bool onDisk = true;
    for (const QPointer<WriteBehind>& keeper : all) {
        if (keeper) {
            onDisk = keeper->finish(std::chrono::milliseconds(deadline.remainingTime())) && onDisk;
        }
    }
    return onDisk;
}

} // namespace fernholm

/*
 * Keeps the proxy note on disk in step with the newest wish. keep records the wish in m_wanted
 * and, when no write is running, starts carryOut. carryOut writes on the blocking pool until
 * m_onDisk equals m_wanted, then emits settled, which the waiting keep calls await. adopt, keepNow
 * and dropNow first wait for the write under way, then bump m_overruled, so a carryOut that
 * resumes afterwards stops without recording its write. failed sets the retry pause that keep
 * honours.
 */
#include "FernholmKit/supervision/ProxyNoteKeeper.h"

#include "FernholmKit/async/BlockingWork.h"
#include "FernholmKit/async/SignalWait.h"

#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>

#include <algorithm>
#include <cstdio>

namespace fernholm {

namespace {

constexpr std::chrono::milliseconds firstPause{1000};
constexpr std::chrono::milliseconds longestPause{60'000};

} // namespace

ProxyNoteKeeper::ProxyNoteKeeper(QString path, Clock clock, QObject* parent)
    : QObject(parent), m_path(std::move(path)), m_clock(std::move(clock)) {}

ProxyNoteKeeper::~ProxyNoteKeeper() = default;

QCoro::Task<bool> ProxyNoteKeeper::keep(ProxyNote note) {
    if (m_path.isEmpty()) {
        co_return true;
    }
    const QPointer<ProxyNoteKeeper> self(this);
    m_wanted = note;
    // QCoro tasks run eagerly up to their first co_await, so carryOut has set m_busy by the time
    // it returns here.
    if (!m_busy) {
        if (m_onDisk == note) {
            co_return true;
        }
        if (m_pause.count() > 0 && m_clock() < m_retryAt) {
            co_return false;
        }
        carryOut();
    }
    if (m_busy) {
        // A write under way: the newest wish is written once it ends.
        SignalWait done(this, &ProxyNoteKeeper::settled);
        co_await done;
    }
    // The keeper may be gone after the wait. A newer wish written meanwhile also answers false,
    // since the disk no longer says this note.
    co_return self&& m_onDisk == note;
}

QCoro::Task<> ProxyNoteKeeper::carryOut() {
    const QPointer<ProxyNoteKeeper> self(this);
    m_busy = true;
    // m_wanted is read again each round, so a wish made during a write is written next; the note
    // is copied for the worker.
    while (m_wanted && m_wanted != m_onDisk) {
        const ProxyNote note = *m_wanted;
        const int overruled = m_overruled;
        m_writing = QtConcurrent::run(&blockingWork(), [note, path = m_path] { return note.write(path); });
        const std::optional<QString> failure = co_await QFuture<std::optional<QString>>(m_writing);
        // The keeper may have been destroyed while the write ran; none of its members may be
        // touched then.
        if (!self) {
            co_return;
        }
        if (overruled != m_overruled) {
            break; // a write or removal on the way out came after, and stands
        }
        if (failure) {
            failed(*failure);
            break;
        }
        m_onDisk = note;
        m_pause = std::chrono::milliseconds(0);
    }
    m_busy = false;
    Q_EMIT settled();
}

void ProxyNoteKeeper::failed(const QString& reason) {
    // Said once per run of failures, not at every try.
    if (m_pause.count() == 0) {
        std::fprintf(stderr, "tarvine: could not note the system proxy target in %s (%s); trying again later\n",
                     qPrintable(m_path), qPrintable(reason));
    }
    // The pause goes 1000, 2000, 4000 and so on up to 32000 ms, then stays at 60000; a successful
    // write resets it to zero.
    m_pause = m_pause.count() == 0 ? firstPause : std::min(m_pause * 2, longestPause);
    m_retryAt = m_clock() + m_pause;
}

void ProxyNoteKeeper::adopt(const ProxyNote& note) {
    m_writing.waitForFinished();
    ++m_overruled;
    m_onDisk = note;
    m_wanted = note;
}

std::optional<QString> ProxyNoteKeeper::keepNow(const ProxyNote& note) {
    if (m_path.isEmpty()) {
        return std::nullopt;
    }
    m_writing.waitForFinished();
    ++m_overruled;
    m_wanted = note;
    // m_wanted is updated even when nothing needs writing. A failed write leaves m_onDisk as it
    // was and sets no pause.
    if (m_onDisk == note) {
        return std::nullopt;
    }
    const std::optional<QString> failure = note.write(m_path);
    if (!failure) {
        m_onDisk = note;
    }
    return failure;
}

bool ProxyNoteKeeper::dropNow() {
    if (m_path.isEmpty()) {
        return true;
    }
    m_writing.waitForFinished();
    ++m_overruled;
    m_wanted.reset();
    m_onDisk.reset();
    // The state is cleared before removing, so onDisk() reports nothing even if the removal fails.
    return ProxyNote::remove(m_path);
}

} // namespace fernholm

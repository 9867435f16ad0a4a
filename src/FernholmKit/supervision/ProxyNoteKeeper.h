#pragma once

#include "FernholmKit/supervision/ProxyNote.h"

#include <QFuture>
#include <QObject>
#include <QString>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <optional>

namespace fernholm {

// Keeps the proxy note on disk in step with what its owner wants it to say, off the GUI thread: one
// write or removal at a time on the pool for work that waits, the newest wish winning. A note that
// could not be written is not taken for written: it is said once on standard error, and tried again
// when it is next wanted, after a pause that doubles from one second to a minute so that a full disk
// is not asked every second. Lives on the GUI thread.
class ProxyNoteKeeper : public QObject {
    Q_OBJECT
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // An empty path keeps no note: every wish is then granted at once.
    ProxyNoteKeeper(QString path, Clock clock, QObject* parent = nullptr);
    ~ProxyNoteKeeper() override;

    // The note should say this. Answers once the disk says it, or once the attempt failed or was
    // put off by the pause after a failure; whether the note on disk now says it.
    QCoro::Task<bool> keep(ProxyNote note);
    // The note on disk says this (as read there by the owner).
    void adopt(const ProxyNote& note);
    // The note on disk, as last written or adopted by this keeper; nothing once dropped.
    const std::optional<ProxyNote>& onDisk() const { return m_onDisk; }

    // For the way out, on the calling thread: waits for a write under way, then writes or removes
    // the note itself. keepNow answers what went wrong, or nothing; dropNow whether no note is left.
    std::optional<QString> keepNow(const ProxyNote& note);
    bool dropNow();

Q_SIGNALS:
    // The writes under way have ended; the disk says the newest wish, or a write failed.
    void settled();

private:
    QCoro::Task<> carryOut();
    void failed(const QString& reason);

    const QString m_path;
    const Clock m_clock;
    std::optional<ProxyNote> m_wanted;
    std::optional<ProxyNote> m_onDisk;
    QFuture<std::optional<QString>> m_writing; // the write under way, if any
    bool m_busy = false;
    int m_overruled = 0; // counts the writes and removals made on the calling thread

    std::chrono::milliseconds m_pause{0}; // after the last failure; zero while writes succeed
    std::chrono::steady_clock::time_point m_retryAt;
};

} // namespace fernholm

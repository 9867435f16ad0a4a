#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QThreadPool;

namespace fernholm {

// Keeps one thing on disk (a file, a folder's marks) in step with what its owner last asked for,
// off the owner's thread. Each wish is a write that stands for everything before it: a wish that
// comes while another is written waits, and is replaced by any newer one before its turn, so the
// disk ends with the newest. Every keeper's writes run on writer(), one thread of the program's own.
//
// A write that fails is said once on standard error, signalled, and tried again on its own after a
// pause that doubles from one second to a minute, until it goes through or a newer wish replaces it;
// what it was to write stays with the owner in the meantime. At the way out, finishAll() waits,
// within a bound, for the newest wish of every keeper.
//
//     m_writes.wish([path, bytes] { return writeWholeFile(path, bytes); });
//
// A write holds copies only: it may run after its owner is gone. Lives on the owner's thread.
class WriteBehind : public QObject {
    Q_OBJECT
public:
    // One write, run on the writer's thread: nothing when it went through, else why not.
    using Write = std::function<std::optional<QString>()>;

    struct Pauses {
        std::chrono::milliseconds first{1000};
        std::chrono::milliseconds longest{60'000};
    };

    // `what` names what is written in the report of a failure ("the settings file /home/…").
    explicit WriteBehind(QString what, QObject* parent = nullptr);
    WriteBehind(QString what, Pauses pauses, QObject* parent = nullptr);
    ~WriteBehind() override;

    // Asks for `write` to be made; it replaces a wish not yet begun.
    void wish(Write write);
    // wish(), answered once a write of this wish or of a newer one has ended: nothing when it went
    // through, else why not.
    QCoro::Task<std::optional<QString>> want(Write write);
    // For a caller that may block: waits for the write under way, then makes this one on the
    // calling thread, in place of every wish before it.
    std::optional<QString> writeNow(const Write& write);

    // Whether the newest wish is on disk; true before any.
    bool isWritten() const;
    // Why the newest wish's last write failed, while it is not on disk.
    const std::optional<QString>& failure() const { return m_failure; }

    // For the way out, on the owner's thread: waits until the newest wish is on disk, giving one
    // that failed one more try, or until the bound is over. Answers whether it is on disk.
    bool finish(std::chrono::milliseconds bound);
    // finish() for every keeper there is, within one bound for them all.
    static bool finishAll(std::chrono::milliseconds bound);

    // Where the writes run: one thread, never Qt's global pool, and never waited for when the
    // program ends, so that a write stuck on a dead mount holds the end no longer than finish().
    static QThreadPool& writer();

Q_SIGNALS:
    // The newest wish is on disk.
    void written();
    // A write of the newest wish failed; it is tried again after a pause.
    void failed(const QString& reason);
    // A write ended, whichever it was.
    void settled();

private:
    struct Job;
    void start();
    void ended(const std::shared_ptr<Job>& job);
    void record(quint64 serial, const std::optional<QString>& failure);
    bool waitForJob(int milliseconds);

    const QString m_what;
    const Pauses m_pauses;
    Write m_newest;
    quint64 m_serial = 0;             // of the newest wish
    quint64 m_done = 0;               // of the newest wish whose write has ended
    std::optional<QString> m_outcome; // of the write that ended last
    std::optional<QString> m_failure; // of the newest wish, while not on disk
    std::shared_ptr<Job> m_running;
    bool m_finishing = false;
    std::chrono::milliseconds m_pause{0};
    QTimer m_retry;
};

} // namespace fernholm

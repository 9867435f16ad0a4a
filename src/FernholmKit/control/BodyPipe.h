#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QFuture>
#include <QMutex>
#include <QObject>
#include <QPromise>

#include <deque>
#include <functional>
#include <memory>

namespace fernholm {

// Hands a reply's body, piece by piece and in order, to a reader that runs on a worker thread of
// the global pool, so that reading a large reply costs the reply's thread no more than copying
// it. At most `window` bytes wait for the reader: past that, room() is 0 and the reply's thread
// reads no further until the reader has caught up and the waker, if one is set, is called.
// A body that stays within `inlineLimit` bytes (most replies: a poll that brings no events) is
// read by close() on the calling thread instead: a worker would cost more in wake-ups than the
// reading itself.
//
//     auto pipe = BodyPipe::create([reader](QByteArrayView piece) { return reader->feed(piece); });
//     pipe->put(reply->read(pipe->room()));      // as the body arrives
//     co_await pipe->close();                      // every piece read
//
// The reader runs one piece at a time, never two at once; it answers false to stop the reading
// (a bad body): later pieces are dropped and rejected() holds. Made and fed on one thread.
class BodyPipe : public std::enable_shared_from_this<BodyPipe> {
public:
    static constexpr qint64 defaultWindow = 1024 * 1024;
    static constexpr qint64 defaultInlineLimit = 64 * 1024;
    using Reader = std::function<bool(QByteArrayView)>;

    static std::shared_ptr<BodyPipe> create(Reader reader, qint64 window = defaultWindow,
                                            qint64 inlineLimit = defaultInlineLimit);
    ~BodyPipe();

    // How much may be put now.
    qint64 room();
    void put(QByteArray piece);
    // `wake` is called on `context`'s thread once room() has grown again after it was 0; it goes
    // with `context`.
    void setWaker(QObject* context, std::function<void()> wake);

    // No more pieces: finishes once every piece put has been read (or dropped).
    QFuture<void> close();
    // The pieces not yet read are dropped; the reader is called no more.
    void abandon();
    // The reader stopped the reading.
    bool rejected();

private:
    class Waker;

    BodyPipe(Reader reader, qint64 window, qint64 inlineLimit);
    void startWorkerLocked();
    void drain();
    void finishLocked();

    const Reader m_reader;
    const qint64 m_window;
    const qint64 m_inlineLimit;
    QMutex m_mutex;
    std::deque<QByteArray> m_queue;
    qint64 m_queued = 0;
    bool m_running = false;
    bool m_onWorker = false; // the body outgrew the inline limit: a worker reads it
    bool m_closed = false;
    bool m_dropping = false;
    bool m_rejected = false;
    bool m_finished = false;
    bool m_throttled = false;
    Waker* m_waker = nullptr;
    QPromise<void> m_done;
};

} // namespace fernholm

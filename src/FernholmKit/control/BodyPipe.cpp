#include "FernholmKit/control/BodyPipe.h"

#include <QThreadPool>

#include <algorithm>

namespace fernholm {

// Lives on the thread of the reply that feeds the pipe, as a child of the context given, so that
// the reader's thread can post to it for as long as it exists, and never after: the pipe forgets
// it, under the pipe's lock, before it goes, and a call still queued for it goes with it.
class BodyPipe::Waker : public QObject {
public:
    Waker(std::weak_ptr<BodyPipe> pipe, std::function<void()> wake, QObject* context)
        : QObject(context), m_pipe(std::move(pipe)), m_wake(std::move(wake)) {}
    ~Waker() override {
        if (const auto pipe = m_pipe.lock()) {
            const QMutexLocker lock(&pipe->m_mutex);
            if (pipe->m_waker == this) {
                pipe->m_waker = nullptr;
            }
        }
    }

    void fire() { m_wake(); }

private:
    std::weak_ptr<BodyPipe> m_pipe;
    std::function<void()> m_wake;
};

std::shared_ptr<BodyPipe> BodyPipe::create(Reader reader, qint64 window, qint64 inlineLimit) {
    return std::shared_ptr<BodyPipe>(new BodyPipe(std::move(reader), window, inlineLimit));
}

BodyPipe::BodyPipe(Reader reader, qint64 window, qint64 inlineLimit)
    : m_reader(std::move(reader)), m_window(std::max<qint64>(window, 1)),
      m_inlineLimit(std::clamp<qint64>(inlineLimit, 0, m_window - 1)) {
    m_done.start();
}

BodyPipe::~BodyPipe() = default;

qint64 BodyPipe::room() {
    const QMutexLocker lock(&m_mutex);
    const qint64 room = std::max<qint64>(m_window - m_queued, 0);
    if (room == 0) {
        m_throttled = true;
    }
    return room;
}

void BodyPipe::put(QByteArray piece) {
    if (piece.isEmpty()) {
        return;
    }
    const QMutexLocker lock(&m_mutex);
    if (m_dropping || m_rejected || m_closed) {
        return;
    }
    m_queued += piece.size();
    m_queue.push_back(std::move(piece));
    if (m_queued > m_inlineLimit) {
        m_onWorker = true;
    }
    if (m_onWorker && !m_running) {
        startWorkerLocked();
    }
}

void BodyPipe::startWorkerLocked() {
    m_running = true;
    QThreadPool::globalInstance()->start([self = shared_from_this()] { self->drain(); });
}

void BodyPipe::setWaker(QObject* context, std::function<void()> wake) {
    auto* waker = new Waker(weak_from_this(), std::move(wake), context);
    const QMutexLocker lock(&m_mutex);
    m_waker = waker;
}

QFuture<void> BodyPipe::close() {
    QMutexLocker lock(&m_mutex);
    m_closed = true;
    if (!m_onWorker) {
        // Small enough to read here and now; no worker has seen any of it.
        std::deque<QByteArray> pieces;
        pieces.swap(m_queue);
        m_queued = 0;
        lock.unlock();
        bool more = true;
        for (const QByteArray& piece : pieces) {
            if (!(more = m_reader(piece))) {
                break;
            }
        }
        lock.relock();
        if (!more) {
            m_rejected = true;
        }
    }
    if (!m_running) {
        finishLocked();
    }
    return m_done.future();
}

void BodyPipe::abandon() {
    const QMutexLocker lock(&m_mutex);
    m_dropping = true;
    m_queue.clear();
    m_queued = 0;
    if (!m_running) {
        finishLocked();
    }
}

bool BodyPipe::rejected() {
    const QMutexLocker lock(&m_mutex);
    return m_rejected;
}

void BodyPipe::finishLocked() {
    if (!m_finished) {
        m_finished = true;
        m_done.finish();
    }
}

void BodyPipe::drain() {
    for (;;) {
        QByteArray piece;
        {
            const QMutexLocker lock(&m_mutex);
            if (m_queue.empty()) {
                m_running = false;
                if (m_closed || m_dropping) {
                    finishLocked();
                }
                return;
            }
            piece = std::move(m_queue.front());
            m_queue.pop_front();
        }
        const bool more = m_reader(piece);
        const QMutexLocker lock(&m_mutex);
        m_queued = std::max<qint64>(m_queued - piece.size(), 0); // abandon() may have zeroed it meanwhile
        if (!more) {
            m_rejected = true;
            m_queue.clear();
            m_queued = 0;
        }
        // The reply's thread stopped reading when the window was full: it reads on once half of
        // it is free again, or at once when the body was rejected, so that it can give up.
        if (m_throttled && m_waker && (m_queued <= m_window / 2 || m_rejected)) {
            m_throttled = false;
            Waker* waker = m_waker;
            QMetaObject::invokeMethod(
                waker, [waker] { waker->fire(); }, Qt::QueuedConnection);
        }
    }
}

} // namespace fernholm

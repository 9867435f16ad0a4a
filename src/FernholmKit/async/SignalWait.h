#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>
#include <coroutine>
#include <utility>

namespace fernholm {

// An awaitable that ends on the first emission of a signal, when its sender is destroyed, or when
// the time-out (if any) runs out, and resumes its coroutine exactly once.
//
// Works around QCoro 0.8's qCoro(sender, signal, timeout): its awaiter connects queued with the
// sender as context, so when the time-out wins the coroutine goes on and frees the awaiter, while an
// emission queued just before is still delivered to it (a crash in QTimer::stop() on a freed
// awaiter, seen at start-up on a busy machine). Here the wait is itself the receiver and lives in the
// awaiting frame: a queued emission left over when the frame ends is dropped with it, and a wait
// that has ended ignores whatever still arrives.
//
// Await it by name, so that it lives as long as the frame's scope:
//     SignalWait settled(&watch, &Watch::settled, 100ms);
//     if (co_await settled) { … }
class SignalWait : public QObject {
public:
    template <typename Sender, typename Signal>
    SignalWait(Sender* sender, Signal signal, std::chrono::milliseconds timeout = std::chrono::milliseconds(-1)) {
        if (!sender) {
            m_done = true;
            return;
        }
        m_emission = connect(
            sender, signal, this, [this] { finish(true); }, Qt::QueuedConnection);
        m_end = connect(
            sender, &QObject::destroyed, this, [this] { finish(false); }, Qt::QueuedConnection);
        if (timeout.count() >= 0) {
            m_timer.setSingleShot(true);
            m_timer.setInterval(timeout);
            connect(&m_timer, &QTimer::timeout, this, [this] { finish(false); });
            m_timer.start();
        }
    }
    SignalWait(const SignalWait&) = delete;
    SignalWait& operator=(const SignalWait&) = delete;

    // Resumes with true when the signal came, false on the time-out or the sender's end.
    auto operator co_await() noexcept {
        struct Awaiter {
            SignalWait* wait;
            bool await_ready() const noexcept { return wait->m_done; }
            void await_suspend(std::coroutine_handle<> waiting) noexcept { wait->m_waiting = waiting; }
            bool await_resume() const noexcept { return wait->m_emitted; }
        };
        return Awaiter{this};
    }

private:
    void finish(bool emitted) {
        if (m_done) {
            return;
        }
        m_done = true;
        m_emitted = emitted;
        m_timer.stop();
        disconnect(m_emission);
        disconnect(m_end);
        if (auto waiting = std::exchange(m_waiting, {})) {
            waiting.resume();
        }
    }

    QTimer m_timer;
    QMetaObject::Connection m_emission;
    QMetaObject::Connection m_end;
    std::coroutine_handle<> m_waiting;
    bool m_done = false;
    bool m_emitted = false;
};

} // namespace fernholm

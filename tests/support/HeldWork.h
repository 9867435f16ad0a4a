#pragma once

#include "FernholmKit/async/BlockingWork.h"

#include <QSemaphore>
#include <QThreadPool>

#include <memory>

namespace fernholm::test {

// Every thread of the pool for work that waits (blockingWork) kept busy until release() or the
// end of this object, so that work given to the pool meanwhile waits for its turn:
//
//     HeldWork held;
//     keeper.keep(note);  // its write is queued behind the held threads
//     held.release();
//
// The holders share the semaphores: one may only come to wait after the holder object is gone,
// and a semaphore on a stack that has gone would hold it, and the pool at exit, for ever.
class HeldWork {
public:
    // Returns once every thread is held (false from held() if they did not all start in time).
    HeldWork() : m_threads(blockingWork().maxThreadCount()) {
        for (int i = 0; i < m_threads; ++i) {
            blockingWork().start([hold = m_hold, started = m_started] {
                started->release();
                hold->acquire();
            });
        }
        m_held = m_started->tryAcquire(m_threads, 30'000);
    }
    ~HeldWork() { release(); }
    HeldWork(const HeldWork&) = delete;
    HeldWork& operator=(const HeldWork&) = delete;

    bool held() const { return m_held; }
    void release() {
        if (!m_released) {
            m_released = true;
            m_hold->release(m_threads);
        }
    }

private:
    const int m_threads;
    const std::shared_ptr<QSemaphore> m_hold = std::make_shared<QSemaphore>();
    const std::shared_ptr<QSemaphore> m_started = std::make_shared<QSemaphore>();
    bool m_held = false;
    bool m_released = false;
};

} // namespace fernholm::test

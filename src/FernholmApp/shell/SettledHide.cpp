#include "FernholmApp/shell/SettledHide.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QThread>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <memory>
#include <vector>

namespace fernholm {

namespace {

// The first update may be one Qt owed for a frame answered before the painting was held, while a
// later frame still awaits its answer. An update asked for after that one comes only once no frame
// is awaited: from then on nothing is drawn.
constexpr int answersNeeded = 2;

// One update that `window` was asked for has come: asks for the next while more are needed.
// Whether the window's frames are now all answered.
bool settledBy(QWindow* window, int& answers) {
    if (++answers < answersNeeded) {
        window->requestUpdate();
        return false;
    }
    return true;
}

// Catches the updates a window was asked for at the end, and keeps them from painting.
class UpdateCatcher final : public QObject {
public:
    explicit UpdateCatcher(QWindow* window) : window(window) { window->installEventFilter(this); }

    QPointer<QWindow> window;
    bool answered = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window && event->type() == QEvent::UpdateRequest) {
            answered = settledBy(window, m_answers);
            return true;
        }
        return false;
    }

private:
    int m_answers = 0;
};

} // namespace

SettledHide::SettledHide(QWidget* window, bool wait, std::chrono::milliseconds bound)
    : QObject(window), m_window(window), m_wait(wait) {
    m_bound.setSingleShot(true);
    m_bound.setInterval(bound);
    connect(&m_bound, &QTimer::timeout, this, &SettledHide::finish);
}

SettledHide::~SettledHide() {
    stopWaiting();
}

void SettledHide::hide() {
    if (m_pending) {
        return;
    }
    QWindow* handle = m_window->windowHandle();
    if (!m_wait || !m_window->isVisible() || !handle || !handle->handle()) {
        m_window->hide();
        return;
    }
    m_pending = true;
    m_answers = 0;
    m_handle = handle;
    m_handle->installEventFilter(this);
    m_window->setUpdatesEnabled(false);
    m_bound.start();
    m_handle->requestUpdate();
}

void SettledHide::cancel() {
    if (!m_pending) {
        return;
    }
    stopWaiting();
    m_window->setUpdatesEnabled(true);
}

bool SettledHide::eventFilter(QObject* watched, QEvent* event) {
    if (m_pending && watched == m_handle && event->type() == QEvent::UpdateRequest) {
        if (settledBy(m_handle, m_answers)) {
            // Within the update's delivery: hide now, before anything draws again.
            finish();
        }
        return true;
    }
    return false;
}

void SettledHide::finish() {
    if (!m_pending) {
        return;
    }
    stopWaiting();
    m_window->hide();
    // Hidden, the window draws nothing; shown again, it paints afresh.
    m_window->setUpdatesEnabled(true);
}

void SettledHide::stopWaiting() {
    m_pending = false;
    m_bound.stop();
    if (m_handle) {
        m_handle->removeEventFilter(this);
    }
    m_handle.clear();
}

void SettledHide::settleAll(std::chrono::milliseconds bound, bool wait) {
    if (!wait) {
        return;
    }
    std::vector<std::unique_ptr<UpdateCatcher>> catchers;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        QWindow* window = widget->windowHandle();
        if (!widget->isVisible() || !window || !window->handle()) {
            continue;
        }
        widget->setUpdatesEnabled(false);
        catchers.push_back(std::make_unique<UpdateCatcher>(window));
        window->requestUpdate();
    }
    const auto waiting = [&catchers] {
        return std::any_of(catchers.begin(), catchers.end(),
                           [](const auto& catcher) { return !catcher->answered && catcher->window; });
    };
    const QDeadlineTimer deadline(bound);
    while (waiting() && !deadline.hasExpired()) {
        // Queued calls only (the Wayland client delivers the frame answer, and the update, as
        // such): no timer, socket or input of the program is served after its end.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        if (waiting()) {
            QThread::msleep(1);
        }
    }
}

} // namespace fernholm

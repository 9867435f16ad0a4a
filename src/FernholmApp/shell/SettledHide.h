#pragma once

#include "FernholmApp/model/WindowActivator.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>

class QWidget;
class QWindow;

namespace fernholm {

// Hides a top-level window only once the compositor has answered the last frame it drew.
//
// Qt 6.4's Wayland client takes the compositor's "frame shown" on a thread of its own and frees
// its handle of that frame there, while hiding or ending the window frees the same handle on the
// GUI thread if the answer is still awaited. When the two meet, libwayland aborts the program
// ("wl_proxy_unref: Assertion `proxy->refcount > 0' failed"): a close to the tray, a panel put
// away or the end of the program could crash it, on a busy machine most of all. So the window's
// painting is held (no new frame is drawn), an update is asked of it, and Qt delivers that update
// only once the frame awaited has been answered, or at once when none is awaited; asked twice, the
// second update proves no frame is awaited any more; then the window goes. A compositor that does
// not answer (a covered window may never be drawn) is waited for `bound` at most.
//
// Elsewhere than on Qt's Wayland platform nothing is awaited: hide() hides at once.
class SettledHide final : public QObject {
public:
    static constexpr std::chrono::milliseconds bound{250};

    // `wait`: whether to wait for the frame at all (tests ask for it on other platforms).
    explicit SettledHide(QWidget* window, bool wait = onWaylandPlatform(),
                         std::chrono::milliseconds bound = SettledHide::bound);
    ~SettledHide() override;

    // Hides the window once its last frame is answered, or after the bound.
    void hide();
    // A hide still waiting is called off, and the window paints again; the window stays.
    void cancel();
    bool isPending() const { return m_pending; }

    // Before the program's windows end: every shown top-level window waits, on this thread and
    // without running the event loop, until its last frame is answered, at most `bound` in all.
    // Their painting stays held, so nothing new is drawn before they go.
    static void settleAll(std::chrono::milliseconds bound, bool wait = onWaylandPlatform());

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void finish();
    void stopWaiting();

    QWidget* m_window;
    bool m_wait;
    bool m_pending = false;
    int m_answers = 0;
    QPointer<QWindow> m_handle;
    QTimer m_bound;
};

} // namespace fernholm

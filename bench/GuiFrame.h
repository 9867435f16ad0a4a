#pragma once

// What one user action or poll costs the GUI thread, measured the way a frame pays for it: the
// action itself, then the work it queued for the same turn of the event loop (posted calls,
// layout requests and the relayouts they set off, deferred deletions, the repaint of what
// changed). Shared by the benchmarks that time actions on real pages, offscreen.

#include "ThreadCpu.h"

#include <QCoreApplication>
#include <QEvent>

namespace fernholm::bench {

// The rest of the frame: what the event loop delivers before it next waits. Each round may post
// more (a relayout asks its parent for one, a queued call posts another), so a few are run;
// widgets post their repaints as update requests, so the paint of the changed region is in here,
// and so are the timers due at once (zero-time timers: a size change a text layout reports on
// the next turn, a queued rebuild).
inline void finishFrame() {
    for (int round = 0; round < 6; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

} // namespace fernholm::bench

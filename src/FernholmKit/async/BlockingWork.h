#pragma once

class QThreadPool;

namespace fernholm {

// Where work that waits runs (a process, the disk, the display server), and work too long for the
// application's thread (decoding a backlog of events).
//
//     QFuture<bool> done = QtConcurrent::run(&blockingWork(), [path] { return write(path); });
//
// Never on Qt's global pool: the raster engine splits a large blended fill across the global
// pool's threads and waits for the parts, so a global pool full of waiting work holds the
// window's painting until that work ends. Made on the application's thread, the pool goes with
// the application, waiting for its work as the global pool does.
QThreadPool& blockingWork();

} // namespace fernholm

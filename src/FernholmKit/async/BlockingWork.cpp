#include "FernholmKit/async/BlockingWork.h"

#include <QCoreApplication>
#include <QMutex>
#include <QPointer>
#include <QThread>
#include <QThreadPool>

#include <algorithm>

namespace fernholm {

QThreadPool& blockingWork() {
    static QMutex mutex;
    static QPointer<QThreadPool> pool;
    const QMutexLocker lock(&mutex);
    if (!pool) {
        QCoreApplication* app = QCoreApplication::instance();
        // Off the application's thread, or without one, the pool stays for the process's life.
        pool = new QThreadPool(app && QThread::currentThread() == app->thread() ? app : nullptr);
        pool->setObjectName(QStringLiteral("BlockingWork"));
        // Waiting work takes no processor: as many at once as are asked for, within reason.
        pool->setMaxThreadCount(std::max(8, QThread::idealThreadCount()));
    }
    return *pool;
}

} // namespace fernholm

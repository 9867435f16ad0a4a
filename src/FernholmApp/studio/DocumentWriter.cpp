/*
 * Writes a document's bytes to a file, either right away on the calling thread or as a task on the
 * shared blocking-work pool.
 */
#include "FernholmApp/studio/DocumentWriter.h"

#include "FernholmKit/async/BlockingWork.h"
#include "FernholmKit/platform/FileWriter.h"

#include <QtConcurrent/QtConcurrentRun>

namespace fernholm {

std::optional<QString> writeDocument(const QString& path, const QByteArray& bytes) {
    return writeWholeFile(path, bytes);
}

QFuture<std::optional<QString>> writeDocumentInBackground(const QString& path, const QByteArray& bytes) {
    // The lambda captures path and bytes by value, so the task keeps its own copies.
    return QtConcurrent::run(&blockingWork(), [path, bytes] { return writeDocument(path, bytes); });
}

} // namespace fernholm

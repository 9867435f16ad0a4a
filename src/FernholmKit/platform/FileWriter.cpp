#include "FernholmKit/platform/FileWriter.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <unistd.h>

namespace fernholm {

std::optional<QString> writeWholeFile(const QString& path, QByteArrayView bytes,
                                      std::optional<QFileDevice::Permissions> permissions) {
    // Every early return below leaves the new file uncommitted, and QSaveFile then removes it.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return file.errorString();
    }
    if (permissions && !file.setPermissions(*permissions)) {
        return file.errorString();
    }
    // The bytes go straight to the new file, not through QFileDevice's buffer: Qt 6.4's
    // QSaveFile::commit() puts the file in place even when the flush it makes first fails (a full
    // disk gives ENOSPC there), leaving a short file, often an empty one, where the old one was.
    // Written here, every failure is seen while the old file still stands, with the system's own
    // reason (QFileDevice reports a write cut short after some bytes as an "Unknown error").
    const int fd = file.handle();
    const char* next = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, next, static_cast<size_t>(left));
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return written < 0 ? qt_error_string(errno) : QStringLiteral("the file took no more bytes");
        }
        next += written;
        left -= written;
    }
    // A file system that allocates late (ext4, XFS) may report the full disk only now.
    if (::fsync(fd) != 0) {
        return qt_error_string(errno);
    }
    if (file.size() != bytes.size()) {
        return QStringLiteral("only %1 of %2 bytes were written").arg(file.size()).arg(bytes.size());
    }
    if (!file.commit()) {
        return file.errorString();
    }
    return std::nullopt;
}

std::optional<QString> removeFile(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink()) {
        return std::nullopt;
    }
    QFile file(path);
    if (!file.remove()) {
        return file.errorString();
    }
    return std::nullopt;
}

} // namespace fernholm

#pragma once

#include <QByteArrayView>
#include <QFileDevice>
#include <QString>

#include <optional>

namespace fernholm {

// Writes `bytes` as the whole of the file at `path`, or fails and leaves whatever file was there
// as it was: the bytes go to a new file beside it, which takes the path's place only once every
// byte is known to be on the disk. Answers the system's reason when it fails, nothing when it
// worked. `permissions` are set on the new file before it takes the path's place; without them a
// file that was there keeps its own, and a new one gets the default. The folder must exist.
//
//     if (const std::optional<QString> failure = writeWholeFile(path, bytes)) {
//         report(*failure); // the old file still stands
//     }
//
// Blocks while the disk takes the bytes; any thread, one writer per path at a time.
std::optional<QString> writeWholeFile(const QString& path, QByteArrayView bytes,
                                      std::optional<QFileDevice::Permissions> permissions = std::nullopt);

// Removes the file at `path`, a link to nowhere included: nothing when it is gone (or was never
// there), else the system's reason. Blocks while the disk answers; any thread.
std::optional<QString> removeFile(const QString& path);

} // namespace fernholm

/*
 * Marks a folder as one that backup programs skip by putting a tag file in it, tells whether the
 * mark is there, and takes it away again. A folder counts as marked only when its tag file begins
 * with the exact signature bytes; any text after them is ignored.
 */
#include "FernholmKit/platform/BackupExclusion.h"

#include "FernholmKit/platform/FileWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace fernholm {

const QByteArray CacheDirectoryTag::signature = QByteArrayLiteral("Signature: 8a477f597d28d172789f06886806bc55");
const QString CacheDirectoryTag::fileName = QStringLiteral("CACHEDIR.TAG");

bool CacheDirectoryTag::isExcluded(const QString& folder) const {
    QFile tag(QDir(folder).filePath(fileName));
    if (!tag.open(QIODevice::ReadOnly)) {
        return false;
    }
    return tag.read(signature.size()) == signature;
}

bool CacheDirectoryTag::setExcluded(const QString& folder, bool excluded) {
    const QString path = QDir(folder).filePath(fileName);
    if (!excluded) {
        const QFileInfo info(path);
        // A dangling symbolic link does not exist to QFileInfo but is still a link, so it is
        // removed rather than reported as already gone.
        if (!info.exists() && !info.isSymLink()) {
            return true;
        }
        return QFile::remove(path);
    }
    // A tag that already starts with the signature is left as it is and not rewritten.
    if (isExcluded(folder)) {
        return true;
    }
    // writeWholeFile yields a value only when it fails, so its absence means success.
    return !writeWholeFile(path, signature + "\n"
                                             "# This file is a cache directory tag created by Tarvine.\n"
                                             "# Backup programs that honour it skip this folder: it holds temporary\n"
                                             "# or sensitive data that is not worth or not safe to back up.\n");
}

} // namespace fernholm

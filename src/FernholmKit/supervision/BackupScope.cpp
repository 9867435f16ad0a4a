/*
 * Prepares the gateway's data folder for backups and names where its moved files live. The data
 * folder itself is marked as kept, its "transient" and "certs" subfolders are created owner-only
 * and marked as excluded, and the files listed by movedFiles are moved into "transient".
 * environment() derives the same target paths for the child's environment, so a moved file and the
 * variable naming it agree. write() wraps apply() as a WriteBehind write.
 */
#include "FernholmKit/supervision/BackupScope.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace fernholm {

namespace {

const QString transient = QStringLiteral("transient");

// Makes the parent path first because mkdir creates only the last level; the three owner flags
// give 0700. A folder that cannot be made is ignored here and does not change apply's answer.
void makeOwnerOnlyFolder(const QString& path) {
    if (QFileInfo(path).isDir()) {
        return; // an existing folder is taken as it is
    }
    const QFileInfo info(path);
    QDir().mkpath(info.absolutePath());
    QDir().mkdir(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace

QMap<QString, QString> BackupScope::movedFiles() {
    return {{QStringLiteral("TARVINE_VAULT_STORE"), QStringLiteral("_vault_store.json")},
            {QStringLiteral("TARVINE_DETAIL_LOG"), QStringLiteral("_detail.jsonl")}};
}

QStringList BackupScope::excluded(const QString& dataFolder) {
    const QDir folder(dataFolder);
    return {folder.filePath(transient), folder.filePath(QStringLiteral("certs"))};
}

QMap<QString, QString> BackupScope::environment(const QString& dataFolder) {
    // For a data folder "/d", TARVINE_VAULT_STORE maps to "/d/transient/_vault_store.json".
    const QDir folder(QDir(dataFolder).filePath(transient));
    QMap<QString, QString> environment;
    const auto files = movedFiles();
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        environment.insert(it.key(), folder.filePath(it.value()));
    }
    return environment;
}

bool BackupScope::apply(const QString& dataFolder) {
    // The default exclusion is a CacheDirectoryTag; the two-argument form takes any other
    // BackupExclusion.
    CacheDirectoryTag tag;
    return apply(dataFolder, tag);
}

WriteBehind::Write BackupScope::write(const QString& dataFolder) {
    // Captures the folder by value, since the write may run later on another thread; nothing means
    // success.
    return [dataFolder]() -> std::optional<QString> {
        if (apply(dataFolder)) {
            return std::nullopt;
        }
        return QStringLiteral("a folder could not be kept out of backups");
    };
}

bool BackupScope::apply(const QString& dataFolder, BackupExclusion& exclusion) {
    // Once any setting fails, ok stays false, but the loop goes on so every folder is still tried.
    bool ok = exclusion.setExcluded(dataFolder, false);
    for (const QString& folder : excluded(dataFolder)) {
        makeOwnerOnlyFolder(folder);
        if (!exclusion.setExcluded(folder, true)) {
            ok = false;
        }
    }
    const QDir root(dataFolder);
    const QDir target(root.filePath(transient));
    const auto files = movedFiles();
    // Iterating a QMap yields its values, here the file names.
    for (const QString& name : files) {
        const QString from = root.filePath(name);
        const QString to = target.filePath(name);
        // A file already in "transient" is the newer one; the old copy stays where it is.
        if (QFileInfo(from).isFile() && !QFileInfo::exists(to)) {
            // The rename's result is ignored: a file left in place does not change the answer.
            QFile::rename(from, to);
        }
    }
    return ok;
}

} // namespace fernholm

#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

namespace fernholm::test {

// The processes whose command line names `folder`, by identifier: the gateways a program launched
// from a stand-in checkout, so that a test of the built program can say none is left.
inline QStringList processesUnder(const QString& folder) {
    QStringList found;
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains(folder.toLocal8Bit())) {
            found.append(pid);
        }
    }
    return found;
}

} // namespace fernholm::test

#pragma once

#include "FernholmKit/async/WriteBehind.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fernholm::test {

// Holds the thread every WriteBehind writes on, as a disk that stops answering would: a write into a
// FIFO that no one reads, which waits in open() until release() reads it. Every write wished after
// it waits behind it. Released at its end at the latest.
class StuckWriter {
public:
    StuckWriter() {
        m_fifo = m_folder.filePath(QStringLiteral("stuck"));
        m_made = ::mkfifo(QFile::encodeName(m_fifo).constData(), 0600) == 0;
        if (m_made) {
            m_writes.wish([fifo = m_fifo]() -> std::optional<QString> {
                QFile file(fifo);
                if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
                    return file.errorString();
                }
                file.write("x");
                return std::nullopt;
            });
        }
    }
    ~StuckWriter() { release(); }
    StuckWriter(const StuckWriter&) = delete;
    StuckWriter& operator=(const StuckWriter&) = delete;

    bool active() const { return m_made; }
    // Reads the FIFO to its end, so that the write into it ends.
    void release() {
        if (!m_made || m_released) {
            return;
        }
        m_released = true;
        const int fd = ::open(QFile::encodeName(m_fifo).constData(), O_RDONLY);
        if (fd >= 0) {
            char byte = 0;
            while (::read(fd, &byte, 1) > 0) {
            }
            ::close(fd);
        }
    }
    WriteBehind& writes() { return m_writes; }

private:
    QTemporaryDir m_folder;
    QString m_fifo;
    bool m_made = false;
    bool m_released = false;
    WriteBehind m_writes{QStringLiteral("a FIFO no one reads")};
};

} // namespace fernholm::test

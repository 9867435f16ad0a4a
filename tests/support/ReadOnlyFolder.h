#pragma once

#include <QFile>
#include <QString>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace fernholm::test {

// While it lives, nothing can be made, removed or renamed in a folder, by root too: its
// permissions say read-only, and for root, whom permissions do not stop, the file system marks it
// immutable. active() says whether that held (an immutable mark needs a file system that keeps
// one, such as ext4, and root's right to set it).
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(QString path) : m_path(std::move(path)) {
        m_before = QFile::permissions(m_path);
        const bool readOnly =
            QFile::setPermissions(m_path, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadUser | QFile::ExeUser);
        m_active = readOnly && (::geteuid() != 0 || setImmutable(true));
    }
    ~ReadOnlyFolder() {
        if (::geteuid() == 0) {
            setImmutable(false);
        }
        QFile::setPermissions(m_path, m_before);
    }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    bool active() const { return m_active; }

private:
    bool setImmutable(bool on) const {
        const int fd = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_DIRECTORY);
        if (fd < 0) {
            return false;
        }
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (done) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return done;
    }

    QString m_path;
    QFile::Permissions m_before;
    bool m_active = false;
};

} // namespace fernholm::test

#include "support/LoopbackPort.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QRandomGenerator>
#include <QTcpServer>

#include <deque>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace fernholm::test {

namespace {

// Below these the ports are left to well-known services; our own program's 9090 is among them.
constexpr int lowestPort = 15'000;
// Ports picked long ago are no longer in use by a test; their locks go so as not to run out of
// descriptors in a long test.
constexpr std::size_t heldLocks = 128;

int kernelPick() {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

// The first port the kernel hands to outgoing connections and to listeners on port 0.
int firstEphemeralPort() {
    QFile range(QStringLiteral("/proc/sys/net/ipv4/ip_local_port_range"));
    if (!range.open(QIODevice::ReadOnly)) {
        return 0;
    }
    bool ok = false;
    const int first = QString::fromLatin1(range.readAll()).simplified().section(u' ', 0, 0).toInt(&ok);
    return ok ? first : 0;
}

// The lock's descriptor, or -1 when another process (or an earlier pick here) holds it.
int lockPort(const QDir& folder, int port) {
    const QByteArray path = QFile::encodeName(folder.filePath(QString::number(port)));
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        return -1;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool listenable(int port) {
    QTcpServer server; // with SO_REUSEADDR, as every listener of the suite
    return server.listen(QHostAddress::LocalHost, static_cast<quint16>(port));
}

} // namespace

int freeLoopbackPort() {
    static std::deque<int> held;
    const int end = firstEphemeralPort();
    const QDir folder(QDir::temp().filePath(QStringLiteral("fernholm-test-ports-%1").arg(::getuid())));
    if (end - lowestPort < 1'000 || !QDir().mkpath(folder.path())) {
        return kernelPick();
    }
    const int span = end - lowestPort;
    const int start = static_cast<int>(QRandomGenerator::global()->bounded(span));
    for (int step = 0; step < span; ++step) {
        const int port = lowestPort + (start + step) % span;
        const int fd = lockPort(folder, port);
        if (fd < 0) {
            continue;
        }
        if (!listenable(port)) {
            ::close(fd);
            continue;
        }
        held.push_back(fd);
        if (held.size() > heldLocks) {
            ::close(held.front());
            held.pop_front();
        }
        return port;
    }
    return kernelPick();
}

} // namespace fernholm::test

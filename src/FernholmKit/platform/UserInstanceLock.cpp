/*
 * Keeps one running instance per user and lets later launches hand their activation to it. claim()
 * takes an exclusive flock on a lock file in a private folder, and the holder then listens on a
 * local socket in the same folder. A launch that finds the lock taken connects there, sends
 * "activate" with an optional token and waits for "ok". The holder answers each such line and
 * emits activationRequested(). The lock lasts until the object is destroyed, which first stops
 * listening and then closes the lock descriptor.
 */
#include "FernholmKit/platform/UserInstanceLock.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fernholm {

namespace {

const QByteArray activatePrefix = QByteArrayLiteral("activate");
const QByteArray answer = QByteArrayLiteral("ok\n");
// Caps a read line, and the bytes buffered without a newline before the holder drops the
// connection.
constexpr qsizetype longestLine = 512;

QString systemError(const QString& what, int error) {
    return QStringLiteral("%1: %2").arg(what, QString::fromLocal8Bit(std::strerror(error)));
}

// A folder that is this user's own and that nobody else may enter or write to; links are not
// followed, so a folder given by someone else through a link does not pass.
bool isPrivateFolder(const QString& path, QString* why) {
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) {
        if (why) {
            *why = systemError(path, errno);
        }
        return false;
    }
    // Any group or other bit refuses: 0755 & 077 is 055, so refused, while 0700 passes. lstat
    // reports a link itself, which never counts as a folder here.
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::getuid() || (info.st_mode & 077) != 0) {
        if (why) {
            *why = QStringLiteral("%1 is not a folder of this user's that only this user may enter").arg(path);
        }
        return false;
    }
    return true;
}

// Activation tokens are short printable text; anything else is not passed on.
QString cleanToken(const QByteArray& bytes) {
    for (const char c : bytes) {
        // One bad byte empties the whole token, and a space counts as bad: "activate a b" gives
        // the token "a b", which comes out empty.
        if (c <= ' ' || c > '~') {
            return {};
        }
    }
    return QString::fromLatin1(bytes);
}

} // namespace

UserInstanceLock::UserInstanceLock(QString folder, QObject* parent)
    : SingleInstance(parent), m_folder(std::move(folder)) {}

UserInstanceLock::~UserInstanceLock() {
    // The server goes before the lock is released, so an instance taking the lock next does not
    // meet this one still listening at the socket name.
    stopListening();
    if (m_lock >= 0) {
        ::close(m_lock);
    }
}

std::optional<QString> UserInstanceLock::privateFolder(const QMap<QString, QString>& env, QString* why) {
    const QString runtime = env.value(QStringLiteral("XDG_RUNTIME_DIR"));
    // The runtime folder is used as it is, without a subfolder; failing the check here only falls
    // through, with no reason recorded.
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) && isPrivateFolder(runtime, nullptr)) {
        return QDir::cleanPath(runtime);
    }
    QString cache = env.value(QStringLiteral("XDG_CACHE_HOME"));
    if (cache.isEmpty() || QDir::isRelativePath(cache)) {
        const QString home = env.value(QStringLiteral("HOME"));
        if (home.isEmpty() || QDir::isRelativePath(home)) {
            if (why) {
                *why = QStringLiteral("neither XDG_RUNTIME_DIR, XDG_CACHE_HOME nor HOME names a usable folder");
            }
            return std::nullopt;
        }
        // Example: HOME=/home/u and no XDG variables give /home/u/.cache/com.orvendale.tarvine.
        cache = QDir(home).filePath(QStringLiteral(".cache"));
    }
    if (!QDir().mkpath(cache)) {
        if (why) {
            *why = QStringLiteral("%1 could not be made").arg(cache);
        }
        return std::nullopt;
    }
    const QString folder = QDir(QDir::cleanPath(cache)).filePath(QStringLiteral("com.orvendale.tarvine"));
    const QByteArray encoded = QFile::encodeName(folder);
    // EEXIST is accepted so later runs reuse the folder; the checks below decide whether it may be
    // used.
    if (::mkdir(encoded.constData(), 0700) != 0 && errno != EEXIST) {
        if (why) {
            *why = systemError(folder, errno);
        }
        return std::nullopt;
    }
    // A folder of ours made with a wider mask (or by an older version) is narrowed; one that is
    // someone else's, or a link, is refused below.
    struct stat info {};
    if (::lstat(encoded.constData(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid() &&
        (info.st_mode & 077) != 0) {
        ::chmod(encoded.constData(), 0700);
    }
    // Refuses a link, a non-folder or a folder owned by another user, with the reason in why.
    if (!isPrivateFolder(folder, why)) {
        return std::nullopt;
    }
    return folder;
}

QString UserInstanceLock::lockPath() const {
    return QDir(m_folder).filePath(lockName);
}

QString UserInstanceLock::socketPath() const {
    return QDir(m_folder).filePath(socketName);
}

SingleInstance::Claim UserInstanceLock::claim(const QString& token, std::chrono::milliseconds wait) {
    // A second claim while holding the lock answers first again without reopening anything.
    if (m_lock >= 0) {
        return Claim::first;
    }
    // Never unlinked: a lock file replaced while someone waits on the old one would let two in.
    const int lock = ::open(QFile::encodeName(lockPath()).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lock < 0) {
        m_failure = systemError(lockPath(), errno);
        return Claim::failed;
    }
    const QDeadlineTimer deadline(wait);
    for (;;) {
        // Non-blocking so the loop can try a hand-over between attempts. Example: a wait of zero
        // tries the lock once, makes no hand-over and answers busy.
        if (::flock(lock, LOCK_EX | LOCK_NB) == 0) {
            m_lock = lock;
            // The claim counts as first only once the socket is listening.
            return listen() ? Claim::first : Claim::failed;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) {
            m_failure = systemError(lockPath(), errno);
            ::close(lock);
            return Claim::failed;
        }
        if (handOver(token, std::chrono::milliseconds(deadline.remainingTime()))) {
            ::close(lock);
            return Claim::handedOver;
        }
        if (deadline.hasExpired()) {
            ::close(lock);
            m_failure = QStringLiteral("another instance holds %1 and did not answer").arg(lockPath());
            return Claim::busy;
        }
        // The holder is quitting (it no longer listens) or still starting: look again shortly.
        QThread::msleep(50);
    }
}

// Every step shares one deadline built from wait, so the whole exchange is bounded, not each step
// on its own.
bool UserInstanceLock::handOver(const QString& token, std::chrono::milliseconds wait) {
    if (wait.count() <= 0) {
        return false;
    }
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    const QDeadlineTimer deadline(wait);
    if (!socket.waitForConnected(static_cast<int>(deadline.remainingTime()))) {
        return false;
    }
    QByteArray line = activatePrefix;
    if (!token.isEmpty()) {
        line += ' ' + token.toLatin1();
    }
    socket.write(line + '\n');
    if (!socket.waitForBytesWritten(static_cast<int>(deadline.remainingTime()))) {
        return false;
    }
    // The holder reads the line from its event loop: still starting, it answers once that runs.
    while (!socket.canReadLine()) {
        if (deadline.hasExpired() || !socket.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) {
            return false;
        }
    }
    // Only the exact line "ok\n" counts as a hand-over.
    return socket.readLine(longestLine) == answer;
}

bool UserInstanceLock::listen() {
    // The claim is ours, so whatever lies at the socket's name was left by an instance that is gone.
    QLocalServer::removeServer(socketPath());
    m_server = new QLocalServer(this);
    // Limits the socket to this user.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(socketPath())) {
        m_failure = QStringLiteral("%1: %2").arg(socketPath(), m_server->errorString());
        delete m_server;
        m_server = nullptr;
        return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, &UserInstanceLock::serve);
    return true;
}

void UserInstanceLock::serve() {
    // Drains every pending connection; the sockets are children of this object and are deleted on
    // disconnect.
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // Runs on each readyRead and once right away, because data may already be buffered.
        // Example: "activate abc\n" emits "abc", "activate\n" emits an empty token, and "activated
        // x\n" aborts.
        const auto read = [this, socket] {
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() > longestLine) {
                    socket->abort();
                }
                return;
            }
            const QByteArray line = socket->readLine(longestLine).trimmed();
            const qsizetype space = line.indexOf(' ');
            const QByteArray word = space < 0 ? line : line.left(space);
            if (word != activatePrefix) {
                socket->abort();
                return;
            }
            // The answer is written and the socket closed before the signal, so the reply is
            // queued whatever the connected slots do.
            socket->write(answer);
            socket->disconnectFromServer();
            Q_EMIT activationRequested(space < 0 ? QString() : cleanToken(line.mid(space + 1)));
        };
        connect(socket, &QLocalSocket::readyRead, this, read);
        read();
    }
}

void UserInstanceLock::stopListening() {
    // Connections already accepted stay open until they disconnect.
    if (m_server) {
        m_server->close();
        delete m_server;
        m_server = nullptr;
    }
}

} // namespace fernholm

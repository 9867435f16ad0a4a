/*
 * Carries out one loopback request as a QNetworkReply. start, queued from the constructor, takes a
 * pooled socket for a GET or opens a new one; attach wires the socket's signals and writes the
 * prepared bytes, and pump moves incoming bytes through HttpResponseParser into m_body, which
 * readData hands to the reader. A reused connection that ends before any response byte gets one
 * resend on a new connection. Every end goes through complete, which drops the held socket and
 * emits the final signals, after succeed has given a cleanly ended keep-alive socket back to the
 * pool. m_socketDepth makes discardSocket defer deleting a socket whose own signal is running.
 */
#include "FernholmKit/http/LoopbackReply.h"

#include "FernholmKit/http/LoopbackPool.h"

#include <QHash>
#include <QHostAddress>
#include <QNetworkProxy>
#include <QPointer>
#include <QTcpSocket>

#include <cstring>
#include <utility>

namespace fernholm {

namespace {

// The error Qt's own HTTP replies give a status of 400 or more.
QNetworkReply::NetworkError statusError(int status) {
    // 404 gives ContentNotFoundError, 422 (no case of its own) gives UnknownContentError, and 502
    // gives UnknownServerError.
    switch (status) {
    case 400:
    case 418:
        return QNetworkReply::ProtocolInvalidOperationError;
    case 401:
        return QNetworkReply::AuthenticationRequiredError;
    case 403:
        return QNetworkReply::ContentAccessDenied;
    case 404:
        return QNetworkReply::ContentNotFoundError;
    case 405:
        return QNetworkReply::ContentOperationNotPermittedError;
    case 407:
        return QNetworkReply::ProxyAuthenticationRequiredError;
    case 409:
        return QNetworkReply::ContentConflictError;
    case 410:
        return QNetworkReply::ContentGoneError;
    case 500:
        return QNetworkReply::InternalServerError;
    case 501:
        return QNetworkReply::OperationNotImplementedError;
    case 503:
        return QNetworkReply::ServiceUnavailableError;
    default:
        return status > 500 ? QNetworkReply::UnknownServerError : QNetworkReply::UnknownContentError;
    }
}

QNetworkReply::NetworkError socketError(QAbstractSocket::SocketError error) {
    // Socket errors other than these four become UnknownNetworkError.
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return QNetworkReply::ConnectionRefusedError;
    case QAbstractSocket::RemoteHostClosedError:
        return QNetworkReply::RemoteHostClosedError;
    case QAbstractSocket::HostNotFoundError:
        return QNetworkReply::HostNotFoundError;
    case QAbstractSocket::SocketTimeoutError:
        return QNetworkReply::TimeoutError;
    default:
        return QNetworkReply::UnknownNetworkError;
    }
}

} // namespace

LoopbackReply::LoopbackReply(std::weak_ptr<LoopbackPool> pool, QNetworkAccessManager::Operation operation,
                             const QNetworkRequest& request, std::optional<QByteArray> requestBytes, int idleTimeoutMs,
                             QObject* parent)
    : QNetworkReply(parent), m_pool(std::move(pool)), m_port(static_cast<quint16>(request.url().port(80))),
      m_requestBytes(std::move(requestBytes)), m_idleTimeoutMs(idleTimeoutMs) {
    setOperation(operation);
    setRequest(request);
    setUrl(request.url());
    // Unbuffered: readData serves the body from m_body directly instead of through QIODevice's
    // buffer.
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    m_idleTimer.setSingleShot(true);
    // The timer is restarted by touch; if it runs out the reply is aborted as cancelled.
    m_idleTimer.callOnTimeout(this, &LoopbackReply::abort);
    // Started from the event loop, as Qt's replies are: the caller connects to the reply first,
    // and a connection refused at once is reported to it.
    QMetaObject::invokeMethod(this, &LoopbackReply::start, Qt::QueuedConnection);
}

LoopbackReply::~LoopbackReply() {
    discardSocket();
}

template <typename F> void LoopbackReply::fromSocket(F handler) {
    // A slot run by the handler can delete the reply, so the counter is only touched while it
    // still exists.
    QPointer<LoopbackReply> self(this);
    ++m_socketDepth;
    handler();
    if (self) {
        --m_socketDepth;
    }
}

void LoopbackReply::start() {
    // An abort before the queued start ran has already finished the reply.
    if (m_done) {
        return;
    }
    // No bytes means the request writer refused this request; it fails without any connection.
    if (!m_requestBytes) {
        complete(ProtocolInvalidOperationError,
                 QStringLiteral("Request not sent: a header name or value cannot be written as it is"));
        return;
    }
    touch();
    // A kept-alive connection may turn out closed only once the request is on it, and the request
    // then goes again on a new one; only a request that is safe to send twice may be. Anything
    // but a GET (a POST) takes a new connection, and is never sent again.
    QTcpSocket* pooled = nullptr;
    // Once the manager and its pool are gone, lock() yields nothing and a new connection is
    // opened.
    if (const auto pool = m_pool.lock(); pool && operation() == QNetworkAccessManager::GetOperation) {
        pooled = pool->take(m_port);
    }
    attach(pooled, pooled != nullptr);
}

void LoopbackReply::attach(QTcpSocket* socket, bool reused) {
    m_reused = reused;
    // Cleared so that onEnded reacts to the end of the new socket too.
    m_ended = false;
    if (!socket) {
        socket = new QTcpSocket();
        socket->setProxy(QNetworkProxy::NoProxy);
        // A bounded socket buffer keeps unread data from piling up while pump waits for the
        // reader.
        socket->setReadBufferSize(socketBufferSize);
    }
    socket->setParent(this);
    m_socket = socket;
    connect(socket, &QTcpSocket::readyRead, this, [this] { fromSocket([this] { pump(); }); });
    connect(socket, &QTcpSocket::bytesWritten, this, [this] { touch(); });
    connect(socket, &QTcpSocket::disconnected, this, [this] { fromSocket([this] { onEnded(); }); });
    connect(socket, &QTcpSocket::errorOccurred, this,
            [this](QAbstractSocket::SocketError error) { fromSocket([this, error] { onSocketError(error); }); });
    // A pooled socket is already connected, so the request goes out at once.
    if (reused) {
        socket->write(*m_requestBytes);
        return;
    }
    connect(socket, &QTcpSocket::connected, this, [this] {
        touch();
        m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        m_socket->write(*m_requestBytes);
    });
    // Run inside fromSocket so that anything the socket signals while connecting counts as coming
    // from it.
    fromSocket([this, socket] { socket->connectToHost(QHostAddress(QHostAddress::LocalHost), m_port); });
}

void LoopbackReply::onEnded() {
    // Both disconnected and a RemoteHostClosedError end up here, and the flag keeps this to one
    // run per socket.
    if (m_done || m_ended) {
        return;
    }
    m_ended = true;
    // A resend is tried only when nothing was received; otherwise pump reads what is left and
    // calls endOfInput once the socket is drained.
    if (m_socket->bytesAvailable() == 0 && resendOnNewConnection()) {
        return;
    }
    pump();
}

bool LoopbackReply::resendOnNewConnection() {
    // A kept-alive connection the server closed or broke just as it was taken: the request goes
    // once more, on a new connection. Only a request that is safe to send twice was put on one.
    if (!m_reused || m_retried || m_responseStarted) {
        return false;
    }
    m_retried = true;
    discardSocket();
    attach(nullptr, false);
    return true;
}

void LoopbackReply::onSocketError(QAbstractSocket::SocketError error) {
    if (m_done) {
        return;
    }
    // A remote close is the normal end of a body read until close, so it is treated as the end of
    // input and not as an error.
    if (error == QAbstractSocket::RemoteHostClosedError) {
        onEnded();
        return;
    }
    if (resendOnNewConnection()) {
        return;
    }
    const QString text = m_socket->errorString();
    complete(socketError(error), text);
}

void LoopbackReply::pump() {
    m_pumpQueued = false;
    if (m_done || !m_socket) {
        return;
    }
    const qint64 before = buffered();
    bool blocked = false;
    bool readSome = false;
    while (m_parser.outcome() == HttpResponseParser::Outcome::incomplete) {
        const qint64 available = m_socket->bytesAvailable();
        // readBufferSize() of 0 means no limit. With a limit of 1000, 800 bytes unread and 500 on
        // the socket, 200 are read and the next pass stops as blocked.
        const qint64 room = readBufferSize() > 0 ? readBufferSize() - buffered() : available;
        if (available <= 0) {
            break;
        }
        if (room <= 0) {
            blocked = true;
            break;
        }
        const QByteArray raw = m_socket->read(std::min(room, available));
        if (raw.isEmpty()) {
            break;
        }
        m_responseStarted = true;
        readSome = true;
        m_parser.feed(raw, m_body);
    }
    if (blocked) {
        // Waiting on the reader, not on the server.
        m_idleTimer.stop();
    } else if (readSome) {
        touch();
    }

    // Slots on metaDataChanged or readyRead may delete or abort the reply, so each signal is
    // followed by a check.
    QPointer<LoopbackReply> self(this);
    if (m_parser.hasHead() && !m_headDelivered) {
        deliverHead();
        Q_EMIT metaDataChanged();
        if (!self || m_done) {
            return;
        }
    }
    if (buffered() > before) {
        Q_EMIT readyRead();
        if (!self || m_done) {
            return;
        }
    }
    // The input counts as ended only once the socket has closed and every byte it held has gone to
    // the parser.
    if (m_parser.outcome() == HttpResponseParser::Outcome::incomplete && m_ended && m_socket->bytesAvailable() == 0) {
        m_parser.endOfInput();
    }
    switch (m_parser.outcome()) {
    case HttpResponseParser::Outcome::incomplete:
        return;
    case HttpResponseParser::Outcome::complete:
        if (m_parser.hasHead() && !m_headDelivered) {
            deliverHead();
        }
        succeed();
        return;
    case HttpResponseParser::Outcome::malformed:
        complete(ProtocolFailure, QStringLiteral("Malformed HTTP reply: %1").arg(m_parser.failure()));
        return;
    case HttpResponseParser::Outcome::truncated:
        complete(RemoteHostClosedError, QStringLiteral("Connection closed"));
        return;
    }
}

void LoopbackReply::schedulePump() {
    // Several triggers before the event loop runs lead to one queued pump.
    if (m_pumpQueued || m_done || !m_socket) {
        return;
    }
    m_pumpQueued = true;
    QMetaObject::invokeMethod(this, &LoopbackReply::pump, Qt::QueuedConnection);
}

void LoopbackReply::deliverHead() {
    m_headDelivered = true;
    setAttribute(QNetworkRequest::HttpStatusCodeAttribute, m_parser.status());
    setAttribute(QNetworkRequest::HttpReasonPhraseAttribute, m_parser.reason());
    setAttribute(QNetworkRequest::Http2WasUsedAttribute, false);
    setAttribute(QNetworkRequest::HttpPipeliningWasUsedAttribute, false);
    setAttribute(QNetworkRequest::ConnectionEncryptedAttribute, false);
    // Repeated headers come as one, joined as Qt joins them.
    QList<QByteArray> order;
    QHash<QByteArray, QByteArray> joined;
    for (const HttpResponseParser::Header& header : m_parser.headers()) {
        // Lower-cased keys join "Via: a" and "via: b" into "Via: a, b", under the spelling and
        // place of the first one.
        const QByteArray key = header.name.toLower();
        auto it = joined.find(key);
        if (it == joined.end()) {
            order.append(header.name);
            joined.insert(key, header.value);
        } else {
            *it += (key == "set-cookie" ? "\n" : ", ") + header.value;
        }
    }
    for (const QByteArray& name : order) {
        setRawHeader(name, joined.value(name.toLower()));
    }
    const int status = m_parser.status();
    // The redirect target is set only for 3xx responses; no redirect is followed here.
    if (status >= 300 && status < 400) {
        if (const auto location = m_parser.header("Location")) {
            setAttribute(QNetworkRequest::RedirectionTargetAttribute, QUrl::fromEncoded(*location));
        }
    }
}

void LoopbackReply::succeed() {
    // Kept for the next request only when this response ended exactly where the server said.
    if (m_parser.reusable() && m_socket->bytesAvailable() == 0) {
        if (const auto pool = m_pool.lock()) {
            // This reply's slots are cut before the pool takes the socket, and m_socket is cleared
            // so that complete does not abort it.
            m_socket->disconnect(this);
            pool->put(m_port, m_socket);
            m_socket = nullptr;
        }
    }
    const int status = m_parser.status();
    // For a status of 400 or more the body stays readable in m_body, as an error reply's text.
    if (status >= 400) {
        complete(statusError(status), QStringLiteral("Error transferring %1 - server replied: %2")
                                          .arg(url().toString(), QString::fromLatin1(m_parser.reason())));
    } else {
        complete(NoError, QString());
    }
}

void LoopbackReply::complete(NetworkError error, const QString& text) {
    // Each end is reported once: whatever comes later, such as a timer or socket signal, returns
    // here.
    if (m_done) {
        return;
    }
    m_done = true;
    m_idleTimer.stop();
    // Whatever connection is still held did not end its response cleanly.
    discardSocket();
    if (error != NoError) {
        setError(error, text);
    }
    setFinished(true);
    // A slot on each signal may delete the reply, so each emit is followed by a check before the
    // next.
    QPointer<LoopbackReply> self(this);
    if (error != NoError) {
        Q_EMIT errorOccurred(error);
        if (!self) {
            return;
        }
    }
    Q_EMIT readChannelFinished();
    if (!self) {
        return;
    }
    Q_EMIT finished();
}

void LoopbackReply::abort() {
    if (m_done) {
        return;
    }
    QNetworkReply::close();
    // Dropping the unread body makes readData return -1 right after the cancel.
    m_body.clear();
    m_bodyRead = 0;
    complete(OperationCanceledError, QStringLiteral("Operation canceled"));
}

void LoopbackReply::discardSocket() {
    if (!m_socket) {
        return;
    }
    QTcpSocket* socket = std::exchange(m_socket, nullptr);
    // Cutting the signals first keeps its slots from running into a reply that is being torn down.
    socket->disconnect(this);
    socket->setParent(nullptr);
    socket->abort();
    // When called from one of the socket's own signals, deleting it at once would remove the
    // object still emitting; the event loop deletes it later.
    if (m_socketDepth > 0) {
        socket->deleteLater();
    } else {
        delete socket;
    }
}

void LoopbackReply::touch() {
    // A timeout of zero or less turns the idle limit off; connecting, writing and reading each
    // restart it.
    if (m_idleTimeoutMs > 0 && !m_done) {
        m_idleTimer.start(m_idleTimeoutMs);
    }
}

qint64 LoopbackReply::bytesAvailable() const {
    // Adds the unread part of m_body to what QIODevice itself holds.
    return QNetworkReply::bytesAvailable() + buffered();
}

void LoopbackReply::setReadBufferSize(qint64 size) {
    QNetworkReply::setReadBufferSize(size);
    // A larger limit may free room, so a pump that stopped as blocked gets another run.
    schedulePump();
}

qint64 LoopbackReply::readData(char* data, qint64 maxSize) {
    const qint64 n = std::min(maxSize, buffered());
    if (n <= 0) {
        // -1 once the reply is done and the body drained tells the reader the data has ended; 0
        // means more may come.
        return m_done ? -1 : 0;
    }
    std::memcpy(data, m_body.constData() + m_bodyRead, static_cast<size_t>(n));
    m_bodyRead += n;
    if (m_bodyRead == m_body.size()) {
        m_body.clear();
        m_bodyRead = 0;
    } else if (m_bodyRead > m_body.size() / 2) {
        m_body.remove(0, m_bodyRead);
        m_bodyRead = 0;
    }
    // Bytes left on the socket mean pump stopped for want of room, which this read has just freed.
    if (m_socket && m_socket->bytesAvailable() > 0) {
        schedulePump();
    }
    return n;
}

} // namespace fernholm

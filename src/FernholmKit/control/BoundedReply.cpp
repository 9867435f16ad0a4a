#include "FernholmKit/control/BoundedReply.h"

#include "FernholmKit/control/BodyPipe.h"

#include <QNetworkReply>
#include <QTimer>

namespace fernholm {

BoundedReply::BoundedReply(QNetworkReply* reply, qint64 limit, std::chrono::milliseconds deadline,
                           std::shared_ptr<BodyPipe> pipe)
    : m_state(std::make_shared<State>()), m_reply(reply) {
    m_state->limit = limit;
    m_state->pipe = std::move(pipe);
    reply->setReadBufferSize(readBufferSize);
    if (m_state->pipe) {
        m_state->pipe->setWaker(reply, [state = m_state, reply] { takeAvailable(*state, reply); });
    }
    // The connections and the timer belong to the reply: once it is released, a late chunk finds
    // nothing. The deadline also ends with the reply, so that no timer outlives its request.
    QObject::connect(reply, &QNetworkReply::readyRead, reply,
                     [state = m_state, reply] { takeAvailable(*state, reply); });
    auto* timer = new QTimer(reply);
    timer->setSingleShot(true);
    timer->setInterval(deadline);
    QObject::connect(timer, &QTimer::timeout, reply, [state = m_state, reply] {
        if (!reply->isFinished()) {
            state->pastDeadline = true;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, timer, &QTimer::stop);
    if (!reply->isFinished()) {
        timer->start();
    }
}

void BoundedReply::takeAvailable(State& state, QNetworkReply* reply, bool all) {
    if (state.tooLarge || state.pastDeadline || state.rejected) {
        return;
    }
    if (state.pipe && state.pipe->rejected()) {
        state.rejected = true;
        if (!reply->isFinished()) {
            reply->abort();
        }
        return;
    }
    // A body announced too large is given up before any of it is read.
    const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
    const qint64 available = reply->bytesAvailable();
    if ((announced.isValid() && announced.toLongLong() > state.limit) || state.size + available > state.limit) {
        state.tooLarge = true;
        state.pieces.clear();
        if (state.pipe) {
            state.pipe->abandon();
        }
        reply->abort();
        return;
    }
    if (state.pipe) {
        for (qint64 left = available; left > 0;) {
            const qint64 room = all ? left : std::min(left, state.pipe->room());
            if (room <= 0) {
                break; // read on when the pipe's reader has caught up
            }
            QByteArray piece = reply->read(room);
            if (piece.isEmpty()) {
                break;
            }
            left -= piece.size();
            state.size += piece.size();
            state.pipe->put(std::move(piece));
        }
        return;
    }
    if (available > 0) {
        state.pieces.append(reply->read(available));
        state.size += state.pieces.constLast().size();
    }
}

QByteArray BoundedReply::take() {
    takeAvailable(*m_state, m_reply, true);
    if (m_state->tooLarge || m_state->pastDeadline || m_state->pipe) {
        return {};
    }
    QByteArray body = m_state->pieces.size() == 1 ? m_state->pieces.constFirst() : m_state->pieces.join();
    m_state->pieces.clear();
    return body;
}

} // namespace fernholm

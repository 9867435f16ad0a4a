#include "FernholmApp/components/text/PacedLayout.h"

#include <QAbstractEventDispatcher>
#include <QAbstractTextDocumentLayout>
#include <QElapsedTimer>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimerEvent>

#include <algorithm>

namespace fernholm {

namespace {

// How far each request reaches past the last: small enough that a slice stops close to its
// limits, large enough that a text already laid out is crossed in a few hundred requests.
constexpr int stride = 4'000;

} // namespace

PacedLayout::PacedLayout(QTextDocument* document, QObject* parent)
    : QObject(parent), m_document(document), m_layout(document->documentLayout()) {
    m_layout->installEventFilter(this);
    // Every change or new width starts the layout anew somewhere at or before what the slices
    // have got to.
    connect(m_layout, &QAbstractTextDocumentLayout::update, this, [this] { restart(); });
}

bool PacedLayout::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_layout && event->type() == QEvent::Timer && m_document &&
        m_document->documentLayout() == m_layout &&
        isBackgroundLayoutTurn(static_cast<QTimerEvent*>(event)->timerId())) {
        layOutSlice();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

bool PacedLayout::isBackgroundLayoutTurn(int timerId) const {
    const QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(m_layout->thread());
    if (!dispatcher) {
        return false;
    }
    const QList<QAbstractEventDispatcher::TimerInfo> timers = dispatcher->registeredTimers(m_layout);
    return std::any_of(timers.cbegin(), timers.cend(), [timerId](const QAbstractEventDispatcher::TimerInfo& timer) {
        return timer.timerId == timerId && timer.interval > 0;
    });
}

void PacedLayout::layOutSlice() {
    // Asking for a block's rectangle lays the document out to the end of that block and no
    // further than the layout's own step past it; asking for one already laid out costs next to
    // nothing. The last block's rectangle finishes the layout, which stops the layout's timer.
    QElapsedTimer clock;
    clock.start();
    const int end = m_document->characterCount();
    const int limit = m_laidOutTo + m_slice;
    m_slice = std::min(2 * m_slice, int(sliceCharacters));
    while (m_laidOutTo < end) {
        const QTextBlock block = m_document->findBlock(std::min(m_laidOutTo + stride, end - 1));
        if (!block.isValid()) {
            break;
        }
        m_layout->blockBoundingRect(block);
        m_laidOutTo = std::max(m_laidOutTo + 1, block.position() + block.length());
        if (m_laidOutTo < end && (m_laidOutTo >= limit || clock.elapsed() >= sliceMilliseconds)) {
            return;
        }
    }
    restart(); // done: the next turn belongs to a layout started anew
}

void PacedLayout::restart() {
    m_laidOutTo = 0;
    m_slice = firstSlice;
}

} // namespace fernholm

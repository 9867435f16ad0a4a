#include "FernholmApp/components/text/OnDemandLayout.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>

namespace fernholm {

namespace {

// The line width of a document without one: each paragraph on one line.
constexpr qreal unwrapped = qreal(INT_MAX);

QTextOption optionFor(const QTextDocument& document, const QTextBlock& block, qreal width) {
    QTextOption option = document.defaultTextOption();
    const Qt::LayoutDirection direction = block.textDirection();
    option.setTextDirection(direction);
    const QTextBlockFormat format = block.blockFormat();
    option.setTabs(format.tabPositions());
    Qt::Alignment alignment = option.alignment();
    if (format.hasProperty(QTextFormat::BlockAlignment)) {
        alignment = format.alignment();
    }
    // A right-to-left paragraph starts at the right.
    option.setAlignment(QStyle::visualAlignment(direction, alignment));
    if (width < 0 || format.nonBreakableLines()) {
        option.setWrapMode(QTextOption::ManualWrap);
    }
    return option;
}

QList<Text::Run> runsToWatch(const QTextOption& option, const QTextBlock& block) {
    if (option.wrapMode() != QTextOption::WrapAtWordBoundaryOrAnywhere && option.wrapMode() != QTextOption::WordWrap) {
        return {};
    }
    return Text::longRuns(block.text());
}

} // namespace

// Makes the lines of one paragraph into its layout, one at a time, as QTextDocumentLayout makes
// them: each line as wide as the text, its height the block format's line height of the line's
// glyphs (leading included, rounded up), the block as high as its lines or its last line's bottom.
class OnDemandLayout::LineMaker {
public:
    LineMaker(QTextLayout* layout, const QTextOption& option, const QTextBlockFormat& format, qreal width,
              QList<Text::Run> runs)
        : m_layout(layout), m_wrap(option.wrapMode()), m_format(format), m_width(width), m_runs(std::move(runs)) {}

    // The next line, or an invalid one at the end of the paragraph.
    QTextLine next() {
        QTextLine line = m_layout->createLine();
        if (!line.isValid()) {
            return line;
        }
        line.setLeadingIncluded(true);
        if (!m_runs.isEmpty()) {
            // A long run without white space breaks anywhere; the words around it at their boundaries.
            Text::wrapLineAt(*m_layout, m_runs, line.textStart(), m_wrap);
        }
        line.setLineWidth(m_width < 0 ? unwrapped : m_width);
        line.setPosition(QPointF(0, m_y));
        const qreal glyphs = std::ceil(line.ascent() + line.descent() + line.leading());
        m_bottom = m_y + m_format.lineHeight(line.height(), 1.0);
        m_y += m_format.lineHeight(glyphs, 1.0);
        return line;
    }

    // The paragraph's height so far (all of it once next() has found the end).
    qreal height() const { return std::max(m_y, m_bottom); }

private:
    QTextLayout* m_layout;
    QTextOption::WrapMode m_wrap;
    QTextBlockFormat m_format;
    qreal m_width;
    QList<Text::Run> m_runs;
    qreal m_y = 0;
    qreal m_bottom = 0;
};

// What the layouts still have to lay out goes in one step per turn of the event loop for all of
// them: two long texts shown side by side (a detail's two panels) would otherwise take twice the
// step in each turn. The layouts take their turns in order, and one whose time ran out goes last
// in the next turn, so that each gets on. Lives as long as the application.
class OnDemandLayout::Pacer : public QObject {
public:
    static void request(OnDemandLayout* layout) {
        Pacer* pacer = shared();
        if (!pacer) {
            return;
        }
        if (!pacer->m_waiting.contains(layout)) {
            pacer->m_waiting.append(layout);
        }
        pacer->m_turn.start();
    }
    static void cancel(OnDemandLayout* layout) {
        if (Pacer* pacer = shared(false)) {
            pacer->m_waiting.removeAll(layout);
        }
    }

private:
    explicit Pacer(QObject* parent) : QObject(parent) {
        m_turn.setSingleShot(true);
        m_turn.setInterval(0);
        connect(&m_turn, &QTimer::timeout, this, &Pacer::turn);
    }
    static Pacer* shared(bool make = true) {
        static QPointer<Pacer> pacer;
        if (!pacer && make && QCoreApplication::instance()) {
            pacer = new Pacer(QCoreApplication::instance());
        }
        return pacer;
    }
    void turn() {
        QElapsedTimer clock;
        clock.start();
        while (!m_waiting.isEmpty() && clock.elapsed() < stepMilliseconds) {
            OnDemandLayout* layout = m_waiting.takeFirst();
            if (layout->paceStep(clock)) {
                m_waiting.append(layout);
            }
        }
        if (!m_waiting.isEmpty()) {
            m_turn.start();
        }
    }

    QList<OnDemandLayout*> m_waiting;
    QTimer m_turn;
};

OnDemandLayout::OnDemandLayout(QTextDocument* document) : QAbstractTextDocumentLayout(document) {
    m_notice.setSingleShot(true);
    m_notice.setInterval(0);
    connect(&m_notice, &QTimer::timeout, this, &OnDemandLayout::announceSize);
    // A change of the text lets go of what was laid out from it on before anyone else hears of it
    // (the layout hears last): the document has thrown away the line data of the blocks it touched.
    // The open block outlives a change that ends before it, moved by what the change added and
    // removed; it is looked up again rather than trusted, since QTextDocument::clear() tells of its
    // new first block while the old blocks are already gone.
    connect(document, &QTextDocument::contentsChange, this, [this](int from, int charsRemoved, int charsAdded) {
        const int start = m_openStart - charsRemoved + charsAdded;
        const QTextBlock moved =
            m_open && from + charsRemoved < m_openStart - 1 ? this->document()->findBlock(start) : QTextBlock();
        const bool stands = moved.isValid() && moved.position() == start && moved.length() == m_openLength;
        discardFrom(from, stands ? moved : QTextBlock());
    });
    readGeometry();
    restart();
}

OnDemandLayout::~OnDemandLayout() {
    Pacer::cancel(this);
}

void OnDemandLayout::readGeometry() {
    const QTextDocument* doc = document();
    const QTextFrameFormat frame = doc->rootFrame()->frameFormat();
    const qreal edge = frame.border() + frame.padding();
    m_margins = QMarginsF(frame.leftMargin() + edge, frame.topMargin() + edge, frame.rightMargin() + edge,
                          frame.bottomMargin() + edge);
    const qreal page = doc->pageSize().width();
    m_width = page < 0 ? -1 : std::max(qreal(0), page - m_margins.left() - m_margins.right());
}

void OnDemandLayout::restart() {
    m_maker.reset();
    m_blocks.clear();
    m_next = document()->begin();
    m_open = false;
    m_openStart = 0;
    m_openLength = 0;
    m_y = m_margins.top();
    m_lines = 0;
    m_widest = 0;
    m_measuredWidth = 0;
    m_measuredCharacters = 0;
    m_advance = QFontMetricsF(document()->defaultFont()).averageCharWidth();
    m_typicalLine = 0;
}

void OnDemandLayout::discardFrom(int from, const QTextBlock& openBlock) {
    const QTextBlock first = document()->findBlock(from);
    const int number = first.isValid() ? first.blockNumber() : 0;
    if (m_open && int(m_blocks.size()) - 1 >= number) {
        // Its lines go; it is begun again from its first one. A block whose text the change
        // touched may be gone: it is left alone.
        if (openBlock.isValid()) {
            openBlock.layout()->clearLayout();
        }
        m_maker.reset();
        m_open = false;
    }
    if (number < m_blocks.size()) {
        m_lines = m_blocks.at(number).firstLine;
        m_y = m_blocks.at(number).top;
        m_blocks.resize(number);
    }
    if (!m_open) {
        m_next = document()->findBlockByNumber(int(m_blocks.size()));
    }
}

void OnDemandLayout::documentChanged(int from, int charsRemoved, int charsAdded) {
    Q_UNUSED(charsRemoved);
    Q_UNUSED(charsAdded);
    const qreal oldWidth = m_width;
    const QMarginsF oldMargins = m_margins;
    readGeometry();
    // Told of a change of the text, the contentsChange handler has let go already; a change of
    // formats alone (a default font, marks, a page size) comes only here, and removes no block.
    if (m_width != oldWidth || m_margins != oldMargins) {
        discardFrom(0, m_open ? m_next : QTextBlock());
        restart();
    } else {
        discardFrom(from, m_open ? m_next : QTextBlock());
    }
    Q_EMIT update();
    scheduleNotice();
    Pacer::request(this);
}

void OnDemandLayout::announceSize() const {
    m_notice.stop();
    const QSizeF size = documentSize();
    if (m_announced != size) {
        m_announced = size;
        Q_EMIT const_cast<OnDemandLayout*>(this)->documentSizeChanged(size);
    }
}

void OnDemandLayout::beginBlock() const {
    QTextLayout* layout = m_next.layout();
    // While it is begun, a paint of its first lines must not throw its line data away (a layout
    // not kept frees it after each draw).
    layout->setCacheEnabled(true);
    const QTextOption option = optionFor(*document(), m_next, m_width);
    layout->setTextOption(option);
    layout->setPosition(QPointF(m_margins.left(), m_y));
    layout->beginLayout();
    m_open = true;
    m_openStart = m_next.position();
    m_openLength = m_next.length();
    m_blocks.append(Laid{m_y, m_y, m_lines});
    m_maker = std::make_unique<LineMaker>(layout, option, m_next.blockFormat(), m_width, runsToWatch(option, m_next));
}

bool OnDemandLayout::nextLine() const {
    const QTextLine line = m_maker->next();
    Laid& laid = m_blocks.last();
    laid.bottom = laid.top + m_maker->height();
    m_y = laid.bottom;
    if (!line.isValid()) {
        QTextLayout* layout = m_next.layout();
        layout->endLayout();
        layout->setCacheEnabled(false);
        Text::keepLayoutIfLong(m_next);
        m_maker.reset();
        m_open = false;
        m_next = m_next.next();
        return false;
    }
    ++m_lines;
    m_widest = std::max(m_widest, line.naturalTextWidth());
    if (m_typicalLine <= 0) {
        m_typicalLine = m_maker->height() - line.y();
    }
    // The lines broken because the next word did not fit tell how wide a character is on average.
    if (m_width > 0 && line.textStart() + line.textLength() < m_openLength - 1) {
        m_measuredWidth += line.naturalTextWidth();
        m_measuredCharacters += line.textLength();
        if (m_measuredCharacters > 0 && m_measuredWidth > 0) {
            m_advance = m_measuredWidth / m_measuredCharacters;
        }
    }
    return true;
}

template <class Enough> void OnDemandLayout::advance(Enough enough, const QElapsedTimer* clock) const {
    if (!m_next.isValid() && !m_open) {
        return;
    }
    bool changed = false;
    while (m_next.isValid() && !enough()) {
        if (clock && clock->elapsed() >= stepMilliseconds) {
            break;
        }
        if (!m_open) {
            beginBlock();
        }
        nextLine();
        changed = true;
    }
    if (changed) {
        scheduleNotice();
    }
}

void OnDemandLayout::layOutTo(qreal y) const {
    advance([this, y] { return m_y >= y; });
}

void OnDemandLayout::layOutLines(int lines) const {
    advance([this, lines] { return m_lines >= lines; });
}

void OnDemandLayout::layOutAll() const {
    advance([] { return false; });
}

bool OnDemandLayout::paceStep(const QElapsedTimer& clock) {
    advance([] { return false; }, &clock);
    return m_next.isValid();
}

void OnDemandLayout::scheduleNotice() const {
    if (!m_notice.isActive()) {
        m_notice.start();
    }
}

qreal OnDemandLayout::lineHeightEstimate() const {
    if (m_typicalLine > 0) {
        return m_typicalLine;
    }
    const QTextBlockFormat format = document()->begin().blockFormat();
    return format.lineHeight(std::ceil(QFontMetricsF(document()->defaultFont()).lineSpacing()), 1.0);
}

qreal OnDemandLayout::estimatedLines(qsizetype characters, qreal width) const {
    if (width <= 0) {
        return 1;
    }
    return std::max(qreal(1), std::ceil(qreal(characters) * m_advance / width));
}

qreal OnDemandLayout::restEstimate() const {
    if (!m_next.isValid()) {
        return 0;
    }
    // The rest of the open block and the blocks after it: each at least one line, the lines as many
    // as its characters fill at the average width, half a line more for each paragraph's last.
    const int begun = int(m_blocks.size()) - (m_open ? 1 : 0);
    const int blocksLeft = document()->blockCount() - begun;
    qsizetype charactersLeft = document()->characterCount() - m_next.position();
    qreal lines = 0;
    if (m_open) {
        const QTextLayout* layout = m_next.layout();
        const int laidChars = layout->lineCount() > 0 ? layout->lineAt(layout->lineCount() - 1).textStart() +
                                                            layout->lineAt(layout->lineCount() - 1).textLength()
                                                      : 0;
        const qsizetype openLeft = std::max(0, m_openLength - 1 - laidChars);
        charactersLeft -= m_openLength;
        lines += openLeft > 0 ? estimatedLines(openLeft, m_width) : 0;
        const int after = blocksLeft - 1;
        if (m_width > 0) {
            lines += qreal(charactersLeft) * m_advance / m_width + 0.5 * after;
        } else {
            lines += after;
        }
        return std::max(qreal(0), lines) * lineHeightEstimate();
    }
    if (m_width > 0) {
        lines = std::max(qreal(blocksLeft), qreal(charactersLeft) * m_advance / m_width + 0.5 * blocksLeft);
    } else {
        lines = blocksLeft;
    }
    return lines * lineHeightEstimate();
}

QSizeF OnDemandLayout::documentSize() const {
    if (document()->characterCount() <= measuredExactly) {
        layOutAll(); // a short text is measured exactly
    }
    const qreal height = m_y + restEstimate() + m_margins.bottom();
    const qreal page = document()->pageSize().width();
    const qreal width = page >= 0 ? page : m_widest + m_margins.left() + m_margins.right();
    return QSizeF(width, height);
}

QRectF OnDemandLayout::frameBoundingRect(QTextFrame* frame) const {
    if (frame != document()->rootFrame()) {
        return QRectF();
    }
    return QRectF(QPointF(0, 0), documentSize());
}

QRectF OnDemandLayout::blockBoundingRect(const QTextBlock& block) const {
    if (!block.isValid()) {
        return QRectF();
    }
    const int number = block.blockNumber();
    advance([this, number] {
        return m_blocks.size() > number &&
               (!m_open || m_blocks.size() > number + 1 || m_next.layout()->lineCount() > 0);
    });
    if (number >= m_blocks.size()) {
        return QRectF();
    }
    const Laid& laid = m_blocks.at(number);
    qreal height = laid.bottom - laid.top;
    if (m_open && number == m_blocks.size() - 1) {
        height += restEstimate(); // an estimate that errs long: the rest of the document
    }
    const qreal width = m_width < 0 ? m_widest : m_width;
    return QRectF(m_margins.left(), laid.top, width, height);
}

int OnDemandLayout::laidBlockAt(qreal y) const {
    const auto after = std::upper_bound(m_blocks.cbegin(), m_blocks.cend(), y,
                                        [](qreal at, const Laid& laid) { return at < laid.top; });
    return std::max(0, int(after - m_blocks.cbegin()) - 1);
}

int OnDemandLayout::hitTest(const QPointF& point, Qt::HitTestAccuracy accuracy) const {
    layOutTo(point.y() + 1);
    if (m_blocks.isEmpty()) {
        return accuracy == Qt::ExactHit ? -1 : 0;
    }
    const int number = laidBlockAt(point.y());
    const QTextBlock block = document()->findBlockByNumber(number);
    const QTextLayout* layout = block.layout();
    if (!block.isValid() || layout->lineCount() == 0) {
        return accuracy == Qt::ExactHit ? -1 : std::max(0, block.position());
    }
    const QPointF inLayout = point - layout->position();
    // The last line that starts at or above the point.
    int lo = 0;
    int hi = layout->lineCount() - 1;
    while (lo < hi) {
        const int mid = (lo + hi + 1) / 2;
        if (layout->lineAt(mid).y() <= inLayout.y()) {
            lo = mid;
        } else {
            hi = mid - 1;
        }
    }
    const QTextLine line = layout->lineAt(lo);
    if (accuracy == Qt::ExactHit) {
        const QRectF glyphs = line.naturalTextRect();
        if (inLayout.y() < glyphs.top() || inLayout.y() > glyphs.bottom() || inLayout.x() < glyphs.left() ||
            inLayout.x() > glyphs.right()) {
            return -1;
        }
    }
    return block.position() + line.xToCursor(inLayout.x());
}

qreal OnDemandLayout::bottomOfLine(int line) const {
    layOutLines(line + 1);
    if (m_lines <= line) {
        return documentSize().height();
    }
    // The block holding it: the last one whose first line is at or before it.
    const auto after = std::upper_bound(m_blocks.cbegin(), m_blocks.cend(), line,
                                        [](int at, const Laid& laid) { return at < laid.firstLine; });
    const int number = int(after - m_blocks.cbegin()) - 1;
    const QTextLayout* layout = document()->findBlockByNumber(number).layout();
    const QTextLine text = layout->lineAt(line - m_blocks.at(number).firstLine);
    return layout->position().y() + text.y() + text.height();
}

void OnDemandLayout::draw(QPainter* painter, const PaintContext& context) {
    const QRectF clip = context.clip.isValid() ? context.clip : QRectF(0, 0, unwrapped, unwrapped);
    layOutTo(clip.bottom());
    if (m_blocks.isEmpty()) {
        return;
    }
    bool cursorWidthOk = false;
    int cursorWidth = property("cursorWidth").toInt(&cursorWidthOk);
    if (!cursorWidthOk) {
        cursorWidth = 1;
    }
    painter->save();
    painter->setPen(context.palette.color(QPalette::Text));
    QTextBlock block = document()->findBlockByNumber(laidBlockAt(clip.top()));
    for (int number = block.blockNumber(); block.isValid() && number < m_blocks.size();
         block = block.next(), ++number) {
        const Laid& laid = m_blocks.at(number);
        if (laid.top > clip.bottom()) {
            break;
        }
        if (laid.bottom < clip.top()) {
            continue;
        }
        const int start = block.position();
        const int end = start + block.length();
        QList<QTextLayout::FormatRange> selections;
        for (const Selection& selection : context.selections) {
            const int from = std::max(selection.cursor.selectionStart(), start);
            const int to = std::min(selection.cursor.selectionEnd(), end);
            if (from < to) {
                QTextLayout::FormatRange range;
                range.start = from - start;
                range.length = to - from;
                range.format = selection.format;
                selections.append(range);
            }
        }
        QTextLayout* layout = block.layout();
        layout->draw(painter, QPointF(), selections, clip);
        if (context.cursorPosition >= start && context.cursorPosition < end) {
            layout->drawCursor(painter, QPointF(), context.cursorPosition - start, cursorWidth);
        }
    }
    painter->restore();
}

bool OnDemandLayout::measuresAt(qreal width) const {
    const qreal text = std::max(qreal(0), width - m_margins.left() - m_margins.right());
    if (std::abs(text - m_width) < 1e-6) {
        return true;
    }
    if (document()->characterCount() > measuredExactly) {
        return false;
    }
    // A short text is laid out at the width it is asked about, the way its view is about to be.
    document()->setTextWidth(width);
    return true;
}

qreal OnDemandLayout::heightAt(qreal width, int lines) const {
    if (measuresAt(width)) {
        if (lines > 0) {
            layOutLines(lines + 1);
            if (m_lines > lines) {
                return bottomOfLine(lines - 1);
            }
        }
        return documentSize().height();
    }
    // A long text at another width: as many lines as its paragraphs' characters fill at the
    // average width.
    const qreal text = std::max(qreal(1), width - m_margins.left() - m_margins.right());
    qreal estimate = 0;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        estimate += estimatedLines(block.length() - 1, text);
    }
    if (lines > 0 && estimate > lines) {
        return m_margins.top() + lines * lineHeightEstimate();
    }
    return m_margins.top() + estimate * lineHeightEstimate() + m_margins.bottom();
}

int OnDemandLayout::lineCountAt(qreal width, int limit) const {
    if (measuresAt(width)) {
        layOutLines(limit);
        return std::min(m_lines, limit);
    }
    const qreal text = std::max(qreal(1), width - m_margins.left() - m_margins.right());
    qreal estimate = 0;
    for (QTextBlock block = document()->begin(); block.isValid() && estimate < limit; block = block.next()) {
        estimate += estimatedLines(block.length() - 1, text);
    }
    return std::min(int(std::ceil(estimate)), limit);
}

QSizeF OnDemandLayout::naturalSize() const {
    // Each paragraph on one line: as wide as the widest (a long one at the average width), as high
    // as its lines.
    const QTextDocument* doc = document();
    const QFontMetricsF metrics(doc->defaultFont());
    qreal widest = 0;
    int blocks = 0;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next(), ++blocks) {
        const int length = block.length() - 1;
        widest = std::max(widest,
                          length <= Text::longParagraph ? metrics.horizontalAdvance(block.text()) : length * m_advance);
    }
    return QSizeF(std::ceil(widest) + m_margins.left() + m_margins.right(),
                  m_margins.top() + blocks * lineHeightEstimate() + m_margins.bottom());
}

} // namespace fernholm

#include "FernholmApp/components/text/MarkedText.h"

#include "FernholmApp/components/text/OnDemandLayout.h"
#include "FernholmApp/components/text/TextPreview.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QWheelEvent>

#include <cmath>

namespace fernholm {

namespace {

QString joined(const QList<AnonymizedSegment>& segments) {
    qsizetype size = 0;
    for (const AnonymizedSegment& segment : segments) {
        size += segment.text.size();
    }
    QString out;
    out.reserve(size);
    for (const AnonymizedSegment& segment : segments) {
        out += segment.text;
    }
    return out;
}

// The width a view not yet laid out is assumed to get (a panel's in a detail); measured at more,
// it takes in more of the text.
constexpr int assumedWidth = 360;

} // namespace

MarkedText::MarkedText(const QFont& font, const ThemeColor& color, QWidget* parent)
    : SelectableText(QString(), font, color, parent) {
    // A capped text must keep showing its first lines, also while a selection is dragged below.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (value != 0) {
            verticalScrollBar()->setValue(0);
        }
    });
    // A long text shown whole is laid out in the background, and its height until then is an
    // estimate: the heights kept by width go with each change of its size, or the panel would keep
    // the estimate and cut off the end of the text. A capped text measures its first lines whole.
    connect(layout(), &QAbstractTextDocumentLayout::documentSizeChanged, this, [this] {
        if (!m_maxLines) {
            m_heights.clear();
        }
    });
}

void MarkedText::setSegments(const QList<AnonymizedSegment>& segments) {
    if (segments == m_segments && m_markScheme) {
        return;
    }
    m_segments = segments;
    m_joined = joined(segments);
    m_shownLength = -1;
    showFirst(m_maxLines ? TextPreview::length(m_joined, *m_maxLines, width() > 1 ? width() : assumedWidth)
                         : m_joined.size());
    updateGeometry();
}

void MarkedText::showFirst(qsizetype length) {
    length = std::clamp<qsizetype>(length, 0, m_joined.size());
    if (length == m_shownLength) {
        return;
    }
    m_shown = length == m_joined.size() ? m_segments : TextPreview::cut(m_segments, length);
    qsizetype shownLength = 0;
    for (const AnonymizedSegment& segment : std::as_const(m_shown)) {
        shownLength += segment.text.size();
    }
    m_shownLength = shownLength;
    showText(joined(m_shown)); // marked in dressText
    updateGeometry();
    m_heights.clear();
    m_lines.clear();
}

void MarkedText::dressText() {
    applyMarks(Appearance::schemeOf(this));
}

void MarkedText::coverWidth(int width) {
    if (!m_maxLines) {
        return;
    }
    showFirst(std::max(m_shownLength, TextPreview::length(m_joined, *m_maxLines, width)));
    // Glyphs narrower than the estimate (marks, zero-width characters) leave too few lines.
    while (m_shownLength < m_joined.size() && linesAt(width, *m_maxLines + 1) <= *m_maxLines) {
        showFirst(TextPreview::grown(m_shownLength, m_joined.size()));
    }
}

void MarkedText::setLineSpacing(qreal spacing) {
    m_heights.clear();
    SelectableText::setLineSpacing(spacing);
}

void MarkedText::setMaxLines(std::optional<int> lines) {
    if (lines && *lines < 1) {
        lines = 1;
    }
    if (lines == m_maxLines) {
        return;
    }
    m_maxLines = lines;
    m_heights.clear();
    // Capped again, the view lets go of the rest of a long text.
    showFirst(lines ? TextPreview::length(m_joined, *lines, width() > 1 ? width() : assumedWidth) : m_joined.size());
    updateGeometry();
}

QList<std::pair<int, int>> MarkedText::markedRanges() const {
    QList<std::pair<int, int>> ranges;
    int start = 0;
    for (const AnonymizedSegment& segment : m_segments) {
        const int length = int(segment.text.size());
        if (segment.kind != AnonymizedSegment::Kind::plain && length > 0) {
            ranges.append({start, length});
        }
        start += length;
    }
    return ranges;
}

void MarkedText::applyMarks(ColorScheme scheme) {
    m_markScheme = scheme;
    QTextCursor all = editOfAll();
    QTextCharFormat clear;
    clear.setBackground(Qt::NoBrush);
    all.mergeCharFormat(clear);
    // Positions in the document are those of the shown text, except that "\r\n" became one
    // paragraph break: walk the text once, counting the pairs passed.
    QTextCharFormat mark;
    mark.setBackground(Theme::mark.resolve(scheme));
    QTextCursor cursor(document());
    qsizetype offset = 0;
    qsizetype scanned = 0;
    qsizetype pairs = 0;
    const auto documentPosition = [&](qsizetype at) {
        for (; scanned + 1 < at; ++scanned) {
            if (m_joined.at(scanned) == u'\r' && m_joined.at(scanned + 1) == u'\n') {
                ++pairs;
            }
        }
        return int(at - pairs);
    };
    for (const AnonymizedSegment& segment : std::as_const(m_shown)) {
        const qsizetype length = segment.text.size();
        if (segment.kind != AnonymizedSegment::Kind::plain && length > 0) {
            cursor.setPosition(documentPosition(offset));
            cursor.setPosition(documentPosition(offset + length), QTextCursor::KeepAnchor);
            cursor.mergeCharFormat(mark);
        }
        offset += length;
    }
    all.endEditBlock();
}

int MarkedText::linesAt(int width, int limit) const {
    const int w = width < 0 ? -1 : std::max(width, 1);
    // Counted to the end before, or at least as far as now asked.
    if (const Counted* known = m_lines.find(w)) {
        if (known->toTheEnd || known->lines >= limit) {
            return std::min(known->lines, limit);
        }
    }
    const int lines = layout()->lineCountAt(w, limit);
    m_lines.keep(w, Counted{lines, lines < limit});
    return lines;
}

int MarkedText::lineCount(int width, int limit) const {
    // Measuring may have to put more of a capped text in the view; what is shown stays the same.
    const_cast<MarkedText*>(this)->coverWidth(width < 0 ? -1 : std::max(width, 1));
    return linesAt(width, limit);
}

QSize MarkedText::sizeHint() const {
    const QSize natural = SelectableText::sizeHint();
    return QSize(natural.width(), heightForWidth(std::max(natural.width(), 1)));
}

int MarkedText::heightForWidth(int width) const {
    width = std::clamp(width, 1, maximumWidth());
    if (const int* known = m_heights.find(width)) {
        return *known;
    }
    const_cast<MarkedText*>(this)->coverWidth(width);
    // Down to the bottom of the last line shown.
    const int height = int(std::ceil(layout()->heightAt(width, m_maxLines.value_or(0)) - 1e-6));
    m_heights.keep(width, height);
    return height;
}

QMimeData* MarkedText::createMimeDataFromSelection() const {
    QMimeData* data = SelectableText::createMimeDataFromSelection();
    const QTextCursor cursor = textCursor();
    if (m_shownLength < m_joined.size() && cursor.selectionEnd() >= document()->characterCount() - 1) {
        // The selection runs to the end of what is in the view: it takes the rest of the text.
        data->setText(data->text() + m_joined.mid(m_shownLength));
    }
    return data;
}

void MarkedText::wheelEvent(QWheelEvent* event) {
    if (m_maxLines) {
        event->ignore(); // a capped text does not scroll: the page around it does
        return;
    }
    SelectableText::wheelEvent(event);
}

void MarkedText::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) {
        m_heights.clear();
        m_lines.clear();
    }
    SelectableText::changeEvent(event);
}

void MarkedText::paintEvent(QPaintEvent* event) {
    // The mark colour depends on the scheme, which is known for sure only now.
    const ColorScheme scheme = Appearance::schemeOf(this);
    if (m_markScheme != scheme) {
        applyMarks(scheme);
    }
    SelectableText::paintEvent(event);
}

} // namespace fernholm

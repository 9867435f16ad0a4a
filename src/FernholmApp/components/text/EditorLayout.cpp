#include "FernholmApp/components/text/EditorLayout.h"

#include "FernholmApp/theme/TextPainting.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace fernholm {

EditorLayout::EditorLayout(QTextDocument* document) : QPlainTextDocumentLayout(document) {}

QRectF EditorLayout::blockBoundingRect(const QTextBlock& block) const {
    if (block.isValid() && block.layout()->lineCount() == 0) {
        const int lines = document()->lineCount();
        if (layOutAroundRuns(block) && document()->lineCount() != lines) {
            announceSizeLater();
        }
    }
    return QPlainTextDocumentLayout::blockBoundingRect(block);
}

void EditorLayout::documentChanged(int from, int charsRemoved, int charsAdded) {
    QTextDocument* doc = document();
    const QTextBlock block = doc->findBlock(from);
    // An edit inside one paragraph: the base layout would lay that paragraph out again at once.
    if (doc->blockCount() == m_blockCount && block.isValid() && block.length() > 0 &&
        block == doc->findBlock(std::max(0, from + charsRemoved + charsAdded - 1))) {
        const qreal heightBefore = blockBoundingRect(block).height();
        const int lines = doc->lineCount();
        if (layOutAroundRuns(block)) {
            if (doc->lineCount() != lines) {
                Q_EMIT documentSizeChanged(documentSize());
            }
            if (blockBoundingRect(block).height() == heightBefore) {
                Q_EMIT updateBlock(block);
            } else {
                Q_EMIT update(QRectF(0, -doc->documentMargin(), 1e9, 1e9));
            }
            return;
        }
    }
    QPlainTextDocumentLayout::documentChanged(from, charsRemoved, charsAdded);
    m_blockCount = doc->blockCount();
}

bool EditorLayout::layOutAroundRuns(const QTextBlock& block) const {
    const QTextDocument* doc = document();
    QTextOption option = doc->defaultTextOption();
    const QTextOption::WrapMode words = option.wrapMode();
    // QPlainTextEdit breaks the lines at the width of its viewport, the layout's paint device, and
    // lays them all out anew whenever that width changes.
    const auto* viewport = dynamic_cast<const QWidget*>(paintDevice());
    if (!viewport || viewport->width() <= 0 ||
        (words != QTextOption::WrapAtWordBoundaryOrAnywhere && words != QTextOption::WordWrap)) {
        return false;
    }
    const QList<Text::Run> runs = Text::longRuns(block.text());
    if (runs.isEmpty()) {
        return false;
    }
    // Lines as QPlainTextDocumentLayout makes them: inside the document's margin, the leading
    // included, a negative leading taken off the next line's top.
    const qreal margin = doc->documentMargin();
    QTextLayout* layout = block.layout();
    layout->setTextOption(option);
    qreal y = 0;
    layout->beginLayout();
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        const QTextOption::WrapMode mode =
            Text::wrapModeAt(runs, line.textStart()) == QTextOption::WrapAnywhere ? QTextOption::WrapAnywhere : words;
        if (mode != option.wrapMode()) {
            option.setWrapMode(mode);
            layout->setTextOption(option);
        }
        line.setLeadingIncluded(true);
        line.setLineWidth(viewport->width() - 2 * margin);
        line.setPosition(QPointF(margin, y));
        y += line.height();
        if (line.leading() < 0) {
            y += std::ceil(line.leading());
        }
    }
    layout->endLayout();
    QTextBlock laidOut = block;
    laidOut.setLineCount(block.isVisible() ? layout->lineCount() : 0);
    return true;
}

void EditorLayout::announceSizeLater() const {
    if (m_sizeToAnnounce) {
        return;
    }
    m_sizeToAnnounce = true;
    QMetaObject::invokeMethod(
        const_cast<EditorLayout*>(this),
        [this] {
            m_sizeToAnnounce = false;
            Q_EMIT const_cast<EditorLayout*>(this)->documentSizeChanged(documentSize());
        },
        Qt::QueuedConnection);
}

} // namespace fernholm

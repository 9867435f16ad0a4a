/*
 * Lays out itself, in place of QPlainTextDocumentLayout, any paragraph whose text holds long runs
 * (Text::longRuns), but only while the document wraps at word boundaries and the paint device is a
 * widget with a width; every other paragraph goes to the base layout. blockBoundingRect lays out a
 * paragraph that has no lines yet, and documentChanged lays out one that an edit stayed inside.
 * Both go through runsToBreak and then layOut. A change in the document's line count is announced
 * at once after an edit, but only a turn later from blockBoundingRect.
 */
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
    // Only a valid block without lines is taken; a block that already has lines keeps them.
    if (block.isValid() && block.layout()->lineCount() == 0) {
        if (const QList<Text::Run> runs = runsToBreak(block); !runs.isEmpty()) {
            // A change in the document's total line count is what makes the size be announced,
            // e.g. a paragraph going from 1 line to 4 raises it by 3.
            const int lines = document()->lineCount();
            layOut(block, runs);
            if (document()->lineCount() != lines) {
                announceSizeLater();
            }
        }
    }
    // The base rectangle is measured from the lines now in the block's layout, so after layOut it
    // covers the lines made here.
    return QPlainTextDocumentLayout::blockBoundingRect(block);
}

void EditorLayout::documentChanged(int from, int charsRemoved, int charsAdded) {
    QTextDocument* doc = document();
    // The edit's first and last characters must fall in one block, with the block count as at the
    // last base change; max(0, …) keeps an empty change at position 0 from asking for position -1.
    const QTextBlock block = doc->findBlock(from);
    // An edit inside one paragraph: the base layout would lay that paragraph out again at once.
    if (doc->blockCount() == m_blockCount && block.isValid() && block.length() > 0 &&
        block == doc->findBlock(std::max(0, from + charsRemoved + charsAdded - 1))) {
        if (const QList<Text::Run> runs = runsToBreak(block); !runs.isEmpty()) {
            // The height before the edit decides whether repainting this block is enough or
            // everything below must be repainted.
            const qreal heightBefore = blockBoundingRect(block).height();
            const int lines = doc->lineCount();
            layOut(block, runs);
            if (doc->lineCount() != lines) {
                Q_EMIT documentSizeChanged(documentSize());
            }
            if (blockBoundingRect(block).height() == heightBefore) {
                Q_EMIT updateBlock(block);
            } else {
                // Blocks below have moved, so a huge area is repainted, starting at the top
                // margin.
                Q_EMIT update(QRectF(0, -doc->documentMargin(), 1e9, 1e9));
            }
            return;
        }
    }
    // Any other change goes to the base layout, and the block count is recorded to compare the
    // next edit against.
    QPlainTextDocumentLayout::documentChanged(from, charsRemoved, charsAdded);
    m_blockCount = doc->blockCount();
}

const QWidget* EditorLayout::viewport() const {
    // QPlainTextEdit breaks the lines at the width of its viewport, the layout's paint device, and
    // lays them all out anew whenever that width changes.
    const auto* viewport = dynamic_cast<const QWidget*>(paintDevice());
    // With a zero width, or a paint device that is not a widget, this returns null, so runsToBreak
    // finds no runs and the base layout is used.
    return viewport && viewport->width() > 0 ? viewport : nullptr;
}

QList<Text::Run> EditorLayout::runsToBreak(const QTextBlock& block) const {
    const QTextOption::WrapMode words = document()->defaultTextOption().wrapMode();
    // NoWrap, WrapAnywhere and ManualWrap leave the block to the base layout.
    if (!viewport() || (words != QTextOption::WrapAtWordBoundaryOrAnywhere && words != QTextOption::WordWrap)) {
        return {};
    }
    return Text::longRuns(block.text());
}

void EditorLayout::layOut(const QTextBlock& block, const QList<Text::Run>& runs) const {
    // Lines as QPlainTextDocumentLayout makes them: inside the document's margin, the leading
    // included, a negative leading taken off the next line's top.
    const QTextDocument* doc = document();
    const QTextOption option = doc->defaultTextOption();
    const qreal margin = doc->documentMargin();
    const qreal width = viewport()->width() - 2 * margin;
    QTextLayout* layout = block.layout();
    layout->setTextOption(option);
    qreal y = 0;
    layout->beginLayout();
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        // The runs and the line's start go to Text::wrapLineAt before setLineWidth fixes where the
        // line ends.
        Text::wrapLineAt(*layout, runs, line.textStart(), option.wrapMode());
        line.setLeadingIncluded(true);
        line.setLineWidth(width);
        line.setPosition(QPointF(margin, y));
        y += line.height();
        // E.g. a leading of -1.5 rounds up to -1, so the next line starts 1 higher.
        if (line.leading() < 0) {
            y += std::ceil(line.leading());
        }
    }
    layout->endLayout();
    QTextBlock laidOut = block;
    // The block is set through a copy because the parameter is const; a hidden block is recorded
    // with no lines.
    laidOut.setLineCount(block.isVisible() ? layout->lineCount() : 0);
}

void EditorLayout::announceSizeLater() const {
    // At most one announcement is pending, so many rectangles asked for in one turn give a single
    // signal.
    if (m_sizeToAnnounce) {
        return;
    }
    m_sizeToAnnounce = true;
    auto* self = const_cast<EditorLayout*>(this);
    QMetaObject::invokeMethod(
        self,
        [self] {
            // The flag is cleared before the emit, so a handler that lays out more can schedule
            // again; the size is read when the call runs.
            self->m_sizeToAnnounce = false;
            Q_EMIT self->documentSizeChanged(self->documentSize());
        },
        Qt::QueuedConnection);
}

} // namespace fernholm

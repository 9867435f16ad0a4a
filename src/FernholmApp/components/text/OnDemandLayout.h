#pragma once

#include "FernholmApp/theme/TextPainting.h"

#include <QAbstractTextDocumentLayout>
#include <QElapsedTimer>
#include <QList>
#include <QMarginsF>
#include <QTextBlock>
#include <QTimer>

#include <memory>
#include <optional>

namespace fernholm {

// The layout of the text views that show long text (the detail's panels, the workbench's result
// and restored reply, selectable text): it lays a document out as far as it is shown, the way
// QPlainTextDocumentLayout lays out blocks on demand, but line by line, so that one paragraph of
// half a million characters costs no more to show than its lines in sight. What a paint, a hit
// test or a view asks for is laid out at once, in order from the top; the rest follows in the
// background until the end, in steps that take, for all the layouts that have a rest together, at
// most stepMilliseconds per turn of the event loop (each in turn goes first). Until
// then the document's size counts what is laid out and an estimate for the rest (its characters
// at the average width of those laid out; a text of up to measuredExactly characters is measured
// whole), and the layout tells its new size a turn after it changed (or at once when asked to:
// announceSize).
//
//     view->document()->setDocumentLayout(new OnDemandLayout(view->document()));
//
// Lines are broken as QTextDocumentLayout breaks them (the root frame's margins, the block's line
// height, direction and alignment, the document's wrap mode), but for a run of more than
// Text::longRun characters without white space, which breaks anywhere while the words around it
// keep to their word boundaries (Text::wrapModeAt). Only plain documents are laid out: one frame
// of blocks, no tables, no floating frames, no page breaks.
//
// A long paragraph is laid out into its own block's QTextLayout across several turns: the layout
// stays begun between them and draws and hit-tests the lines it has so far (the caret and selection
// rectangles of the text edit come from those lines). A change to the document starts the layout
// anew from the first block it touched.
class OnDemandLayout : public QAbstractTextDocumentLayout {
    Q_OBJECT
public:
    explicit OnDemandLayout(QTextDocument* document);
    ~OnDemandLayout() override;

    static constexpr int stepMilliseconds = 4;

    void draw(QPainter* painter, const PaintContext& context) override;
    int hitTest(const QPointF& point, Qt::HitTestAccuracy accuracy) const override;
    int pageCount() const override { return 1; }
    QSizeF documentSize() const override;
    QRectF frameBoundingRect(QTextFrame* frame) const override;
    // Lays out the blocks before `block` and at least the first line of it; its size counts what
    // of it is laid out so far and an estimate for the rest.
    QRectF blockBoundingRect(const QTextBlock& block) const override;

    // Tells documentSizeChanged now when the size changed since last told (else it is told a turn
    // after it changes).
    void announceSize() const;

    // Lays out, now, everything down to `y` (document coordinates).
    void layOutTo(qreal y) const;
    // Lays out, now, the first `lines` lines (all of them when there are fewer).
    void layOutLines(int lines) const;
    // Lays out everything now.
    void layOutAll() const;
    // Everything is laid out: documentSize() is exact.
    bool isComplete() const { return !m_next.isValid(); }
    // The lines laid out so far (all of them once complete).
    int laidOutLines() const { return m_lines; }
    // The bottom of the laid-out line `line` (counted from 0 through the document) in document
    // coordinates, laying out as far as it; the document's height when there are fewer lines.
    qreal bottomOfLine(int line) const;

    // The width the lines are broken at, without the root frame's margins; negative: no wrapping.
    qreal textWidth() const { return m_width; }
    // The document's height laid out `width` wide (document width, margins included): a text of
    // up to measuredExactly characters is laid out at that width (the document takes it as its
    // text width) and measured; a longer one tells what it has laid out and estimates the rest at
    // the width it is laid out at, and estimates the whole at another. With `lines`, of a text
    // that takes more lines only down to the bottom of its line `lines` (without the line
    // spacing after it or the frame's bottom margin).
    qreal heightAt(qreal width, int lines = 0) const;
    // How many lines the text takes at `width` (document width), counted no further than `limit`
    // lines: laid out (no further than that) and counted as heightAt measures, else estimated.
    int lineCountAt(qreal width, int limit) const;
    // Each paragraph on one line: the widest line (a paragraph longer than Text::longParagraph at
    // the average width of a character) and the height of the lines.
    QSizeF naturalSize() const;

    // Texts up to this many characters are measured exactly at any width.
    static constexpr int measuredExactly = 6'000;

protected:
    void documentChanged(int from, int charsRemoved, int charsAdded) override;

private:
    class LineMaker;
    class Pacer;
    struct Laid {
        qreal top = 0;
        qreal bottom = 0;
        int firstLine = 0; // the number of the block's first line in the document
    };

    void readGeometry();
    // Lays out until `enough` holds or the document ends, or, with a clock, until its time is up.
    template <class Enough> void advance(Enough enough, const QElapsedTimer* clock = nullptr) const;
    void beginBlock() const;
    bool nextLine() const; // false when the open block has no more lines (and is finished)
    // The document changed from `from` on: what was laid out from its block on goes, and a block
    // still begun from there on lets go of its lines through `openBlock`, when the change did not
    // reach its text so that the block is still there (else `openBlock` is invalid).
    void discardFrom(int from, const QTextBlock& openBlock);
    void restart();
    qreal restEstimate() const;
    qreal estimatedLines(qsizetype characters, qreal width) const;
    qreal lineHeightEstimate() const;
    void scheduleNotice() const;
    // Lays out the rest until `clock` has run stepMilliseconds; whether some is still left.
    bool paceStep(const QElapsedTimer& clock);
    // Whether heightAt and lineCountAt measure at `width` (as the text is laid out, or short and
    // laid out there now) rather than estimate.
    bool measuresAt(qreal width) const;
    // Block number of the block holding `y`, among those laid out.
    int laidBlockAt(qreal y) const;

    // Geometry from the document's page size and root frame.
    qreal m_width = -1;
    QMarginsF m_margins;

    // What is laid out: the blocks begun, in order (the last one may still be open).
    mutable QList<Laid> m_blocks;
    mutable QTextBlock m_next;   // the open block, or the next one to begin; invalid when done
    mutable bool m_open = false; // m_next is begun
    mutable int m_openStart = 0; // its position and length when begun
    mutable int m_openLength = 0;
    mutable qreal m_y = 0;          // where the next line goes
    mutable qreal m_lineBottom = 0; // the bottom of the open block's last line
    mutable int m_lines = 0;
    mutable qreal m_widest = 0;
    mutable std::unique_ptr<LineMaker> m_maker; // the open block's
    // Measured on the lines laid out, for the estimate of the rest.
    mutable qreal m_advance = 0; // average width of a character
    mutable qreal m_measuredWidth = 0;
    mutable qreal m_measuredCharacters = 0;
    mutable qreal m_typicalLine = 0;

    mutable QTimer m_notice;
    mutable std::optional<QSizeF> m_announced;
};

} // namespace fernholm

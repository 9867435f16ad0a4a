#pragma once

#include "FernholmApp/theme/TextPainting.h"

#include <QPlainTextDocumentLayout>

class QWidget;

namespace fernholm {

// The layout of the plain text editor: QPlainTextDocumentLayout's, but for a paragraph holding a
// run of more than Text::longRun characters without white space (a pasted key, a base64
// attachment, a long address). Such a paragraph it lays out itself, the way the read-only views
// do: the run breaks anywhere and the words around it keep to their boundaries
// (Text::wrapModeAt), while every other paragraph keeps Qt's layout. Qt's plain layout breaks
// all the paragraphs of a document one way, and at word boundaries a long run takes time in the
// square of its length.
//
//     auto* document = new QTextDocument(editor);
//     document->setDocumentLayout(new EditorLayout(document));
//     editor->setDocument(document); // QPlainTextEdit takes only a QPlainTextDocumentLayout
//     document->documentLayout()->setPaintDevice(editor->viewport()); // as wide as the lines
//
// QPlainTextDocumentLayout lays a paragraph out in two places: when its bounding rectangle is
// asked for while its layout has no lines, and when an edit changed that one paragraph. Both are
// the virtual blockBoundingRect and documentChanged, which this layout answers itself for such a
// paragraph and passes on for any other. Should Qt lay such a paragraph out on some other way,
// its lines are still right, broken at word boundaries, only slower to make.
class EditorLayout : public QPlainTextDocumentLayout {
    Q_OBJECT
public:
    explicit EditorLayout(QTextDocument* document);

    QRectF blockBoundingRect(const QTextBlock& block) const override;

protected:
    void documentChanged(int from, int charsRemoved, int charsAdded) override;

private:
    // The editor's viewport, the paint device, while it has a width: the lines are as wide.
    const QWidget* viewport() const;
    // The long runs of `block` when it has any and the text wraps at word boundaries in a viewport,
    // else none: the base layout lays the block out.
    QList<Text::Run> runsToBreak(const QTextBlock& block) const;
    // Lays `block` out, breaking `runs` anywhere and the rest at word boundaries.
    void layOut(const QTextBlock& block, const QList<Text::Run>& runs) const;
    // Tells documentSizeChanged a turn later: asked for a paragraph's rectangle, the layout may be
    // inside the editor's own reckoning of its scroll bars, which the signal starts again.
    void announceSizeLater() const;

    int m_blockCount = 1; // as many as the document had at the base layout's last change
    mutable bool m_sizeToAnnounce = false;
};

} // namespace fernholm

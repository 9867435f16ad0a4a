#pragma once

#include <QObject>
#include <QPointer>

class QAbstractTextDocumentLayout;
class QTextDocument;

namespace fernholm {

// Lays the rest of a long document out in the background a slice at a time, in place of the
// document layout's own background steps. A document given a new text or a new width lays out
// what is shown at once and the rest on a 10 ms timer, in steps that double each time up to
// 200,000 characters: for a text of a few hundred thousand characters, a few of those steps take
// tens of milliseconds each, and the window takes no input meanwhile. Here those timer turns take
// the same steps, doubling from `firstSlice` characters, but never more than `sliceCharacters`,
// and a step stops once `sliceMilliseconds` have gone by.
// What is shown, scrolled to or asked for (a hit test, the document's size) is still laid out
// at once, as before.
//
//     new PacedLayout(view->document(), view); // owned by the view
//
// (The layout's own timer turns are told from its size-change turns by their interval, 10 ms
// against 0; the size-change turns still go through, so the scroll bar grows as the text is
// laid out.)
class PacedLayout : public QObject {
    Q_OBJECT
public:
    PacedLayout(QTextDocument* document, QObject* parent);

    static constexpr int firstSlice = 2'000;
    static constexpr int sliceCharacters = 32'000;
    static constexpr int sliceMilliseconds = 4;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool isBackgroundLayoutTurn(int timerId) const;
    void layOutSlice();
    void restart();

    QPointer<QTextDocument> m_document;
    QPointer<QAbstractTextDocumentLayout> m_layout;
    int m_laidOutTo = 0; // where the slices have got to; what precedes it costs nothing to ask again
    int m_slice = firstSlice;
};

} // namespace fernholm

#pragma once

#include <QObject>
#include <QTextBlock>

class QTextDocument;

namespace fernholm {

// Lays the long paragraphs of an edited document out without shaping but for the words that need
// it (Text::runsWithoutShaping), paragraph by paragraph as the user types: an emoji typed into a
// long paragraph costs its own word the shaping, and the paragraph's layout what a letter costs.
// A keystroke looks again only at the words around it (Text::runsWithoutShapingAfterEdit): the
// runs of the rest move with the text. Short paragraphs are left as they are, shaped. The choice
// lives in the paragraphs' layouts (QTextLayout's formats), never in the text or its undo history;
// a paragraph's user state holds its length when its runs were last decided.
//
//     new ShapingHighlighter(editor->document()); // owned by the document
class ShapingHighlighter : public QObject {
    Q_OBJECT
public:
    explicit ShapingHighlighter(QTextDocument* document);

private:
    void changed(int position, int removed, int added);
    // Decides the paragraph's runs anew, or after the edit of it when its runs are known.
    static void decide(QTextBlock paragraph, int at = -1, int removed = 0, int added = 0);

    QTextDocument* m_document;
};

} // namespace fernholm

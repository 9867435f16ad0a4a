#pragma once

#include <QSyntaxHighlighter>

namespace fernholm {

// Lays the long paragraphs of an edited document out without shaping but for the words that need
// it (Text::runsWithoutShaping), paragraph by paragraph as the user types: an emoji typed into a
// long paragraph costs its own word the shaping, and the paragraph's layout what a letter costs.
// Short paragraphs are left as they are, shaped. The choice lives in the paragraphs' layouts
// (QSyntaxHighlighter's formats), never in the text or its undo history.
//
//     new ShapingHighlighter(editor->document()); // owned by the document
class ShapingHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
public:
    explicit ShapingHighlighter(QTextDocument* document);

protected:
    void highlightBlock(const QString& text) override;
};

} // namespace fernholm

#include "FernholmApp/components/text/ShapingHighlighter.h"

#include "FernholmApp/theme/TextPainting.h"

#include <QTextDocument>

namespace fernholm {

ShapingHighlighter::ShapingHighlighter(QTextDocument* document) : QSyntaxHighlighter(document) {}

void ShapingHighlighter::highlightBlock(const QString& text) {
    if (text.size() <= Text::longParagraph) {
        return;
    }
    const QTextCharFormat withoutShaping = Text::withoutShaping();
    for (const Text::Run& run : Text::runsWithoutShaping(text)) {
        setFormat(int(run.start), int(run.end - run.start), withoutShaping);
    }
}

} // namespace fernholm

#include "FernholmApp/components/text/ShapingHighlighter.h"

#include "FernholmApp/theme/TextPainting.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <optional>

namespace fernholm {

namespace {

// The plain runs a paragraph's layout holds: its formats are exactly those, unless another hand
// (an input method's attributes) replaced them.
std::optional<QList<Text::Run>> runsOf(const QTextLayout& layout) {
    QList<Text::Run> runs;
    const QList<QTextLayout::FormatRange> formats = layout.formats();
    runs.reserve(formats.size());
    for (const QTextLayout::FormatRange& range : formats) {
        if (range.format != Text::withoutShaping()) {
            return std::nullopt;
        }
        runs.append(Text::Run{range.start, range.start + range.length});
    }
    return runs;
}

} // namespace

ShapingHighlighter::ShapingHighlighter(QTextDocument* document) : QObject(document), m_document(document) {
    // Heard while the document still collects what the edit changed, so that the paragraphs'
    // new formats are laid out with the edit, in the same pass (as QSyntaxHighlighter does).
    connect(document, &QTextDocument::contentsChange, this, &ShapingHighlighter::changed);
    if (!document->isEmpty()) {
        QTextCursor edit(document);
        edit.beginEditBlock();
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
            decide(block);
        }
        edit.endEditBlock();
    }
}

void ShapingHighlighter::changed(int position, int removed, int added) {
    const QTextBlock first = m_document->findBlock(position);
    const QTextBlock last = m_document->findBlock(position + added);
    if (first == last && first.isValid() && position + added < first.position() + first.length()) {
        decide(first, position - first.position(), removed, added);
        return;
    }
    for (QTextBlock block = first; block.isValid(); block = block.next()) {
        decide(block);
        if (block == last) {
            break;
        }
    }
}

void ShapingHighlighter::decide(QTextBlock paragraph, int at, int removed, int added) {
    // A block's length counts its separator; the runs are of its text.
    const int length = paragraph.length() - 1;
    const int lengthBefore = length - added + removed;
    QTextLayout* layout = paragraph.layout();
    if (length <= Text::longParagraph && layout->formats().isEmpty()) {
        paragraph.setUserState(length);
        return;
    }
    const std::optional<QList<Text::Run>> before =
        at >= 0 && paragraph.userState() == lengthBefore ? runsOf(*layout) : std::nullopt;
    const QString text = paragraph.text();
    const QList<Text::Run> runs =
        before ? Text::runsWithoutShapingAfterEdit(text, *before, lengthBefore, at, removed, added)
               : Text::runsWithoutShaping(text);
    const QTextCharFormat withoutShaping = Text::withoutShaping();
    QList<QTextLayout::FormatRange> formats;
    formats.reserve(runs.size());
    for (const Text::Run& run : runs) {
        formats.append(QTextLayout::FormatRange{int(run.start), int(run.end - run.start), withoutShaping});
    }
    layout->setFormats(formats);
    paragraph.setUserState(length);
}

} // namespace fernholm

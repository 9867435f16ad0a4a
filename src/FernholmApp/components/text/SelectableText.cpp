#include "FernholmApp/components/text/SelectableText.h"

#include "FernholmApp/components/text/OnDemandLayout.h"
#include "FernholmApp/theme/Metrics.h"
#include "FernholmApp/theme/TextPainting.h"
#include "FernholmApp/theme/ThemePalette.h"
#include "FernholmKit/text/L10n.h"

#include <QAbstractTextDocumentLayout>

#include <QContextMenuEvent>
#include <QMenu>
#include <QMimeData>
#include <QPalette>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>

#include <cmath>
#include <memory>

namespace fernholm {

SelectableText::SelectableText(const QString& text, const QFont& font, const ThemeColor& color, QWidget* parent)
    : QTextEdit(parent), m_color(color) {
    setReadOnly(true);
    setAcceptRichText(false);
    setUndoRedoEnabled(false);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    setFocusPolicy(Qt::ClickFocus);
    setTabChangesFocus(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    document()->setDocumentMargin(0);
    setFont(font);
    document()->setDefaultFont(font);
    // Words wrap at their boundaries; a run without white space long enough to cost the layout
    // its breaks wraps anywhere by itself (OnDemandLayout).
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document()->setDocumentLayout(new OnDemandLayout(document()));
    connect(layout(), &QAbstractTextDocumentLayout::documentSizeChanged, this, [this] {
        m_heights.clear();
        m_natural.reset();
        updateGeometry();
    });
    showTextKeepingHeights(text);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void SelectableText::setText(const QString& text) {
    if (m_maxLines > 0) {
        if (text != m_full) {
            m_full = text;
            forgetMeasures();
            showCut();
        }
        return;
    }
    if (text == toPlainText()) {
        return;
    }
    showText(text);
    updateGeometry();
}

void SelectableText::showText(const QString& text) {
    showTextKeepingHeights(text);
    m_heights.clear();
}

void SelectableText::showTextKeepingHeights(const QString& text) {
    // Through the document, not QTextEdit::setPlainText: that selects the whole new text to give
    // it the editor's character format (the default one here), and a selection's end, like any
    // cursor's place, is laid out at once, which for a text shown whole is all of it. The view has
    // no cursor while the text goes in, as in QTextEdit's own, where a cursor at the place of the
    // insertion would move along to the text's end; it gets one at the start afterwards.
    setTextCursor(QTextCursor());
    document()->setPlainText(text);
    withoutShapingWhereLong();
    applyLineSpacing();
    dressText();
    // Last: placing a cursor lays its line out at once, and every change of format before would
    // throw that layout away (for a paragraph of 200,000 characters, some 9 ms each time).
    setTextCursor(QTextCursor(document()));
    m_natural.reset();
}

void SelectableText::withoutShapingWhereLong() {
    if (document()->characterCount() <= Text::longParagraph) {
        return;
    }
    QTextCursor cursor(document());
    const QTextCharFormat withoutShaping = Text::withoutShaping();
    // One change for all the runs: the layout and the view hear of it once, not once per run
    // (each time laying the long paragraph's first line out again).
    cursor.beginEditBlock();
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        if (block.length() - 1 <= Text::longParagraph) {
            continue;
        }
        for (const Text::Run& run : Text::runsWithoutShaping(block.text())) {
            cursor.setPosition(block.position() + int(run.start));
            cursor.setPosition(block.position() + int(run.end), QTextCursor::KeepAnchor);
            cursor.mergeCharFormat(withoutShaping);
        }
    }
    cursor.endEditBlock();
}

QTextCursor SelectableText::editOfAll() const {
    // In an edit: a cursor moved outside one lays the text out down to where it goes, the whole
    // text for a selection of all of it.
    QTextCursor cursor(document());
    cursor.beginEditBlock();
    cursor.setPosition(document()->characterCount() - 1, QTextCursor::KeepAnchor);
    return cursor;
}

OnDemandLayout* SelectableText::layout() const {
    return static_cast<OnDemandLayout*>(document()->documentLayout());
}

SelectableText::~SelectableText() = default;

void SelectableText::setMaxLines(int lines) {
    lines = std::max(0, lines);
    if (lines == m_maxLines) {
        return;
    }
    if (m_maxLines == 0) {
        m_full = toPlainText();
    }
    m_maxLines = lines;
    if (lines == 0) {
        showText(m_full);
        updateGeometry();
        return;
    }
    forgetMeasures();
    showCut();
}

QString SelectableText::cutAt(int width) const {
    // Each shown line ends in a line break of its own, so the document breaks exactly there.
    // A few pixels to spare: the editor keeps room for its cursor at the end of a line, and a
    // line that filled the width exactly would wrap once more there.
    const Text::Lines lines = Text::layout(m_full, font(), std::max(width - 4, 1), {m_maxLines, 0, Qt::AlignLeft});
    return lines.truncated ? lines.lines.join(QLatin1Char('\n')) : m_full;
}

void SelectableText::showCut() {
    const QString shown = cutAt(viewport()->width());
    if (shown != toPlainText()) {
        // The heights of the cut text at other widths stay: each measures its own cut.
        showTextKeepingHeights(shown);
    }
    updateGeometry();
}

void SelectableText::resizeEvent(QResizeEvent* event) {
    QTextEdit::resizeEvent(event);
    if (m_maxLines > 0) {
        showCut();
    }
}

QMimeData* SelectableText::createMimeDataFromSelection() const {
    const QTextCursor cursor = textCursor();
    if (m_maxLines > 0 && toPlainText() != m_full && cursor.selectionStart() == 0 &&
        cursor.selectionEnd() >= document()->characterCount() - 1) {
        auto* data = new QMimeData;
        data->setText(m_full);
        return data;
    }
    return QTextEdit::createMimeDataFromSelection();
}

void SelectableText::setLineSpacing(qreal spacing) {
    spacing = std::max(qreal(0), spacing);
    if (qFuzzyCompare(spacing + 1, m_lineSpacing + 1)) {
        return;
    }
    m_lineSpacing = spacing;
    applyLineSpacing();
    forgetMeasures();
    updateGeometry();
}

void SelectableText::setColor(const ThemeColor& color) {
    m_color = color;
    viewport()->update();
}

void SelectableText::applyLineSpacing() {
    if (m_lineSpacing <= 0 &&
        document()->firstBlock().blockFormat().lineHeightType() == QTextBlockFormat::SingleHeight) {
        return;
    }
    // Every line gets the extra height, the last one too: the frame gives it back below.
    QTextCursor cursor = editOfAll();
    QTextBlockFormat format;
    format.setLineHeight(m_lineSpacing, QTextBlockFormat::LineDistanceHeight);
    cursor.mergeBlockFormat(format);
    cursor.endEditBlock();
    QTextFrameFormat frame = document()->rootFrame()->frameFormat();
    frame.setBottomMargin(document()->documentMargin() - m_lineSpacing);
    document()->rootFrame()->setFrameFormat(frame);
}

QString SelectableText::selectedText() const {
    QString text = textCursor().selectedText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return text;
}

void SelectableText::forgetMeasures() {
    m_heights.clear();
    m_natural.reset();
}

QSize SelectableText::sizeHint() const {
    if (!m_natural) {
        const QSizeF natural = layout()->naturalSize();
        m_natural = QSize(ceilToInt(natural.width()), ceilToInt(natural.height()));
    }
    return *m_natural;
}

QSize SelectableText::minimumSizeHint() const {
    return QSize(std::min(sizeHint().width(), 4 * fontMetrics().averageCharWidth()), sizeHint().height());
}

int SelectableText::heightForWidth(int width) const {
    width = std::clamp(width, 1, maximumWidth());
    if (const int* known = m_heights.find(width)) {
        return *known;
    }
    int height = 0;
    const QString shown = m_maxLines > 0 ? cutAt(width) : QString();
    if (m_maxLines > 0 && shown != toPlainText()) {
        // The cut differs at this width: measure what would be shown there.
        QTextDocument cut;
        cut.setUndoRedoEnabled(false);
        cut.setDefaultFont(document()->defaultFont());
        cut.setDefaultTextOption(document()->defaultTextOption());
        cut.setDocumentMargin(document()->documentMargin());
        cut.rootFrame()->setFrameFormat(document()->rootFrame()->frameFormat());
        cut.setPlainText(shown);
        if (m_lineSpacing > 0) {
            QTextCursor cursor(&cut);
            cursor.select(QTextCursor::Document);
            QTextBlockFormat format;
            format.setLineHeight(m_lineSpacing, QTextBlockFormat::LineDistanceHeight);
            cursor.mergeBlockFormat(format);
        }
        cut.setTextWidth(width);
        height = ceilToInt(cut.size().height());
    } else {
        height = ceilToInt(layout()->heightAt(width));
    }
    m_heights.keep(width, height);
    return height;
}

void SelectableText::paintEvent(QPaintEvent* event) {
    // The palette decides the colours of the text and of a selection; the scheme can only be
    // known now (it may be forced on an ancestor), so the palette follows it here. A change
    // repaints once more.
    const ColorScheme scheme = Appearance::schemeOf(this);
    const QColor ink = m_color.resolve(scheme);
    if (!m_paletteScheme || *m_paletteScheme != scheme || palette().color(QPalette::Text) != ink) {
        QPalette p = themePalette(scheme);
        for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            p.setColor(group, QPalette::Text, ink);
            p.setColor(group, QPalette::WindowText, ink);
            p.setColor(group, QPalette::HighlightedText, ink);
            p.setColor(group, QPalette::Base, Qt::transparent);
            p.setColor(group, QPalette::Window, Qt::transparent);
        }
        m_paletteScheme = scheme;
        setPalette(p);
    }
    QTextEdit::paintEvent(event);
}

void SelectableText::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    menu.setPalette(themePalette(Appearance::schemeOf(this)));
    QAction* copy = menu.addAction(fernholm::tr("Copy"), this, &QTextEdit::copy);
    copy->setShortcut(QKeySequence::Copy);
    copy->setEnabled(textCursor().hasSelection());
    QAction* all = menu.addAction(fernholm::tr("Select All"), this, &QTextEdit::selectAll);
    all->setShortcut(QKeySequence::SelectAll);
    all->setEnabled(!document()->isEmpty());
    menu.exec(event->globalPos());
}

void SelectableText::changeEvent(QEvent* event) {
    QTextEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        document()->setDefaultFont(font());
        forgetMeasures();
        updateGeometry();
    }
}

} // namespace fernholm

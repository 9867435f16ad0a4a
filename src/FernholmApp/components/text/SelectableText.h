#pragma once

#include "FernholmApp/theme/KeptText.h"
#include "FernholmApp/theme/Theme.h"

#include <QTextCursor>
#include <QTextEdit>

#include <optional>

namespace fernholm {

class OnDemandLayout;

// Plain text the user can select with the mouse and copy (Ctrl+C, or Copy in its context
// menu), wrapped to as many lines as it needs at word boundaries, inside a word that is longer
// than the line (a key, a path): height for width, never cut, never scrolled. The colour is a
// theme colour resolved at each paint for the widget's scheme; the text is shown verbatim (no
// rich text). The background is whatever lies behind it.
//
//     auto* message = new SelectableText(error, Fonts::sans(13), Theme::ink, this);
class SelectableText : public QTextEdit {
    Q_OBJECT
public:
    SelectableText(const QString& text, const QFont& font, const ThemeColor& color, QWidget* parent = nullptr);
    ~SelectableText() override;

    // The whole text, also while fewer lines are shown.
    QString text() const { return m_maxLines > 0 ? m_full : toPlainText(); }
    void setText(const QString& text);

    // At most `lines` lines shown, the last one cut with "…" when the text is longer (0: no
    // limit). Copying a selection of all that is shown copies the whole text.
    int maxLines() const { return m_maxLines; }
    void setMaxLines(int lines);
    // What is shown: the text, or its first lines when cut.
    QString shownText() const { return toPlainText(); }

    ThemeColor color() const { return m_color; }
    void setColor(const ThemeColor& color);

    // Extra space between two lines, in pixels, on top of the font's own line spacing (none
    // after the last line).
    qreal lineSpacing() const { return m_lineSpacing; }
    void setLineSpacing(qreal spacing);

    bool hasSelectedText() const { return textCursor().hasSelection(); }
    // The selection, with line breaks as "\n".
    QString selectedText() const;

    // Natural size: the widest paragraph on one line.
    QSize sizeHint() const override;
    // A few characters wide, and as tall as the text at its natural width: layouts ask
    // heightForWidth for the height at the width they give (at most the maximum width).
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    // The document's layout: laid out as far as it is shown (OnDemandLayout).
    OnDemandLayout* layout() const;
    // Puts `text` in the document as it is shown (line spacing, shaping), forgetting the measures.
    void showText(const QString& text);
    // The same, forgetting only the natural size: the heights measured at other widths stay.
    void showTextKeepingHeights(const QString& text);
    // What was measured of the text goes (its content or formats changed).
    void forgetMeasures();
    // A cursor on all of the text, in an edit block that the caller ends: for changes of format
    // that lay nothing out. Selected by position, since QTextCursor::select lays out the first
    // paragraph's first line, even in an edit.
    QTextCursor editOfAll() const;
    // Gives a text just put in the formats of its own (marks), before the view places its cursor
    // and so lays the text's start out.
    virtual void dressText() {}

    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    QMimeData* createMimeDataFromSelection() const override;

private:
    void applyLineSpacing();
    // A paragraph longer than Text::longParagraph goes without shaping but for the words that
    // need it (Text::runsWithoutShaping).
    void withoutShapingWhereLong();
    // The text cut to maxLines at `width`.
    QString cutAt(int width) const;
    void showCut();

    ThemeColor m_color;
    // Width -> height. Layouts ask for the same few widths again and again, and at a width the
    // document is not laid out at, a short text is laid out there once more to answer, a cut one
    // in a document of its own (heightForWidth): 460 us for 2,000 characters, against under 0.01
    // kept (bench_kept_text). Bounded as every view's measures are (Keeping::viewBytes).
    mutable KeptText<int, int> m_heights{Keeping::viewBytes};
    mutable std::optional<QSize> m_natural;
    qreal m_lineSpacing = 0;
    int m_maxLines = 0;
    QString m_full;
    std::optional<ColorScheme> m_paletteScheme;
};

} // namespace fernholm

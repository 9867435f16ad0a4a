#pragma once

#include "FernholmApp/components/text/SelectableText.h"
#include "FernholmApp/theme/KeptText.h"
#include "FernholmKit/presentation/Workbench.h"

#include <QList>

#include <limits>
#include <optional>

namespace fernholm {

// Selectable text made of runs, each run that is not plain (a value found in it) on a
// Theme::mark background; optionally shown only up to its first `maxLines` lines (the rest is
// cut off below, not scrolled to).
//
//     auto* written = new MarkedText(Fonts::sans(14), Theme::ink, panel);
//     written->setLineSpacing(4);
//     written->setSegments(Workbench::highlighting(text, values));
//     written->setMaxLines(12);
//
// With a line cap only the first part of a long text is put in the view and laid out: enough for
// its first lines and one more at the widths the view is measured at (TextPreview). Selecting all
// that is shown and copying it copies the whole text.
class MarkedText : public SelectableText {
    Q_OBJECT
public:
    MarkedText(const QFont& font, const ThemeColor& color, QWidget* parent = nullptr);

    const QList<AnonymizedSegment>& segments() const { return m_segments; }
    void setSegments(const QList<AnonymizedSegment>& segments);
    // Its text comes from its segments, with their marks.
    void setText(const QString& text) = delete;
    // The whole text: the segments joined.
    const QString& text() const { return m_joined; }

    // Extra space between lines (as SelectableText's; measured heights are forgotten).
    void setLineSpacing(qreal spacing);

    std::optional<int> maxLines() const { return m_maxLines; }
    void setMaxLines(std::optional<int> lines);

    // The marked runs as (start, length) in the joined text.
    QList<std::pair<int, int>> markedRanges() const;
    // How many lines the text takes at `width`, counted no further than `limit`: only so many are
    // laid out to tell. With a line cap, only the text's first lines are in the view, so a text
    // longer than the cap counts at least one line more than the cap. At a width the view is not
    // laid out at, a long text's count is an estimate.
    int lineCount(int width, int limit = std::numeric_limits<int>::max()) const;
    // How much of the text (UTF-16 units of text()) is in the view now.
    qsizetype shownLength() const { return m_shownLength; }

    QSize sizeHint() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    QMimeData* createMimeDataFromSelection() const override;
    // The values in the text just shown are marked.
    void dressText() override;

private:
    // Puts the first `length` units of the text in the view (all of it without a line cap).
    void showFirst(qsizetype length);
    // With a line cap: makes sure enough of the text is in the view to tell at `width` whether it
    // goes past the cap.
    void coverWidth(int width);
    int linesAt(int width, int limit) const;
    void applyMarks(ColorScheme scheme);

    QList<AnonymizedSegment> m_segments;
    QString m_joined;
    QList<AnonymizedSegment> m_shown; // the segments in the view
    qsizetype m_shownLength = 0;
    std::optional<int> m_maxLines;
    std::optional<ColorScheme> m_markScheme;
    struct Counted {
        int lines = 0;
        bool toTheEnd = false; // all lines, not only as many as were asked for
    };
    // Width -> height and width -> lines, for what is in the view: layouts ask for the same few
    // widths again and again, and each answer lays the text out at that width as far as the cap
    // (hundreds of microseconds for a few thousand characters, as SelectableText's heights;
    // bench_kept_text). Bounded as every view's measures are (Keeping::viewBytes).
    mutable KeptText<int, int> m_heights{Keeping::viewBytes};
    mutable KeptText<int, Counted> m_lines{Keeping::viewBytes};
};

} // namespace fernholm

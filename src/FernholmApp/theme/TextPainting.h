#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QTextCharFormat>
#include <QTextOption>

class QPainter;
class QTextBlock;
class QTextLayout;

namespace fernholm {

// Laying out and painting plain text the way the components need it: wrapped to a width, capped
// to a number of lines with an ellipsis at the end of the last one, or on one line shrunk to fit.
namespace Text {

struct Options {
    // Lines at most; 0 means as many as the text needs. 1 keeps the text on one line.
    int maxLines = 0;
    // Extra space between two lines, in pixels, on top of the font's line spacing.
    qreal lineSpacing = 0;
    // Horizontal alignment of each line (left, right, centre); the block starts at the top.
    Qt::Alignment alignment = Qt::AlignLeft;
    // Lines break only between words; a word wider than the line is cut with "…" instead.
    bool betweenWordsOnly = false;
};

// The laid-out lines: the text of each line as shown (the last one elided when the text did not
// fit) and whether anything was cut.
struct Lines {
    QStringList lines;
    bool truncated = false;
    // The widest line's width and the block's height (no trailing line spacing).
    QSizeF size{0, 0};
};

// Breaks `text` at word boundaries (inside words when a word is wider than `width`) and at line
// breaks; with maxLines, the last shown line ends in "…" when text was left out. On the
// application's thread the result is kept (KeptText, with the bound of a shared cache), so asking
// again lays nothing out.
Lines layout(const QString& text, const QFont& font, qreal width, const Options& options = {});

// Whether the layout of `text` for these is kept now: asking for it again lays nothing out.
bool isKept(const QString& text, const QFont& font, qreal width, const Options& options = {});

// The size `text` takes when laid out at `width` (use a large width for one line's natural width).
QSizeF size(const QString& text, const QFont& font, qreal width, const Options& options = {});

// Paints `text` into `rect` (its width wraps, its top is the first line's top), in `color`.
// Returns whether something was cut.
bool draw(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font, const QColor& color,
          const Options& options = {});

// A stretch of a paragraph, in UTF-16 units: [start, end).
struct Run {
    qsizetype start = 0;
    qsizetype end = 0;
    bool operator==(const Run&) const = default;
};

// Runs without white space longer than this wrap anywhere (longRuns, wrapModeAt).
constexpr qsizetype longRun = 4096;

// The runs of `paragraph` without white space that are longer than longRun, in order: a pasted key,
// a base64 attachment, a long address. Qt looks for a word boundary to the end of such a run for
// every line it breaks inside it, so laying it out at word boundaries takes time in the square of
// its length; wrapped anywhere it takes time in proportion (and a run that long has no words to
// keep whole).
QList<Run> longRuns(QStringView paragraph);

// How to wrap the line of a paragraph that starts at `lineStart`, given the paragraph's longRuns:
// anywhere while the line starts inside a long run with more than longRun characters of it still
// to come, else at word boundaries (inside a word only where it is wider than the line). So a long
// run breaks itself into lines and the words around it keep theirs; its last stretch is laid out at
// word boundaries, so that the words after it are not broken either.
QTextOption::WrapMode wrapModeAt(const QList<Run>& longRuns, qsizetype lineStart);

// Gives `layout` the wrap mode of its line that starts at `lineStart` (wrapModeAt), between its
// createLine() and the line's setLineWidth(): anywhere inside a long run, else `elsewhere`, the
// paragraph's own mode. Leaves the layout's option as it is when it has that mode already.
void wrapLineAt(QTextLayout& layout, const QList<Run>& longRuns, qsizetype lineStart, QTextOption::WrapMode elsewhere);

// A paragraph (a run between line breaks) longer than this is laid out without shaping where it
// can do without (runsWithoutShaping): a text view lays out a whole paragraph at once, again after
// every change to it, and at this length shaping is most of that time.
constexpr qsizetype longParagraph = 10'000;

// Whether `text` has a paragraph longer than longParagraph.
bool hasLongParagraph(QStringView text);

// Has a paragraph of a document longer than longParagraph keep its layout between layouts: Qt
// otherwise frees it after each layout and paint, and every caret placed, hit test or paint in it
// works all its characters out again. Laying it out anew still starts from its text. Returns
// whether the paragraph is that long.
bool keepLayoutIfLong(const QTextBlock& paragraph);

// Whether `text` looks the same laid out without shaping, but for kerning and ligatures: only
// letters of Latin, Greek, Cyrillic and the CJK scripts, digits, punctuation and common symbols,
// none of them a combining mark, a joiner or beyond the Basic Multilingual Plane (emoji).
bool shapingIsOptional(QStringView text);

// The runs of `paragraph` to lay out without shaping: none when it is no longer than longParagraph
// (shaped whole, as usual); else all of it but the words that need shaping (shapingIsOptional
// fails for them: an emoji, a right-to-left or Indic word, a combining accent), each taken with the
// rest of its word, up to 32 units each way. So a character that needs shaping costs its own word
// the shaping, never the paragraph or the text around it.
QList<Run> runsWithoutShaping(QStringView paragraph);

// runsWithoutShaping of `paragraph` after an edit that replaced `removed` units at `at` with the
// `added` units there now, from `before`, the runs of the paragraph before the edit (`lengthBefore`
// units long). Only the words around the edit are looked at again, so a keystroke costs what its
// words cost, not what the paragraph does; the runs are those runsWithoutShaping gives.
QList<Run> runsWithoutShapingAfterEdit(QStringView paragraph, const QList<Run>& before, qsizetype lengthBefore,
                                       qsizetype at, qsizetype removed, qsizetype added);

// runsWithoutShaping of every paragraph of `text` (split at "\n", "\r" and U+2029), in the
// positions of `text`.
QList<Run> runsWithoutShapingIn(QStringView text);

// A character format that lays its text out without shaping (merged onto what is there).
QTextCharFormat withoutShaping();

// The height of one line: the font's line spacing plus the extra spacing.
qreal lineHeight(const QFont& font, qreal lineSpacing = 0);

// `font` made smaller, one whole pixel at a time, until `text` fits `width` on one line, but no
// smaller than minimumScale x its size; tracking shrinks in proportion. The font itself when it
// fits already.
QFont shrunkToFit(const QString& text, const QFont& font, qreal width, qreal minimumScale);

// `text` on one line of at most `width`: itself when it fits, else cut at the end with "…" (and
// no space left before the ellipsis).
QString elidedLine(const QString& text, const QFont& font, qreal width);

} // namespace Text

} // namespace fernholm

/*
 * Bounds how much of a long text a preview lays out, and trims anonymized segments to that many
 * units. length() starts from a per-line count derived from the width and stops sooner at the
 * text's own line breaks; grown() gives a longer part when the first laid out into too few lines;
 * cut() keeps whole segments and splits at most one plain segment, at the end.
 */
#include "FernholmApp/components/text/TextPreview.h"

#include <algorithm>
#include <limits>

namespace fernholm::TextPreview {

namespace {

// Half the width of an average glyph of the fonts the views use: a line of narrower ones ("iiii",
// marks, zero-width characters) holds more, which the views make up for (grown()).
constexpr qsizetype narrowestGlyph = 4;

// Both "\n" and "\r" count, as do the Unicode paragraph and line separators; a "\r\n" pair is
// folded into one break in length().
bool isLineBreak(QChar c) {
    return c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator || c == QChar::LineSeparator;
}

} // namespace

qsizetype length(QStringView text, int lines, int width) {
    // One line more than asked for, so the layout can tell that more follows; a negative count
    // asks for one line.
    lines = std::max(lines, 0) + 1;
    // 12 lines at 400 px: 100 + 2 = 102 units a line and 13 lines, 1326 units in all; a width of 0
    // or less still gives 2 units a line.
    const qsizetype perLine = std::max<qsizetype>(width, 1) / narrowestGlyph + 2;
    // When the product would overflow qsizetype, the whole text is taken instead.
    const qsizetype limit = perLine > std::numeric_limits<qsizetype>::max() / lines ? text.size() : perLine * lines;
    qsizetype end = std::min(text.size(), limit);
    int breaks = 0;
    for (qsizetype i = 0; i < end; ++i) {
        const QChar c = text.at(i);
        if (!isLineBreak(c)) {
            continue;
        }
        // "\r\n" is one break: the index steps over the "\n".
        if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n') {
            ++i;
        }
        // The part ends just past the break that closes the last line wanted: one line asked of
        // "a\nb\nc" ends at 4, giving "a\nb\n".
        if (++breaks == lines) {
            end = i + 1;
            break;
        }
    }
    return end;
}

// 20 units shown grow to 64 (the floor); 500 of 700 grow to 700, never past the total.
qsizetype grown(qsizetype shown, qsizetype total) {
    return std::min(total, std::max<qsizetype>(2 * shown, 64));
}

QList<AnonymizedSegment> cut(const QList<AnonymizedSegment>& segments, qsizetype length) {
    QList<AnonymizedSegment> out;
    // A negative length cuts everything away.
    qsizetype left = std::max<qsizetype>(length, 0);
    for (qsizetype i = 0; i < segments.size() && left > 0; ++i) {
        const AnonymizedSegment& segment = segments.at(i);
        // A segment that fits, or any segment that isn't plain, goes in whole, even past the
        // length; subtracting at most `left` brings it to 0, which ends the loop.
        if (segment.text.size() <= left || segment.kind != AnonymizedSegment::Kind::plain) {
            out.append(segment);
            left -= std::min(left, segment.text.size());
            continue;
        }
        // Here 0 < left < the segment's size, so both text.at(end - 1) and text.at(end) are in
        // range.
        qsizetype end = left;
        const QString& text = segment.text;
        // A cut between a surrogate pair's halves or inside "\r\n" moves one unit on.
        if (text.at(end - 1).isHighSurrogate() && text.at(end).isLowSurrogate()) {
            ++end;
        } else if (text.at(end - 1) == u'\r' && text.at(end) == u'\n') {
            ++end;
        }
        AnonymizedSegment first = segment;
        first.text = text.left(end);
        out.append(first);
        break;
    }
    return out;
}

} // namespace fernholm::TextPreview

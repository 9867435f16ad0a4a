#pragma once

#include "FernholmKit/presentation/Workbench.h"

#include <QList>
#include <QStringView>

namespace fernholm {

// The part of a long text that a view showing only its first lines needs to lay out: laying out
// the whole of a prompt of half a million characters to show twelve lines of it costs seconds,
// while its first few thousand characters hold those lines and the proof that more follow.
//
//     const qsizetype shown = TextPreview::length(text, 12, width);
//     view->setSegments(TextPreview::cut(segments, shown));
//     // laid out, the first part gives 12 lines or fewer although text was left out:
//     //   its glyphs were narrower than the estimate, so take TextPreview::grown(shown, text.size())
namespace TextPreview {

// How many UTF-16 units of `text` hold its first `lines` lines and one more at `width` pixels:
// up to the end of the text's own line `lines` + 1, and no more than lines + 1 lines of glyphs
// 4 pixels wide can hold. The whole length when the text is no longer.
qsizetype length(QStringView text, int lines, int width);

// A longer first part to try when `shown` units laid out into too few lines: twice as many, at
// most `total`.
qsizetype grown(qsizetype shown, qsizetype total);

// The segments up to `length` units of their joined text. A cut that would fall inside a
// placeholder, a restored value, a surrogate pair or a "\r\n" moves to its end.
QList<AnonymizedSegment> cut(const QList<AnonymizedSegment>& segments, qsizetype length);

} // namespace TextPreview

} // namespace fernholm

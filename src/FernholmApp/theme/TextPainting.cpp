#include "FernholmApp/theme/TextPainting.h"

#include "FernholmApp/theme/KeptText.h"

#include <QCoreApplication>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QPointer>
#include <QTextBlock>
#include <QTextLayout>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <optional>

namespace fernholm::Text {

namespace {

const QChar ellipsis(0x2026);

QString normalised(const QString& text) {
    QString t = text;
    t.replace(QLatin1String("\r\n"), QString(QChar::LineSeparator));
    t.replace(u'\n', QChar::LineSeparator);
    t.replace(u'\r', QChar::LineSeparator);
    t.replace(QChar::ParagraphSeparator, QChar::LineSeparator);
    return t;
}

QString withoutTrailingSpace(QString line) {
    while (!line.isEmpty() && (line.back().isSpace() || line.back() == QChar::LineSeparator)) {
        line.chop(1);
    }
    return line;
}

// An elided line without the space the cut may leave before its ellipsis ("word, …" -> "word,…").
QString elided(const QFontMetricsF& metrics, const QString& text, qreal width) {
    QString line = metrics.elidedText(text, Qt::ElideRight, width);
    if (line.endsWith(ellipsis) && line != text) {
        line = withoutTrailingSpace(line.chopped(1)) + ellipsis;
    }
    return line;
}

// The last shown line of a cut text: `rest` is everything from that line's start on.
QString lastLine(const QString& rest, const QFontMetricsF& metrics, qreal width) {
    const qsizetype breakAt = rest.indexOf(QChar::LineSeparator);
    if (breakAt < 0) {
        return elided(metrics, rest, width); // wider than the line: elides
    }
    // A line break cuts the text: the ellipsis shows even when the line itself fits.
    const QString first = withoutTrailingSpace(rest.left(breakAt));
    if (metrics.horizontalAdvance(first + ellipsis) <= width) {
        return first + ellipsis;
    }
    QString cut =
        withoutTrailingSpace(elided(metrics, first, std::max(qreal(0), width - metrics.horizontalAdvance(ellipsis))));
    if (!cut.endsWith(ellipsis)) {
        cut += ellipsis;
    }
    return cut;
}

int pixelSizeOf(const QFont& font) {
    return font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
}

// What a layout depends on.
struct LayoutKey {
    QString text;
    QFont font;
    qreal width;
    int maxLines;
    qreal lineSpacing;
    bool betweenWordsOnly;

    bool operator==(const LayoutKey& other) const {
        return width == other.width && maxLines == other.maxLines && lineSpacing == other.lineSpacing &&
               betweenWordsOnly == other.betweenWordsOnly && text == other.text && font == other.font;
    }
};

size_t qHash(const LayoutKey& key, size_t seed = 0) {
    return qHashMulti(seed, key.text, key.font, key.width, key.maxLines, key.lineSpacing, key.betweenWordsOnly);
}

// Labels, pills and links lay their text out again at every paint and size hint: a label's text
// kept comes back in 0.1 us, laid out it takes 34 (bench_kept_text). Bounded as every shared cache
// of text is (Keeping::sharedBytes); on the application's thread for the application's life, where
// its fonts go before Qt's.
class KeptLayouts : public QObject {
public:
    using QObject::QObject;
    KeptText<LayoutKey, Lines> layouts{Keeping::sharedBytes};
};

KeptText<LayoutKey, Lines>* keptLayoutsHere() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) {
        return nullptr;
    }
    static QPointer<KeptLayouts> kept;
    if (!kept) {
        kept = new KeptLayouts(app);
    }
    return &kept->layouts;
}

Lines laidOut(const QString& text, const QFont& font, qreal width, const Options& options);

} // namespace

QList<Run> longRuns(QStringView paragraph) {
    QList<Run> runs;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= paragraph.size(); ++i) {
        if (i < paragraph.size() && !paragraph.at(i).isSpace()) {
            continue;
        }
        if (i - start > longRun) {
            runs.append(Run{start, i});
        }
        start = i + 1;
    }
    return runs;
}

QTextOption::WrapMode wrapModeAt(const QList<Run>& longRuns, qsizetype lineStart) {
    // The last run that starts at or before the line.
    const auto after = std::upper_bound(longRuns.cbegin(), longRuns.cend(), lineStart,
                                        [](qsizetype at, const Run& run) { return at < run.start; });
    if (after != longRuns.cbegin() && lineStart < std::prev(after)->end - longRun) {
        return QTextOption::WrapAnywhere;
    }
    return QTextOption::WrapAtWordBoundaryOrAnywhere;
}

void wrapLineAt(QTextLayout& layout, const QList<Run>& longRuns, qsizetype lineStart, QTextOption::WrapMode elsewhere) {
    const QTextOption::WrapMode mode =
        wrapModeAt(longRuns, lineStart) == QTextOption::WrapAnywhere ? QTextOption::WrapAnywhere : elsewhere;
    if (layout.textOption().wrapMode() != mode) {
        QTextOption option = layout.textOption();
        option.setWrapMode(mode);
        layout.setTextOption(option);
    }
}

bool hasLongParagraph(QStringView text) {
    qsizetype paragraph = 0;
    for (const QChar c : text) {
        paragraph = c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator ? 0 : paragraph + 1;
        if (paragraph > longParagraph) {
            return true;
        }
    }
    return false;
}

namespace {

bool plainCharacter(char16_t u) {
    return u < 0x0300                                                    // Latin, spacing modifiers
           || (u >= 0x0370 && u < 0x0483) || (u >= 0x048A && u < 0x0530) // Greek, Cyrillic
           || (u >= 0x1E00 && u < 0x2000)                                // more Latin and Greek
           || (u >= 0x2010 && u < 0x2028) || (u >= 0x2030 && u < 0x2060) // punctuation
           || (u >= 0x2070 && u < 0x20D0)                                // super- and subscripts, currency
           || (u >= 0x2100 && u < 0x2C00)                                // symbols, arrows, shapes
           || (u >= 0x3000 && u < 0x3099) || (u >= 0x309B && u < 0x3100) // CJK, kana
           || (u >= 0x4E00 && u < 0xA000) || (u >= 0xAC00 && u < 0xD7A4) // Han, Hangul
           || (u >= 0xFF01 && u < 0xFFF0)                                // full and half width forms
           || u == QChar::ParagraphSeparator || u == QChar::LineSeparator;
}

// How far a shaped run reaches into the word around the character that needs shaping.
constexpr qsizetype wordReach = 32;

} // namespace

bool shapingIsOptional(QStringView text) {
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return plainCharacter(c.unicode()); });
}

namespace {

// The plain runs of `paragraph`, whatever its length. The decision for a character reaches no
// further than its word and at most 2 x wordReach units of it, which lets an edit look again
// only at the words around it (runsWithoutShapingAfterEdit).
QList<Run> plainRuns(QStringView paragraph) {
    QList<Run> plain;
    qsizetype from = 0; // where the current plain run starts
    for (qsizetype i = 0; i < paragraph.size(); ++i) {
        if (plainCharacter(paragraph.at(i).unicode())) {
            continue;
        }
        // The word around it, up to wordReach each way; the characters that follow and need
        // shaping too (an emoji's second half, a joiner, the next letter of a Hebrew word) with it.
        qsizetype start = i;
        while (start > from && i - start < wordReach && !paragraph.at(start - 1).isSpace()) {
            --start;
        }
        qsizetype end = i + 1;
        qsizetype reach = 0;
        while (end < paragraph.size() && !paragraph.at(end).isSpace() && reach < wordReach) {
            reach = plainCharacter(paragraph.at(end).unicode()) ? reach + 1 : 0;
            ++end;
        }
        if (start > from) {
            plain.append(Run{from, start});
        }
        from = end;
        i = end - 1;
    }
    if (from < paragraph.size()) {
        plain.append(Run{from, paragraph.size()});
    }
    return plain;
}

// Where no decision reaches across: a white space that needs no shaping (no shaped run takes in
// white space), or the middle of a stretch of `safeStretch` units that need none.
constexpr qsizetype safeStretch = 4 * wordReach;

// The last cut at or before `to` (and at or after `limit`), looking back; `limit` when none.
qsizetype cutBefore(QStringView text, qsizetype to, qsizetype limit) {
    qsizetype plainSince = to; // text[plainSince, to) needs no shaping
    for (qsizetype i = to - 1; i >= limit; --i) {
        const QChar c = text.at(i);
        if (!plainCharacter(c.unicode())) {
            plainSince = i;
            continue;
        }
        if (c.isSpace()) {
            return i;
        }
        if (plainSince - i >= safeStretch) {
            return i + safeStretch / 2;
        }
    }
    return limit;
}

// The first cut at or after `from` (and before `limit`), looking on; `limit` when none.
qsizetype cutAfter(QStringView text, qsizetype from, qsizetype limit) {
    qsizetype plainFrom = from; // text[plainFrom, i] needs no shaping
    for (qsizetype i = from; i < limit; ++i) {
        const QChar c = text.at(i);
        if (!plainCharacter(c.unicode())) {
            plainFrom = i + 1;
            continue;
        }
        if (c.isSpace()) {
            return i;
        }
        if (i + 1 - plainFrom >= safeStretch) {
            return plainFrom + safeStretch / 2;
        }
    }
    return limit;
}

void appendJoined(QList<Run>& runs, Run run) {
    if (run.end <= run.start) {
        return;
    }
    if (!runs.isEmpty() && runs.last().end == run.start) {
        runs.last().end = run.end;
    } else {
        runs.append(run);
    }
}

} // namespace

QList<Run> runsWithoutShaping(QStringView paragraph) {
    if (paragraph.size() <= longParagraph) {
        return {};
    }
    return plainRuns(paragraph);
}

QList<Run> runsWithoutShapingAfterEdit(QStringView paragraph, const QList<Run>& before, qsizetype lengthBefore,
                                       qsizetype at, qsizetype removed, qsizetype added) {
    if (paragraph.size() <= longParagraph || lengthBefore <= longParagraph || at < 0 || added < 0 || removed < 0 ||
        at + added > paragraph.size() || at + removed > lengthBefore ||
        paragraph.size() - added != lengthBefore - removed) {
        return runsWithoutShaping(paragraph);
    }
    // The cuts lie in text the edit left alone, so they hold before it as after it: the runs
    // before the first and after the second stay, the second moved by what the edit added.
    const qsizetype shift = added - removed;
    const qsizetype first = cutBefore(paragraph, at, 0);
    const qsizetype second = cutAfter(paragraph, at + added, paragraph.size());
    QList<Run> runs;
    runs.reserve(before.size() + 2);
    for (const Run& run : before) {
        if (run.start >= first) {
            break;
        }
        appendJoined(runs, Run{run.start, std::min(run.end, first)});
    }
    for (const Run& run : plainRuns(paragraph.sliced(first, second - first))) {
        appendJoined(runs, Run{run.start + first, run.end + first});
    }
    for (const Run& run : before) {
        const qsizetype start = std::max(run.start + shift, second);
        const qsizetype end = run.end + shift;
        if (run.end + shift > second) {
            appendJoined(runs, Run{start, end});
        }
    }
    return runs;
}

QList<Run> runsWithoutShapingIn(QStringView text) {
    QList<Run> runs;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text.at(i) != u'\n' && text.at(i) != u'\r' && text.at(i) != QChar::ParagraphSeparator) {
            continue;
        }
        if (i - start > longParagraph) {
            for (const Run& run : runsWithoutShaping(text.mid(start, i - start))) {
                runs.append(Run{start + run.start, start + run.end});
            }
        }
        start = i + 1;
    }
    return runs;
}

bool keepLayoutIfLong(const QTextBlock& paragraph) {
    if (paragraph.length() - 1 <= longParagraph) {
        return false;
    }
    paragraph.layout()->setCacheEnabled(true);
    return true;
}

QTextCharFormat withoutShaping() {
    QTextCharFormat format;
    format.setFontStyleStrategy(QFont::PreferNoShaping);
    return format;
}

qreal lineHeight(const QFont& font, qreal lineSpacing) {
    return QFontMetricsF(font).lineSpacing() + lineSpacing;
}

namespace {

// The alignment only places the lines.
LayoutKey keyOf(const QString& text, const QFont& font, qreal width, const Options& options) {
    return LayoutKey{text, font, width, options.maxLines, options.lineSpacing, options.betweenWordsOnly};
}

} // namespace

Lines layout(const QString& text, const QFont& font, qreal width, const Options& options) {
    KeptText<LayoutKey, Lines>* kept = keptLayoutsHere();
    // A text too long to be kept is not looked for either: hashing it would cost for nothing.
    if (!kept || Keeping::entryBytes<LayoutKey, Lines>(Keeping::textBytes(text)) > kept->largestEntry()) {
        return laidOut(text, font, width, options);
    }
    const LayoutKey key = keyOf(text, font, width, options);
    if (const Lines* known = kept->find(key)) {
        return *known;
    }
    Lines result = laidOut(text, font, width, options);
    kept->keep(key, result, Keeping::textBytes(text) + Keeping::textBytes(result.lines));
    return result;
}

bool isKept(const QString& text, const QFont& font, qreal width, const Options& options) {
    const KeptText<LayoutKey, Lines>* kept = keptLayoutsHere();
    return kept && kept->contains(keyOf(text, font, width, options));
}

namespace {

Lines laidOut(const QString& text, const QFont& font, qreal width, const Options& options) {
    Lines result;
    if (text.isEmpty()) {
        return result;
    }
    const QString t = normalised(text);
    const QFontMetricsF metrics(font);
    const qreal w = std::max(qreal(0), width);
    qreal layoutWidest = 0;
    // The one line's width when it has been measured already (a line that fits, as it is).
    std::optional<qreal> measured;

    if (options.maxLines == 1) {
        const qsizetype breakAt = t.indexOf(QChar::LineSeparator);
        const bool cutByBreak = breakAt >= 0 && !t.mid(breakAt + 1).trimmed().isEmpty();
        const QString whole = withoutTrailingSpace(breakAt >= 0 ? t.left(breakAt) : t);
        QString line = whole;
        if (cutByBreak) {
            line = lastLine(t, metrics, w);
        } else if (const qreal advance = metrics.horizontalAdvance(whole); advance > w) {
            line = elided(metrics, whole, w);
        } else {
            measured = advance;
        }
        result.truncated = line != whole;
        result.lines << line;
    } else {
        QTextLayout textLayout(t, font);
        QTextOption option;
        option.setWrapMode(options.betweenWordsOnly ? QTextOption::WordWrap
                                                    : QTextOption::WrapAtWordBoundaryOrAnywhere);
        textLayout.setTextOption(option);
        // A label that breaks only between words keeps doing so past a long run too.
        const QList<Run> runs = options.betweenWordsOnly ? QList<Run>{} : longRuns(t);
        textLayout.beginLayout();
        QList<std::pair<int, int>> spans;
        QList<qreal> naturalWidths;
        // One line past the cap tells that the text goes on; the rest need not be laid out.
        while (options.maxLines <= 0 || spans.size() <= options.maxLines) {
            QTextLine line = textLayout.createLine();
            if (!line.isValid()) {
                break;
            }
            if (!runs.isEmpty()) {
                option.setWrapMode(wrapModeAt(runs, line.textStart()));
                textLayout.setTextOption(option);
            }
            line.setLineWidth(w);
            spans.append({line.textStart(), line.textLength()});
            naturalWidths.append(line.naturalTextWidth());
        }
        textLayout.endLayout();
        const qsizetype shown =
            options.maxLines > 0 ? std::min<qsizetype>(spans.size(), options.maxLines) : spans.size();
        result.truncated = shown < spans.size();
        for (qsizetype i = 0; i < shown; ++i) {
            // The layout's own measure of a line can pass the metrics' by a fraction of a pixel
            // (letter spacing after the last glyph): a narrower width would break it again.
            layoutWidest = std::max(layoutWidest, naturalWidths[i]);
            if (result.truncated && i == shown - 1) {
                result.lines << lastLine(t.mid(spans[i].first), metrics, w);
            } else {
                result.lines << withoutTrailingSpace(t.mid(spans[i].first, spans[i].second));
            }
            if (options.betweenWordsOnly && naturalWidths[i] > w) {
                // A word wider than the line is cut with "…", never broken.
                result.lines.last() = elided(metrics, result.lines.last(), w);
                result.truncated = true;
                layoutWidest = w;
            }
        }
    }

    qreal widest = layoutWidest;
    for (const QString& line : std::as_const(result.lines)) {
        widest = std::max(widest, measured ? *measured : metrics.horizontalAdvance(line));
    }
    const auto count = result.lines.size();
    result.size = QSizeF(widest, count == 0 ? 0 : count * metrics.lineSpacing() + (count - 1) * options.lineSpacing);
    return result;
}

} // namespace

QSizeF size(const QString& text, const QFont& font, qreal width, const Options& options) {
    return layout(text, font, width, options).size;
}

bool draw(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font, const QColor& color,
          const Options& options) {
    const Lines laid = layout(text, font, rect.width(), options);
    const QFontMetricsF metrics(font);
    painter.save();
    painter.setFont(font);
    painter.setPen(color);
    qreal baseline = rect.top() + metrics.ascent();
    for (const QString& line : laid.lines) {
        qreal x = rect.left();
        if (options.alignment & Qt::AlignRight) {
            x = rect.right() - metrics.horizontalAdvance(line);
        } else if (options.alignment & Qt::AlignHCenter) {
            x = rect.left() + (rect.width() - metrics.horizontalAdvance(line)) / 2;
        }
        painter.drawText(QPointF(x, baseline), line);
        baseline += metrics.lineSpacing() + options.lineSpacing;
    }
    painter.restore();
    return laid.truncated;
}

QString elidedLine(const QString& text, const QFont& font, qreal width) {
    return elided(QFontMetricsF(font), text, std::max(qreal(0), width));
}

QFont shrunkToFit(const QString& text, const QFont& font, qreal width, qreal minimumScale) {
    const QString line = normalised(text).section(QChar::LineSeparator, 0, 0);
    if (QFontMetricsF(font).horizontalAdvance(line) <= width) {
        return font;
    }
    const int full = pixelSizeOf(font);
    const int smallest = std::max(1, int(std::ceil(full * std::clamp(minimumScale, 0.0, 1.0) - 1e-9)));
    const qreal tracking = font.letterSpacingType() == QFont::AbsoluteSpacing ? font.letterSpacing() : 0;
    QFont candidate = font;
    for (int px = full - 1; px >= smallest; --px) {
        candidate.setPixelSize(px);
        if (tracking != 0) {
            candidate.setLetterSpacing(QFont::AbsoluteSpacing, tracking * px / full);
        }
        if (QFontMetricsF(candidate).horizontalAdvance(line) <= width) {
            return candidate;
        }
    }
    return candidate;
}

} // namespace fernholm::Text

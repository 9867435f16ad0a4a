/*
 * Implements the workbench's text logic as stateless static functions. The keep and hide choices
 * move a value between two lists, matching without regard to case. segments scans a checked text
 * for bracketed tokens that match a detection and highlights kept values in the runs between them.
 * items condenses those segments into a list without duplicates. restoredSegments cuts a restored
 * reply the same way from its spans. hideCandidate, snapToWords and selectionTouchesToken turn a
 * text-view selection into a value to hide, or check it against tokens.
 */
#include "FernholmKit/presentation/Workbench.h"

#include "FernholmKit/text/CaselessText.h"
#include "FernholmKit/text/Graphemes.h"
#include "FernholmKit/text/L10n.h"

#include <QSet>

#include <algorithm>
#include <limits>

namespace fernholm {

namespace {

// This is a linear caseless scan, and an empty list gives false.
bool containsIgnoringCase(const QStringList& list, const QString& value) {
    for (const QString& entry : list) {
        if (CaselessText::equal(entry, value)) {
            return true;
        }
    }
    return false;
}

// Adds the value to `into` unless `opposite` holds it, in which case every such entry of
// `opposite` goes instead.
void choose(const QString& value, QStringList& opposite, QStringList& into) {
    // When the value sits in the opposite list, every caseless match is removed there and nothing
    // is added. For example, with hidden {"Anna"}, restore("anna") only clears the hide and leaves
    // kept unchanged.
    if (containsIgnoringCase(opposite, value)) {
        opposite.removeIf([&value](const QString& entry) { return CaselessText::equal(entry, value); });
        return;
    }
    // A value already present keeps its first spelling; a second spelling is not appended.
    if (!containsIgnoringCase(into, value)) {
        into.append(value);
    }
}

QString firstEqual(const QStringList& list, const QString& value) {
    for (const QString& entry : list) {
        if (CaselessText::equal(entry, value)) {
            return entry;
        }
    }
    // When no entry matches, the value is returned in its own spelling.
    return value;
}

bool isWordUnit(QChar unit) {
    // A surrogate half is Other_Surrogate: it never counts as a word character.
    switch (unit.category()) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
        return true;
    default:
        return false;
    }
}

bool isTrimmed(char32_t c) {
    // Symbols such as currency signs are neither spaces nor punctuation, so hideCandidate keeps
    // them.
    return QChar::isSpace(c) || QChar::isPunct(c);
}

} // namespace

void Workbench::restore(WorkbenchChoices& choices, const QString& value) {
    choose(value, choices.hidden, choices.kept);
}

void Workbench::hide(WorkbenchChoices& choices, const QString& value) {
    choose(value, choices.kept, choices.hidden);
}

bool Workbench::isHiddenByUser(const WorkbenchChoices& choices, const QString& value) {
    return containsIgnoringCase(choices.hidden, value);
}

// With no token and the value "Anna", the result is "restored|anna".
QString WorkbenchItem::id() const {
    return (token ? *token : QStringLiteral("restored")) + QLatin1Char('|') + value.toLower();
}

QHash<QString, DetectionDetail> Workbench::tokenMap(const QList<DetectionDetail>& details) {
    QHash<QString, DetectionDetail> map;
    for (const DetectionDetail& detail : details) {
        // Later details that carry an already seen token are ignored.
        if (!map.contains(detail.token)) {
            map.insert(detail.token, detail);
        }
    }
    return map;
}

QStringList Workbench::tokenValues(const QString& value, const QList<DetectionDetail>& details) {
    // Pass one collects every token that carries the value. Pass two gathers every value under
    // those tokens, in details order and without caseless duplicates. For example, with
    // (T,"Anna"), (T,"ANNA") and (T,"Ann"), tokenValues("anna") gives {"Anna","Ann"}.
    QSet<QString> tokens;
    for (const DetectionDetail& detail : details) {
        if (CaselessText::equal(detail.value, value)) {
            tokens.insert(detail.token);
        }
    }
    QStringList taken;
    for (const DetectionDetail& detail : details) {
        if (tokens.contains(detail.token) && !containsIgnoringCase(taken, detail.value)) {
            taken.append(detail.value);
        }
    }
    return taken.isEmpty() ? QStringList{value} : taken;
}

namespace {

// Values to mark, longest first (in characters); values of one length keep their order.
QStringList byLength(const QStringList& values) {
    QList<std::pair<qsizetype, QString>> sized;
    for (const QString& value : values) {
        // Empty values are dropped here, so they can never be matched.
        if (!value.isEmpty()) {
            sized.append({graphemes::count(value), value});
        }
    }
    std::stable_sort(sized.begin(), sized.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    QStringList out;
    out.reserve(sized.size());
    for (const auto& entry : std::as_const(sized)) {
        out.append(entry.second);
    }
    return out;
}

// `text` cut at the occurrences of `values` (prepared by byLength): the earliest first, at one
// start the longer value. One pass through the text for all values.
void appendHighlighted(QList<AnonymizedSegment>& out, const QString& text, const CaselessText::Values& values) {
    if (text.isEmpty()) {
        return;
    }
    // cursor marks the end of the last emitted run. Text before each occurrence becomes plain, the
    // occurrence becomes restored in the text's own spelling, and the remainder becomes plain.
    qsizetype cursor = 0;
    if (!values.isEmpty()) {
        for (const CaselessText::Occurrence& found : CaselessText(text).cover(values)) {
            if (found.start > cursor) {
                out.append(AnonymizedSegment::plain(text.mid(cursor, found.start - cursor)));
            }
            out.append(AnonymizedSegment::restored(text.mid(found.start, found.end - found.start)));
            cursor = found.end;
        }
    }
    if (cursor < text.size()) {
        out.append(AnonymizedSegment::plain(text.mid(cursor)));
    }
}

} // namespace

QList<AnonymizedSegment> Workbench::segments(const QString& afterText, const QList<DetectionDetail>& details,
                                             const QStringList& kept) {
    // Token -> its first detail, looked up by views into the text: no copy per bracket.
    QHash<QStringView, const DetectionDetail*> map;
    // The views point into the strings of details, which outlive the map within this call.
    map.reserve(details.size());
    for (const DetectionDetail& detail : details) {
        if (!map.contains(QStringView(detail.token))) {
            map.insert(QStringView(detail.token), &detail);
        }
    }
    const CaselessText::Values values(byLength(kept));
    QList<AnonymizedSegment> out;
    qsizetype cursor = 0;
    qsizetype search = 0;
    qsizetype close = -1; // the first "]" after the last "[" looked at, reused while still ahead
    while (true) {
        // Take "[a [b]": "[a [b]" is not a token, so the search resumes at 1. The next "[" is
        // found at 3, and the "]" at 5 is still ahead, so it is reused and "[b]" is looked up.
        const qsizetype open = afterText.indexOf(u'[', search);
        if (open < 0) {
            break;
        }
        if (close <= open) {
            close = afterText.indexOf(u']', open + 1);
        }
        // With no closing bracket left, the rest of the text becomes ordinary runs.
        if (close < 0) {
            break;
        }
        // The lookup needs an exact, case-sensitive match of the whole bracketed span.
        const DetectionDetail* found = map.value(QStringView(afterText).mid(open, close - open + 1));
        if (!found) {
            search = open + 1; // an inner "[" may still open a token
            continue;
        }
        // Kept values are highlighted only within the runs between tokens, never across one.
        appendHighlighted(out, afterText.mid(cursor, open - cursor), values);
        out.append(AnonymizedSegment::token(found->token, found->value, found->entityType));
        cursor = close + 1;
        search = cursor;
    }
    appendHighlighted(out, afterText.mid(cursor), values);
    return out;
}

QList<AnonymizedSegment> Workbench::highlighting(const QString& text, const QStringList& values) {
    QList<AnonymizedSegment> out;
    appendHighlighted(out, text, CaselessText::Values(byLength(values)));
    return out;
}

QList<WorkbenchItem> Workbench::items(const QString& afterText, const QList<DetectionDetail>& details,
                                      const QStringList& kept, const QMap<QString, QString>& typeNames) {
    // This overload cuts the text first, then builds items from the resulting segments.
    return items(segments(afterText, details, kept), kept, typeNames);
}

QList<WorkbenchItem> Workbench::items(const QList<AnonymizedSegment>& segments, const QStringList& kept,
                                      const QMap<QString, QString>& typeNames) {
    QSet<QString> seen;
    QList<WorkbenchItem> out;
    for (const AnonymizedSegment& segment : segments) {
        switch (segment.kind) {
        // Plain runs yield no item.
        case AnonymizedSegment::Kind::plain:
            break;
        case AnonymizedSegment::Kind::restored: {
            // Restored values are deduplicated without regard to case and shown in the spelling
            // stored in kept.
            const QString key = QStringLiteral("restored|") + segment.text.toLower();
            if (!seen.contains(key)) {
                seen.insert(key);
                out.append(WorkbenchItem{firstEqual(kept, segment.text), std::nullopt, tr("Restored")});
            }
            break;
        }
        case AnonymizedSegment::Kind::token: {
            // All tokens of one value the user hid make one item.
            const QString key = segment.type == QLatin1String("HIDDEN")
                                    ? QStringLiteral("hidden|") + segment.value.toLower()
                                    : segment.text;
            if (!seen.contains(key)) {
                seen.insert(key);
                // A type with a display name is translated through L10n::typeName; otherwise the
                // raw type is shown.
                const auto name = typeNames.constFind(segment.type);
                out.append(WorkbenchItem{segment.value, segment.text,
                                         name != typeNames.constEnd() ? L10n::typeName(*name) : segment.type});
            }
            break;
        }
        }
    }
    return out;
}

std::optional<QString> Workbench::hideCandidate(const QString& selection) {
    qsizetype start = 0;
    qsizetype end = selection.size();
    while (start < end) {
        // Trimming works by code point, so a surrogate pair is judged and removed whole; an
        // unpaired surrogate is judged alone. For example, "  Anna Kowalska, " becomes "Anna
        // Kowalska".
        const char32_t c =
            selection.at(start).isHighSurrogate() && start + 1 < end && selection.at(start + 1).isLowSurrogate()
                ? QChar::surrogateToUcs4(selection.at(start), selection.at(start + 1))
                : selection.at(start).unicode();
        if (!isTrimmed(c)) {
            break;
        }
        start += QChar::requiresSurrogates(c) ? 2 : 1;
    }
    while (end > start) {
        const char32_t c =
            selection.at(end - 1).isLowSurrogate() && end - 2 >= start && selection.at(end - 2).isHighSurrogate()
                ? QChar::surrogateToUcs4(selection.at(end - 2), selection.at(end - 1))
                : selection.at(end - 1).unicode();
        if (!isTrimmed(c)) {
            break;
        }
        end -= QChar::requiresSurrogates(c) ? 2 : 1;
    }
    const QString candidate = selection.mid(start, end - start);
    // An empty result or a single character is rejected, so "A." gives nullopt. A bracket is
    // rejected too, since brackets are what segments looks for around tokens.
    if (graphemes::count(candidate) <= 1 || candidate.contains(u'[') || candidate.contains(u']')) {
        return std::nullopt;
    }
    return candidate;
}

QString Workbench::snapToWords(const QString& text, qsizetype location, qsizetype length) {
    // The text view only passes ranges inside the text; anything else is clamped to it.
    const qsizetype size = text.size();
    qsizetype start = std::clamp<qsizetype>(location, 0, size);
    qsizetype end = start;
    if (length > 0) {
        // Comparing location with size - length avoids computing location + length, which could
        // overflow.
        end = std::clamp<qsizetype>(location > size - length ? size : location + length, start, size);
    }
    if (start < end) {
        // Take "Hello world" with location 2 and length 2: start moves back to 0, end grows to 5,
        // and the result is "Hello". With zero length the result is empty.
        while (start > 0 && start < size && isWordUnit(text.at(start)) && isWordUnit(text.at(start - 1))) {
            --start;
        }
        while (end > 0 && end < size && isWordUnit(text.at(end - 1)) && isWordUnit(text.at(end))) {
            ++end;
        }
    }
    return text.mid(start, end - start);
}

bool Workbench::selectionTouchesToken(const QList<AnonymizedSegment>& segments, qsizetype location, qsizetype length) {
    if (length <= 0) {
        return false;
    }
    // Saturating, so that a huge length cannot wrap around.
    const qsizetype rangeEnd = location > std::numeric_limits<qsizetype>::max() - length
                                   ? std::numeric_limits<qsizetype>::max()
                                   : location + length;
    qsizetype position = 0;
    // position sums the segment lengths, so offsets refer to the concatenated text.
    for (const AnonymizedSegment& segment : segments) {
        const qsizetype segmentEnd = position + segment.text.size();
        // The ranges are half-open, so only touching an edge does not count. With plain "Hi " and
        // token "[X]", location 6 and length 1 gives false, while location 5 gives true.
        if (segment.isToken() && std::max(position, location) < std::min(segmentEnd, rangeEnd)) {
            return true;
        }
        position = segmentEnd;
    }
    return false;
}

std::pair<QList<AnonymizedSegment>, int> Workbench::restoredSegments(const RestoreResult& result) {
    QList<RestoredSpan> spans = result.restored;
    // The sort works on a copy, and the stable sort keeps spans with equal starts in reply order.
    std::stable_sort(spans.begin(), spans.end(),
                     [](const RestoredSpan& a, const RestoredSpan& b) { return a.start < b.start; });
    const QString& text = result.text;
    QList<AnonymizedSegment> out;
    qint64 cursor = 0;
    QSet<QString> tokens;
    for (const RestoredSpan& span : spans) {
        // The token is counted before the validity check, so a skipped span still adds to the
        // count.
        tokens.insert(span.token);
        // Spans [0,4) and [2,6) keep only the first, because 2 lies before the cursor at 4.
        if (span.start < cursor || span.start >= span.end || span.end > text.size()) {
            continue;
        }
        if (span.start > cursor) {
            out.append(AnonymizedSegment::plain(text.mid(cursor, span.start - cursor)));
        }
        out.append(AnonymizedSegment::restored(text.mid(span.start, span.end - span.start)));
        cursor = span.end;
    }
    if (cursor < text.size()) {
        out.append(AnonymizedSegment::plain(text.mid(cursor)));
    }
    return {out, static_cast<int>(tokens.size())};
}

} // namespace fernholm

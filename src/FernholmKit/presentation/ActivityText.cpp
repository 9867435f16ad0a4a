/*
 * Turns the gateway's events and timestamps into the short strings and flags the activity views
 * show: outcome pills, one-line summaries, clock times and day keys in the calendar's zone,
 * localized day headings, service names, truncated and slugified labels, and the start-failure
 * message. eventDate reads timestamps through one shared strict parser. activityTime and
 * activityDay fall back to slicing the raw text by grapheme when it does not parse, so a malformed
 * timestamp still shows something. activityDay writes day keys that activityDayLabel reads back
 * into "Today", "Yesterday" or an ICU-formatted date.
 */
#include "FernholmKit/presentation/ActivityText.h"

#include "FernholmKit/text/Graphemes.h"
#include "FernholmKit/text/IcuText.h"
#include "FernholmKit/text/L10n.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSet>

#include <unicode/dtptngen.h>
#include <unicode/gregocal.h>
#include <unicode/regex.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <memory>

namespace fernholm {

namespace {

// The gateway's timestamps in the internet date-time form: date with dashes, "T", time with
// colons and a zone of "Z" or "±HH:MM"; no fractional seconds, no lower-case letters, no
// date alone. Qt's own ISO reading accepts far more than this.
class TimestampParser {
public:
    TimestampParser()
        : m_pattern(QRegularExpression::anchoredPattern(
              QStringLiteral("([0-9]{4})-([0-9]{2})-([0-9]{2})T([0-9]{2}):([0-9]{2}):([0-9]{2})"
                             "(?:Z|([+-])([0-9]{2}):([0-9]{2}))"))) {
        // Compiles the pattern now, once, rather than on its first match.
        m_pattern.optimize();
    }

    std::optional<Time> parse(const QString& text) const {
        using namespace std::chrono;
        // Groups 1 to 6 are the date and time; groups 7 to 9 are the sign and offset, captured
        // only for the ±HH:MM form.
        const QRegularExpressionMatch match = m_pattern.match(text);
        if (!match.hasMatch()) {
            return std::nullopt;
        }
        const auto number = [&](int group) {
            return match.capturedView(group).toInt();
        };
        const year_month_day date{year(number(1)), month(static_cast<unsigned>(number(2))),
                                  day(static_cast<unsigned>(number(3)))};
        const int hour = number(4), minute = number(5), second = number(6);
        // date.ok() rejects a day the month lacks, such as 2025-02-30, and a month of 13; a second
        // of 60 is refused too.
        if (!date.ok() || hour > 23 || minute > 59 || second > 59) {
            return std::nullopt;
        }
        int offsetMinutes = 0;
        if (match.hasCaptured(7)) {
            const int offsetHour = number(8), offsetMinute = number(9);
            if (offsetHour > 23 || offsetMinute > 59) {
                return std::nullopt;
            }
            // Example: +02:00 gives 120 minutes, which are subtracted below, so 14:07:09+02:00
            // becomes 12:07:09 UTC.
            offsetMinutes = (offsetHour * 60 + offsetMinute) * (match.capturedView(7) == u'-' ? -1 : 1);
        }
        const sys_seconds instant =
            sys_days(date) + hours(hour) + minutes(minute) + seconds(second) - minutes(offsetMinutes);
        // A time point counts nanoseconds, which reach only the years 1678 to 2262; an instant
        // outside them is treated as no timestamp rather than wrapped around.
        const auto first = floor<seconds>(Time::min().time_since_epoch()) + seconds(1);
        const auto last = floor<seconds>(Time::max().time_since_epoch());
        // Flooring the minimum rounds it below the representable range, hence the added second;
        // the floored maximum stays inside.
        if (instant.time_since_epoch() < first || instant.time_since_epoch() > last) {
            return std::nullopt;
        }
        return time_point_cast<Clock::duration>(instant);
    }

    // Made once and only read afterwards: a QRegularExpression may be matched from many threads.
    static const TimestampParser& shared() {
        // Constructed once, on the first call; the language makes that initialisation thread-safe.
        static const TimestampParser parser;
        return parser;
    }

private:
    QRegularExpression m_pattern;
};

QTimeZone zoneOf(const Calendar& calendar) {
    return calendar.timeZone.isValid() ? calendar.timeZone : QTimeZone::utc();
}

QDateTime inZone(Time t, const Calendar& calendar) {
    // Floor, not truncate: half a second before 1970 maps to -1, the second it falls in.
    const auto secs = std::chrono::floor<std::chrono::seconds>(t.time_since_epoch()).count();
    return QDateTime::fromSecsSinceEpoch(secs, zoneOf(calendar));
}

// The date in the locale's own short form for the skeleton ("MMMd": "Mar 5", "5 mar").
std::optional<QString> formatDate(QDate date, const QLocale& locale, const char* skeleton) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale icuLocale(locale.name().toLatin1().constData());
    const std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(icuLocale, status));
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString(skeleton), status);
    // ICU calls return at once when status already holds an error, so the check after this
    // constructor also covers generator creation and getBestPattern.
    icu::SimpleDateFormat formatter(pattern, icuLocale, status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    // Only the date is shown, so it is placed at noon UTC and formatted in UTC: the same day in
    // every zone, and Gregorian whatever calendar the locale prefers.
    auto* gregorian = new icu::GregorianCalendar(*icu::TimeZone::getGMT(), icuLocale, status);
    // The formatter takes ownership of the calendar, so it is not deleted here.
    formatter.adoptCalendar(gregorian);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    // Example: 5 March 2025 becomes its noon UTC instant, which the UTC calendar formats as 5
    // March.
    const UDate instant = static_cast<UDate>(QDateTime(date, QTime(12, 0), Qt::UTC).toMSecsSinceEpoch());
    icu::UnicodeString out;
    formatter.format(instant, out);
    return fromIcu(out);
}

// A decimal integer of ASCII digits with an optional "+", as a day key's parts are written. A
// number too large for any date still counts as a part, so it spoils the key instead of vanishing.
std::optional<qint64> dayKeyPart(QStringView part) {
    if (part.startsWith(u'+')) {
        part = part.sliced(1);
    }
    if (part.isEmpty()) {
        return std::nullopt;
    }
    qint64 value = 0;
    for (QChar c : part) {
        if (c < u'0' || c > u'9') {
            return std::nullopt;
        }
        // Clamped at the int maximum, so 99999999999 stays a huge number that activityDayLabel
        // rejects, instead of overflowing.
        value = std::min<qint64>(value * 10 + (c.unicode() - u'0'), std::numeric_limits<int>::max());
    }
    return value;
}

} // namespace

PillKind pillKind(const QString& eventStatus) {
    if (eventStatus == QLatin1String("redacted") || eventStatus == QLatin1String("document_redacted")) {
        return PillKind::redacted;
    }
    if (eventStatus == QLatin1String("blocked") || eventStatus == QLatin1String("document_blocked")) {
        return PillKind::blocked;
    }
    if (eventStatus == QLatin1String("unfiltered")) {
        return PillKind::unfiltered;
    }
    // Any other status, including an empty one, is shown as passed.
    return PillKind::passed;
}

bool isExpandable(const QString& eventStatus) {
    const PillKind kind = pillKind(eventStatus);
    return kind == PillKind::redacted || kind == PillKind::blocked;
}

qsizetype itemCount(const Event& event) {
    return event.tokens.size();
}

QString activitySentence(const Event& event) {
    const bool upload = event.status.startsWith(QLatin1String("document_"));
    if (pillKind(event.status) == PillKind::blocked) {
        QString sentence = upload ? tr("Upload blocked") : trIn("sentence", "Blocked");
        if (event.reason && !event.reason->isEmpty()) {
            // In Polish the gateway's reason goes through L10n::sidecarText; otherwise it is shown
            // as sent.
            sentence += QLatin1String(": ") + (L10n::isPolish() ? L10n::sidecarText(*event.reason) : *event.reason);
        }
        return sentence;
    }
    const qsizetype n = event.tokens.size();
    // Example: 3 tokens give the plural form with n = 3; no tokens give "Nothing to hide".
    const QString what = n > 0 ? L10n::plural(n, "{n} detail hidden", "{n} details hidden") : tr("Nothing to hide");
    return upload ? tr("{what} in upload", {{QStringLiteral("what"), what}}) : what;
}

std::optional<Time> eventDate(const QString& ts) {
    return TimestampParser::shared().parse(ts);
}

QString clockTime(const QString& ts) {
    const QList<qsizetype> b = graphemes::boundaries(ts);
    // boundaries holds one more entry than there are graphemes, so positions count whole
    // characters, not UTF-16 units.
    const qsizetype chars = b.size() - 1;
    const qsizetype start = chars < 11 ? 0 : 11;
    // Example: a 20-character timestamp yields characters 11 to 18, "14:07:09". A text of 12 to 18
    // characters yields what follows position 11; exactly 11 yields nothing. A text of 10 or fewer
    // comes back whole, and an empty one gives an empty string.
    const qsizetype end = chars < 19 ? chars : 19;
    if (start >= end) {
        return QString();
    }
    return ts.mid(b[start], b[end] - b[start]);
}

QString activityTime(const QString& ts, const Calendar& calendar) {
    const std::optional<Time> date = eventDate(ts);
    if (!date) {
        return clockTime(ts);
    }
    const QTime time = inZone(*date, calendar).time();
    // QTime reports -1 for an invalid time; clamping keeps the output at two digits.
    return QString::asprintf("%02d:%02d", std::max(time.hour(), 0), std::max(time.minute(), 0));
}

QString activityDay(const QString& ts, const Calendar& calendar) {
    const std::optional<Time> date = eventDate(ts);
    if (!date) {
        // Example: an unparsed "2025-03-05 14:07" keys as 2025-03-05, so it can still read as a
        // date later.
        return graphemes::first(ts, 10);
    }
    const QDate day = inZone(*date, calendar).date();
    // Written with dashes, the form that activityDayLabel splits and reads back.
    return QString::asprintf("%04d-%02d-%02d", day.year(), day.month(), day.day());
}

QString activityDayLabel(const QString& day, Time now, const Calendar& calendar) {
    QList<qint64> parts;
    // Parts that do not read as numbers are left out; the key is a date only when exactly three
    // numbers remain.
    for (QStringView part : QStringView(day).split(u'-', Qt::SkipEmptyParts)) {
        if (const std::optional<qint64> value = dayKeyPart(part)) {
            parts.append(*value);
        }
    }
    if (parts.size() != 3) {
        return day;
    }
    // Bounding each part keeps the int conversion exact. QDate then rejects what is no date, so
    // 2025-13-01 comes back unchanged.
    const bool inRange = std::all_of(parts.cbegin(), parts.cend(), [](qint64 p) { return p <= 999'999; });
    const QDate date = inRange ? QDate(int(parts[0]), int(parts[1]), int(parts[2])) : QDate();
    if (!date.isValid()) {
        return day;
    }
    // Today is taken in the calendar's zone, the zone activityDay placed the events in.
    const QDate today = inZone(now, calendar).date();
    if (date == today) {
        return tr("Today");
    }
    if (date == today.addDays(-1)) {
        return tr("Yesterday");
    }
    // Polish headings always use the pl_PL locale; otherwise the calendar's locale is used, or
    // Qt's default when it has none.
    const QLocale locale = L10n::isPolish() ? QLocale(QStringLiteral("pl_PL")) : calendar.locale.value_or(QLocale());
    // A Polish heading names the month in full, in the genitive ("5 maja"): its short form is the
    // nominative ("5 maj").
    const bool thisYear = date.year() == today.year();
    // Example, not Polish: a date in this year uses MMMd, giving something like "Mar 5"; a date in
    // another year adds y.
    const char* skeleton = L10n::isPolish() ? (thisYear ? "MMMMd" : "yMMMMd") : (thisYear ? "MMMd" : "yMMMd");
    return formatDate(date, locale, skeleton).value_or(day);
}

QString destinationLabel(const QString& surface) {
    if (surface == QLatin1String("chatgpt_web") || surface == QLatin1String("openai")) {
        return QStringLiteral("ChatGPT");
    }
    if (surface == QLatin1String("claude_web") || surface == QLatin1String("anthropic")) {
        return QStringLiteral("Claude");
    }
    if (surface == QLatin1String("gemini_web") || surface == QLatin1String("gemini_api")) {
        return QStringLiteral("Gemini");
    }
    if (surface == QLatin1String("spellbook_web")) {
        return QStringLiteral("Spellbook");
    }
    // Any other surface: each blank-separated word is lower-cased and its first character
    // capitalized, with blanks kept as they are, so "my_service API" becomes "My_service Api".
    QString out;
    out.reserve(surface.size());
    qsizetype pos = 0;
    while (pos < surface.size()) {
        qsizetype end = pos;
        while (end < surface.size() && !surface.at(end).isSpace()) {
            ++end;
        }
        if (end > pos) {
            out += graphemes::capitalizedFirst(surface.mid(pos, end - pos).toLower());
        }
        while (end < surface.size() && surface.at(end).isSpace()) {
            out += surface.at(end++);
        }
        pos = end;
    }
    return out;
}

QString midTruncate(const QString& text, qsizetype keepStart, qsizetype keepEnd) {
    keepStart = std::max<qsizetype>(keepStart, 0);
    keepEnd = std::max<qsizetype>(keepEnd, 0);
    // Replacing a single character with the ellipsis would save nothing, hence the +1. Example:
    // keeping 3 and 2 of "abcdefghij" gives "abc…ij".
    if (graphemes::count(text) <= keepStart + keepEnd + 1) {
        return text;
    }
    return graphemes::first(text, keepStart) + QStringLiteral("\u2026") + graphemes::last(text, keepEnd);
}

QString slugifyLabel(const QString& label) {
    const QString lower = label.toLower();
    QString slug;
    bool separator = false;
    for (QStringView character : graphemes::split(lower)) {
        const QChar c = character.front();
        // A grapheme of more than one unit, such as an accented letter or an emoji, is never kept
        // and acts as a separator.
        const bool kept = character.size() == 1 && ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'));
        if (!kept) {
            separator = true;
            continue;
        }
        // An underscore is added only before a kept character that follows a gap, so leading and
        // trailing separators leave none. Example: " My API-Key! " gives my_api_key.
        if (separator && !slug.isEmpty()) {
            slug += u'_';
        }
        separator = false;
        slug += c;
    }
    return slug.isEmpty() ? QStringLiteral("custom_secret") : slug;
}

bool promptPreviewIsClipped(const QString& text, qsizetype lineLimit) {
    const qsizetype characterLimit = lineLimit * 100;
    // n line breaks make n+1 lines, so a lineLimit of zero or less always clips.
    if (text.count(u'\n') + 1 > lineLimit) {
        return true;
    }
    if (text.size() <= characterLimit) {
        return false; // a character takes at least one unit
    }
    // Counting the characters of a long text stops at its first part when that holds enough.
    const qsizetype part = std::min(text.size(), 4 * characterLimit);
    // If the first 4 × limit units already hold more than limit characters, the answer is known;
    // only otherwise is the whole text counted. Example: lineLimit 3 gives a limit of 300 and a
    // prefix of 1200 units.
    return graphemes::count(QStringView(text).first(part)) > characterLimit || graphemes::count(text) > characterLimit;
}

QList<DetectionDetail> dedupedByToken(const QList<DetectionDetail>& details) {
    QList<DetectionDetail> out;
    QSet<QString> seen;
    for (const DetectionDetail& detail : details) {
        // The first detail with a given token wins; later ones with the same token are dropped,
        // and order is kept.
        if (!seen.contains(detail.token)) {
            seen.insert(detail.token);
            out.append(detail);
        }
    }
    return out;
}

QString startFailureText(qint32 code, const QString& tail) {
    // Compiled once; a pattern may be shared between threads, each search makes its own matcher.
    static const std::unique_ptr<icu::RegexPattern> portInUse = [] {
        UErrorCode status = U_ZERO_ERROR;
        UParseError parseError;
        std::unique_ptr<icu::RegexPattern> pattern(
            icu::RegexPattern::compile(icu::UnicodeString(u"EADDRINUSE|Address already in use|errno 48\\b|errno 98\\b"),
                                       UREGEX_CASE_INSENSITIVE, parseError, status));
        // A pattern that fails to compile leaves null, and every failure then gets the general
        // message.
        return U_SUCCESS(status) ? std::move(pattern) : nullptr;
    }();
    bool found = false;
    if (portInUse) {
        const icu::UnicodeString input = toIcu(tail);
        UErrorCode status = U_ZERO_ERROR;
        const std::unique_ptr<icu::RegexMatcher> matcher(portInUse->matcher(input, status));
        // find runs only when the matcher was made, and its own status is checked afterwards.
        found = U_SUCCESS(status) && matcher->find(status) && U_SUCCESS(status);
    }
    if (found) {
        // A match anywhere in the tail, in any letter case, selects the port message; the exit
        // code is then not shown.
        return tr(
            "Another program is using a port Tarvine needs, so Tarvine could not start. Close that program or restart the computer, then open Tarvine again.");
    }
    return tr(
        "Tarvine's background service stopped while starting (code {code}). Restart Tarvine; if it keeps happening, report the problem with the details.",
        {{QStringLiteral("code"), TrArg(code)}});
}

} // namespace fernholm

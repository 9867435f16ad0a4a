/*
 * Tests Workbench's static functions that split anonymized text into pieces for display and check
 * user selections against it. segments cuts text into plain runs, runs for bracketed tokens known
 * from detection details, and restored runs where kept values appear; highlighting finds many
 * values in one reading of the text; items lists each hidden or restored value once;
 * restoredSegments builds segments from reported spans. Helpers build DetectionDetail lists from
 * compact "[TOKEN]=value/TYPE" strings and render results back into compact strings, so every case
 * compares two string lists.
 */
#include "FernholmKit/presentation/Workbench.h"
#include "FernholmKit/text/L10n.h"

#include <QTest>

using namespace fernholm;

namespace {

using TypeNames = QMap<QString, QString>;

// "[TOKEN]=value/TYPE" per detection.
QList<DetectionDetail> details(const QStringList& lines) {
    QList<DetectionDetail> out;
    for (const QString& line : lines) {
        const qsizetype equals = line.indexOf(u'=');
        const qsizetype slash = line.lastIndexOf(u'/');
        DetectionDetail d;
        d.token = line.left(equals);
        d.value = line.mid(equals + 1, slash - equals - 1);
        d.entityType = line.mid(slash + 1);
        d.detectedBy = QStringLiteral("ner");
        d.action = QStringLiteral("replaced");
        out.append(d);
    }
    return out;
}

// "p:text", "r:text" or "t:[TOKEN]=value/TYPE" per segment.
QStringList render(const QList<AnonymizedSegment>& segments) {
    // Plain and restored segments show only their text; a token segment also shows the value and
    // type it resolved to, so a case sees which detail a token matched.
    QStringList out;
    for (const AnonymizedSegment& s : segments) {
        switch (s.kind) {
        case AnonymizedSegment::Kind::plain:
            out << QStringLiteral("p:") + s.text;
            break;
        case AnonymizedSegment::Kind::restored:
            out << QStringLiteral("r:") + s.text;
            break;
        case AnonymizedSegment::Kind::token:
            out << QStringLiteral("t:") + s.text + QLatin1Char('=') + s.value + QLatin1Char('/') + s.type;
            break;
        }
    }
    return out;
}

// "value | token or - | type name" per item.
QStringList render(const QList<WorkbenchItem>& items) {
    // Items without a token, which the cases show to be the restored ones, print "-".
    QStringList out;
    for (const WorkbenchItem& item : items) {
        out << item.value + QStringLiteral(" | ") + item.token.value_or(QStringLiteral("-")) + QStringLiteral(" | ") +
                   item.typeName;
    }
    return out;
}

// Each (start, end, token) tuple becomes a RestoredSpan as given, unchecked, so cases can feed in
// unsorted, reversed or out-of-range spans.
QList<RestoredSpan> spans(const QList<std::tuple<int, int, const char*>>& list) {
    QList<RestoredSpan> out;
    for (const auto& [start, end, token] : list) {
        out.append(RestoredSpan{start, end, QString::fromLatin1(token)});
    }
    return out;
}

// Two UTF-16 units long where the precomposed letter is one, so cases can test matching across
// different lengths and character boundaries.
const QString eAcute = QStringLiteral("e\u0301"); // "é" as a letter and a combining mark

} // namespace

// Registers the list type so addColumn and QFETCH can hold it in a QVariant.
Q_DECLARE_METATYPE(QList<RestoredSpan>)

class WorkbenchTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Fixes the language so names such as "Restored" come in English; tests that switch to Polish
    // switch back.
    void initTestCase() { L10n::setLanguage(QStringLiteral("en")); }

    void segments_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("details");
        QTest::addColumn<QStringList>("kept");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("no tokens") << QStringLiteral("Hello there") << QStringList{} << QStringList{}
                                   << QStringList{"p:Hello there"};
        // Empty text gives no segments at all, not one empty plain run, whatever details and kept
        // values are passed.
        QTest::newRow("empty text") << QString() << QStringList{"[P1]=Ann/PERSON"} << QStringList{"Ann"}
                                    << QStringList{};
        QTest::newRow("tokens between plain runs")
            << QStringLiteral("Hi [P1], mail [E1].") << QStringList{"[P1]=Ann/PERSON", "[E1]=a@b.pl/EMAIL"}
            << QStringList{} << QStringList{"p:Hi ", "t:[P1]=Ann/PERSON", "p:, mail ", "t:[E1]=a@b.pl/EMAIL", "p:."};
        // A '[' that opens no known token stays plain and scanning resumes at the next '[', so
        // "[[P1]" yields "a [" and then the token.
        QTest::newRow("stray bracket before a token")
            << QStringLiteral("a [[P1] b") << QStringList{"[P1]=Ann/PERSON"} << QStringList{}
            << QStringList{"p:a [", "t:[P1]=Ann/PERSON", "p: b"};
        // Only exact, case-sensitive token strings from the details become token segments;
        // "[NOPE]" and "[p1]" stay plain.
        QTest::newRow("unknown bracketed run stays plain")
            << QStringLiteral("x [NOPE] y [P1]") << QStringList{"[P1]=Ann/PERSON"} << QStringList{}
            << QStringList{"p:x [NOPE] y ", "t:[P1]=Ann/PERSON"};
        QTest::newRow("tokens are case-sensitive")
            << QStringLiteral("[p1]") << QStringList{"[P1]=Ann/PERSON"} << QStringList{} << QStringList{"p:[p1]"};
        QTest::newRow("unmatched brackets") << QStringLiteral("a ] b [ c") << QStringList{"[P1]=Ann/PERSON"}
                                            << QStringList{} << QStringList{"p:a ] b [ c"};
        QTest::newRow("tokens back to back")
            << QStringLiteral("[P1][P2]") << QStringList{"[P1]=Ann/PERSON", "[P2]=Bob/PERSON"} << QStringList{}
            << QStringList{"t:[P1]=Ann/PERSON", "t:[P2]=Bob/PERSON"};
        // With two details for one token the first wins, as tokenMap does.
        QTest::newRow("duplicate token uses the first detail")
            << QStringLiteral("[P1]") << QStringList{"[P1]=Ann/PERSON", "[P1]=Bob/NAME"} << QStringList{}
            << QStringList{"t:[P1]=Ann/PERSON"};
        // Kept values match in any letter case, and each restored segment keeps the spelling found
        // in the text.
        QTest::newRow("kept value twice in other case")
            << QStringLiteral("ann met ANN") << QStringList{} << QStringList{"Ann"}
            << QStringList{"r:ann", "p: met ", "r:ANN"};
        // Where two kept values start at one place the longer is taken, whatever the list order.
        QTest::newRow("a kept value inside another is matched whole")
            << QStringLiteral("Ann Smith and Ann") << QStringList{} << QStringList{"Ann", "Ann Smith"}
            << QStringList{"r:Ann Smith", "p: and ", "r:Ann"};
        QTest::newRow("kept values beside tokens")
            << QStringLiteral("Ann wrote to [E1] as ann") << QStringList{"[E1]=a@b.pl/EMAIL"} << QStringList{"ann"}
            << QStringList{"r:Ann", "p: wrote to ", "t:[E1]=a@b.pl/EMAIL", "p: as ", "r:ann"};
        QTest::newRow("kept value at the end leaves no empty run")
            << QStringLiteral("hi Ann") << QStringList{} << QStringList{"Ann"} << QStringList{"p:hi ", "r:Ann"};
        QTest::newRow("empty kept value is ignored")
            << QStringLiteral("hi") << QStringList{} << QStringList{""} << QStringList{"p:hi"};
        // Case folding maps ß to ss, so "straße" (6 units) matches "STRASSE" (7 units) and the
        // segment takes its length from the text.
        QTest::newRow("sharp s") << QStringLiteral("STRASSE 5") << QStringList{} << QStringList{"straße"}
                                 << QStringList{"r:STRASSE", "p: 5"};
        // Canonically equal spellings match: a precomposed É in the kept value finds e plus a
        // combining mark in the text.
        QTest::newRow("precomposed kept value, decomposed text")
            << QStringLiteral("caf") + eAcute + QStringLiteral("!") << QStringList{} << QStringList{"CAFÉ"}
            << QStringList{QStringLiteral("r:caf") + eAcute, "p:!"};
        // A match must end on a whole character, so "cafe" does not match the e beneath its
        // accent.
        QTest::newRow("a letter is not found under its accent")
            << QStringLiteral("caf") + eAcute << QStringList{} << QStringList{"cafe"}
            << QStringList{QStringLiteral("p:caf") + eAcute};
    }
    void segments() {
        QFETCH(QString, text);
        QFETCH(QStringList, details);
        QFETCH(QStringList, kept);
        QFETCH(QStringList, expected);
        // The leading :: reaches the helper, which the fetched local named details hides.
        QCOMPARE(render(Workbench::segments(text, ::details(details), kept)), expected);
    }

    void highlightingPrefersTheLongerValueAtOneStart() {
        // Equal lengths keep their order; at one start the longer wins whatever the list order.
        QCOMPARE(render(Workbench::highlighting(QStringLiteral("Anna Nowak"), {"Anna", "Anna Nowak", "Nowak"})),
                 QStringList{"r:Anna Nowak"});
        // "ab" starts earlier than "bc", so it wins and the reading resumes at c, where "bc" can
        // no longer match; swapping the list gives the same result.
        QCOMPARE(render(Workbench::highlighting(QStringLiteral("abc"), {"ab", "bc"})), (QStringList{"r:ab", "p:c"}));
        QCOMPARE(render(Workbench::highlighting(QStringLiteral("abc"), {"bc", "ab"})), (QStringList{"r:ab", "p:c"}));
        QCOMPARE(render(Workbench::highlighting(QString(), {"ab"})), QStringList{});
    }

    // All values are looked for in one reading of the text: at each point the earliest value
    // found there wins (the longest where several start at one place), then the reading goes on
    // from its end; each value in any letter case and canonically equal spelling.
    void highlightingManyValues_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("nested and overlapping values")
            << QStringLiteral("Anna Nowak met anna and NOWAK") << QStringList{"Nowak", "Anna", "Anna Nowak"}
            << QStringList{"r:Anna Nowak", "p: met ", "r:anna", "p: and ", "r:NOWAK"};
        QTest::newRow("shared beginnings")
            << QStringLiteral("Kowalska, Kowalski, Kowal.") << QStringList{"Kowalski", "Kowal", "Kowalska"}
            << QStringList{"r:Kowalska", "p:, ", "r:Kowalski", "p:, ", "r:Kowal", "p:."};
        // "bc" inside "abcd" is used up by the longer match at index 1, yet the later standalone
        // "bc" is still found.
        QTest::newRow("a value inside another, found later")
            << QStringLiteral("xabcd bc") << QStringList{"bc", "abcd"} << QStringList{"p:x", "r:abcd", "p: ", "r:bc"};
        // After "ab" at 0 the reading resumes at 2, so "bab" at 1 never gets a chance and three
        // adjacent restored runs result.
        QTest::newRow("one value's end begins another")
            << QStringLiteral("ababab") << QStringList{"bab", "ab"} << QStringList{"r:ab", "r:ab", "r:ab"};
        QTest::newRow("the earlier start wins over the longer value")
            << QStringLiteral("one two three") << QStringList{"two three", "one two"}
            << QStringList{"r:one two", "p: three"};
        QTest::newRow("only whole characters")
            << QStringLiteral("caf") + eAcute + QStringLiteral(" cafe") << QStringList{"cafe"}
            << QStringList{QStringLiteral("p:caf") + eAcute + QStringLiteral(" "), "r:cafe"};
        // At index 1 "abcde" fails on y; the next match is "bcd" at index 2, found before "cd" at
        // 3 could be, so x and a stay plain.
        QTest::newRow("the longer value broken off: what its end spells is found")
            << QStringLiteral("xabcdy") << QStringList{"abcde", "cd", "bcd"} << QStringList{"p:xa", "r:bcd", "p:y"};
        // Matches need not end at a word boundary: "łukasz" matches the start of "łukasza",
        // leaving "a" plain; Hebrew, which has no case, and the emoji match as written.
        QTest::newRow("Polish letters, Hebrew and an emoji, in any case")
            << QStringLiteral("Pan ŁUKASZ Żółć pisał do דוד כהן 🛡️ i łukasza")
            << QStringList{"Łukasz", "łukasz żółć", "דוד", "🛡️"}
            << QStringList{"p:Pan ",    "r:ŁUKASZ Żółć", "p: pisał do ", "r:דוד", "p: כהן ",
                           "r:🛡️", "p: i ",         "r:łukasz",     "p:a"};
        // "strasse" matches both "Straße" and "STRASSE", each run taking the length of its own
        // spelling in the text.
        QTest::newRow("folding changes the length") << QStringLiteral("Straße 5, STRASSE 6") << QStringList{"strasse"}
                                                    << QStringList{"r:Straße", "p: 5, ", "r:STRASSE", "p: 6"};
        QString marks;
        // All 5000 alternating combining marks attach to the one "a", forming a single very long
        // character; "Anna" after it must still be found.
        for (int i = 0; i < 5000; ++i) {
            marks += QChar(i % 2 ? 0x0301 : 0x0323);
        }
        QTest::newRow("after a long run of combining marks")
            << QStringLiteral("a") + marks + QStringLiteral(" to Anna") << QStringList{"anna"}
            << QStringList{QStringLiteral("p:a") + marks + QStringLiteral(" to "), "r:Anna"};
        // Without any non-empty value the whole text is one plain run.
        QTest::newRow("no values") << QStringLiteral("text") << QStringList{} << QStringList{"p:text"};
        QTest::newRow("only empty values") << QStringLiteral("text") << QStringList{"", ""} << QStringList{"p:text"};
    }
    void highlightingManyValues() {
        QFETCH(QString, text);
        QFETCH(QStringList, values);
        QFETCH(QStringList, expected);
        QCOMPARE(render(Workbench::highlighting(text, values)), expected);
    }

    // A thousand values in a long text: each is found where it stands.
    void highlightingAThousandValues() {
        QStringList values;
        QString text;
        QStringList expected;
        for (int i = 0; i < 1000; ++i) {
            // Each value ends in x so none is a prefix of another: "Person1x" cannot match inside
            // "PERSON10X".
            values << QStringLiteral("Person%1x").arg(i);
        }
        // In reverse order, so that the order of the list says nothing about the text's.
        for (int i = 999; i >= 0; --i) {
            text += QStringLiteral("write to PERSON%1X, ").arg(i);
            // The first plain run has no leading ", "; each later one begins with the ", " left
            // after the previous name.
            expected << QStringLiteral("p:") + (i == 999 ? QString() : QStringLiteral(", ")) +
                            QStringLiteral("write to ")
                     << QStringLiteral("r:PERSON%1X").arg(i);
        }
        // The text ends with the ", " written after the last name, PERSON0X.
        expected << QStringLiteral("p:, ");
        QCOMPARE(render(Workbench::highlighting(text, values)), expected);
    }

    void items_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("details");
        QTest::addColumn<QStringList>("kept");
        // The TypeNames alias keeps the comma in QMap<QString, QString> from splitting the
        // addColumn and QFETCH macro arguments.
        QTest::addColumn<TypeNames>("typeNames");
        QTest::addColumn<QStringList>("expected");

        // Values that differ only in letter case collapse to one item, keeping the first token and
        // its spelling; with no display name the raw type is shown.
        QTest::newRow("two tokens of one hidden value")
            << QStringLiteral("[H1] and [H2]") << QStringList{"[H1]=Kite/HIDDEN", "[H2]=KITE/HIDDEN"} << QStringList{}
            << TypeNames{} << QStringList{"Kite | [H1] | HIDDEN"};
        // A restored item shows the kept list's spelling, not the text's, under the name Restored.
        QTest::newRow("restored value in two spellings, kept spelling")
            << QStringLiteral("ann and ANN") << QStringList{} << QStringList{"Ann"} << TypeNames{}
            << QStringList{"Ann | - | Restored"};
        QTest::newRow("restored through case folding")
            << QStringLiteral("STRASSE") << QStringList{} << QStringList{"straße"} << TypeNames{}
            << QStringList{"straße | - | Restored"};
        // typeNames gives display names for the types it lists; PERSON, absent here, shows as
        // written.
        QTest::newRow("type display name from the reply")
            << QStringLiteral("[E1] [P1]") << QStringList{"[E1]=a@b.pl/EMAIL", "[P1]=Ann/PERSON"} << QStringList{}
            << TypeNames{{"EMAIL", "Email address"}}
            << QStringList{"a@b.pl | [E1] | Email address", "Ann | [P1] | PERSON"};
        // Items follow first appearance in the text; the repeated [P2] and both spellings of ann
        // give one item each.
        QTest::newRow("one item per token, in order of appearance")
            << QStringLiteral("[P2] ann [P1] [P2] Ann") << QStringList{"[P1]=Bob/PERSON", "[P2]=Cy/PERSON"}
            << QStringList{"ann"} << TypeNames{}
            << QStringList{"Cy | [P2] | PERSON", "ann | - | Restored", "Bob | [P1] | PERSON"};
        // "Kite" and "Kit" differ beyond letter case, so they stay two items.
        QTest::newRow("hidden values in other words stay apart")
            << QStringLiteral("[H1] [H2]") << QStringList{"[H1]=Kite/HIDDEN", "[H2]=Kit/HIDDEN"} << QStringList{}
            << TypeNames{} << QStringList{"Kite | [H1] | HIDDEN", "Kit | [H2] | HIDDEN"};
        QTest::newRow("plain text only") << QStringLiteral("nothing here") << QStringList{} << QStringList{}
                                         << TypeNames{} << QStringList{};
    }
    void items() {
        QFETCH(QString, text);
        QFETCH(QStringList, details);
        QFETCH(QStringList, kept);
        QFETCH(TypeNames, typeNames);
        QFETCH(QStringList, expected);
        QCOMPARE(render(Workbench::items(text, ::details(details), kept, typeNames)), expected);
    }

    void itemIds() {
        const auto items = Workbench::items(QStringLiteral("[P1] ANN"), details({"[P1]=Ann Smith/PERSON"}),
                                            {QStringLiteral("Ann")}, {});
        // One item for the token and one for the kept value, which matches ANN.
        QCOMPARE(items.size(), 2);
        // A token item's id joins the token and the lower-cased value with '|'; a restored item
        // puts "restored" where the token would be.
        QCOMPARE(items.at(0).id(), QStringLiteral("[P1]|ann smith"));
        QVERIFY(!items.at(0).isRestored());
        QCOMPARE(items.at(1).id(), QStringLiteral("restored|ann"));
        QVERIFY(items.at(1).isRestored());
    }

    void itemNamesFollowTheLanguage() {
        // Names are fixed while Polish is on: PERSON is shown in Polish rather than with the
        // reply's name, while CUSTOM keeps the reply's name, and the items keep these strings
        // after the switch back.
        L10n::setLanguage(QStringLiteral("pl"));
        const auto items =
            Workbench::items(QStringLiteral("[P1] Ann [X1]"), details({"[P1]=Bob/PERSON", "[X1]=x/CUSTOM"}),
                             {QStringLiteral("ann")}, {{"PERSON", "Person name"}, {"CUSTOM", "Custom thing"}});
        // Switched back before comparing, so a failing check cannot leave the language on Polish.
        L10n::setLanguage(QStringLiteral("en"));
        QCOMPARE(render(items),
                 (QStringList{"Bob | [P1] | Imię i nazwisko", "ann | - | Przywrócone", "x | [X1] | Custom thing"}));
    }

    void hideCandidate_data() {
        QTest::addColumn<QString>("selection");
        QTest::addColumn<std::optional<QString>>("expected");
        // Surrounding spaces, line breaks, commas, quote marks, ellipses and full stops are
        // trimmed; punctuation inside the value stays.
        QTest::newRow("blanks and comma") << QStringLiteral(" Ann, ") << std::optional<QString>("Ann");
        QTest::newRow("brackets of a quote") << QStringLiteral("«Łódź»") << std::optional<QString>("Łódź");
        QTest::newRow("ellipsis and line breaks")
            << QStringLiteral("\n\t…Ann Smith.\n") << std::optional<QString>("Ann Smith");
        QTest::newRow("inner punctuation stays") << QStringLiteral("(a@b.pl)") << std::optional<QString>("a@b.pl");
        // Two user-perceived characters are the fewest accepted: two emoji pass, while a letter
        // with a combining mark or a flag counts as one and is rejected.
        QTest::newRow("two letters") << QStringLiteral("ab") << std::optional<QString>("ab");
        QTest::newRow("two emoji") << QStringLiteral("👍👍") << std::optional<QString>("👍👍");
        QTest::newRow("single character") << QStringLiteral(" A ") << std::optional<QString>();
        QTest::newRow("single character with a combining mark") << eAcute << std::optional<QString>();
        QTest::newRow("single flag") << QStringLiteral("🇵🇱") << std::optional<QString>();
        // A selection holding a token or a closing bracket, only punctuation, or nothing gives no
        // candidate.
        QTest::newRow("holds a token") << QStringLiteral("Hi [P1]") << std::optional<QString>();
        QTest::newRow("holds a closing bracket") << QStringLiteral("a]b") << std::optional<QString>();
        QTest::newRow("punctuation only") << QStringLiteral("?!") << std::optional<QString>();
        QTest::newRow("empty") << QString() << std::optional<QString>();
    }
    void hideCandidate() {
        QFETCH(QString, selection);
        QFETCH(std::optional<QString>, expected);
        QCOMPARE(Workbench::hideCandidate(selection), expected);
    }

    void snapToWords_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("location");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("expected");
        // The range grows outward to word boundaries on both sides, so two units inside "hello"
        // give the whole word and a range spanning the space gives both words.
        QTest::newRow("middle of a word") << QStringLiteral("hello world") << 2 << 2 << QStringLiteral("hello");
        QTest::newRow("whole word") << QStringLiteral("hello world") << 0 << 5 << QStringLiteral("hello");
        QTest::newRow("across a space") << QStringLiteral("hello world") << 4 << 3 << QStringLiteral("hello world");
        // A range holding only non-word characters stays as it is.
        QTest::newRow("just the space") << QStringLiteral("hello world") << 5 << 1 << QStringLiteral(" ");
        QTest::newRow("empty range") << QStringLiteral("hello") << 2 << 0 << QString();
        // The emoji takes units 0 and 1, so location 3 is b; emoji and punctuation end a word,
        // while letters, digits and combining marks belong to it.
        QTest::newRow("stops at an emoji before") << QStringLiteral("😀abc") << 3 << 1 << QStringLiteral("abc");
        QTest::newRow("stops at an emoji after") << QStringLiteral("ab😀cd") << 1 << 1 << QStringLiteral("ab");
        QTest::newRow("combining mark is a word character")
            << QStringLiteral("caf") + eAcute + QStringLiteral(" bar") << 1 << 1 << QStringLiteral("caf") + eAcute;
        // Location 4 is the combining mark, which still belongs to the word, so the range widens
        // back to the start of caf.
        QTest::newRow("starting at a combining mark")
            << QStringLiteral("caf") + eAcute + QStringLiteral("s") << 4 << 1 << QStringLiteral("caf") + eAcute + "s";
        QTest::newRow("digits") << QStringLiteral("id a1b2, ok") << 4 << 1 << QStringLiteral("a1b2");
        QTest::newRow("Polish letters") << QStringLiteral("Zażółć gęślą") << 3 << 2 << QStringLiteral("Zażółć");
        QTest::newRow("punctuation stops") << QStringLiteral("a.bc-de") << 3 << 1 << QStringLiteral("bc");
        // The range is cut to the text: wholly outside it, or with a negative length, it is empty,
        // while a length running past the end stops there.
        QTest::newRow("location past the end") << QStringLiteral("abc") << 10 << 5 << QString();
        QTest::newRow("negative location") << QStringLiteral("abc") << -3 << 2 << QString();
        QTest::newRow("length past the end") << QStringLiteral("abc def") << 5 << 99 << QStringLiteral("def");
        QTest::newRow("negative length") << QStringLiteral("abc") << 1 << -1 << QString();
    }
    void snapToWords() {
        QFETCH(QString, text);
        QFETCH(int, location);
        QFETCH(int, length);
        QFETCH(QString, expected);
        QCOMPARE(Workbench::snapToWords(text, location, length), expected);
    }

    // Here location + length would overflow qsizetype, yet the range is still cut to the text:
    // from 1 it covers both words, while a start at the very end or a range ending at 0 gives
    // nothing.
    void snapToWordsSurvivesExtremeRanges() {
        const QString text = QStringLiteral("abc def");
        const qsizetype big = std::numeric_limits<qsizetype>::max();
        QCOMPARE(Workbench::snapToWords(text, 1, big), QStringLiteral("abc def"));
        QCOMPARE(Workbench::snapToWords(text, big, big), QString());
        QCOMPARE(Workbench::snapToWords(text, -big, big), QString());
        QCOMPARE(Workbench::snapToWords(text, -5, big), QStringLiteral("abc def"));
    }

    void selectionTouchesToken_data() {
        // "ab " occupies 0..3, "[P1]" 3..7, " cd" 7..10.
        QTest::addColumn<int>("location");
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("touches");
        // A range covers length units from location, end excluded, and touches the token when it
        // shares a unit with 3..7, so 0..3 misses and 0..4 hits.
        QTest::newRow("before it") << 0 << 3 << false;
        QTest::newRow("reaching its first unit") << 0 << 4 << true;
        QTest::newRow("inside it") << 4 << 2 << true;
        QTest::newRow("its last unit") << 6 << 1 << true;
        QTest::newRow("after it") << 7 << 3 << false;
        // An empty range touches nothing, even inside the token.
        QTest::newRow("empty range at its start") << 3 << 0 << false;
        QTest::newRow("empty range inside it") << 5 << 0 << false;
        QTest::newRow("around it") << 1 << 8 << true;
        QTest::newRow("beyond the text") << 100 << 5 << false;
    }
    void selectionTouchesToken() {
        QFETCH(int, location);
        QFETCH(int, length);
        QFETCH(bool, touches);
        const auto segments = Workbench::segments(QStringLiteral("ab [P1] cd"), details({"[P1]=Ann/PERSON"}), {});
        QCOMPARE(render(segments), (QStringList{"p:ab ", "t:[P1]=Ann/PERSON", "p: cd"}));
        QCOMPARE(Workbench::selectionTouchesToken(segments, location, length), touches);
    }

    void selectionTouchesNothingWithoutSegments() {
        // With no segments nothing can be touched; a maximum length from 0 must not overflow.
        QVERIFY(!Workbench::selectionTouchesToken({}, 0, 10));
        const auto segments = Workbench::segments(QStringLiteral("[P1]"), details({"[P1]=Ann/PERSON"}), {});
        QVERIFY(Workbench::selectionTouchesToken(segments, 0, std::numeric_limits<qsizetype>::max()));
    }

    void restoredSegments_data() {
        // "Ann" occupies 5..8 and "Bob" 15..18.
        QTest::addColumn<QList<RestoredSpan>>("spans");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<int>("count");
        const QStringList both{"p:Dear ", "r:Ann", "p:, call ", "r:Bob", "p: now"};
        // Spans are half-open, start included and end excluded, and are applied in order of start
        // whatever the list order.
        QTest::newRow("in order") << spans({{5, 8, "[P1]"}, {15, 18, "[P2]"}}) << both << 2;
        QTest::newRow("unsorted") << spans({{15, 18, "[P2]"}, {5, 8, "[P1]"}}) << both << 2;
        // The count is the number of distinct tokens among all spans given, used or not: an
        // overlapping, out-of-range, empty or reversed span is skipped but its token counted, and
        // one token in two spans counts once.
        QTest::newRow("overlapping span ignored but counted")
            << spans({{5, 8, "[P1]"}, {6, 10, "[P3]"}, {15, 18, "[P2]"}}) << both << 3;
        // A stable order by start keeps [5, 8) first, so [5, 12) overlaps it and is dropped.
        QTest::newRow("equal starts keep their order")
            << spans({{5, 8, "[P1]"}, {5, 12, "[P9]"}}) << QStringList{"p:Dear ", "r:Ann", "p:, call Bob now"} << 2;
        // The text is 22 units long, so an end of 99 is out of range, while 0..22 covers all of
        // it.
        QTest::newRow("out of range") << spans({{15, 99, "[P2]"}}) << QStringList{"p:Dear Ann, call Bob now"} << 1;
        QTest::newRow("empty and reversed spans")
            << spans({{5, 5, "[P1]"}, {8, 5, "[P2]"}}) << QStringList{"p:Dear Ann, call Bob now"} << 2;
        QTest::newRow("negative start") << spans({{-1, 3, "[P1]"}}) << QStringList{"p:Dear Ann, call Bob now"} << 1;
        QTest::newRow("one token twice") << spans({{5, 8, "[P1]"}, {15, 18, "[P1]"}}) << both << 1;
        QTest::newRow("whole text") << spans({{0, 22, "[P1]"}}) << QStringList{"r:Dear Ann, call Bob now"} << 1;
        QTest::newRow("no spans") << spans({}) << QStringList{"p:Dear Ann, call Bob now"} << 0;
    }
    void restoredSegments() {
        QFETCH(QList<RestoredSpan>, spans);
        QFETCH(QStringList, expected);
        QFETCH(int, count);
        // Only the text and the spans are set; the middle field is left empty.
        const RestoreResult result{QStringLiteral("Dear Ann, call Bob now"), {}, spans};
        const auto [segments, restored] = Workbench::restoredSegments(result);
        QCOMPARE(render(segments), expected);
        QCOMPARE(restored, count);
    }

    void restoredSegmentsOfAnEmptyReply() {
        // A default result gives no segments and a count of 0, not one empty plain run.
        const auto [segments, count] = Workbench::restoredSegments(RestoreResult{});
        QVERIFY(segments.isEmpty());
        QCOMPARE(count, 0);
    }

    void tokenValues_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("details");
        QTest::addColumn<QStringList>("expected");
        // The lookup finds every token carrying the value in any letter case, then returns all
        // values of those tokens in detail order, dropping spellings equal up to case; with no
        // such token it returns the value alone.
        const QStringList smiths{"[P1]=Ann Smith/PERSON", "[P2]=Bob/PERSON", "[P1]=A. Smith/PERSON",
                                 "[P1]=ann smith/PERSON"};
        QTest::newRow("no detail carries it") << QStringLiteral("Carol") << smiths << QStringList{"Carol"};
        QTest::newRow("no details at all") << QStringLiteral("Carol") << QStringList{} << QStringList{"Carol"};
        // "A. Smith" leads to [P1], whose values Ann Smith, A. Smith and ann smith shrink to two
        // because the last equals the first up to case.
        QTest::newRow("another spelling shares the token")
            << QStringLiteral("A. Smith") << smiths << QStringList{"Ann Smith", "A. Smith"};
        QTest::newRow("other letter case finds the token")
            << QStringLiteral("ANN SMITH") << smiths << QStringList{"Ann Smith", "A. Smith"};
        // The detail's spelling is returned, not the input's.
        QTest::newRow("a value alone behind its token") << QStringLiteral("bob") << smiths << QStringList{"Bob"};
        // "Kit" is carried by [A] and [B]; their values in order are Kite, kit and Kit, and Kit
        // drops as a case variant of kit, while [C] plays no part.
        QTest::newRow("a value behind two tokens")
            << QStringLiteral("Kit") << QStringList{"[A]=Kite/X", "[B]=kit/Y", "[A]=Kit/X", "[C]=Other/Z"}
            << QStringList{"Kite", "kit"};
    }
    void tokenValues() {
        QFETCH(QString, value);
        QFETCH(QStringList, details);
        QFETCH(QStringList, expected);
        QCOMPARE(Workbench::tokenValues(value, ::details(details)), expected);
    }

    void tokenMapKeepsTheFirstDetail() {
        // Duplicate tokens keep the first detail's value and type, so three details give two
        // entries.
        const auto map = Workbench::tokenMap(details({"[P1]=Ann/PERSON", "[P2]=Bob/PERSON", "[P1]=Cy/NAME"}));
        QCOMPARE(map.size(), 2);
        QCOMPARE(map.value(QStringLiteral("[P1]")).value, QStringLiteral("Ann"));
        QCOMPARE(map.value(QStringLiteral("[P1]")).entityType, QStringLiteral("PERSON"));
    }
};

QTEST_GUILESS_MAIN(WorkbenchTest)
#include "tst_workbench.moc"

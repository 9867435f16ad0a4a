#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace fernholm {

// Comparison and search without regard to case, for every Unicode letter, with canonically
// equivalent spellings ("é" and "e" followed by U+0301) counting as equal: full case folding
// over the decomposed form, so "straße" matches "STRASSE".
//
// A character is a starter with the combining marks that follow it, at most 30 of them: a longer
// run of marks is taken in pieces of 30 (as the stream-safe text format cuts it), so that a text
// of nothing but marks is prepared in time proportional to its length.
class CaselessText {
public:
    static bool equal(const QString& a, const QString& b);

    // Values prepared once for finding all of them in texts in one pass (cover()).
    class Values {
    public:
        explicit Values(const QStringList& values);
        // No value that could ever be found (none given, or only empty ones).
        bool isEmpty() const { return m_depth.size() <= 1; }

    private:
        friend class CaselessText;
        // A trie of the folded values with the links of the Aho-Corasick automaton over it.
        int child(int node, char16_t unit) const;

        std::vector<int> m_rootChild;     // per UTF-16 unit: the root's child, or 0 (empty: none)
        QHash<quint64, int> m_children;   // (node << 16 | unit) -> child, below the root
        std::vector<int> m_fail;          // per node: the longest proper suffix that is a node
        std::vector<int> m_value;         // per node: the first value spelled by it, or -1
        std::vector<int> m_nextValueNode; // per node: the nearest node on its fail chain with a value, or 0
        std::vector<qsizetype> m_depth;   // per node: its length in folded units
    };

    struct Occurrence {
        qsizetype start = 0; // [start, end) in UTF-16 code units of the text
        qsizetype end = 0;
        qsizetype value = 0; // which of the values, by its index in the list given
        bool operator==(const Occurrence&) const = default;
    };

    // Prepares `text` for repeated searches.
    explicit CaselessText(const QString& text);

    // The first occurrence of `value` that starts at or after `from` (UTF-16 code units of the
    // text), as [start, end) in code units of the text. Matches begin and end on whole
    // characters: "e" is not found inside "é". An empty value is never found.
    std::optional<std::pair<qsizetype, qsizetype>> find(const QString& value, qsizetype from) const;

    // Reading the text from its start: the earliest occurrence of any of the values (of those
    // that start there, the value given first), then the earliest one from the end of that one,
    // and so on to the end of the text. Matches are whole characters, as with find(). One pass
    // through the text, whatever the number of values.
    QList<Occurrence> cover(const Values& values) const;

private:
    // Where the character ends whose folded form ends before folded unit `after`.
    qsizetype characterEnd(qsizetype after) const;

    // The folded text, and for each of its code units the character of the original text it came
    // from (texts are far shorter than 2^31 units).
    qsizetype m_size = 0; // of the original text
    QString m_folded;
    std::vector<qint32> m_runStart;  // per folded unit: where its character starts in the text
    std::vector<quint8> m_beginsRun; // per folded unit: whether it is the first of its character's folded form
};

} // namespace fernholm

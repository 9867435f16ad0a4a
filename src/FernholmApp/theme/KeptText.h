#pragma once

#include <QCache>
#include <QString>
#include <QStringList>

#include <utility>

namespace fernholm {

// The one rule for what the program keeps of text it has laid out or measured: every such cache
// is a KeptText. An entry costs the bytes it holds (entryBytes: its key and value, the cache's
// node and the characters of the texts in them); the least recently used entry goes first as soon
// as the entries' cost passes the cache's bound; and an entry that alone costs more than a
// sixteenth of the bound is never kept: it is laid out again when asked for, which costs about
// what a text that long costs to show anyway, while kept it would push out the many short ones
// every repaint asks for. So a cache of short labels keeps thousands, and one laid-out text of half
// a million characters cannot pin megabytes.
//
// Two bounds, one for each kind of cache:
//   sharedBytes  a cache shared by every widget (Text::layout's): 512 KB. A label's layout costs
//                about 350 bytes: the activity page with its 200 events keeps 107 of them in
//                37 KB, a status page 120 in 43 KB (bench_activity_page, bench_page_update), so
//                this holds every page's texts at several widths, some 1,500 labels, as the 1,024
//                layouts kept before did. An entry of up to 32 KB is kept: a text of some 8,000
//                characters laid out whole, or a longer one cut to a few lines.
//   viewBytes    one view's heights or line counts by width: 2 KB, some 30 widths, more than the
//                layouts of a window ask one view for while it is resized.
//
// Made and read on the application's thread only, as widgets measure and paint there (no lock).
namespace Keeping {

constexpr qsizetype sharedBytes = 512 * 1024;
constexpr qsizetype viewBytes = 2 * 1024;

// What the cache's own bookkeeping takes per entry: a hash node, two links, the cost and a pointer
// to the value on the heap, with the allocator's overhead.
constexpr qsizetype nodeBytes = 64;

// The bytes the characters of `text` take on the heap (none for an empty one).
qsizetype textBytes(const QString& text);
// The bytes the lines take on the heap: each line's characters and the list's own array.
qsizetype textBytes(const QStringList& lines);

template <class Key, class Value> constexpr qsizetype entryBytes(qsizetype heapBytes) {
    return nodeBytes + qsizetype(sizeof(Key) + sizeof(Value)) + heapBytes;
}

} // namespace Keeping

// A cache under that rule: Qt's QCache, with costs in bytes.
//
//     KeptText<int, int> heights{Keeping::viewBytes};
//     if (const int* known = heights.find(width)) { return *known; }
//     heights.keep(width, measured);
template <class Key, class Value> class KeptText {
public:
    explicit KeptText(qsizetype boundBytes) : m_kept(boundBytes) {}

    // The value kept under `key`, which becomes the most recently used; null when none is.
    const Value* find(const Key& key) { return m_kept.object(key); }
    // Keeps `value` under `key`, at its entry's cost: `heapBytes` is what its key and value hold
    // on the heap beyond their own size (their texts: Keeping::textBytes). The least recently used go
    // until it fits; returns false, keeping nothing under `key`, when it alone costs more than
    // largestEntry().
    bool keep(const Key& key, Value value, qsizetype heapBytes = 0) {
        const qsizetype cost = Keeping::entryBytes<Key, Value>(heapBytes);
        if (cost > largestEntry()) {
            m_kept.remove(key);
            return false;
        }
        return m_kept.insert(key, new Value(std::move(value)), cost);
    }
    void clear() { m_kept.clear(); }

    bool contains(const Key& key) const { return m_kept.contains(key); }
    qsizetype size() const { return m_kept.size(); }
    qsizetype bytes() const { return m_kept.totalCost(); }
    qsizetype bound() const { return m_kept.maxCost(); }
    qsizetype largestEntry() const { return m_kept.maxCost() / 16; }

private:
    QCache<Key, Value> m_kept;
};

} // namespace fernholm

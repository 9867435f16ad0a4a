/*
 * Edits to a RedactionPage as pure functions: each takes the page by const reference and returns
 * an edited copy, or the page itself when the input is blank, out of range or no longer matches
 * what the caller saw, so comparing the result with the page shows whether anything changed.
 * rebaseEdits replays a user's unsaved edits (the change from base to edited) onto a fresher page
 * from the gateway. Switches of changed types, list additions and removals, and changed document
 * options are carried over. A locked type's switch is never altered by any function here.
 */
#include "FernholmKit/control/RedactionEdits.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace fernholm {

namespace {

// Type keys are looked up across all categories; a key present in two categories keeps the flag of
// the later one, since insert overwrites.
QHash<QString, bool> switches(const RedactionPage& page) {
    QHash<QString, bool> on;
    for (const RedactionCategory& category : page.categories) {
        for (const RedactionType& type : category.types) {
            on.insert(type.key, type.enabled);
        }
    }
    return on;
}

// `fresh` with what the user added to `base` to make `edited`, less what the user removed. The
// lists may be long: membership is looked up in hashes, not by walking a list per entry.
template <typename T> QList<T> rebaseList(const QList<T>& base, const QList<T>& edited, const QList<T>& fresh) {
    // Example: base [a,b], edited [b,c], fresh [a,b,d]. In the fresh pass a is dropped (removed by
    // the user), b is kept (still in edited) and d is kept (new on the gateway); the edited pass
    // then appends c. The result is [b,d,c]. Repeats among the user's additions collapse to one,
    // but the fresh pass keeps fresh's own repeats.
    const QSet<T> inBase(base.cbegin(), base.cend());
    const QSet<T> inEdited(edited.cbegin(), edited.cend());
    QList<T> result;
    QSet<T> inResult;
    for (const T& item : fresh) {
        if (!inBase.contains(item) || inEdited.contains(item)) {
            result.append(item);
            inResult.insert(item);
        }
    }
    for (const T& item : edited) {
        if (!inBase.contains(item) && !inResult.contains(item)) {
            result.append(item);
            inResult.insert(item);
        }
    }
    return result;
}

// Lets the allowlist, held as a QStringList, go through the same merge as the blocklist.
QStringList rebaseList(const QStringList& base, const QStringList& edited, const QStringList& fresh) {
    return QStringList(rebaseList<QString>(base, edited, fresh));
}

// The page still holds the category the caller saw at `index`.
bool holdsCategory(const RedactionPage& page, qsizetype index, const QString& key) {
    // The key check catches a page whose categories were reordered or replaced since the caller
    // took the index.
    return index >= 0 && index < page.categories.size() && page.categories.at(index).key == key;
}

} // namespace

bool canAddAllowEntry(const QString& value) {
    return !value.trimmed().isEmpty();
}

bool canAddBlockEntry(const QString& keyword, const QString& label) {
    return !keyword.trimmed().isEmpty() && !label.trimmed().isEmpty();
}

// Whitespace-only input leaves the page as it is; a value already in the list is still appended.
RedactionPage addAllowEntry(const RedactionPage& page, const QString& value) {
    if (!canAddAllowEntry(value)) {
        return page;
    }
    RedactionPage edited = page;
    edited.allowlist.append(value.trimmed());
    return edited;
}

// Out-of-range indexes, negative ones included, leave the page unchanged.
RedactionPage removeAllowEntry(const RedactionPage& page, qsizetype index) {
    if (index < 0 || index >= page.allowlist.size()) {
        return page;
    }
    RedactionPage edited = page;
    edited.allowlist.removeAt(index);
    return edited;
}

RedactionPage addBlockEntry(const RedactionPage& page, const QString& keyword, const QString& label) {
    if (!canAddBlockEntry(keyword, label)) {
        return page;
    }
    RedactionPage edited = page;
    edited.blocklist.append(BlocklistEntry{keyword.trimmed(), label.trimmed()});
    return edited;
}

RedactionPage removeBlockEntry(const RedactionPage& page, qsizetype index) {
    if (index < 0 || index >= page.blocklist.size()) {
        return page;
    }
    RedactionPage edited = page;
    edited.blocklist.removeAt(index);
    return edited;
}

RedactionPage setBoxStyle(const RedactionPage& page, const QString& boxStyle) {
    RedactionPage edited = page;
    edited.document.boxStyle = boxStyle;
    return edited;
}

RedactionPage setCodes(const RedactionPage& page, const QString& codes) {
    RedactionPage edited = page;
    edited.document.codes = codes;
    return edited;
}

// Unchanged page when the category moved, the type is gone, it is locked or it is already in the
// wanted state.
RedactionPage switchType(const RedactionPage& page, qsizetype categoryIndex, const QString& categoryKey,
                         const QString& typeKey, bool on) {
    if (!holdsCategory(page, categoryIndex, categoryKey)) {
        return page;
    }
    const QList<RedactionType>& types = page.categories.at(categoryIndex).types;
    const auto found =
        std::find_if(types.cbegin(), types.cend(), [&](const RedactionType& type) { return type.key == typeKey; });
    if (found == types.cend() || found->locked || found->enabled == on) {
        return page;
    }
    RedactionPage edited = page;
    // The offset found in the original list is valid in the copy, which has the same order.
    edited.categories[categoryIndex].types[found - types.cbegin()].enabled = on;
    return edited;
}

RedactionPage switchCategory(const RedactionPage& page, qsizetype categoryIndex, const QString& categoryKey, bool on) {
    if (!holdsCategory(page, categoryIndex, categoryKey)) {
        return page;
    }
    // Locked types are left out here, and withUnlockedTypes skips them again when writing back.
    QList<RedactionType> unlocked = unlockedTypes(page.categories.at(categoryIndex));
    for (RedactionType& type : unlocked) {
        type.enabled = on;
    }
    RedactionPage edited = page;
    edited.categories[categoryIndex] = withUnlockedTypes(page.categories.at(categoryIndex), unlocked);
    return edited;
}

QList<RedactionType> unlockedTypes(const RedactionCategory& category) {
    QList<RedactionType> unlocked;
    for (const RedactionType& type : category.types) {
        if (!type.locked) {
            unlocked.append(type);
        }
    }
    return unlocked;
}

// Only the enabled flag of `types` is copied, matched by key to the first type with that key. Keys
// not in the category are ignored.
RedactionCategory withUnlockedTypes(RedactionCategory category, const QList<RedactionType>& types) {
    for (const RedactionType& wanted : types) {
        for (RedactionType& type : category.types) {
            if (type.key == wanted.key) {
                if (!type.locked) {
                    type.enabled = wanted.enabled;
                }
                break;
            }
        }
    }
    return category;
}

RedactionPage rebaseEdits(const RedactionPage& base, const RedactionPage& edited, const RedactionPage& fresh) {
    // With no edits, the fresh page is taken whole.
    if (edited == base) {
        return fresh;
    }
    RedactionPage result = fresh;
    const QHash<QString, bool> was = switches(base);
    const QHash<QString, bool> now = switches(edited);
    for (RedactionCategory& category : result.categories) {
        for (RedactionType& type : category.types) {
            const auto before = was.constFind(type.key);
            const auto after = now.constFind(type.key);
            // A type's switch carries over only when the user flipped it. Types new in fresh, or
            // dropped from base or edited, keep fresh's flag.
            if (type.locked || before == was.constEnd() || after == now.constEnd() || *before == *after) {
                continue;
            }
            type.enabled = *after;
        }
    }
    result.allowlist = rebaseList(base.allowlist, edited.allowlist, fresh.allowlist);
    result.blocklist = rebaseList(base.blocklist, edited.blocklist, fresh.blocklist);
    // Each document option takes the user's value only if the user changed it, otherwise fresh's.
    if (edited.document.boxStyle != base.document.boxStyle) {
        result.document.boxStyle = edited.document.boxStyle;
    }
    if (edited.document.codes != base.document.codes) {
        result.document.codes = edited.document.codes;
    }
    return result;
}

} // namespace fernholm

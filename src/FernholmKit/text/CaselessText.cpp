#include "FernholmKit/text/CaselessText.h"

#include <unicode/uchar.h>
#include <unicode/unorm.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>

#include <QVarLengthArray>

#include <algorithm>
#include <vector>

namespace fernholm {

namespace {

const UChar* units(const QString& text) {
    return reinterpret_cast<const UChar*>(text.utf16());
}

// NFD, then full case folding, then NFD again: the canonical caseless form.
QString caselessForm(const UChar* text, int32_t length) {
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* nfd = unorm2_getNFDInstance(&status);
    if (U_FAILURE(status)) {
        return QString(reinterpret_cast<const QChar*>(text), length);
    }
    // A character is short: its forms fit on the stack.
    using Buffer = QVarLengthArray<UChar, 96>;
    auto apply = [&status](auto&& step, const Buffer& in) {
        Buffer out(in.size() * 3 + 4);
        int32_t written =
            step(in.data(), static_cast<int32_t>(in.size()), out.data(), static_cast<int32_t>(out.size()), &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            status = U_ZERO_ERROR;
            out.resize(written);
            written =
                step(in.data(), static_cast<int32_t>(in.size()), out.data(), static_cast<int32_t>(out.size()), &status);
        }
        out.resize(U_FAILURE(status) ? 0 : written);
        return out;
    };
    auto normalize = [nfd](const UChar* src, int32_t n, UChar* dst, int32_t cap, UErrorCode* err) {
        return unorm2_normalize(nfd, src, n, dst, cap, err);
    };
    auto fold = [](const UChar* src, int32_t n, UChar* dst, int32_t cap, UErrorCode* err) {
        return u_strFoldCase(dst, cap, src, n, U_FOLD_CASE_DEFAULT, err);
    };
    // Each step into a buffer of its own: Qt 6.4's move assignment of a QVarLengthArray drops
    // the heap buffer it held without freeing it.
    const Buffer source(text, text + length);
    const Buffer decomposed = apply(normalize, source);
    const Buffer caseFolded = apply(fold, decomposed);
    const Buffer form = apply(normalize, caseFolded);
    if (U_FAILURE(status)) {
        return QString(reinterpret_cast<const QChar*>(text), length);
    }
    return QString(reinterpret_cast<const QChar*>(form.data()), static_cast<qsizetype>(form.size()));
}

char32_t codePointAt(const QString& text, qsizetype i, qsizetype* width) {
    const QChar c = text.at(i);
    if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
        *width = 2;
        return QChar::surrogateToUcs4(c, text.at(i + 1));
    }
    *width = 1;
    return c.unicode();
}

// A starter and the combining marks after it, at most this many of them.
constexpr qsizetype maxMarks = 30;

// Calls `visit(start, end)` for each character of `text` in order: one code point and the
// combining marks after it (normalisation never reaches across a starter, so each character folds
// on its own), a long run of marks cut into pieces of maxMarks.
template <typename Visit> void forEachCharacter(const QString& text, Visit&& visit) {
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype start = i;
        qsizetype width = 0;
        codePointAt(text, i, &width);
        i += width;
        for (qsizetype marks = 0; i < text.size() && marks < maxMarks; ++marks) {
            const char32_t next = codePointAt(text, i, &width);
            // No character before U+0300 combines; most text is spared asking ICU.
            if (next < 0x300 || u_getCombiningClass(static_cast<UChar32>(next)) == 0) {
                break;
            }
            i += width;
        }
        visit(start, i);
    }
}

QString foldedCharacter(const QString& text, qsizetype start, qsizetype end) {
    const char16_t first = text.at(start).unicode();
    if (end - start == 1 && first < 0x80) {
        return QChar(first >= u'A' && first <= u'Z' ? char16_t(first + 32) : first);
    }
    return caselessForm(units(text) + start, static_cast<int32_t>(end - start));
}

// The caseless form of a whole text, folded character by character as a prepared text is.
QString folded(const QString& text) {
    const bool ascii = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
    if (ascii) {
        return text.toLower();
    }
    QString out;
    out.reserve(text.size());
    forEachCharacter(text, [&](qsizetype start, qsizetype end) { out += foldedCharacter(text, start, end); });
    return out;
}

} // namespace

bool CaselessText::equal(const QString& a, const QString& b) {
    UErrorCode status = U_ZERO_ERROR;
    const int32_t order = unorm_compare(units(a), static_cast<int32_t>(a.size()), units(b),
                                        static_cast<int32_t>(b.size()), U_COMPARE_IGNORE_CASE, &status);
    if (U_FAILURE(status)) {
        return a == b;
    }
    return order == 0;
}

CaselessText::CaselessText(const QString& text) : m_size(text.size()) {
    m_folded.reserve(text.size());
    m_runStart.reserve(size_t(text.size()));
    m_beginsRun.reserve(size_t(text.size()));
    forEachCharacter(text, [&](qsizetype start, qsizetype end) {
        const char16_t first = text.at(start).unicode();
        if (end - start == 1 && first < 0x80) {
            m_runStart.push_back(qint32(start));
            m_beginsRun.push_back(true);
            m_folded += QChar(first >= u'A' && first <= u'Z' ? char16_t(first + 32) : first);
            return;
        }
        const QString form = foldedCharacter(text, start, end);
        for (qsizetype k = 0; k < form.size(); ++k) {
            m_runStart.push_back(qint32(start));
            m_beginsRun.push_back(k == 0);
        }
        m_folded += form;
    });
}

qsizetype CaselessText::characterEnd(qsizetype after) const {
    return after < m_folded.size() ? m_runStart[size_t(after)] : m_size;
}

std::optional<std::pair<qsizetype, qsizetype>> CaselessText::find(const QString& value, qsizetype from) const {
    const QString needle = folded(value);
    if (needle.isEmpty()) {
        return std::nullopt;
    }
    // The first folded unit whose character starts at or after `from`.
    qsizetype position = std::lower_bound(m_runStart.cbegin(), m_runStart.cend(), from) - m_runStart.cbegin();
    while (position < m_folded.size()) {
        const qsizetype at = m_folded.indexOf(needle, position);
        if (at < 0) {
            return std::nullopt;
        }
        const qsizetype after = at + needle.size();
        if (m_beginsRun[size_t(at)] && (after == m_folded.size() || m_beginsRun[size_t(after)])) {
            return std::make_pair(qsizetype(m_runStart[size_t(at)]), characterEnd(after));
        }
        position = at + 1;
    }
    return std::nullopt;
}

CaselessText::Values::Values(const QStringList& values) {
    std::vector<QString> needles;
    needles.reserve(size_t(values.size()));
    size_t units = 0;
    for (const QString& value : values) {
        needles.push_back(folded(value));
        units += size_t(needles.back().size());
    }
    // At most one node per folded unit, and the root.
    m_fail.reserve(units + 1);
    m_value.reserve(units + 1);
    m_depth.reserve(units + 1);
    m_children.reserve(qsizetype(units));
    std::vector<int> parent{0};
    std::vector<char16_t> unitFrom{0}; // per node: the unit on the edge from its parent
    parent.reserve(units + 1);
    unitFrom.reserve(units + 1);
    // Node 0 is the root.
    m_fail.push_back(0);
    m_value.push_back(-1);
    m_depth.push_back(0);
    for (size_t i = 0; i < needles.size(); ++i) {
        int node = 0;
        for (const QChar unit : needles[i]) {
            int next = child(node, unit.unicode());
            if (next == 0) {
                next = int(m_depth.size());
                m_fail.push_back(0);
                m_value.push_back(-1);
                m_depth.push_back(m_depth[size_t(node)] + 1);
                parent.push_back(node);
                unitFrom.push_back(unit.unicode());
                if (node == 0) {
                    if (m_rootChild.empty()) {
                        m_rootChild.assign(0x10000, 0);
                    }
                    m_rootChild[unit.unicode()] = next;
                } else {
                    m_children.insert(quint64(node) << 16 | unit.unicode(), next);
                }
            }
            node = next;
        }
        if (node != 0 && m_value[size_t(node)] < 0) {
            m_value[size_t(node)] = int(i); // the first value of a spelling keeps it
        }
    }
    // Failure links by depth, so that every node's link is found from its parent's, which is
    // shallower, as are all the nodes on that link's chain. The nodes are put in order of depth by
    // counting, without a queue or a list of children per node.
    const size_t nodes = m_depth.size();
    const size_t deepest = size_t(*std::max_element(m_depth.cbegin(), m_depth.cend()));
    std::vector<int> byDepth(nodes);
    {
        std::vector<size_t> firstOfDepth(deepest + 2, 0);
        for (const qsizetype depth : m_depth) {
            ++firstOfDepth[size_t(depth) + 1];
        }
        for (size_t depth = 1; depth < firstOfDepth.size(); ++depth) {
            firstOfDepth[depth] += firstOfDepth[depth - 1];
        }
        for (size_t node = 0; node < nodes; ++node) {
            byDepth[firstOfDepth[size_t(m_depth[node])]++] = int(node);
        }
    }
    m_nextValueNode.assign(nodes, 0);
    for (size_t k = 1; k < nodes; ++k) { // byDepth[0] is the root
        const int node = byDepth[k];
        const char16_t unit = unitFrom[size_t(node)];
        int fail = m_fail[size_t(parent[size_t(node)])];
        while (fail != 0 && child(fail, unit) == 0) {
            fail = m_fail[size_t(fail)];
        }
        const int target = child(fail, unit);
        const int link = target != node ? target : 0;
        m_fail[size_t(node)] = link;
        m_nextValueNode[size_t(node)] = m_value[size_t(link)] >= 0 ? link : m_nextValueNode[size_t(link)];
    }
}

int CaselessText::Values::child(int node, char16_t unit) const {
    if (node == 0) {
        return m_rootChild.empty() ? 0 : m_rootChild[unit];
    }
    return m_children.value(quint64(node) << 16 | unit, 0);
}

QList<CaselessText::Occurrence> CaselessText::cover(const Values& values) const {
    if (values.isEmpty() || m_folded.isEmpty()) {
        return {};
    }
    // For every folded unit that starts a character: the first value found starting there that
    // also ends on a whole character.
    std::vector<int> firstAt(size_t(m_folded.size()), -1); // the node of that value
    int node = 0;
    for (qsizetype i = 0; i < m_folded.size(); ++i) {
        const char16_t unit = m_folded.at(i).unicode();
        while (node != 0 && values.child(node, unit) == 0) {
            node = values.m_fail[size_t(node)];
        }
        node = values.child(node, unit);
        const bool endsRun = i + 1 == m_folded.size() || m_beginsRun[size_t(i + 1)];
        if (!endsRun) {
            continue;
        }
        for (int hit = values.m_value[size_t(node)] >= 0 ? node : values.m_nextValueNode[size_t(node)]; hit != 0;
             hit = values.m_nextValueNode[size_t(hit)]) {
            const qsizetype start = i + 1 - values.m_depth[size_t(hit)];
            int& first = firstAt[size_t(start)];
            if (m_beginsRun[size_t(start)] &&
                (first < 0 || values.m_value[size_t(hit)] < values.m_value[size_t(first)])) {
                first = hit;
            }
        }
    }
    QList<Occurrence> out;
    for (qsizetype start = 0; start < m_folded.size();) {
        const int hit = firstAt[size_t(start)];
        if (hit < 0) {
            ++start;
            continue;
        }
        const qsizetype after = start + values.m_depth[size_t(hit)];
        out.append(Occurrence{m_runStart[size_t(start)], characterEnd(after), values.m_value[size_t(hit)]});
        start = after;
    }
    return out;
}

} // namespace fernholm

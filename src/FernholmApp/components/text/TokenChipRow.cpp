/*
 * Lays out its chips and its "+N" count by hand, with no layout: arrange() runs after every
 * setTokens() and every resize. arrange() first finds how many chips fit at their legible widths
 * beside the count, then gives each shown chip its width in order and hides the rest. Chips are
 * reused across setTokens() calls, surplus ones deleted from the end, and the count label is
 * hidden when no token is left out.
 */
#include "FernholmApp/components/text/TokenChipRow.h"

#include "FernholmApp/components/text/TextLabel.h"
#include "FernholmApp/components/text/TokenChip.h"
#include "FernholmApp/theme/Metrics.h"
#include "FernholmApp/theme/TextPainting.h"

#include <algorithm>

namespace fernholm {

namespace {

// 3 hidden gives "+3"; none or fewer gives an empty string.
QString countFor(qsizetype hidden) {
    // A number, not a sentence: it is not translated.
    return hidden > 0 ? QStringLiteral("+") + QString::number(hidden) : QString();
}

} // namespace

TokenChipRow::TokenChipRow(qreal chipSize, const QFont& countFont, const ThemeColor& countColor, int spacing,
                           QWidget* parent)
    : QWidget(parent), m_chipSize(chipSize), m_spacing(spacing),
      m_count(new TextLabel(QString(), countFont, countColor, this)) {
    // The count stays on one line and hidden until arrange() has something to count.
    m_count->setMaxLines(1);
    m_count->hide();
    // Ignored across, so the parent's width decides the row's, whatever sizeHint() asks.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

void TokenChipRow::setTokens(const QStringList& candidates, qsizetype total) {
    // The total is never less than the candidates given.
    m_total = std::max<qsizetype>(total, candidates.size());
    while (m_chips.size() > candidates.size()) {
        delete m_chips.takeLast();
    }
    for (qsizetype i = 0; i < candidates.size(); ++i) {
        if (i < m_chips.size()) {
            m_chips[i]->setToken(candidates[i]);
        } else {
            auto* chip = new TokenChip(candidates[i], m_chipSize, this);
            // Chips let mouse events through, to the row and its parents.
            chip->setAttribute(Qt::WA_TransparentForMouseEvents);
            m_chips.append(chip);
        }
    }
    updateGeometry();
    // Arranged at once at the current width; a later resize arranges again.
    arrange();
}

QList<TokenChip*> TokenChipRow::shownChips() const {
    QList<TokenChip*> shown;
    for (TokenChip* chip : m_chips) {
        if (!chip->isHidden()) {
            shown.append(chip);
        }
    }
    return shown;
}

QString TokenChipRow::countText() const {
    return m_count->isHidden() ? QString() : m_count->text();
}

// Nothing hidden takes no width and no spacing.
int TokenChipRow::countWidth(qsizetype hidden) const {
    if (hidden <= 0) {
        return 0;
    }
    return ceilToInt(Text::size(countFor(hidden), m_count->font(), QWIDGETSIZE_MAX, {1, 0, Qt::AlignLeft}).width());
}

QSize TokenChipRow::sizeHint() const {
    int width = 0;
    int height = ceilToInt(Text::lineHeight(m_count->font()));
    for (const TokenChip* chip : m_chips) {
        width += chip->sizeHint().width() + m_spacing;
        height = std::max(height, chip->sizeHint().height());
    }
    const int count = countWidth(m_total - m_chips.size());
    // With a count, the last spacing stands before it; without one, the trailing spacing goes.
    width = count > 0 ? width + count : std::max(0, width - m_spacing);
    return QSize(width, height);
}

QSize TokenChipRow::minimumSizeHint() const {
    // The narrowest row shows no chip, only "+N" for every token.
    return QSize(countWidth(m_total), sizeHint().height());
}

void TokenChipRow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrange();
}

void TokenChipRow::arrange() {
    const int room = width();
    // The most chips that keep their legible width beside the count for the rest.
    qsizetype shown = m_chips.size();
    // Tries all chips first, then one fewer each time; at 0 it stops even if the count alone
    // doesn't fit. Room 200, spacing 6, three chips 60 legible each, total 5, "+N" 15 wide: three
    // need 15 + 6 + 180 + 12 = 213, too many; two need 15 + 6 + 120 + 6 = 147.
    for (; shown > 0; --shown) {
        int need = countWidth(m_total - shown);
        need += need > 0 ? m_spacing : 0;
        for (qsizetype i = 0; i < shown; ++i) {
            need += m_chips[i]->legibleWidth() + (i > 0 ? m_spacing : 0);
        }
        if (need <= room) {
            break;
        }
    }
    const int count = countWidth(m_total - shown);
    // What is left for the chips' own widths once the count, its spacing and the gaps between
    // chips are taken: 200 - 15 - 6 - 6 = 173 in that example.
    int left = room - (count > 0 ? count + (shown > 0 ? m_spacing : 0) : 0) -
               m_spacing * int(std::max<qsizetype>(0, shown - 1));
    // The legible widths of the chips not yet placed, held back so each of them still gets at
    // least that much.
    int laterLegible = 0;
    for (qsizetype i = 0; i < shown; ++i) {
        laterLegible += m_chips[i]->legibleWidth();
    }
    int x = 0;
    for (qsizetype i = 0; i < m_chips.size(); ++i) {
        TokenChip* chip = m_chips[i];
        if (i >= shown) {
            chip->hide();
            continue;
        }
        const int legible = chip->legibleWidth();
        laterLegible -= legible;
        // Each chip takes what remains after the later chips' legible widths, between its own
        // legible and whole widths, so earlier chips widen first: with whole widths 90 and 100,
        // the first gets min(173 - 60, 90) = 90 and the second the 83 left.
        const int width = std::clamp(left - laterLegible, legible, chip->sizeHint().width());
        left -= width;
        const int h = chip->sizeHint().height();
        // Chips are centred in the row's height.
        chip->setGeometry(x, (height() - h) / 2, width, h);
        chip->show();
        x += width + m_spacing;
    }
    m_count->setText(countFor(m_total - shown));
    m_count->setVisible(count > 0);
    if (count > 0) {
        const int h = ceilToInt(Text::lineHeight(m_count->font()));
        // The count follows the last chip, or starts the row when no chip shows, at exactly its
        // measured width.
        m_count->setGeometry(shown > 0 ? x : 0, (height() - h) / 2, count, h);
    }
}

} // namespace fernholm

/*
 * Lays out a card header. An optional leading item sits on the left and trailing items are packed
 * against the right edge, all on one line when their size hints fit. Otherwise the leading item
 * gets a line of its own and the trailing items wrap left to right below it. m_items holds the
 * leading item at index 0 while m_hasLeading is set and the trailing items after it, and forget
 * keeps that flag in step with removals. arrange both measures and places, so heightForWidth and
 * setGeometry share one computation.
 */
#include "FernholmApp/pages/workbench/CardHeaderLayout.h"

#include <QWidget>

#include <algorithm>

namespace fernholm {

namespace {

int heightAt(const QLayoutItem* item, int width) {
    // Height for the given width when the item supports it, otherwise its hint height, and never
    // below its minimum height.
    const int height = item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
    return std::max(height, item->minimumSize().height());
}

} // namespace

CardHeaderLayout::CardHeaderLayout(int spacing, int minimumRowHeight, QWidget* parent)
    : ItemListLayout(parent), m_spacing(std::max(0, spacing)), m_minimumRowHeight(std::max(0, minimumRowHeight)) {
    setContentsMargins(0, 0, 0, 0);
}

void CardHeaderLayout::setLeading(QWidget* widget) {
    addChildWidget(widget);
    // A new leading item replaces the old one's layout item at the front; only the item is deleted
    // here, not its widget.
    if (m_hasLeading) {
        delete m_items.takeFirst();
    }
    m_items.prepend(new QWidgetItemV2(widget));
    m_hasLeading = true;
    invalidate();
}

void CardHeaderLayout::addTrailing(QWidget* widget) {
    addChildWidget(widget);
    addItem(new QWidgetItemV2(widget));
}

void CardHeaderLayout::setSpacing(int spacing) {
    m_spacing = std::max(0, spacing);
    invalidate();
}

void CardHeaderLayout::forget(QLayoutItem*, int index) {
    // Index 0 is the leading item only while m_hasLeading is set; once it is removed, every
    // remaining item counts as trailing.
    if (index == 0 && m_hasLeading) {
        m_hasLeading = false;
    }
}

QLayoutItem* CardHeaderLayout::leading() const {
    // Hidden (empty) items count as absent in leading() and trailing(), so they take neither room
    // nor spacing.
    return m_hasLeading && !m_items.first()->isEmpty() ? m_items.first() : nullptr;
}

QList<QLayoutItem*> CardHeaderLayout::trailing() const {
    QList<QLayoutItem*> items;
    for (int i = m_hasLeading ? 1 : 0; i < m_items.size(); ++i) {
        if (!m_items.at(i)->isEmpty()) {
            items.append(m_items.at(i));
        }
    }
    return items;
}

bool CardHeaderLayout::fitsOneLine(int width) const {
    const QMargins m = contentsMargins();
    // Hint widths are summed with spacing between neighbours. Example: lead 100, trailing 40 and
    // 30, spacing 8 gives 100+8+40+8+30 = 186.
    int needed = leading() ? leading()->sizeHint().width() : 0;
    for (const QLayoutItem* item : trailing()) {
        needed += (needed > 0 ? m_spacing : 0) + item->sizeHint().width();
    }
    return needed <= width - m.left() - m.right();
}

int CardHeaderLayout::arrange(const QRect& area, bool apply) const {
    QLayoutItem* lead = leading();
    const QList<QLayoutItem*> trail = trailing();
    const QMargins m = contentsMargins();

    // fitsOneLine subtracts the margins, so they are added back to test against the inner width.
    if (fitsOneLine(area.width() + m.left() + m.right())) {
        int trailWidth = 0;
        // The line is at least the minimum row height and as tall as its tallest item; every item
        // is centred vertically in it.
        int height = m_minimumRowHeight;
        for (const QLayoutItem* item : trail) {
            trailWidth += (trailWidth > 0 ? m_spacing : 0) + item->sizeHint().width();
            height = std::max(height, item->sizeHint().height());
        }
        const int leadWidth = lead ? std::min(lead->sizeHint().width(), area.width()) : 0;
        if (lead) {
            height = std::max(height, heightAt(lead, leadWidth));
        }
        if (apply) {
            if (lead) {
                const int h = heightAt(lead, leadWidth);
                lead->setGeometry(QRect(area.x(), area.y() + (height - h) / 2, leadWidth, h));
            }
            // The trailing block is right-aligned: it starts trailWidth before the area's right
            // edge.
            int x = area.right() + 1 - trailWidth;
            for (QLayoutItem* item : trail) {
                const QSize size = item->sizeHint();
                item->setGeometry(QRect(x, area.y() + (height - size.height()) / 2, size.width(), size.height()));
                x += size.width() + m_spacing;
            }
        }
        return height;
    }

    // Too narrow: the caption alone on the first line, the rest wrapped below it.
    int y = area.y();
    if (lead) {
        const int leadWidth = std::min(lead->sizeHint().width(), area.width());
        const int h = heightAt(lead, leadWidth);
        // The caption's line is at least the minimum row height, with the caption centred in it.
        const int line = std::max(h, m_minimumRowHeight);
        if (apply) {
            lead->setGeometry(QRect(area.x(), y + (line - h) / 2, leadWidth, h));
        }
        y += line;
    }
    int x = area.x();
    int lineHeight = 0;
    bool lineStarted = false;
    for (QLayoutItem* item : trail) {
        const QSize size = item->sizeHint();
        // A new line starts when the next item would pass the right edge; the first item on a line
        // is always placed, even when it is wider than the area.
        if (lineStarted && x + m_spacing + size.width() > area.right() + 1) {
            y += lineHeight;
            x = area.x();
            lineHeight = 0;
            lineStarted = false;
        }
        if (!lineStarted) {
            // Spacing goes between lines, so it is added after the caption's line but not before a
            // first line at the top.
            if (y > area.y()) {
                y += m_spacing;
            }
        } else {
            x += m_spacing;
        }
        if (apply) {
            item->setGeometry(QRect(QPoint(x, y), size));
        }
        x += size.width();
        lineHeight = std::max(lineHeight, size.height());
        lineStarted = true;
    }
    // Total height measured from the area's top, including the caption's line.
    return y + lineHeight - area.y();
}

QSize CardHeaderLayout::sizeHint() const {
    const QMargins m = contentsMargins();
    int width = leading() ? leading()->sizeHint().width() : 0;
    int height = m_minimumRowHeight;
    if (leading()) {
        height = std::max(height, leading()->sizeHint().height());
    }
    for (const QLayoutItem* item : trailing()) {
        width += (width > 0 ? m_spacing : 0) + item->sizeHint().width();
        height = std::max(height, item->sizeHint().height());
    }
    return QSize(width + m.left() + m.right(), height + m.top() + m.bottom());
}

QSize CardHeaderLayout::minimumSize() const {
    // As narrow as the widest trailing item: the caption wraps, the items move below it.
    const QMargins m = contentsMargins();
    int width = 0;
    for (const QLayoutItem* item : trailing()) {
        width = std::max(width, item->sizeHint().width());
    }
    // The minimum height is just the margins; the real height comes from heightForWidth.
    return QSize(width + m.left() + m.right(), m.top() + m.bottom());
}

int CardHeaderLayout::heightForWidth(int width) const {
    const QMargins m = contentsMargins();
    // Measures with a zero-height area at the inner width, without placing anything.
    const QRect area(0, 0, std::max(0, width - m.left() - m.right()), 0);
    return arrange(area, false) + m.top() + m.bottom();
}

void CardHeaderLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    // Items are placed inside the rectangle minus the margins.
    arrange(rect.marginsRemoved(contentsMargins()), true);
}

} // namespace fernholm

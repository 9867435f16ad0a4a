/*
 * Stacks widgets in a column of limited width. Setters and insertWidget store the new state and
 * call invalidate, which drops the cached height. heightForWidth and setGeometry both run arrange:
 * the first only measures at a width, and the second places each child and records the column
 * rectangle. sizeHint and minimumSize come straight from the children's hints, without any
 * arranging.
 */
#include "FernholmApp/components/layout/ColumnLayout.h"

#include <QWidget>

#include <algorithm>

namespace fernholm {

ColumnLayout::ColumnLayout(QWidget* parent) : ItemListLayout(parent) {
    setContentsMargins(0, 0, 0, 0);
}

void ColumnLayout::setMaximumColumnWidth(int width) {
    m_maxWidth = std::max(0, width);
    invalidate();
}

void ColumnLayout::setCentred(bool centred) {
    m_centred = centred;
    invalidate();
}

void ColumnLayout::setSpacing(int spacing) {
    m_spacing = std::max(0, spacing);
    invalidate();
}

void ColumnLayout::addWidget(QWidget* widget, Qt::Alignment alignment) {
    insertWidget(count(), widget, alignment);
}

void ColumnLayout::insertWidget(int index, QWidget* widget, Qt::Alignment alignment) {
    if (!widget) {
        return;
    }
    addChildWidget(widget);
    auto* item = new QWidgetItemV2(widget); // caches the hints until the widget changes them
    item->setAlignment(alignment);
    // The index is clamped, so -3 inserts at the front and any index past the end appends.
    m_items.insert(std::clamp(index, 0, count()), item);
    invalidate();
}

int ColumnLayout::columnWidth(int width) const {
    const QMargins m = contentsMargins();
    // For example, an area 1000 wide with 32-pixel side margins and a 760 limit gives min(936,
    // 760) = 760; a width smaller than the margins gives 0.
    return std::clamp(width - m.left() - m.right(), 0, m_maxWidth);
}

QSize ColumnLayout::sizeHint() const {
    // From the children's own hints, like the box layouts: a height for another width than the
    // one the column has would make every child lay its text out again.
    int width = 0;
    int height = 0;
    int shown = 0;
    for (const QLayoutItem* item : m_items) {
        if (!item->isEmpty()) {
            const QSize hint = item->sizeHint();
            width = std::max(width, hint.width());
            height += hint.height();
            ++shown;
        }
    }
    const QMargins m = contentsMargins();
    // Three shown children 20, 30 and 40 tall with spacing 10 give 90 + 2 * 10, plus the top and
    // bottom margins.
    return QSize(std::min(width, m_maxWidth) + m.left() + m.right(),
                 height + std::max(0, shown - 1) * m_spacing + m.top() + m.bottom());
}

QSize ColumnLayout::minimumSize() const {
    int width = 0;
    for (const QLayoutItem* item : m_items) {
        if (!item->isEmpty()) {
            width = std::max(width, item->minimumSize().width());
        }
    }
    const QMargins m = contentsMargins();
    return QSize(std::min(width, m_maxWidth) + m.left() + m.right(), m.top() + m.bottom());
}

Qt::Orientations ColumnLayout::expandingDirections() const {
    return Qt::Horizontal;
}

int ColumnLayout::heightForWidth(int width) const {
    // Only a new width runs arrange again; invalidate sets the cached width to -1, so any change
    // to the settings or the items forces a new measurement.
    if (width != m_cachedWidth) {
        m_cachedWidth = width;
        m_cachedHeight = arrange(QRect(0, 0, width, 0), false);
    }
    return m_cachedHeight;
}

void ColumnLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

void ColumnLayout::invalidate() {
    m_cachedWidth = -1;
    QLayout::invalidate();
}

// Lays the children out in `area` (placing them when `apply`); returns the height it takes.
int ColumnLayout::arrange(const QRect& area, bool apply) const {
    const QMargins m = contentsMargins();
    const int inner = std::max(0, area.width() - m.left() - m.right());
    const int column = std::min(inner, m_maxWidth);
    // The leftover width is split evenly: an inner width of 936 and a column of 760 put the column
    // 88 pixels in from the left margin.
    const int left = area.x() + m.left() + (inner - column) / 2;
    if (apply) {
        m_column = QRect(left, area.y() + m.top(), column, 0);
    }
    int y = area.y() + m.top();
    bool first = true;
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty()) {
            continue;
        }
        if (!first) {
            y += m_spacing;
        }
        first = false;
        const Qt::Alignment horizontal = item->alignment() & Qt::AlignHorizontal_Mask;
        // The width starts at the column, bounded by the child's maximum, and is narrowed to the
        // size hint only when the child has a horizontal alignment.
        int width = std::min(column, item->maximumSize().width());
        if (horizontal) {
            width = std::min(width, item->sizeHint().width());
        }
        // The child is never narrower than its minimum, unless that minimum exceeds the column.
        // The height below lifts the upper clamp bound to the minimum height, so the range stays
        // valid when the maximum is smaller.
        width = std::max(width, std::min(column, item->minimumSize().width()));
        // Like the box layouts, a child with a height for its width gets exactly that.
        const int height = item->hasHeightForWidth()
                               ? item->heightForWidth(width)
                               : std::clamp(item->sizeHint().height(), item->minimumSize().height(),
                                            std::max(item->minimumSize().height(), item->maximumSize().height()));
        if (apply) {
            int x = left;
            // Right alignment wins over centring. An unaligned child is centred only with
            // setCentred(true); otherwise it stays at the column's left edge.
            if (horizontal & Qt::AlignRight) {
                x = left + column - width;
            } else if ((horizontal & Qt::AlignHCenter) || (!horizontal && m_centred)) {
                x = left + (column - width) / 2;
            }
            item->setGeometry(QRect(x, y, width, height));
        }
        y += height;
    }
    if (apply) {
        // With no shown children the bottom is the top minus one, which gives a zero-height
        // rectangle.
        m_column.setBottom(y - 1);
    }
    // y began below the top margin, so the result counts both margins, the children and the gaps.
    return y - area.y() + m.bottom();
}

} // namespace fernholm

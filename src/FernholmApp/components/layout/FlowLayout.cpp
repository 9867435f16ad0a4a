/*
 * Wraps the visible children into rows. shown picks the items that are not hidden, sizesOf turns
 * their hints into sizes narrowed to a width, and the static arrange splits the sizes into rows
 * that extent measures. sizeHint measures with no width, which gives one row, and heightForWidth
 * measures at the width inside the margins. setGeometry runs the same steps at its width, then
 * places each item.
 */
#include "FernholmApp/components/layout/FlowLayout.h"

#include "FernholmApp/theme/Metrics.h"

#include <QWidget>

#include <algorithm>
#include <cmath>

namespace fernholm {

FlowLayout::FlowLayout(qreal spacing, QWidget* parent)
    : ItemListLayout(parent), m_spacing(std::max(qreal(0), spacing)) {
    setContentsMargins(0, 0, 0, 0);
}

void FlowLayout::setFlowSpacing(qreal spacing) {
    m_spacing = std::max(qreal(0), spacing);
    invalidate();
}

int FlowLayout::spacing() const {
    // Spacing is kept fractional; the integer value rounds it, so 7.5 reads as 8.
    return int(std::lround(m_spacing));
}

void FlowLayout::setSpacing(int spacing) {
    setFlowSpacing(spacing);
}

QList<FlowLayout::Row> FlowLayout::arrange(const QList<QSizeF>& sizes, qreal spacing, std::optional<qreal> width) {
    QList<Row> rows;
    Row current;
    qreal y = 0;
    for (int i = 0; i < sizes.size(); ++i) {
        const QSizeF size = sizes.at(i);
        qreal lead = 0;
        if (!current.indices.isEmpty()) {
            // Widths 40, 40, 40 with spacing 8 in a width of 100: 40, then 40 + 8 + 40 = 88 stays
            // in the row, then 88 + 8 + 40 = 136 starts a second row at the first row's height
            // plus 8.
            if (width && current.width + spacing + size.width() > *width) {
                current.y = y;
                rows.append(current);
                y += current.height + spacing;
                current = Row{};
            } else {
                lead = spacing;
            }
        }
        current.indices.append(i);
        current.height = std::max(current.height, size.height());
        current.width += lead + size.width();
    }
    if (!current.indices.isEmpty()) {
        current.y = y;
        rows.append(current);
    }
    return rows;
}

QSizeF FlowLayout::sizeThatFits(std::optional<qreal> width) const {
    return extent(arrange(sizesOf(shown(), width), m_spacing, width), width);
}

QSizeF FlowLayout::extent(const QList<Row>& rows, std::optional<qreal> width) {
    // The height is the last row's top plus its height, with no spacing after it.
    const qreal height = rows.isEmpty() ? 0 : rows.last().y + rows.last().height;
    if (width) {
        return QSizeF(*width, height);
    }
    qreal widest = 0;
    for (const Row& row : rows) {
        widest = std::max(widest, row.width);
    }
    return QSizeF(widest, height);
}

QSize FlowLayout::sizeHint() const {
    const QSizeF size = sizeThatFits(std::nullopt);
    const QMargins m = contentsMargins();
    return QSize(ceilToInt(size.width()) + m.left() + m.right(), ceilToInt(size.height()) + m.top() + m.bottom());
}

QSize FlowLayout::minimumSize() const {
    // As narrow as the widest child can be; the height then comes from heightForWidth.
    qreal widest = 0;
    for (const QLayoutItem* item : shown()) {
        // Taking the smaller of minimum and hint means a child whose minimum exceeds its hint
        // counts only at its hint width.
        widest = std::max(widest, qreal(std::min(item->minimumSize().width(), item->sizeHint().width())));
    }
    const QMargins m = contentsMargins();
    return QSize(ceilToInt(widest) + m.left() + m.right(), m.top() + m.bottom());
}

int FlowLayout::heightForWidth(int width) const {
    const QMargins m = contentsMargins();
    const qreal inner = std::max(0, width - m.left() - m.right());
    return ceilToInt(sizeThatFits(inner).height()) + m.top() + m.bottom();
}

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    const QRect area = rect.marginsRemoved(contentsMargins());
    const QList<QLayoutItem*> items = shown();
    const QList<QSizeF> sizes = sizesOf(items, qreal(area.width()));
    for (const Row& row : arrange(sizes, m_spacing, qreal(area.width()))) {
        qreal x = area.x();
        for (int index : row.indices) {
            const QSizeF size = sizes.at(index);
            items.at(index)->setGeometry(
                QRect(QPoint(int(std::lround(x)), int(std::lround(area.y() + row.y))), size.toSize()));
            x += size.width() + m_spacing;
        }
    }
}

QList<QLayoutItem*> FlowLayout::shown() const {
    QList<QLayoutItem*> items;
    for (QLayoutItem* item : m_items) {
        if (!item->isEmpty()) {
            items.append(item);
        }
    }
    return items;
}

QList<QSizeF> FlowLayout::sizesOf(const QList<QLayoutItem*>& items, std::optional<qreal> width) {
    QList<QSizeF> sizes;
    sizes.reserve(items.size());
    for (const QLayoutItem* item : items) {
        QSizeF size(item->sizeHint());
        // A child wider than a whole row gets the row, as far as it can shrink.
        if (width && size.width() > *width) {
            // In a width of 100, a child with a hint of 150 and a minimum of 120 gets 120 and
            // overflows; with a minimum of 60 it gets exactly 100.
            size.setWidth(std::max(*width, qreal(std::min(item->minimumSize().width(), item->sizeHint().width()))));
        }
        sizes.append(size);
    }
    return sizes;
}

} // namespace fernholm

/*
 * Places the first two items side by side at equal width, both as tall as the layout; any further
 * items get no geometry. The hints and heightForWidth all rest on the same equal split made in
 * cardWidth().
 */
#include "FernholmApp/components/layout/CardPairLayout.h"

#include <QWidget>

#include <algorithm>

namespace fernholm {

namespace {

// Lets a wrapping item report its height at the card width, but never less than its minimum
// height.
int heightAt(const QLayoutItem* item, int width) {
    const int height = item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
    return std::max(height, item->minimumSize().height());
}

} // namespace

CardPairLayout::CardPairLayout(int spacing, QWidget* parent) : ItemListLayout(parent), m_spacing(std::max(0, spacing)) {
    setContentsMargins(0, 0, 0, 0);
}

void CardPairLayout::setSpacing(int spacing) {
    m_spacing = std::max(0, spacing);
    invalidate();
}

// Each card gets the integer half of what remains after margins and spacing. Example: 500 wide
// with spacing 16 and no margins gives 242 each. An odd remainder leaves one pixel unused at the
// right. The result is never negative.
int CardPairLayout::cardWidth(int width) const {
    const QMargins m = contentsMargins();
    return std::max(0, (width - m.left() - m.right() - m_spacing) / 2);
}

QSize CardPairLayout::sizeHint() const {
    const QMargins m = contentsMargins();
    int width = 0;
    int height = 0;
    for (int i = 0; i < std::min(2, count()); ++i) {
        width = std::max(width, m_items.at(i)->sizeHint().width());
        height = std::max(height, m_items.at(i)->sizeHint().height());
    }
    // Both cards share one width, so the wider hint decides and is doubled.
    return QSize(2 * width + m_spacing + m.left() + m.right(), height + m.top() + m.bottom());
}

QSize CardPairLayout::minimumSize() const {
    const QMargins m = contentsMargins();
    int width = 0;
    for (int i = 0; i < std::min(2, count()); ++i) {
        width = std::max(width, m_items.at(i)->minimumSize().width());
    }
    // The height is only the margins; the real height comes from heightForWidth.
    return QSize(2 * width + m_spacing + m.left() + m.right(), m.top() + m.bottom());
}

int CardPairLayout::heightForWidth(int width) const {
    const QMargins m = contentsMargins();
    const int card = cardWidth(width);
    int height = 0;
    for (int i = 0; i < std::min(2, count()); ++i) {
        height = std::max(height, heightAt(m_items.at(i), card));
    }
    return height + m.top() + m.bottom();
}

void CardPairLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    const QRect area = rect.marginsRemoved(contentsMargins());
    const int card = cardWidth(rect.width());
    for (int i = 0; i < std::min(2, count()); ++i) {
        m_items.at(i)->setGeometry(QRect(area.x() + i * (card + m_spacing), area.y(), card, area.height()));
    }
}

} // namespace fernholm

#include "FernholmApp/components/layout/ItemListLayout.h"

namespace fernholm {

ItemListLayout::ItemListLayout(QWidget* parent) : QLayout(parent) {}

ItemListLayout::~ItemListLayout() {
    // Taken out before it is deleted: a nested layout asks its parent to remove it as it goes.
    while (!m_items.isEmpty()) {
        delete m_items.takeFirst();
    }
}

void ItemListLayout::addItem(QLayoutItem* item) {
    m_items.append(item);
    invalidate();
}

QLayoutItem* ItemListLayout::itemAt(int index) const {
    return index >= 0 && index < count() ? m_items.at(index) : nullptr;
}

QLayoutItem* ItemListLayout::takeAt(int index) {
    if (index < 0 || index >= count()) {
        return nullptr;
    }
    forget(m_items.at(index), index);
    QLayoutItem* item = m_items.takeAt(index);
    invalidate();
    return item;
}

void ItemListLayout::forget(QLayoutItem*, int) {}

} // namespace fernholm

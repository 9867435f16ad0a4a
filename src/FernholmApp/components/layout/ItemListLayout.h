#pragma once

#include <QLayout>
#include <QList>

namespace fernholm {

// The item list every custom layout here keeps: items in the order added, read and taken by
// index, and those left deleted with the layout. Subclasses arrange m_items; one that gives items
// roles clears a role in forget().
class ItemListLayout : public QLayout {
    Q_OBJECT
public:
    explicit ItemListLayout(QWidget* parent = nullptr);
    ~ItemListLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;

protected:
    // `item`, at `index`, is about to leave the list. Not called while the layout is destroyed.
    virtual void forget(QLayoutItem* item, int index);

    QList<QLayoutItem*> m_items;
};

} // namespace fernholm

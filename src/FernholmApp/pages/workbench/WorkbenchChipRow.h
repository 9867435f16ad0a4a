#pragma once

#include "FernholmApp/components/layout/FlowLayout.h"
#include "FernholmApp/pages/workbench/WorkbenchChip.h"

#include <QAccessible>
#include <QHash>
#include <QList>
#include <QWidget>

#include <optional>

namespace fernholm {

// The workbench's chips, wrapped into rows like words (FlowLayout's arrangement, 6 apart), as one
// painted widget: a result of thousands of values is thousands of chips, and one widget each
// would cost the window more to show, lay out and repaint than the chips cost to draw.
//
// A new list of chips is placed over as many turns of the event loop as it needs: each turn
// measures the next few dozen chips not measured before and shows them after the ones already
// placed; a chip of an item the row showed before is placed at once. Until then the row holds
// the first ones.
//
// A click on a chip, or Space or Enter on the current one, emits chipClicked; what it does is
// the page's business. The row is one Tab stop: the arrow keys move the current chip (up and
// down to the nearest chip of the row above or below), Home and End go to the first and last,
// and the page scrolls the current chip into view. Each chip has its hover help, and screen
// readers get each as a button with a press action.
//
//     auto* row = new WorkbenchChipRow;
//     connect(row, &WorkbenchChipRow::chipClicked, this, [](const WorkbenchItem& item) { ... });
//     row->setChips(chips);
class WorkbenchChipRow : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal spacing = 6;
    // Chips measured per turn of the event loop while a new list is placed.
    static constexpr int newChipsPerTurn = 48;

    explicit WorkbenchChipRow(QWidget* parent = nullptr);
    ~WorkbenchChipRow() override;

    // All the chips, also those not placed yet.
    const QList<WorkbenchChip>& chips() const { return m_chips; }
    // Shows `chips` in their order. The current chip stays on its item when the item is still
    // there, else at its place.
    void setChips(const QList<WorkbenchChip>& chips);
    // How many chips, from the first, are placed and shown.
    qsizetype placedCount() const { return m_sizes.size(); }

    // Where a placed chip is, in the row's coordinates; empty for any other index.
    QRect chipRect(qsizetype index) const;
    // The placed chip whose capsule is at `pos`, or -1.
    qsizetype chipAt(const QPoint& pos) const;

    // The chip the keyboard is on, or -1.
    qsizetype currentChip() const { return m_current; }
    void setCurrentChip(qsizetype index);
    // The chip held down by the mouse, or -1.
    qsizetype pressedChip() const { return m_pressed && m_pressedDown ? *m_pressed : -1; }

    // Emits chipClicked for a placed chip.
    void activate(qsizetype index);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

Q_SIGNALS:
    void chipClicked(const WorkbenchItem& item);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    friend class AccessibleChipRow;

    // Measures and shows the next chips; comes back in the next turn while some are left.
    void placeNext();
    // The placed chips wrapped at the row's width: the rows, and where each chip is.
    struct Arrangement {
        int width = 0;
        QList<FlowLayout::Row> rows;
        QList<QRect> rects; // by chip
    };
    const Arrangement& arrangement() const;
    // The row of the arrangement holding a placed chip.
    qsizetype rowOf(qsizetype index) const;
    // The chip `step` rows above (negative) or below chip `index`, nearest to it across; `index`
    // itself when there is no such row.
    qsizetype chipInRow(qsizetype index, int step) const;
    void repaintChip(qsizetype index);
    void scrollIntoView(qsizetype index);

    // The accessible interface of a placed chip, made when first asked for.
    QAccessibleInterface* accessibleChip(qsizetype index);
    void dropAccessibleChips();

    QList<WorkbenchChip> m_chips;
    QList<QSizeF> m_sizes; // of the placed chips
    quint64 m_generation = 0;
    mutable std::optional<Arrangement> m_arrangement; // kept for the current width
    qsizetype m_current = -1;
    std::optional<qsizetype> m_pressed;
    bool m_pressedDown = false;
    QHash<qsizetype, QAccessible::Id> m_accessibleChips;
};

} // namespace fernholm

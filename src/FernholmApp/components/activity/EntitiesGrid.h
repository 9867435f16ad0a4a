#pragma once

#include "FernholmKit/control/EventModels.h"

#include <QList>
#include <QWidget>

class QTableView;

namespace fernholm {

// The values hidden in one request as a table on a rounded surface: entity type, source pill,
// value (long ones shortened in the middle), the placeholder sent instead, and the confidence,
// under a header row. However many entries there are, it is one painted view that draws only the
// rows in sight.
//
// It takes the keyboard focus (Tab, or a click on a row): the arrow keys, Page Up and Page Down,
// Home and End move the current row, which the page scrolls into view, and Ctrl+C copies the
// current row's value whole. Screen readers get a table with the column names as its header and
// each value whole.
//
//     auto* grid = new EntitiesGrid(this);
//     grid->setEntries(dedupedByToken(record.details));   // same entries: nothing happens
class EntitiesGrid : public QWidget {
    Q_OBJECT
public:
    static constexpr int entityWidth = 104;
    static constexpr int sourceWidth = 64;
    static constexpr int tokenWidth = 140;
    static constexpr int padding = 14; // around the table, inside the surface
    static constexpr int columnGap = 10;

    explicit EntitiesGrid(QWidget* parent = nullptr);
    ~EntitiesGrid() override;

    const QList<DetectionDetail>& entries() const { return m_entries; }
    void setEntries(const QList<DetectionDetail>& entries);

    // What the cell of an entry (0 is the first) and column 0 to 4 stands for: the entity type,
    // the source's label, the value as the table gives it (shortened in the middle past 13
    // characters), the placeholder, the confidence. Empty outside the table.
    QString cellText(int entry, int column) const;
    // That text as painted at the current width (cut with "…" where it does not fit).
    QString shownText(int entry, int column) const;
    // Where the cell's content is painted, in the grid's coordinates.
    QRect cellRect(int entry, int column) const;
    // The name of column 0 to 4.
    QString headerText(int column) const;

    // The entry the keyboard is on, or -1.
    int currentEntry() const;
    void setCurrentEntry(int entry);

    // The painted table itself (it holds the keyboard focus).
    QTableView* table() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    class Model;
    class CellPainter;
    class View;

    QList<DetectionDetail> m_entries;
    Model* m_model;
    View* m_view;
};

} // namespace fernholm

#pragma once

#include "FernholmApp/components/activity/EventDetail.h"
#include "FernholmApp/components/activity/ReportBlockedButton.h"
#include "FernholmKit/presentation/ActivityGroups.h"

#include <QHash>
#include <QSet>
#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace fernholm {

class EventListItem;

// What the rows ask of their page: the details of the requests as fetched so far, and the
// problem report for the link under a blocked request.
struct EventRowHooks {
    DetailLookup detail;
    ProblemReport report;
};

// The rows of one list card (a day of the activity log, the home page's recent requests): for
// each row, a divider before every row but the first, the event row, the report link under a
// blocked event and, while the row is open, the request's detail.
//
//     auto* list = new EventRowList(hooks, /*showTokens*/ false, /*padding*/ 16,
//                                   [this](const ActivityRow& row) { toggle(row); });
//     list->setRows(rows, expanded);   // every change of the model's events
//     list->refreshDetails();          // every change of the fetched details
//
// Rows are kept by id: a row whose id stays is the same widget afterwards (open detail, hover,
// focus survive), only told about a changed event. The widgets of rows that left show the rows
// that came, unless open or holding the focus, so a burst of events makes no new widgets.
// Clicking a row calls the toggle callback; the owner keeps the set of open ids and hands it
// back with setRows or setExpanded.
class EventRowList : public QWidget {
    Q_OBJECT
public:
    EventRowList(EventRowHooks hooks, bool showTokens, int verticalPadding,
                 std::function<void(const ActivityRow&)> toggle, QWidget* parent = nullptr);
    ~EventRowList() override;

    // Rows that one list of a page gives up, for another list of the same page (same owner,
    // tokens and padding) to show its new rows with: pass one pool to each list's setRows, the
    // lists that lose rows before those that gain them; what is left goes with the pool.
    class Spares {
    public:
        Spares() = default;
        Spares(const Spares&) = delete;
        Spares& operator=(const Spares&) = delete;
        ~Spares();
        void release();

    private:
        friend class EventRowList;
        QHash<int, QList<EventListItem*>> m_items; // by shape
    };

    void setRows(const QList<ActivityRow>& rows, const QSet<qint64>& expanded, Spares* spares = nullptr);
    void setExpanded(const QSet<qint64>& expanded);
    // The calendar the rows' times are told in (the system's unless set).
    void setCalendar(const Calendar& calendar);

    const QList<ActivityRow>& rows() const { return m_rows; }
    // The widget of row `id` (event row, report link, detail), or null.
    QWidget* itemFor(qint64 id) const;
    // The event row of row `id`, or null.
    QWidget* eventRowFor(qint64 id) const;
    // The detail under row `id` while it is open, else null.
    QWidget* detailFor(qint64 id) const;
    bool isOpen(qint64 id) const;
    // Every open detail reads its request again.
    void refreshDetails();

private:
    EventRowHooks m_hooks;
    bool m_showTokens;
    int m_padding;
    Calendar m_calendar;
    std::function<void(const ActivityRow&)> m_toggle;
    QVBoxLayout* m_column;
    QList<ActivityRow> m_rows;
    QHash<qint64, EventListItem*> m_items;
};

} // namespace fernholm

#include "FernholmApp/components/activity/EventRowList.h"

#include "FernholmApp/components/activity/EventRow.h"
#include "FernholmApp/components/activity/StatusWidgets.h"
#include "FernholmApp/components/controls/Motion.h"
#include "FernholmApp/theme/Theme.h"
#include "FernholmKit/presentation/ActivityText.h"

#include <QApplication>
#include <QPainter>
#include <QPropertyAnimation>
#include <QVBoxLayout>

namespace fernholm {

// One row of the list with what hangs under it.
class EventListItem : public QWidget {
public:
    EventListItem(const EventRowHooks& hooks, const ActivityRow& row, bool showTokens, int padding,
                  const Calendar& calendar, std::function<void(const ActivityRow&)> toggle, QWidget* parent)
        : QWidget(parent), m_hooks(hooks), m_row(row), m_toggle(std::move(toggle)) {
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        m_column = new QVBoxLayout(this);
        m_column->setContentsMargins(0, 1, 0, 0); // the hairline's pixel (setFirst)
        m_column->setSpacing(0);
        // Every listed event was redacted or blocked, so every row opens.
        m_eventRow = new EventRow(
            row.event, false, true, showTokens, padding, [this] { m_toggle(m_row); }, this);
        m_eventRow->setCalendar(calendar);
        m_column->addWidget(m_eventRow);
        m_report = new ReportBlockedButton(row.event, hooks.report, this);
        m_column->addWidget(m_report);
    }

    const ActivityRow& row() const { return m_row; }
    EventRow* eventRow() const { return m_eventRow; }
    EventDetail* detail() const { return m_detail; }

    void setRow(const ActivityRow& row) {
        if (row == m_row) {
            return;
        }
        m_row = row;
        m_eventRow->setEvent(row.event);
        m_report->setEvent(row.event);
        if (m_detail) {
            m_detail->setTs(row.event.ts);
        }
    }

    void setCalendar(const Calendar& calendar) { m_eventRow->setCalendar(calendar); }

    // Moves the item into another list of the same page, closed and unseen until it is shown.
    void moveTo(QWidget* list, const std::function<void(const ActivityRow&)>& toggle, const Calendar& calendar) {
        setParent(list);
        m_toggle = toggle;
        setCalendar(calendar);
    }

    // Every item but the first has a hairline over it. It is painted in a pixel of margin rather
    // than shown and hidden as a widget of its own: showing a widget lays out every layout up to
    // the window at once, and the first item changes with every new event.
    void setFirst(bool first) {
        if (first == m_first) {
            return;
        }
        m_first = first;
        // The row moves by the pixel, which repaints it.
        m_column->setContentsMargins(0, first ? 0 : 1, 0, 0);
    }

    bool isOpen() const { return m_eventRow->isExpanded(); }

    // What shows and hides in the item for its event: an item shows another event of the same
    // shape without showing or hiding any part, and so without laying out the page again.
    static int shapeOf(const Event& event, bool showTokens) {
        const bool tokens = EventRow::showsTokens(event, showTokens);
        return (pillKind(event.status) == PillKind::blocked ? 1 : 0) |
               (event.status.startsWith(QLatin1String("document_")) ? 2 : 0) |
               int(tokens ? std::min<qsizetype>(event.tokens.size(), 5) : 0) << 2;
    }

    // Whether the item may show another row: it is closed (an open one holds its request's
    // detail) and the keyboard is not on it.
    bool isSpare() const { return !isOpen() && !m_detail && !isAncestorOf(QApplication::focusWidget()); }

    // An opened row unfolds a new detail under it (its picker and panels start afresh); a closed
    // one folds it away.
    void setOpen(bool open) {
        m_eventRow->setExpanded(open);
        if (open == (m_detail != nullptr)) {
            return;
        }
        const int duration = Motion::duration(this, 180);
        if (open) {
            m_detail = new EventDetail(m_hooks.detail, m_row.event.ts, this);
            m_column->addWidget(m_detail);
            if (duration > 0) {
                // Unfolds from nothing to its height at the row's width.
                QWidget* detail = m_detail;
                const int target =
                    detail->hasHeightForWidth() ? detail->heightForWidth(width()) : detail->sizeHint().height();
                auto* unfold = new QPropertyAnimation(detail, "maximumHeight", detail);
                unfold->setDuration(duration);
                unfold->setEasingCurve(Motion::easeOut());
                unfold->setStartValue(0);
                unfold->setEndValue(std::max(target, 1));
                connect(unfold, &QPropertyAnimation::finished, detail,
                        [detail] { detail->setMaximumHeight(QWIDGETSIZE_MAX); });
                unfold->start(QAbstractAnimation::DeleteWhenStopped);
            }
        } else {
            QWidget* detail = m_detail;
            m_detail = nullptr;
            if (duration > 0) {
                auto* fold = new QPropertyAnimation(detail, "maximumHeight", detail);
                fold->setDuration(duration);
                fold->setEasingCurve(Motion::easeOut());
                fold->setStartValue(detail->height());
                fold->setEndValue(0);
                connect(fold, &QPropertyAnimation::finished, detail, [detail] { detail->deleteLater(); });
                fold->start(QAbstractAnimation::DeleteWhenStopped);
            } else {
                m_column->removeWidget(detail);
                delete detail;
            }
        }
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!m_first) {
            QPainter painter(this);
            painter.fillRect(QRect(0, 0, width(), 1), Theme::line.on(this));
        }
    }

private:
    EventRowHooks m_hooks;
    ActivityRow m_row;
    std::function<void(const ActivityRow&)> m_toggle;
    QVBoxLayout* m_column;
    bool m_first = false;
    EventRow* m_eventRow;
    ReportBlockedButton* m_report;
    EventDetail* m_detail = nullptr;
};

EventRowList::EventRowList(EventRowHooks hooks, bool showTokens, int verticalPadding,
                           std::function<void(const ActivityRow&)> toggle, QWidget* parent)
    : QWidget(parent), m_hooks(std::move(hooks)), m_showTokens(showTokens),
      m_padding(verticalPadding), m_calendar{QTimeZone::systemTimeZone(), QLocale()}, m_toggle(std::move(toggle)) {
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
}

EventRowList::~EventRowList() = default;

EventRowList::Spares::~Spares() {
    release();
}

void EventRowList::Spares::release() {
    for (const QList<EventListItem*>& items : std::as_const(m_items)) {
        for (EventListItem* item : items) {
            item->deleteLater();
        }
    }
    m_items.clear();
}

namespace {

// An item of the given shape, else of any, taken out of `byShape`; null when it is empty.
EventListItem* takeSpare(QHash<int, QList<EventListItem*>>& byShape, int shape, bool anyShape) {
    auto same = byShape.find(shape);
    if (same == byShape.end() && anyShape) {
        same = byShape.begin();
    }
    if (same == byShape.end()) {
        return nullptr;
    }
    EventListItem* item = same->takeLast();
    if (same->isEmpty()) {
        byShape.erase(same);
    }
    return item;
}

} // namespace

void EventRowList::setRows(const QList<ActivityRow>& rows, const QSet<qint64>& expanded, Spares* spares) {
    QSet<qint64> wanted;
    wanted.reserve(rows.size());
    for (const ActivityRow& row : rows) {
        wanted.insert(row.id);
    }
    // The items of rows that left show the rows that came: a burst of new events replaces most
    // rows of a list, and telling a row about another event costs a fraction of making one.
    QHash<int, QList<EventListItem*>> spare;
    QList<EventListItem*> leaving;
    for (auto it = m_items.cbegin(); it != m_items.cend(); ++it) {
        if (wanted.contains(it.key())) {
            continue;
        }
        if (it.value()->isSpare()) {
            spare[EventListItem::shapeOf(it.value()->row().event, m_showTokens)].append(it.value());
        } else {
            leaving.append(it.value());
        }
    }
    QHash<qint64, EventListItem*> kept;
    kept.reserve(rows.size());
    QList<QWidget*> order;
    order.reserve(rows.size());
    for (const ActivityRow& row : rows) {
        if (kept.contains(row.id)) {
            continue;
        }
        EventListItem* item = m_items.value(row.id);
        if (!item) {
            // An item of this list before one of another, and one of the row's shape before one
            // that must show or hide a part (each of which lays the page out again at once).
            const int shape = EventListItem::shapeOf(row.event, m_showTokens);
            item = takeSpare(spare, shape, false);
            EventListItem* moved = item || !spares ? nullptr : takeSpare(spares->m_items, shape, false);
            if (!item && !moved) {
                item = takeSpare(spare, shape, true);
            }
            if (!item && !moved && spares) {
                moved = takeSpare(spares->m_items, shape, true);
            }
            if (moved) {
                moved->moveTo(this, m_toggle, m_calendar);
                item = moved;
            }
        }
        if (item) {
            item->setRow(row);
        } else {
            item = new EventListItem(m_hooks, row, m_showTokens, m_padding, m_calendar, m_toggle, this);
        }
        item->setFirst(order.isEmpty());
        item->setOpen(expanded.contains(row.id));
        kept.insert(row.id, item);
        order.append(item);
    }
    for (const QList<EventListItem*>& items : std::as_const(spare)) {
        for (EventListItem* item : items) {
            if (spares) {
                m_column->removeWidget(item);
                item->hide();
                spares->m_items[EventListItem::shapeOf(item->row().event, m_showTokens)].append(item);
            } else {
                leaving.append(item);
            }
        }
    }
    for (EventListItem* item : std::as_const(leaving)) {
        m_column->removeWidget(item);
        item->deleteLater();
        item->hide();
    }
    m_items = kept;
    m_rows = rows;
    arrangeWidgets(m_column, order);
    for (QWidget* widget : std::as_const(order)) {
        widget->show();
    }
}

void EventRowList::setCalendar(const Calendar& calendar) {
    if (calendar == m_calendar) {
        return;
    }
    m_calendar = calendar;
    for (EventListItem* item : std::as_const(m_items)) {
        item->setCalendar(calendar);
    }
}

void EventRowList::setExpanded(const QSet<qint64>& expanded) {
    for (auto it = m_items.cbegin(); it != m_items.cend(); ++it) {
        it.value()->setOpen(expanded.contains(it.key()));
    }
}

QWidget* EventRowList::itemFor(qint64 id) const {
    return m_items.value(id);
}

QWidget* EventRowList::eventRowFor(qint64 id) const {
    EventListItem* item = m_items.value(id);
    return item ? item->eventRow() : nullptr;
}

QWidget* EventRowList::detailFor(qint64 id) const {
    EventListItem* item = m_items.value(id);
    return item ? item->detail() : nullptr;
}

bool EventRowList::isOpen(qint64 id) const {
    EventListItem* item = m_items.value(id);
    return item && item->isOpen();
}

void EventRowList::refreshDetails() {
    for (EventListItem* item : std::as_const(m_items)) {
        if (EventDetail* detail = item->detail()) {
            detail->refresh();
        }
    }
}

} // namespace fernholm

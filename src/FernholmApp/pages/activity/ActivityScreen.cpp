/*
 * Shows the activity feed as a column of day sections, each a heading over a card that holds an
 * EventRowList, under a header with a filter control. refresh groups the feed's recent events for
 * the current filter and calendar, then reconciles the groups with the existing sections. A
 * section whose day is still present is kept, a section whose day has gone is reused for a new
 * day, and row widgets move between lists through one shared pool. Expanded rows are tracked by id
 * in m_expanded across refreshes, and opening a row asks the feed to load its detail. setCalendar
 * throws every section away, while setNow only relabels them.
 */
#include "FernholmApp/pages/activity/ActivityScreen.h"

#include "FernholmApp/components/activity/EventRowList.h"
#include "FernholmApp/components/activity/StatusWidgets.h"
#include "FernholmApp/components/controls/SegmentedControl.h"
#include "FernholmApp/components/layout/LayoutHelpers.h"
#include "FernholmApp/components/layout/Page.h"
#include "FernholmApp/components/layout/PageHeader.h"
#include "FernholmApp/components/layout/Surface.h"
#include "FernholmApp/components/text/SectionLabel.h"
#include "FernholmApp/components/text/TextLabel.h"
#include "FernholmApp/model/ActivityFeed.h"
#include "FernholmApp/model/AppModel.h"
#include "FernholmApp/theme/Fonts.h"
#include "FernholmApp/theme/Theme.h"
#include "FernholmKit/presentation/ActivityText.h"
#include "FernholmKit/text/L10n.h"

#include <QDateTime>
#include <QVBoxLayout>

namespace fernholm {

namespace {

// The rows read the feed's fetched details and open the model's problem report.
EventRowHooks rowHooks(AppModel& model) {
    // The lambdas capture the feed and the model by reference, so the model must outlive every row
    // list built from these hooks.
    return EventRowHooks{
        [&feed = model.activity()](const QString& ts) { return DetailFetchState::of(feed.detailCache(), ts); },
        [&model](const QString& ts, const QString& category) {
            model.reportProblem(ts, category);
        }};
}

} // namespace

// One day: its heading over a card of its rows.
struct ActivityScreen::DaySection {
    // The section's outer widget, placed in m_daysColumn. The struct itself is a separate
    // allocation held in m_sections.
    QWidget* widget = nullptr;
    SectionLabel* label = nullptr;
    EventRowList* rows = nullptr;
    QString day;
    QString heading; // what the label's text was worked out from
};

ActivityScreen::ActivityScreen(AppModel& model, QWidget* parent)
    : QWidget(parent), m_model(model), m_calendar{QTimeZone::systemTimeZone(), QLocale()},
      m_now([] { return Clock::now(); }) {
    m_page = new Page(Theme::sectionGap);
    column(this, 0)->addWidget(m_page);

    QList<SegmentedControl::Option> options;
    // The option value is the filter as an int, turned back into an ActivityFilter by the
    // activated handler.
    for (const ActivityFilter filter : allActivityFilters) {
        options.append({QVariant::fromValue(int(filter)), title(filter)});
    }
    m_filterControl = new SegmentedControl(options, 32, 13, Theme::muted);
    m_filterControl->setAccessibleName(fernholm::tr("Show"));
    m_filterControl->setSelection(QVariant::fromValue(int(m_filter)));
    connect(m_filterControl, &SegmentedControl::activated, this,
            [this](const QVariant& value) { setFilter(ActivityFilter(value.toInt())); });
    m_header = new PageHeader(fernholm::tr("Activity"),
                              fernholm::tr("Only placeholders are kept here. What you wrote stays on this computer."),
                              m_filterControl);
    m_page->addWidget(m_header);

    m_empty = cardSurface(Theme::cardRadius, Theme::surface);
    growsForWidth(m_empty);
    m_empty->body()->setContentsMargins(24, 24, 24, 24);
    m_empty->body()->setSpacing(6);
    auto* emptyTitle = new TextLabel(fernholm::tr("No traffic yet"), Fonts::display(22), Theme::ink);
    emptyTitle->setHeading(true);
    m_empty->body()->addWidget(emptyTitle);
    m_empty->body()->addWidget(
        new TextLabel(fernholm::tr("Send a prompt through a connected app and it will show up here."),
                      Fonts::sans(13, 400), Theme::dim));
    m_page->addWidget(m_empty);

    m_days = new QWidget;
    growsForWidth(m_days);
    m_daysColumn = column(m_days, int(Theme::sectionGap));
    m_page->addWidget(m_days);

    // Each change to the recent events rebuilds the sections, and this first refresh fills them
    // before the screen is shown.
    connect(&m_model.activity(), &ActivityFeed::recentEventsChanged, this, &ActivityScreen::refresh);
    refresh();
}

ActivityScreen::~ActivityScreen() {
    // Deletes only the DaySection structs, not the widgets they point to.
    qDeleteAll(m_sections);
}

void ActivityScreen::setFilter(ActivityFilter filter) {
    // The control is set before the early return, so a call with the current filter still brings
    // the control's selection back in line.
    m_filterControl->setSelection(QVariant::fromValue(int(filter)));
    if (filter == m_filter) {
        return;
    }
    m_filter = filter;
    refresh();
}

void ActivityScreen::setCalendar(const Calendar& calendar) {
    m_calendar = calendar;
    // Headings depend on the calendar too: make the sections afresh.
    for (DaySection* section : std::as_const(m_sections)) {
        m_daysColumn->removeWidget(section->widget);
        delete section->widget;
    }
    qDeleteAll(m_sections);
    m_sections.clear();
    m_order.clear();
    refresh();
}

void ActivityScreen::setNow(std::function<Time()> now) {
    m_now = std::move(now);
    for (DaySection* section : std::as_const(m_sections)) {
        // Relabels at once and clears the cached heading key, so the next refresh formats the
        // label again even if the day and date are unchanged.
        section->label->setText(activityDayLabel(section->day, m_now(), m_calendar));
        section->heading.clear();
    }
}

void ActivityScreen::toggle(const ActivityRow& row) {
    // QSet::remove returns true when the id was present, so removing it means the row is closing.
    // Clicking an expanded row removes its id and leaves opening false.
    const bool opening = !m_expanded.remove(row.id);
    if (opening) {
        m_expanded.insert(row.id);
    }
    // Only the list that holds the row is updated; the other lists keep the set they last received
    // until the next refresh.
    if (EventRowList* list = listOfRow(row.id)) {
        list->setExpanded(m_expanded);
    }
    if (opening) {
        // Detail is loaded only on opening; closing a row leaves whatever was fetched in place.
        m_model.activity().loadDetail(row.event.ts);
    }
}

void ActivityScreen::refresh() {
    const ActivityFeed& feed = m_model.activity();
    // m_groups is rebuilt in full, and the list named shown below is kept aligned with it index by
    // index.
    m_groups = activityGroups(feed.recentEvents(), feed.recentEventsOffset(), m_filter, m_calendar);
    const Time now = m_now();
    // A heading names its day relative to today, in the current language: it is worked out again
    // only when one of the three changed (formatting a date is costly).
    const QDate today =
        QDateTime::fromMSecsSinceEpoch(qint64(secondsSince1970(now) * 1000), m_calendar.timeZone).date();
    // The ISO date and the language joined by '|' form the part of the key that changes at
    // midnight or when the language changes.
    const QString headingContext = today.toString(Qt::ISODate) + QLatin1Char('|') + L10n::language();

    // The sections of days that left show the days that came, as the rows inside them do.
    QSet<QString> wanted;
    for (const DayGroup& group : std::as_const(m_groups)) {
        wanted.insert(group.id);
    }
    // Sections whose day is no longer shown: each is either given a new day below or torn down
    // after the loop.
    QList<DaySection*> spare;
    for (auto it = m_sections.cbegin(); it != m_sections.cend(); ++it) {
        if (!wanted.contains(it.key())) {
            spare.append(it.value());
        }
    }
    QHash<QString, DaySection*> kept;
    QList<DaySection*> shown;
    QList<QWidget*> order;
    QList<QString> ids;
    for (const DayGroup& group : std::as_const(m_groups)) {
        DaySection* section = m_sections.value(group.id);
        // A new day takes a spare section from the end of the list. Its old heading key cannot
        // match the new day, so its label is redone below.
        if (!section && !spare.isEmpty()) {
            section = spare.takeLast();
            section->day = group.day;
        }
        // Built only when no section could be kept or reused.
        if (!section) {
            section = new DaySection;
            section->day = group.day;
            section->widget = new QWidget;
            growsForWidth(section->widget);
            QVBoxLayout* sectionColumn = column(section->widget, 10);
            section->label = new SectionLabel(QString(), Theme::faint);
            sectionColumn->addWidget(section->label);
            Surface* card = cardSurface(Theme::cardRadius, Theme::surface);
            growsForWidth(card);
            section->rows =
                new EventRowList(rowHooks(m_model), false, 16, [this](const ActivityRow& row) { toggle(row); });
            // Each list re-reads row details whenever the feed's cache changes. The connection
            // lasts as long as the list, because the list is its context object.
            connect(&m_model.activity(), &ActivityFeed::detailCacheChanged, section->rows,
                    &EventRowList::refreshDetails);
            section->rows->setCalendar(m_calendar);
            card->body()->addWidget(section->rows);
            sectionColumn->addWidget(card);
        }
        // The key joins the day with today's date and the language, and the label is formatted
        // again only when some part differs.
        const QString heading = group.day + QLatin1Char('|') + headingContext;
        if (section->heading != heading) {
            section->heading = heading;
            section->label->setText(activityDayLabel(group.day, now, m_calendar));
        }
        kept.insert(group.id, section);
        shown.append(section);
        order.append(section->widget);
        ids.append(group.id);
    }
    // Rows move between days as events come and go: the oldest day loses rows while the newest
    // gains them. Lists hand the rows they lose to the lists that gain rows, so a poll makes no
    // new rows; the sections that go give up theirs first, then the lists from the oldest up.
    EventRowList::Spares rows;
    // Spare sections that were not reused hand all their rows to the pool first, so the shown
    // lists can take them.
    for (DaySection* section : std::as_const(spare)) {
        section->rows->setRows({}, m_expanded, &rows);
        m_daysColumn->removeWidget(section->widget);
        section->widget->hide();
        section->widget->deleteLater();
        delete section;
    }
    // Walks from the last index back to the first, the oldest-first order described above. shown
    // and m_groups share indices here.
    for (qsizetype i = m_groups.size() - 1; i >= 0; --i) {
        shown.at(i)->rows->setRows(m_groups.at(i).rows, m_expanded, &rows);
    }
    // Rows that no list took are let go here, once every list has had its turn.
    rows.release();
    // m_sections now holds only the shown sections. m_order keeps their display order, which the
    // QHash does not.
    m_sections = kept;
    m_order = ids;
    // Puts the section widgets in group order; a reused section may move to a new position.
    arrangeWidgets(m_daysColumn, order);
    for (QWidget* widget : std::as_const(order)) {
        // New section widgets are made without being shown, so each widget in the order is shown
        // here.
        widget->show();
    }
    // The empty card and the days column are never visible together.
    m_empty->setVisible(m_groups.isEmpty());
    m_days->setVisible(!m_groups.isEmpty());
}

QList<QWidget*> ActivityScreen::daySections() const {
    QList<QWidget*> sections;
    for (const QString& id : m_order) {
        // This relies on m_order and m_sections holding the same ids, which refresh and
        // setCalendar always update together.
        sections.append(m_sections.value(id)->widget);
    }
    return sections;
}

QWidget* ActivityScreen::daySectionFor(const QString& id) const {
    DaySection* section = m_sections.value(id);
    return section ? section->widget : nullptr;
}

SectionLabel* ActivityScreen::dayLabelFor(const QString& id) const {
    DaySection* section = m_sections.value(id);
    return section ? section->label : nullptr;
}

EventRowList* ActivityScreen::rowsFor(const QString& id) const {
    DaySection* section = m_sections.value(id);
    return section ? section->rows : nullptr;
}

EventRowList* ActivityScreen::listOfRow(qint64 id) const {
    for (DaySection* section : std::as_const(m_sections)) {
        // Searches each section's list in turn and stops at the first one that holds the row id.
        if (section->rows->itemFor(id)) {
            return section->rows;
        }
    }
    return nullptr;
}

} // namespace fernholm

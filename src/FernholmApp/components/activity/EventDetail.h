#pragma once

#include "FernholmKit/presentation/DetailFetchState.h"

#include <QString>
#include <QWidget>

#include <functional>

namespace fernholm {

class RedactionTable;
class TextLabel;

// The detail of a request as fetched so far, by the request's id (its event's ts).
using DetailLookup = std::function<DetailFetchState(const QString& ts)>;

// The block under an opened event row: the request's detail table, fed from `detail`, and a
// footnote saying where the detail comes from. It only reads; whoever opens the row asks for the
// fetch, and whoever holds the details calls refresh() when they change:
//
//     auto* detail = new EventDetail(lookup, event.ts, item);
//     connect(&feed, &ActivityFeed::detailCacheChanged, detail, &EventDetail::refresh);
//
// The table follows in place (loading → loaded or none), keeping the user's picker choice and
// expanded panels; a new EventDetail starts afresh.
class EventDetail : public QWidget {
    Q_OBJECT
public:
    EventDetail(DetailLookup detail, const QString& ts, QWidget* parent = nullptr);

    QString ts() const { return m_ts; }
    // Another request (the row now shows another event): its state from the cache.
    void setTs(const QString& ts);
    // Reads the request's detail again.
    void refresh();

    RedactionTable* table() const { return m_table; }
    TextLabel* footnote() const { return m_footnote; }

protected:
    void changeEvent(QEvent* event) override;

private:
    DetailLookup m_detail;
    QString m_ts;
    RedactionTable* m_table;
    TextLabel* m_footnote;
};

} // namespace fernholm

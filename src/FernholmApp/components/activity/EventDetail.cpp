/*
 * Builds the block shown under an opened event row: a RedactionTable filled from the lookup
 * function for the current ts, above a translated footnote. The lookup runs once at construction
 * and again on each refresh() or real change of ts, and its result goes to the same table through
 * setState, so one table serves the widget's whole life. A language change only retranslates the
 * footnote.
 */
#include "FernholmApp/components/activity/EventDetail.h"

#include "FernholmApp/components/activity/RedactionTable.h"
#include "FernholmApp/components/text/TextLabel.h"
#include "FernholmApp/theme/Fonts.h"
#include "FernholmApp/theme/Theme.h"
#include "FernholmKit/text/L10n.h"

#include <QEvent>
#include <QVBoxLayout>

namespace fernholm {

namespace {

QString footnoteText() {
    return fernholm::tr(
        QStringLiteral("Shown from this computer only — the activity log itself holds only the placeholders."));
}

} // namespace

EventDetail::EventDetail(DetailLookup detail, const QString& ts, QWidget* parent)
    : QWidget(parent), m_detail(std::move(detail)), m_ts(ts) {
    // Height depends on width, so layouts ask how tall the wrapped table and footnote get at a
    // given width.
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Born as wide as the row it opens under, so that its text is not first laid out at a new
    // widget's width of 100 px.
    if (parent && parent->width() > 0) {
        resize(parent->width(), height());
    }
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 0, 20, 20);
    column->setSpacing(8);
    m_table = new RedactionTable(m_detail(ts), this);
    column->addWidget(m_table);
    m_footnote = new TextLabel(footnoteText(), Fonts::sans(12), Theme::faint, this);
    column->addWidget(m_footnote);
}

void EventDetail::setTs(const QString& ts) {
    // An unchanged ts skips the lookup and setState entirely.
    if (ts == m_ts) {
        return;
    }
    m_ts = ts;
    refresh();
}

void EventDetail::refresh() {
    m_table->setState(m_detail(m_ts));
}

void EventDetail::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) {
        m_footnote->setText(footnoteText());
    }
    QWidget::changeEvent(event);
}

} // namespace fernholm

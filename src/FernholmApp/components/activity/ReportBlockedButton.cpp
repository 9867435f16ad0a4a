/*
 * A link widget under a request row, offered only when the event's status maps to the blocked
 * pill. A click sends the event's timestamp and "wrongly_blocked" to the report callback. The link
 * is placed by hand at a fixed offset, not by a layout. refresh sets its title, geometry, the
 * fixed height and the visibility together.
 */
#include "FernholmApp/components/activity/ReportBlockedButton.h"

#include "FernholmApp/components/controls/TextLink.h"
#include "FernholmApp/theme/Theme.h"
#include "FernholmKit/presentation/ActivityText.h"
#include "FernholmKit/text/L10n.h"

#include <QEvent>

namespace fernholm {

namespace {
// The link's left offset and the gap under it; both also enter sizeHint.
constexpr int leading = 80;
constexpr int bottom = 12;
} // namespace

ReportBlockedButton::ReportBlockedButton(const Event& event, ProblemReport report, QWidget* parent)
    : QWidget(parent), m_event(event), m_report(std::move(report)) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_link = new TextLink(QString(), Theme::dim, 12, true, this);
    connect(m_link, &QAbstractButton::clicked, this, [this] {
        // Checked again at click time, since setEvent may have changed the event.
        if (isOffered()) {
            m_report(m_event.ts, QStringLiteral("wrongly_blocked"));
        }
    });
    refresh();
}

void ReportBlockedButton::setEvent(const Event& event) {
    if (event == m_event) {
        return;
    }
    const bool wasOffered = isOffered();
    m_event = event;
    // Only whether the link is offered changes what it shows: a row that shows another event of
    // the same kind lays out nothing again.
    if (isOffered() != wasOffered) {
        refresh();
    }
}

bool ReportBlockedButton::isOffered() const {
    return pillKind(m_event.status) == PillKind::blocked;
}

QSize ReportBlockedButton::sizeHint() const {
    if (!isOffered()) {
        // Zero size when not offered, so the row reserves no space for it.
        return QSize(0, 0);
    }
    const QSize link = m_link->sizeHint();
    // For example, a link hint of 160×16 gives 240×28.
    return QSize(leading + link.width(), link.height() + bottom);
}

void ReportBlockedButton::refresh() {
    m_link->setTitle(fernholm::tr(QStringLiteral("This shouldn't be blocked")));
    const QSize link = m_link->sizeHint();
    m_link->setGeometry(leading, 0, link.width(), link.height());
    // The fixed height follows sizeHint, so it is 0 when not offered.
    setFixedHeight(sizeHint().height());
    if (!isOffered()) {
        setVisible(false);
    } else if (parentWidget() && isHidden()) {
        setVisible(true);
    }
    updateGeometry();
}

void ReportBlockedButton::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) {
        refresh();
    }
    QWidget::changeEvent(event);
}

} // namespace fernholm

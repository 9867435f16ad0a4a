#include "FernholmApp/components/activity/PromptView.h"

#include "FernholmApp/components/activity/PromptPanel.h"
#include "FernholmKit/async/BlockingWork.h"
#include "FernholmKit/presentation/ActivityText.h"
#include "FernholmKit/presentation/Workbench.h"
#include "FernholmKit/text/L10n.h"

#include <QEvent>
#include <QtConcurrent/QtConcurrentRun>

namespace fernholm {

namespace {

constexpr int gap = 12;
// While its panel is collapsed, what the user wrote is marked this far: the panel lays out only
// its first lines, far fewer characters; the rest is marked when the panel is expanded.
constexpr qsizetype markedWhileCollapsed = 16 * 1024;

} // namespace

PromptView::PromptView(QWidget* parent) : QWidget(parent) {
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    m_written = new PromptPanel(false, this);
    m_received = new PromptPanel(true, this);
    for (PromptPanel* panel : {m_written, m_received}) {
        connect(panel, &PromptPanel::toggleRequested, this, [this, panel] { toggle(panel); });
        panel->hide();
        // Placed by arrange(), never sized to its hint when first shown.
        panel->setAttribute(Qt::WA_Resized);
    }
}

void PromptView::setRecord(const DetailRecord& record) {
    // The texts are cut into runs again only when they or the values changed, not for a new
    // latency or language.
    const bool sameTexts = m_hasRecord && record.beforeText == m_record.beforeText &&
                           record.afterText == m_record.afterText && record.details == m_record.details;
    m_record = record;
    m_hasRecord = true;
    const QString written = record.beforeText.value_or(QString()).trimmed();
    const QString sent = record.afterText.value_or(QString()).trimmed();
    const QString writtenLabel = fernholm::tr(QStringLiteral("You wrote"));
    if (!sameTexts) {
        m_values.clear();
        m_values.reserve(record.details.size());
        for (const DetectionDetail& detail : record.details) {
            m_values.append(detail.value);
        }
        m_writtenSegments.clear();
        m_writtenMarkedWhole = false;
        m_markingWhole = {};
        if (written.size() > markedWhileCollapsed && !m_expanded.contains(writtenLabel)) {
            m_markingWhole = QtConcurrent::run(
                &blockingWork(), [written, values = m_values] { return Workbench::highlighting(written, values); });
        }
        m_sentSegments = Workbench::segments(sent, record.details, {});
    }
    markWritten(written, m_expanded.contains(writtenLabel));
    m_written->setContent(writtenLabel, written, m_writtenSegments);
    m_written->setExpanded(m_expanded.contains(writtenLabel));
    m_written->setVisible(!written.isEmpty());

    const QString receivedLabel =
        fernholm::tr(QStringLiteral("{name} received"), {{QStringLiteral("name"), destinationLabel(record.surface)}});
    m_received->setContent(receivedLabel, sent, m_sentSegments);
    m_received->setExpanded(m_expanded.contains(receivedLabel));
    m_received->setVisible(!sent.isEmpty());

    updateGeometry();
    if (isVisible()) {
        arrange(width(), true);
    }
}

bool PromptView::isEmpty() const {
    return m_written->isHidden() && m_received->isHidden();
}

void PromptView::markWritten(const QString& written, bool whole) {
    if (m_writtenMarkedWhole || (!whole && !m_writtenSegments.isEmpty())) {
        return;
    }
    if (whole || written.size() <= markedWhileCollapsed) {
        // Marked ahead, if that is done; else here, now (the text and values are the same).
        m_writtenSegments = m_markingWhole.isValid() && m_markingWhole.isFinished()
                                ? m_markingWhole.result()
                                : Workbench::highlighting(written, m_values);
        m_markingWhole = {};
        m_writtenMarkedWhole = true;
        return;
    }
    m_writtenSegments = Workbench::highlighting(written.left(markedWhileCollapsed), m_values);
    m_writtenSegments.append(AnonymizedSegment::plain(written.mid(markedWhileCollapsed)));
}

void PromptView::toggle(PromptPanel* panel) {
    const QString label = panel->label();
    if (!m_expanded.remove(label)) {
        m_expanded.insert(label);
    }
    if (panel == m_written && m_expanded.contains(label) && !m_writtenMarkedWhole) {
        markWritten(panel->text(), true);
        panel->setContent(label, panel->text(), m_writtenSegments);
    }
    panel->setExpanded(m_expanded.contains(label));
    updateGeometry();
    if (isVisible()) {
        arrange(width(), true);
    }
}

int PromptView::arrange(int width, bool apply) const {
    QList<PromptPanel*> shown;
    for (PromptPanel* panel : {m_written, m_received}) {
        if (!panel->isHidden()) {
            shown.append(panel);
        }
    }
    if (shown.isEmpty()) {
        return 0;
    }
    const int count = int(shown.size());
    const int each = std::max(1, (width - gap * (count - 1)) / count);
    // Each panel is asked its height at the width it gets (a long text is measured exactly only
    // at the width it is laid out at); the last takes what the division left over.
    QList<int> widths;
    int height = 0;
    for (int i = 0, x = 0; i < count; ++i) {
        const int w = i == count - 1 ? std::max(1, width - x) : each;
        widths.append(w);
        height = std::max(height, shown[i]->heightForWidth(w));
        x += w + gap;
    }
    if (apply) {
        for (int i = 0, x = 0; i < count; ++i) {
            shown[i]->setGeometry(x, 0, widths[i], height);
            x += widths[i] + gap;
        }
    }
    return height;
}

bool PromptView::event(QEvent* event) {
    if (event->type() == QEvent::LayoutRequest) {
        // A panel asks for another height (its long text measured further): the row follows.
        arrange(width(), true);
        updateGeometry();
    }
    return QWidget::event(event);
}

int PromptView::heightForWidth(int width) const {
    return arrange(width, false);
}

QSize PromptView::sizeHint() const {
    // The height at the width the view has, once it has one (see PromptPanel::sizeHint).
    const int width = testAttribute(Qt::WA_Resized) && this->width() > 0 ? this->width() : 640;
    return QSize(640, heightForWidth(width));
}

QSize PromptView::minimumSizeHint() const {
    return QSize(0, 0);
}

void PromptView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrange(width(), true);
}

void PromptView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    arrange(width(), true);
}

} // namespace fernholm

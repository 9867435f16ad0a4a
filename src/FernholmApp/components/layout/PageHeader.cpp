/*
 * Lays out a page head by hand rather than with a Qt layout: arrange() is the one routine that
 * measures and, when asked, places the title, the subtitle and the trailing view, so
 * heightForWidth(), sizeHint() and the real geometry agree. Every change (a setter, a child's or
 * the trailing view's layout request, a resize, a direction or margin change) goes through
 * relayout() or resizeEvent(). Both place the children at the current width, and relayout() also
 * tells the parent that the size hint changed. wrapsAt() decides between the side-by-side row and
 * the stacked one.
 */
#include "FernholmApp/components/layout/PageHeader.h"

#include "FernholmApp/components/text/TextLabel.h"
#include "FernholmApp/theme/Fonts.h"
#include "FernholmApp/theme/Theme.h"

#include <QEvent>

#include <algorithm>

namespace fernholm {

PageHeader::PageHeader(const QString& title, const std::optional<QString>& subtitle, QWidget* trailing, QWidget* parent)
    : QWidget(parent) {
    // Height-for-width makes the parent layout ask heightForWidth(), since a wrapped trailing view
    // or a longer subtitle makes the header taller at narrow widths.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    m_title = TextLabel::title(title, this);
    m_title->setMaxLines(1);
    m_title->setMinimumScale(0.7);
    m_title->setHeading(true);
    m_subtitle = new TextLabel(QString(), Fonts::sans(14, 400), Theme::dim, this);
    // With no subtitle the label stays empty and hidden; with no trailing view setTrailing()
    // returns at once, as both pointers are null.
    setSubtitle(subtitle);
    setTrailing(trailing);
}

void PageHeader::setTitle(const QString& title) {
    m_title->setText(title);
    relayout();
}

void PageHeader::setSubtitle(const std::optional<QString>& subtitle) {
    m_subtitle->setText(subtitle.value_or(QString()));
    m_subtitle->setVisible(subtitle.has_value());
    relayout();
}

void PageHeader::setTrailing(QWidget* trailing) {
    if (trailing == m_trailing) {
        return;
    }
    // The header owns its trailing view, so the previous one is deleted; m_trailing is a QPointer,
    // so it is null if the view was deleted elsewhere, and deleting null does nothing.
    delete m_trailing;
    m_trailing = trailing;
    if (trailing) {
        trailing->setParent(this);
        // The filter brings the view's Show, Hide and LayoutRequest events to eventFilter(), which
        // relayouts the header.
        trailing->installEventFilter(this);
        trailing->show();
    }
    relayout();
}

bool PageHeader::hasTrailing() const {
    // isHidden() rather than isVisible(): a view hidden on purpose takes no room, but one only
    // waiting for the header to be shown still does.
    return m_trailing && !m_trailing->isHidden();
}

QSize PageHeader::trailingSize() const {
    // Never below its minimum size hint, so the placed view is not squeezed.
    return hasTrailing() ? m_trailing->sizeHint().expandedTo(m_trailing->minimumSizeHint()) : QSize(0, 0);
}

bool PageHeader::wrapsAt(int width) const {
    if (!hasTrailing()) {
        return false;
    }
    const QMargins margins = contentsMargins();
    // Example: at width 400 with no margins and a 120-wide trailing view, texts = 400 − 120 − 16 =
    // 264, so a 300-wide title wraps the row, and so does a 200-wide title over a subtitle wanting
    // 500, capped to 320.
    const int texts = width - margins.left() - margins.right() - trailingSize().width() - spacing;
    int wanted = m_title->sizeHint().width();
    if (!m_subtitle->isHidden()) {
        wanted = std::max(wanted, std::min(m_subtitle->sizeHint().width(), subtitleComfort));
    }
    return texts < wanted;
}

int PageHeader::arrange(int outerWidth, bool apply) const {
    const QMargins margins = contentsMargins();
    const int width = std::max(outerWidth - margins.left() - margins.right(), 1);
    const QPoint origin(margins.left(), margins.top());
    const int extra = margins.top() + margins.bottom();
    const bool wraps = wrapsAt(outerWidth);
    const QSize trailing = trailingSize();
    // Stacked, the texts take the full width; side by side, they take what the trailing view and
    // the spacing leave, at least 1.
    const int textWidth = hasTrailing() && !wraps ? std::max(1, width - trailing.width() - spacing) : width;
    const int titleHeight = m_title->sizeHint().height();
    int textsHeight = titleHeight;
    const bool subtitle = !m_subtitle->isHidden();
    const int subtitleHeight = subtitle ? m_subtitle->heightForWidth(textWidth) : 0;
    if (subtitle) {
        textsHeight += textSpacing + subtitleHeight;
    }
    // Reached only with a trailing view, as wrapsAt() is false without one; the view keeps its
    // width unless the row is narrower.
    if (wraps) {
        if (apply) {
            m_title->setGeometry(QRect(origin, QSize(textWidth, titleHeight)));
            m_subtitle->setGeometry(
                QRect(origin + QPoint(0, titleHeight + textSpacing), QSize(textWidth, subtitleHeight)));
            m_trailing->setGeometry(QRect(origin + QPoint(0, textsHeight + wrappedSpacing),
                                          QSize(std::min(trailing.width(), width), trailing.height())));
        }
        return textsHeight + wrappedSpacing + trailing.height() + extra;
    }
    // Side by side, on the bottom edge.
    const int height = std::max(textsHeight, trailing.height());
    if (apply) {
        // Bottom alignment: texts 56 high (30 + 6 + 20) beside a 70-high trailing view give a
        // height of 70 with the texts starting at 14, while a 36-high view under 56-high texts
        // sits at 20.
        const int top = height - textsHeight;
        m_title->setGeometry(QRect(origin + QPoint(0, top), QSize(textWidth, titleHeight)));
        m_subtitle->setGeometry(
            QRect(origin + QPoint(0, top + titleHeight + textSpacing), QSize(textWidth, subtitleHeight)));
        if (hasTrailing()) {
            const int x = layoutDirection() == Qt::RightToLeft ? 0 : width - trailing.width();
            m_trailing->setGeometry(QRect(origin + QPoint(x, height - trailing.height()), trailing));
        }
    }
    return height + extra;
}

QSize PageHeader::sizeHint() const {
    int width = m_title->sizeHint().width();
    if (!m_subtitle->isHidden()) {
        width = std::max(width, std::min(m_subtitle->sizeHint().width(), subtitleComfort));
    }
    if (hasTrailing()) {
        width += spacing + trailingSize().width();
    }
    width += contentsMargins().left() + contentsMargins().right();
    // At this width the texts get exactly what they want, so wrapsAt() is false and the height is
    // that of the side-by-side row.
    return QSize(width, heightForWidth(width));
}

QSize PageHeader::minimumSizeHint() const {
    // Narrower than anything it holds: it wraps, shrinks and cuts rather than widen the page.
    return QSize(0, m_title->sizeHint().height());
}

int PageHeader::heightForWidth(int width) const {
    // Measures without moving anything, so it can serve a const size query.
    return arrange(width, false);
}

void PageHeader::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A new width may change the wrapping, so the children are placed again for it.
    arrange(width(), true);
}

bool PageHeader::event(QEvent* event) {
    if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::LayoutDirectionChange ||
        event->type() == QEvent::ContentsRectChange) {
        // A child or the margins changed: the header's own size follows.
        relayout();
    }
    return QWidget::event(event);
}

bool PageHeader::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_trailing &&
        (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show || event->type() == QEvent::Hide)) {
        // A trailing view shown, hidden or resized changes the wrapping and the height.
        relayout();
    }
    return QWidget::eventFilter(watched, event);
}

void PageHeader::relayout() {
    // updateGeometry() makes the parent ask for the new size hints; arrange() places the children
    // now, because a change that keeps the header's size sends no resize event.
    updateGeometry();
    arrange(width(), true);
}

} // namespace fernholm

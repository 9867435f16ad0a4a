#include "FernholmApp/shell/tray/PopoverRow.h"

#include "FernholmApp/components/controls/EnterKey.h"
#include "FernholmApp/components/controls/FocusRing.h"
#include "FernholmApp/theme/Painting.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace fernholm {

void PopoverRowStyle::paintHighlight(QPainter& painter, const QRectF& rect, const QWidget* widget) {
    Paint::fill(painter, Paint::roundedRect(rect, radius), Theme::surface.opacity(opacity).on(widget));
}

PopoverRow::PopoverRow(const QString& name, QWidget* parent) : QAbstractButton(parent) {
    setAccessibleName(name);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

bool PopoverRow::isHighlighted() const {
    return m_hovering || isDown() || FocusRing::visible(this);
}

void PopoverRow::paintEvent(QPaintEvent*) {
    if (!isHighlighted()) {
        return;
    }
    QPainter painter(this);
    PopoverRowStyle::paintHighlight(painter, rect(), this);
    // The highlight alone is a faint fill, the same as under the pointer: focus from the keyboard
    // also gets the ring every other control shows.
    if (FocusRing::visible(this)) {
        painter.setRenderHint(QPainter::Antialiasing);
        FocusRing::paint(painter, QRectF(rect()), PopoverRowStyle::radius, Theme::ink.on(this));
    }
}

void PopoverRow::enterEvent(QEnterEvent* event) {
    m_hovering = true;
    update();
    QAbstractButton::enterEvent(event);
}

void PopoverRow::leaveEvent(QEvent* event) {
    m_hovering = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void PopoverRow::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !hitButton(event->position().toPoint()) || !isEnabled()) {
        QAbstractButton::mousePressEvent(event);
        return;
    }
    event->accept();
    // Pressed, released and clicked at once: the release to come finds the row no longer down
    // and does nothing.
    click();
}

bool PopoverRow::hitButton(const QPoint& pos) const {
    return rect().contains(pos);
}

void PopoverRow::keyPressEvent(QKeyEvent* event) {
    if (!pressOnEnter(this, event)) {
        QAbstractButton::keyPressEvent(event);
    }
}

} // namespace fernholm

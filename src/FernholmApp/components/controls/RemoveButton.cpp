/*
 * Draws a round remove cross that turns from faint to ink while hovered or pressed, takes clicks
 * only inside its inscribed circle, and is named after the value it removes. setValue renews the
 * accessible name and the tooltip together. The enter and leave handlers only repaint, because the
 * colour is read from underMouse() at paint time.
 */
#include "FernholmApp/components/controls/RemoveButton.h"

#include "FernholmApp/components/controls/EnterKey.h"
#include "FernholmApp/components/controls/FocusRing.h"
#include "FernholmApp/theme/Icons.h"
#include "FernholmApp/theme/Theme.h"
#include "FernholmKit/text/L10n.h"

#include <QKeyEvent>
#include <QPainter>

namespace fernholm {

RemoveButton::RemoveButton(const QString& value, QWidget* parent) : QAbstractButton(parent) {
    setFixedSize(side, side);
    setCursor(Qt::PointingHandCursor);
    // Tab reaches it, but a click does not take the focus.
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    setValue(value);
}

void RemoveButton::setValue(const QString& value) {
    m_value = value;
    const QString name = fernholm::tr("Remove {value}", {{QStringLiteral("value"), value}});
    setAccessibleName(name);
    setToolTip(name);
}

bool RemoveButton::hitButton(const QPoint& pos) const {
    const QPointF d = QPointF(pos) + QPointF(0.5, 0.5) - QRectF(rect()).center();
    // A click at the corner pixel (0, 0) tests (-10.5, -10.5) from the centre: 220.5 is more than
    // 11 squared, 121, so it misses.
    return d.x() * d.x() + d.y() * d.y() <= (side / 2.0) * (side / 2.0);
}

void RemoveButton::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    update();
}

void RemoveButton::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    update();
}

void RemoveButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool hot = underMouse() || isDown();
    const QColor color = (hot ? Theme::ink : Theme::faint).on(this);
    constexpr qreal glyph = 10;
    // The 10-px glyph is centred in the 22-px frame, from 6 to 16 on each axis.
    const QRectF box(QRectF(rect()).center() - QPointF(glyph / 2, glyph / 2), QSizeF(glyph, glyph));
    Icons::paint(painter, QStringLiteral("xmark"), box, IconWeight::medium, color);
    if (FocusRing::visible(this)) {
        // In ink, not the glyph's faint colour: the ring must stand out on any chip or row.
        FocusRing::paint(painter, QRectF(rect()), side / 2.0, Theme::ink.on(this), 1);
    }
}

void RemoveButton::keyPressEvent(QKeyEvent* event) {
    if (!pressOnEnter(this, event)) {
        QAbstractButton::keyPressEvent(event);
    }
}

} // namespace fernholm

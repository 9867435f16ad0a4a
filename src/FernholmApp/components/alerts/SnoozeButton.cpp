/*
 * Shows a 32 x 32 round button that snoozes the alert it holds. The constructor wires clicked() to
 * a handler that looks up AlertHandlers from this widget when the click happens. hitButton limits
 * presses to the inscribed circle, paintEvent draws a centred 12 px cross, and Enter presses it as
 * Space does.
 */
#include "FernholmApp/components/alerts/SnoozeButton.h"

#include "FernholmApp/components/alerts/AlertHandlers.h"
#include "FernholmApp/components/controls/EnterKey.h"
#include "FernholmApp/components/controls/FocusRing.h"
#include "FernholmApp/components/controls/PillButtonStyle.h"
#include "FernholmApp/theme/Icons.h"
#include "FernholmApp/theme/Painting.h"
#include "FernholmApp/theme/Theme.h"
#include "FernholmKit/text/L10n.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

namespace fernholm {

namespace {

constexpr int side = 32;
constexpr qreal symbolSize = 12;

} // namespace

SnoozeButton::SnoozeButton(const AppAlert& alert, QWidget* parent) : QAbstractButton(parent), m_alert(alert) {
    setFixedSize(side, side);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    const QString name = fernholm::tr("Remind me later");
    setToolTip(name);
    setAccessibleName(name);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // A copy: the handler may lead to this button's deletion.
        const AppAlert alert = m_alert;
        AlertHandlers::of(this).snooze(alert);
    });
}

QSize SnoozeButton::sizeHint() const {
    return QSize(side, side);
}

bool SnoozeButton::hitButton(const QPoint& pos) const {
    QPainterPath circle;
    circle.addEllipse(QRectF(rect()));
    // Tests the pixel's centre against the circle. A press at the corner (0, 0) becomes (0.5,
    // 0.5), about 21.9 px from the centre (16, 16), which is beyond the radius of 16, so it is
    // ignored.
    return circle.contains(QPointF(pos) + QPointF(0.5, 0.5));
}

void SnoozeButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink = Theme::faint.on(this);
    const QRectF frame(rect());
    Paint::layer(painter, frame, PillButtonStyle::opacity(true, isDown()), [&](QPainter& p) {
        // Centred in the 32 px frame: with centre (16, 16), the cross fills (10, 10) to (22, 22).
        const QRectF box(frame.center() - QPointF(symbolSize / 2, symbolSize / 2), QSizeF(symbolSize, symbolSize));
        Icons::paint(p, QStringLiteral("xmark"), box, IconWeight::regular, ink);
        if (FocusRing::visible(this)) {
            // A radius of side / 2 = 16 on the 32 px square turns the ring into a full circle.
            FocusRing::paint(p, frame, side / 2.0, ink);
        }
    });
}

void SnoozeButton::keyPressEvent(QKeyEvent* event) {
    if (!pressOnEnter(this, event)) {
        QAbstractButton::keyPressEvent(event);
    }
}

} // namespace fernholm

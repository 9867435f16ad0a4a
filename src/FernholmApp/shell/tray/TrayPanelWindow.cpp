#include "FernholmApp/shell/tray/TrayPanelWindow.h"

#include "FernholmApp/model/WindowActivator.h"
#include "FernholmApp/shell/SettledHide.h"
#include "FernholmApp/theme/Painting.h"

#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace fernholm {

namespace {

// The shadow: rounded outlines a pixel apart, darkest against the panel, faded out by the margin,
// a little deeper below than above, as light from above would cast it.
void paintShadow(QPainter& painter, const QRectF& panel) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    constexpr int steps = TrayPanelWindow::shadowMargin;
    for (int step = steps; step >= 1; --step) {
        const qreal fade = 1.0 - qreal(step) / (steps + 1);
        const QRectF ring = panel.adjusted(-step, -step * 0.75, step, step * 1.25);
        painter.setBrush(QColor(0, 0, 0, int(std::round(9 * fade * fade))));
        painter.drawPath(Paint::roundedRect(ring, TrayPanelWindow::radius + step));
    }
}

} // namespace

TrayPanelWindow::TrayPanelWindow(bool translucent, std::function<void()> deactivated)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), m_translucent(translucent),
      m_deactivated(std::move(deactivated)), m_hide(new SettledHide(this)) {
    setAttribute(Qt::WA_ShowWithoutActivating, false);
    if (m_translucent) {
        setAttribute(Qt::WA_TranslucentBackground);
    }
    auto* box = new QVBoxLayout(this);
    const int margin = m_translucent ? shadowMargin : 0;
    box->setContentsMargins(margin, margin, margin, margin);
    box->setSizeConstraint(QLayout::SetFixedSize);
}

bool TrayPanelWindow::translucentHere() {
    return onWaylandPlatform();
}

QRect TrayPanelWindow::panelRect() const {
    return contentsRect().marginsRemoved(layout()->contentsMargins());
}

void TrayPanelWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange) {
        if (isActiveWindow()) {
            m_wasActive = true;
        } else if (m_wasActive && isVisible()) {
            m_wasActive = false;
            if (m_deactivated) {
                m_deactivated();
            }
        }
    }
}

void TrayPanelWindow::putAway() {
    m_hide->hide();
}

void TrayPanelWindow::keepShown() {
    m_hide->cancel();
}

void TrayPanelWindow::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_wasActive = false;
}

void TrayPanelWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        putAway();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TrayPanelWindow::paintEvent(QPaintEvent*) {
    if (m_translucent) {
        QPainter painter(this);
        paintShadow(painter, QRectF(panelRect()));
    }
}

void TrayPanelWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (!m_translucent) {
        // A shape of whole pixels: a pixel belongs to the panel when its centre lies inside the
        // rounded outline, which the panel's own antialiased edge then draws over.
        const QPainterPath outline = Paint::roundedRect(QRectF(panelRect()), radius);
        setMask(QRegion(outline.toFillPolygon().toPolygon()));
    }
}

} // namespace fernholm

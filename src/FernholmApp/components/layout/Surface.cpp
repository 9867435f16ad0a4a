/*
 * Paints a rounded surface and, when its content could spill past the rounded corners, hides that
 * spill with a cover child. Surface fills its shape and draws the outline itself unless the cover
 * is in use. updateCover() runs on setLook(), on resizes and on layout requests; it decides
 * whether the cover is needed, creates it once, places it and keeps it on top. The cover is masked
 * to the corner squares and edge strips, where it paints, above the content, what lies behind the
 * surface outside its curve and then the outline. An accessibility factory installed with the
 * first cover keeps the cover from being read.
 */
#include "FernholmApp/components/layout/Surface.h"

#include "FernholmApp/theme/Painting.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QChildEvent>
#include <QPainter>
#include <QRegion>
#include <QVBoxLayout>

#include <cmath>

namespace fernholm {

namespace {

// The object name by which coverFactory() recognises a cover.
constexpr const char* coverName = "surfaceCover";

// The cover is paint only: nothing for assistive technology to read or reach.
class HiddenCover final : public QAccessibleWidget {
public:
    explicit HiddenCover(QWidget* widget) : QAccessibleWidget(widget, QAccessible::NoRole) {}
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.invisible = true;
        return s;
    }
};

QAccessibleInterface* coverFactory(const QString& className, QObject* object) {
    // Cover declares no Q_OBJECT, so the class name it reports is QWidget's; the object name picks
    // it out among plain widgets.
    if (className == QLatin1String("QWidget") && object && object->isWidgetType() &&
        object->objectName() == QLatin1String(coverName)) {
        return new HiddenCover(static_cast<QWidget*>(object));
    }
    // nullptr leaves every other object to other factories or to Qt's own interfaces.
    return nullptr;
}

} // namespace

// Paints, above the content, the surface's outside in what lies behind it, and the outline.
class Surface::Cover final : public QWidget {
public:
    explicit Cover(Surface* surface) : QWidget(surface), m_surface(surface) {
        // A function-local static, so the factory is installed once, when the first cover is made.
        static const bool installed = [] {
            QAccessible::installFactory(coverFactory);
            return true;
        }();
        Q_UNUSED(installed);
        setObjectName(QLatin1String(coverName));
        // QWidget::grab() and render() send the window's pending resize events with updates
        // disabled on each widget and enable them again by attribute alone: a cover made in such a
        // resize would inherit the disabled state for good and never paint. It only ever paints
        // over its own surface, so it starts enabled whatever the surface is in the middle of.
        setAttribute(Qt::WA_UpdatesDisabled, false);
        // Clicks in the corners pass through to the content below.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

    // Only the corner squares and the edge strips are ever painted.
    void place() {
        const QRect r = m_surface->rect();
        // The mask is rebuilt only when the size or radius changed; the invalid initial size and
        // the -1 initial radius make the first call always build it.
        if (r.size() == m_placedSize && m_surface->m_look.radius == m_placedRadius) {
            return;
        }
        m_placedSize = r.size();
        m_placedRadius = m_surface->m_look.radius;
        setGeometry(r);
        // Example: radius 16 on a 300×40 surface gives ceil(1.53 × 16) + 2 = 27, capped by 40 / 2
        // + 1 = 21, so each corner square is 21 wide.
        const int corner =
            std::min({int(std::ceil(1.53 * m_surface->m_look.radius)) + 2, r.width() / 2 + 1, r.height() / 2 + 1});
        // Two-pixel strips carry the outline along the straight edges between the corners.
        const int strip = 2;
        QRegion region;
        region += QRect(0, 0, corner, corner);
        region += QRect(r.width() - corner, 0, corner, corner);
        region += QRect(0, r.height() - corner, corner, corner);
        region += QRect(r.width() - corner, r.height() - corner, corner, corner);
        region += QRect(0, 0, r.width(), strip);
        region += QRect(0, r.height() - strip, r.width(), strip);
        region += QRect(0, 0, strip, r.height());
        region += QRect(r.width() - strip, 0, strip, r.height());
        setMask(region);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QPainterPath outside;
        // With odd-even filling, the rectangle plus the shape leaves only the area inside the
        // rectangle but outside the curve.
        outside.setFillRule(Qt::OddEvenFill);
        outside.addRect(rect());
        outside.addPath(m_surface->shape());
        Backdrop::paintBehind(painter, m_surface, outside);
        m_surface->paintOutline(painter, std::nullopt); // over the content, whatever its colour
    }

private:
    Surface* m_surface;
    QSize m_placedSize;
    qreal m_placedRadius = -1;
};

Surface::Surface(const Look& look, QWidget* parent) : QWidget(parent), m_look(look) {
    // The layout is the surface's own, so its size hints and height for width are those of the
    // content plus the margins.
    m_body = new QVBoxLayout(this);
    m_body->setContentsMargins(0, 0, 0, 0);
    m_body->setSpacing(0);
}

Surface::~Surface() = default;

void Surface::setLook(const Look& look) {
    // An equal look changes nothing; a new radius or clipping flag may need, move or drop the
    // cover.
    if (look == m_look) {
        return;
    }
    m_look = look;
    updateCover();
    update();
}

QPainterPath Surface::shape() const {
    return Paint::roundedRect(QRectF(rect()), m_look.radius);
}

bool Surface::coversCorners() const {
    return m_cover && !m_cover->isHidden();
}

std::optional<Backdrop::Layer> Surface::backdropLayer() const {
    // Offers as the backdrop layer its shape filled with its own brush in its own scheme.
    return Layer{shape(), fillBrush(ownScheme())};
}

QBrush Surface::fillBrush(ColorScheme scheme) const {
    return QBrush(m_look.fill.resolve(scheme));
}

ColorScheme Surface::ownScheme() const {
    return Appearance::schemeOf(this);
}

void Surface::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QBrush brush = fillBrush(ownScheme());
    painter.fillPath(shape(), brush);
    // While the cover is in use, the outline is painted by the cover over the content, not here
    // under it.
    if (!coversCorners()) {
        // A solid fill gives the outline a known ground colour; a gradient gives none.
        paintOutline(painter, brush.style() == Qt::SolidPattern ? std::optional(brush.color()) : std::nullopt);
    }
}

void Surface::paintOutline(QPainter& painter, const std::optional<QColor>& ground) const {
    if (m_look.outline) {
        Paint::strokeInside(painter, QRectF(rect()), m_look.radius, m_look.outline->resolve(ownScheme()), 1.0, ground);
    }
}

void Surface::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    updateCover();
}

bool Surface::event(QEvent* event) {
    // The base class handles the event first, so a pending layout is already applied when the
    // cover is checked.
    const bool handled = QWidget::event(event);
    switch (event->type()) {
    case QEvent::LayoutRequest: // the margins may have changed
        updateCover();
        break;
    case QEvent::ChildAdded:
        // A child added after the cover would stack above it and escape the clipping, so the cover
        // is raised back on top; the cover's own addition is skipped.
        if (m_cover && static_cast<QChildEvent*>(event)->child() != m_cover) {
            m_cover->raise();
        }
        break;
    default:
        break;
    }
    return handled;
}

bool Surface::contentReachesEdge() const {
    if (layout() != m_body) {
        return true; // content placed some other way may lie anywhere
    }
    const QMargins margins = m_body->contentsMargins();
    // A margin under 1 px on any side lets content touch the edge.
    if (std::min({margins.left(), margins.top(), margins.right(), margins.bottom()}) < 1) {
        return true;
    }
    const QRectF inner = QRectF(rect()).marginsRemoved(QMarginsF(margins));
    if (inner.isEmpty()) {
        // With no inner area left, the content has no room in which to reach the corners.
        return false;
    }
    const QPainterPath path = shape();
    // Example: with a radius of 16, margins of 4 put the inner corner (4, 4) outside the curve, so
    // the cover is needed.
    return !(path.contains(inner.topLeft()) && path.contains(inner.topRight()) && path.contains(inner.bottomLeft()) &&
             path.contains(inner.bottomRight()));
}

void Surface::updateCover() {
    // Only a clipping look on a non-empty surface whose content can reach the edge needs the
    // cover.
    const bool needed = m_look.clips && !rect().isEmpty() && contentReachesEdge();
    if (!needed) {
        // Hidden rather than deleted so it can come back; update() lets the surface draw its own
        // outline again.
        if (m_cover && !m_cover->isHidden()) {
            m_cover->hide();
            update();
        }
        return;
    }
    if (!m_cover) {
        // Made once; Cover's constructor parents it to the surface.
        m_cover = new Cover(this);
    }
    m_cover->place();
    if (m_cover->isHidden()) {
        m_cover->show();
        // update() repaints the surface without the outline that the cover now draws.
        update();
    }
    // Raised every time, in case a child has been stacked above it since.
    m_cover->raise();
}

Surface* cardSurface(qreal radius, const ThemeColor& fill, QWidget* parent) {
    return new Surface(Surface::Look{radius, fill, Theme::cardEdge, true}, parent);
}

Surface* sandSurface(qreal radius, QWidget* parent) {
    return new Surface(Surface::Look{radius, Theme::muted, std::nullopt, false}, parent);
}

} // namespace fernholm

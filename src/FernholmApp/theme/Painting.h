#pragma once

#include <QColor>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>

#include <functional>
#include <optional>

class QPainter;

namespace fernholm {

// Shapes and strokes every component draws with. Coordinates are logical pixels.
namespace Paint {

// A rounded rectangle with continuous ("squircle") corners: each corner's curve starts about
// 1.53 x radius from the corner and eases into the straight edge. A radius too large for that
// (more than about a third of the shorter side) gives circular corners, up to a capsule.
QPainterPath roundedRect(const QRectF& rect, qreal radius);
// The stadium shape: semicircles on the shorter sides.
QPainterPath capsule(const QRectF& rect);

// Fills `shape`, antialiased. A small translucent shape (a pill, a badge) is drawn from an image
// of it kept for its size, colour and device pixel ratio, with the same pixels.
void fill(QPainter& painter, const QPainterPath& shape, const QColor& color);

// The outline of roundedRect(rect, radius) drawn entirely inside its edge: the band between the
// shape and the shape inset by `width` px (the radius shrinks with it). On the device pixel grid a
// translucent outline is drawn in pieces (its corners from a kept image, its sides as rectangles)
// with the pixels of the whole band; with `ground`, the opaque colour it lies on (a card's own
// fill), its left and right sides are opaque, in the colour the outline gives there.
void strokeInside(QPainter& painter, const QRectF& rect, qreal radius, const QColor& color, qreal width = 1.0,
                  const std::optional<QColor>& ground = std::nullopt);

// roundedRect(rect, radius) filled with `ground` and outlined inside its edge in `edge`: a card, a
// banner, a chip. With an opaque ground on the device pixel grid, the corners (a capsule's ends)
// come from kept images and the rest is opaque rectangles: the pixels of the whole fill and outline,
// within one step of colour per channel where an edge is antialiased.
void outlined(QPainter& painter, const QRectF& rect, qreal radius, const QColor& ground, const QColor& edge,
              qreal width = 1.0);

// A soft shadow of `shape`: the shape filled with `color`, moved by `offset` and blurred by a
// Gaussian of standard deviation `radius` (a shadow radius of the design). Paint it before the
// shape itself. Transparent colours and empty shapes draw nothing.
void softShadow(QPainter& painter, const QPainterPath& shape, const QColor& color, qreal radius, const QPointF& offset);

// Device pixels per logical pixel where `painter` draws: the target's pixel ratio times the
// painter's scale. The target is the device that receives the pixels, which is not the widget
// when a widget is rendered into an image (QWidget::render) or a backing store of another ratio.
qreal deviceScale(const QPainter& painter);

// Paints what `draw` paints as one layer at `opacity`: the parts are composited together first,
// so a label does not let the fill under it show through (a translucent control looks like the
// opaque one seen through glass). `bounds` must hold everything drawn. Opacity 1 paints directly.
void layer(QPainter& painter, const QRectF& bounds, qreal opacity, const std::function<void(QPainter&)>& draw);

} // namespace Paint

} // namespace fernholm

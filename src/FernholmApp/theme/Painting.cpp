#include "FernholmApp/theme/Painting.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

namespace fernholm::Paint {

namespace {

// One corner walked from the edge it is entered by to the edge it leaves by, in radii measured
// from the corner: (a, b) is a along the entering edge, b along the leaving one. Curves are
// three points (two controls, end), joins one point. The continuous corner is the widely used
// smooth-corner geometry; the circular one has the same steps so that the two blend.
struct CornerStep {
    int points;
    std::array<qreal, 6> ab;
};

constexpr qreal reach = 1.52866483;              // where the continuous curve leaves the straight edge
constexpr qreal circleRest = 1.0 - 0.5522847498; // cubic quarter circle's control distance from the edge's end

constexpr std::array<CornerStep, 5> continuousCorner{{
    {3, {1.08849323, 0, 0.86840689, 0, 0.66993427, 0.06549600}},
    {1, {0.63149399, 0.07491100}},
    {3, {0.37282392, 0.16905899, 0.16905899, 0.37282392, 0.07491100, 0.63149399}},
    {1, {0.06549600, 0.66993427}},
    {3, {0, 0.86840689, 0, 1.08849323, 0, reach}},
}};

constexpr std::array<CornerStep, 5> circularCorner{{
    {3, {1, 0, 1, 0, 1, 0}},
    {1, {1, 0}},
    {3, {circleRest, 0, 0, circleRest, 0, 1}},
    {1, {0, 1}},
    {3, {0, 1, 0, 1, 0, 1}},
}};

// Where (a, b) of corner `index` of `r` lies: corners in clockwise order from the top right.
using CornerPoint = std::function<QPointF(qreal, qreal)>;
CornerPoint cornerPoint(const QRectF& r, int index) {
    switch (index) {
    case 0:
        return [r](qreal a, qreal b) {
            return QPointF(r.right() - a, r.top() + b);
        };
    case 1:
        return [r](qreal a, qreal b) {
            return QPointF(r.right() - b, r.bottom() - a);
        };
    case 2:
        return [r](qreal a, qreal b) {
            return QPointF(r.left() + a, r.bottom() - b);
        };
    default:
        return [r](qreal a, qreal b) {
            return QPointF(r.left() + b, r.top() + a);
        };
    }
}

// Adds one corner's curve to `path`, which stands where it leaves the entering edge; `blend` gives
// coordinate i of step `step`.
void addCurve(QPainterPath& path, const CornerPoint& point,
              const std::function<qreal(std::size_t, std::size_t)>& blend) {
    for (std::size_t step = 0; step < continuousCorner.size(); ++step) {
        if (continuousCorner[step].points == 3) {
            path.cubicTo(point(blend(step, 0), blend(step, 1)), point(blend(step, 2), blend(step, 3)),
                         point(blend(step, 4), blend(step, 5)));
        } else {
            path.lineTo(point(blend(step, 0), blend(step, 1)));
        }
    }
}

} // namespace

QPainterPath roundedRect(const QRectF& rect, qreal radius) {
    QPainterPath path;
    const QRectF r = rect.normalized();
    if (r.isEmpty()) {
        return path;
    }
    const qreal budget = std::min(r.width(), r.height()) / 2;
    const qreal rad = std::clamp(radius, qreal(0), budget);
    if (rad <= 0) {
        path.addRect(r);
        return path;
    }
    // How far the corners lean towards circular arcs: 0 while the full continuous corner fits.
    const qreal circular = reach * rad <= budget ? 0.0 : std::min(1.0, (reach * rad - budget) / ((reach - 1) * rad));
    const auto blend = [&](std::size_t step, std::size_t i) {
        return (continuousCorner[step].ab[i] * (1 - circular) + circularCorner[step].ab[i] * circular) * rad;
    };
    const qreal start = (reach * (1 - circular) + circular) * rad; // distance of the curves' ends from the corner

    path.moveTo(r.left() + start, r.top());
    for (int corner = 0; corner < 4; ++corner) {
        const CornerPoint point = cornerPoint(r, corner);
        path.lineTo(point(start, 0));
        addCurve(path, point, blend);
    }
    path.closeSubpath();
    return path;
}

QPainterPath capsule(const QRectF& rect) {
    QPainterPath path;
    const QRectF r = rect.normalized();
    const qreal radius = std::min(r.width(), r.height()) / 2;
    path.addRoundedRect(r, radius, radius);
    return path;
}

namespace {

// Qt's raster engine hands a blended fill of 96 spans or more (the runs of equal coverage it
// draws a shape with, one or more per pixel row) to its thread pool in parts and waits for them.
// For the small shapes and thin outlines drawn here, waking the threads costs several times the
// fill itself: a translucent pill took 27 us against 4 for an opaque one, a card's outline half a
// millisecond. Those are drawn in pieces of fewer spans instead, clipped to bands of device pixel
// rows: the same pixels, as each pixel's coverage depends only on the shape.
constexpr int rowsPerPiece = 12;       // of a small shape: a few runs per row at most
constexpr int piecesOfASmallShape = 4; // each piece lays the whole shape out again; a pill at 2x
constexpr int rowsPerStrip = 64;       // of an outline's straight side: one run per row

// The painter's scale from logical to device pixels when it only moves and scales evenly, else 0.
qreal evenScale(const QTransform& device) {
    if (device.type() > QTransform::TxScale || device.m11() <= 0 || device.m11() != device.m22()) {
        return 0;
    }
    return device.m11();
}

// Whether a fill is blended by the raster engine, and so may go to the thread pool: an opaque
// colour at full opacity is simply written, and other engines (a picture, a printer) keep shapes
// whole.
bool blended(const QPainter& painter, const QColor& color) {
    const QPaintEngine* engine = painter.paintEngine();
    return engine && engine->type() == QPaintEngine::Raster &&
           (color.alpha() < 255 || painter.opacity() < 1.0 ||
            painter.compositionMode() != QPainter::CompositionMode_SourceOver);
}

// The device rows [first, last) the painter may draw on: its clips' bounds.
std::pair<int, int> drawableRows(const QPainter& painter, const QTransform& device) {
    int first = std::numeric_limits<int>::min();
    int last = std::numeric_limits<int>::max();
    const QPaintEngine* engine = painter.paintEngine();
    if (engine && !engine->systemClip().isEmpty()) {
        const QRect bounds = engine->systemClip().boundingRect();
        first = bounds.top();
        last = bounds.bottom() + 1;
    }
    if (painter.hasClipping()) {
        const QRectF bounds = device.mapRect(painter.clipBoundingRect());
        first = std::max(first, int(std::floor(bounds.top())));
        last = std::min(last, int(std::ceil(bounds.bottom())));
    }
    return {first, last};
}

// Fills `shape` in bands of device rows between `top` and `bottom`, each clipped to its rows.
void fillInBands(QPainter& painter, const QPainterPath& shape, const QColor& color, const QTransform& device, int top,
                 int bottom, qreal left, qreal right) {
    for (int row = top; row < bottom; row += rowsPerPiece) {
        const int rows = std::min(rowsPerPiece, bottom - row);
        painter.save();
        painter.setClipRect(device.inverted().mapRect(QRectF(left, row, right - left, rows)), Qt::IntersectClip);
        painter.fillPath(shape, color);
        painter.restore();
    }
}

// Fills a small shape in bands of rows when filling it whole would wake the thread pool; false
// when it is filled whole as usual (opaque, large, turned or sheared).
bool fillSmallInBands(QPainter& painter, const QPainterPath& shape, const QColor& color) {
    if (!blended(painter, color)) {
        return false;
    }
    const QTransform device = painter.deviceTransform();
    const qreal scale = evenScale(device);
    if (scale <= 0) {
        return false;
    }
    const QRectF box = device.mapRect(shape.controlPointRect());
    const int top = int(std::floor(box.top()));
    const int bottom = int(std::ceil(box.bottom()));
    if (bottom - top <= rowsPerPiece || bottom - top > rowsPerPiece * piecesOfASmallShape) {
        return false;
    }
    fillInBands(painter, shape, color, device, top, bottom, std::floor(box.left()) - 1, std::ceil(box.right()) + 1);
    return true;
}

bool isWhole(qreal value) {
    return std::abs(value - std::round(value)) < 1e-9;
}

} // namespace

void fill(QPainter& painter, const QPainterPath& shape, const QColor& color) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (!fillSmallInBands(painter, shape, color)) {
        painter.fillPath(shape, color);
    }
    painter.restore();
}

namespace {

// The band between roundedRect(outer, radius) and the shape brought in by `width`.
QPainterPath outlineBand(const QRectF& outer, qreal radius, qreal width) {
    QPainterPath band = roundedRect(outer, radius);
    band.addPath(roundedRect(outer.adjusted(width, width, -width, -width), std::max(qreal(0), radius - width)));
    band.setFillRule(Qt::OddEvenFill);
    return band;
}

// The radius roundedRect gives `rect` for `radius`, and whether its corners are wholly continuous.
std::pair<qreal, bool> cornerOf(const QRectF& rect, qreal radius) {
    const qreal budget = std::min(rect.width(), rect.height()) / 2;
    const qreal rad = std::clamp(radius, qreal(0), budget);
    return {rad, reach * rad <= budget};
}

// The part of the band between roundedRect(outer, rad) and its inset by `width` that lies in the
// square of side `side` at corner `index` (continuous corners, `side` past the curves): the
// corner's outer and inner curves, each closed along the square's sides. Its edges are the
// band's own where the band has them, so its pixels in the square are the band's.
QPainterPath cornerOfBand(const QRectF& outer, qreal rad, qreal width, qreal side, int index) {
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    const auto addRegion = [&path, index](const QRectF& r, qreal radius, qreal side) {
        const CornerPoint point = cornerPoint(r, index);
        path.moveTo(point(side, 0));
        if (radius > 0) {
            const auto blend = [radius](std::size_t step, std::size_t i) {
                return continuousCorner[step].ab[i] * radius;
            };
            path.lineTo(point(reach * radius, 0));
            addCurve(path, point, blend);
        } else {
            path.lineTo(point(0, 0));
        }
        path.lineTo(point(0, side));
        path.lineTo(point(side, side));
        path.closeSubpath();
    };
    addRegion(outer, rad, side);
    addRegion(outer.adjusted(width, width, -width, -width), std::max(qreal(0), rad - width), side - width);
    return path;
}

// Draws a large outline as four corners and four straight sides, with the same pixels as the
// whole band: each corner is the band's part in a square at it, and each side a rectangle of
// whole device pixels, the long ones in strips. False when that
// does not hold: an outline off the device pixel grid, at a fractional or uneven scale, or with
// corners that change shape with the rectangle's size (close to a capsule).
bool strokeInPieces(QPainter& painter, const QRectF& outer, qreal radius, const QColor& color, qreal width) {
    const QTransform device = painter.deviceTransform();
    const qreal scale = evenScale(device);
    if (scale != 1 && scale != 2 && scale != 4) {
        return false;
    }
    const QRectF pixels = device.mapRect(outer);
    const qreal band = width * scale;
    if (!isWhole(pixels.left()) || !isWhole(pixels.top()) || !isWhole(pixels.right()) || !isWhole(pixels.bottom()) ||
        !isWhole(band) || band < 1) {
        return false;
    }
    const auto [rad, continuous] = cornerOf(outer, radius);
    const bool innerContinuous =
        cornerOf(outer.adjusted(width, width, -width, -width), std::max(qreal(0), radius - width)).second;
    // The corner's curves, and the pixels they touch, lie within `corner` device pixels of it.
    const int corner = std::max(int(std::ceil(reach * rad * scale)) + 1, int(band));
    if (!continuous || !innerContinuous || pixels.width() < 4 * corner || pixels.height() < 4 * corner) {
        return false;
    }
    const qreal c = corner / scale;
    const auto [firstRow, lastRow] = drawableRows(painter, device);
    const int top = int(std::round(pixels.top()));
    const int bottom = int(std::round(pixels.bottom()));

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Top left, top right, bottom left, bottom right, and their numbers in cornerPoint.
    const std::array<QPointF, 4> squares{outer.topLeft(), QPointF(outer.right() - c, outer.top()),
                                         QPointF(outer.left(), outer.bottom() - c),
                                         QPointF(outer.right() - c, outer.bottom() - c)};
    const std::array<int, 4> index{3, 0, 2, 1};
    for (std::size_t i = 0; i < squares.size(); ++i) {
        const int squareTop = i < 2 ? top : bottom - corner;
        if (squareTop + corner <= firstRow || squareTop >= lastRow) {
            continue;
        }
        fillInBands(painter, cornerOfBand(outer, rad, width, c, index[i]), color, device, squareTop, squareTop + corner,
                    device.map(squares[i]).x() - 1, device.map(squares[i]).x() + corner + 1);
    }
    // The sides between the corners, whole pixels wide.
    painter.fillRect(QRectF(outer.left() + c, outer.top(), outer.width() - 2 * c, width), color);
    painter.fillRect(QRectF(outer.left() + c, outer.bottom() - width, outer.width() - 2 * c, width), color);
    const int from = std::max(top + corner, firstRow);
    const int to = std::min(bottom - corner, lastRow);
    for (int row = from; row < to; row += rowsPerStrip) {
        const qreal y = (row - pixels.top()) / scale + outer.top();
        const qreal height = std::min(rowsPerStrip, to - row) / scale;
        painter.fillRect(QRectF(outer.left(), y, width, height), color);
        painter.fillRect(QRectF(outer.right() - width, y, width, height), color);
    }
    painter.restore();
    return true;
}

} // namespace

void strokeInside(QPainter& painter, const QRectF& rect, qreal radius, const QColor& color, qreal width) {
    if (width <= 0 || color.alpha() == 0) {
        return;
    }
    const QRectF outer = rect.normalized();
    if (outer.width() < width || outer.height() < width) {
        return;
    }
    // The band between the shape and the shape brought in by the width, filled: the same pixels
    // a pen of that width along the middle of the band would cover, without the cost of stroking
    // the curve (outlines are on every card, chip and field, at every repaint).
    if (!blended(painter, color) || !strokeInPieces(painter, outer, radius, color, width)) {
        fill(painter, outlineBand(outer, radius, width), color);
    }
}

namespace {

// Widths of three box blurs whose succession approximates a Gaussian of deviation sigma.
std::array<int, 3> boxWidths(qreal sigma) {
    const qreal ideal = std::sqrt(12 * sigma * sigma / 3 + 1);
    int lower = int(std::floor(ideal));
    if (lower % 2 == 0) {
        --lower;
    }
    const int upper = lower + 2;
    const qreal lowerCount = (12 * sigma * sigma - 3 * lower * lower - 12 * lower - 9) / (-4.0 * lower - 4);
    const int m = int(std::lround(lowerCount));
    return {0 < m ? lower : upper, 1 < m ? lower : upper, 2 < m ? lower : upper};
}

// One box blur along rows (step 1) or columns (step = width) of an alpha plane.
void boxBlur(std::vector<float>& plane, int width, int height, int boxWidth, bool alongRows) {
    const int radius = (boxWidth - 1) / 2;
    if (radius <= 0) {
        return;
    }
    const int lines = alongRows ? height : width;
    const int length = alongRows ? width : height;
    const int stride = alongRows ? 1 : width;
    std::vector<float> line(std::size_t(length), 0.0f);
    const float scale = 1.0f / float(2 * radius + 1);
    for (int l = 0; l < lines; ++l) {
        const int base = alongRows ? l * width : l;
        for (int i = 0; i < length; ++i) {
            line[std::size_t(i)] = plane[std::size_t(base + i * stride)];
        }
        float sum = 0;
        for (int i = -radius; i <= radius; ++i) {
            if (i >= 0 && i < length) {
                sum += line[std::size_t(i)];
            }
        }
        for (int i = 0; i < length; ++i) {
            plane[std::size_t(base + i * stride)] = sum * scale;
            const int leaving = i - radius;
            const int entering = i + radius + 1;
            if (leaving >= 0) {
                sum -= line[std::size_t(leaving)];
            }
            if (entering < length) {
                sum += line[std::size_t(entering)];
            }
        }
    }
}

} // namespace

qreal deviceScale(const QPainter& painter) {
    const QPaintDevice* target = painter.paintEngine() && painter.paintEngine()->paintDevice()
                                     ? painter.paintEngine()->paintDevice()
                                     : painter.device();
    const qreal ratio = target ? target->devicePixelRatioF() : 1.0;
    const QTransform& world = painter.worldTransform();
    return ratio * std::max(std::hypot(world.m11(), world.m12()), 0.01);
}

void softShadow(QPainter& painter, const QPainterPath& shape, const QColor& color, qreal radius,
                const QPointF& offset) {
    if (shape.isEmpty() || color.alpha() == 0) {
        return;
    }
    const qreal scale = deviceScale(painter);
    const qreal sigma = std::max(qreal(0), radius) * scale;
    if (sigma < 0.3) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(shape.translated(offset), color);
        painter.restore();
        return;
    }

    // The shape's coverage on a plane with room for the blur around it, in device pixels.
    const int pad = int(std::ceil(3 * sigma)) + 1;
    const QRectF bounds = shape.boundingRect();
    const int width = int(std::ceil(bounds.width() * scale)) + 2 * pad;
    const int height = int(std::ceil(bounds.height() * scale)) + 2 * pad;
    if (width <= 0 || height <= 0 || qint64(width) * height > 16'000'000) {
        return; // nothing to draw, or a shape too large to be a shadow worth a blur
    }
    QImage coverage(width, height, QImage::Format_Alpha8);
    coverage.fill(0);
    {
        QPainter p(&coverage);
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(pad, pad);
        p.scale(scale, scale);
        p.translate(-bounds.topLeft());
        p.fillPath(shape, Qt::black);
    }
    std::vector<float> plane(std::size_t(width) * std::size_t(height));
    for (int y = 0; y < height; ++y) {
        const uchar* row = coverage.constScanLine(y);
        for (int x = 0; x < width; ++x) {
            plane[std::size_t(y) * std::size_t(width) + std::size_t(x)] = row[x] / 255.0f;
        }
    }
    for (int box : boxWidths(sigma)) {
        boxBlur(plane, width, height, box, true);
        boxBlur(plane, width, height, box, false);
    }
    QImage shadow(width, height, QImage::Format_ARGB32_Premultiplied);
    const float alpha = float(color.alphaF());
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(shadow.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const float a = std::clamp(plane[std::size_t(y) * std::size_t(width) + std::size_t(x)] * alpha, 0.0f, 1.0f);
            row[x] = qPremultiply(qRgba(color.red(), color.green(), color.blue(), int(std::lround(a * 255))));
        }
    }
    const QRectF target(bounds.topLeft() + offset - QPointF(pad, pad) / scale, QSizeF(width, height) / scale);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, shadow);
    painter.restore();
}

void layer(QPainter& painter, const QRectF& bounds, qreal opacity, const std::function<void(QPainter&)>& draw) {
    if (opacity >= 1.0) {
        draw(painter);
        return;
    }
    if (opacity <= 0.0 || bounds.isEmpty()) {
        return;
    }
    const qreal scale = deviceScale(painter);
    const QSize pixels(int(std::ceil(bounds.width() * scale)), int(std::ceil(bounds.height() * scale)));
    if (qint64(pixels.width()) * pixels.height() > 16'000'000) {
        painter.save();
        painter.setOpacity(painter.opacity() * opacity); // too large for a layer: each part on its own
        draw(painter);
        painter.restore();
        return;
    }
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHints(painter.renderHints());
        p.setFont(painter.font());
        p.translate(-bounds.topLeft());
        draw(p);
    }
    painter.save();
    painter.setOpacity(painter.opacity() * opacity);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(bounds.topLeft(), QSizeF(pixels) / scale), image);
    painter.restore();
}

} // namespace fernholm::Paint

#include "FernholmApp/theme/Painting.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>

#include <QHash>
#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <optional>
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

// Qt's raster engine hands a blended fill of 96 spans or more (the runs of equal coverage it draws
// a shape with, one or more per device pixel row) to its thread pool in parts and waits for them.
// For the small translucent shapes drawn here again and again (pills, badges, the circles behind
// icons), waking the threads costs several times the fill: a pill took 20 us filled whole against
// under 1 drawn from an image. So a small blended shape is drawn from an image of it, made once
// per shape, colour and place within a device pixel; the image is made with the Source
// composition mode, which Qt writes without its threads, and drawn as an image, which it blits.
// The pixels are those of the shape filled whole over the same ground. Pictures, not text, so not
// under KeptText's rule: an image's cost is its bytes exactly, bounded below, and its key is a
// shape's size and colour, never the user's text.
constexpr QSize largestCached(1024, 256);           // device pixels: a pill, a row, a corner, not a card
constexpr qsizetype cachedBytes = 16 * 1024 * 1024; // far more than the shapes a window shows

// The image of a small shape and where its top left corner goes, in device pixels.
struct Stamp {
    QImage image;
    QPoint at;
};

// Appends whole numbers to a key, lengths to a 4096th of a pixel (the same pill at two places
// differs in the last bits).
class Key {
public:
    void add(qint64 value) { m_values.append(value); }
    void length(qreal value) { add(std::llround(value * 4096)); }
    QByteArray bytes() const {
        return QByteArray(reinterpret_cast<const char*>(m_values.constData()),
                          qsizetype(m_values.size() * sizeof(qint64)));
    }

private:
    QVarLengthArray<qint64, 128> m_values;
};

// The kept image of a shape that `draw` paints, in logical pixels from the top left corner of
// `bounds`, where the shape lies now; `shape` names what it paints. Nothing when the shape is
// drawn as it is: large, turned, drawn through another engine (a picture, a printer), with another
// composition or an opacity, or at a scale that is not whole (an image pixel lands on a device
// pixel exactly only at a whole scale; at 1.25 or 1.5 the image would be resampled).
std::optional<Stamp> stampOf(const QPainter& painter, const QRectF& bounds, Key shape,
                             const std::function<void(QPainter&)>& draw) {
    const QPaintEngine* engine = painter.paintEngine();
    const QTransform device = painter.deviceTransform();
    const qreal scale = device.m11();
    if (!engine || engine->type() != QPaintEngine::Raster ||
        painter.compositionMode() != QPainter::CompositionMode_SourceOver || painter.opacity() < 1.0 ||
        device.type() > QTransform::TxScale || scale != device.m22() || scale < 1 || scale > 4 ||
        scale != std::round(scale) || bounds.isEmpty()) {
        return std::nullopt;
    }
    const QPointF corner = device.map(bounds.topLeft());
    // A corner on a device pixel's edge, give or take the rounding of the transform, is placed on
    // it: the image then starts there, which drawInPieces relies on.
    const QPoint origin(int(std::floor(corner.x() + 1e-6)), int(std::floor(corner.y() + 1e-6)));
    const QPointF phase = corner - QPointF(origin);
    const QSize size(int(std::ceil(phase.x() + bounds.width() * scale)) + 1,
                     int(std::ceil(phase.y() + bounds.height() * scale)) + 1);
    if (size.width() > largestCached.width() || size.height() > largestCached.height()) {
        return std::nullopt;
    }
    shape.length(scale);
    shape.length(phase.x());
    shape.length(phase.y());
    // Made and read on the application's thread only, as every paint of a widget is.
    static QHash<QByteArray, QImage> images;
    static qsizetype bytes = 0;
    const QByteArray key = shape.bytes();
    auto at = images.constFind(key);
    if (at == images.cend()) {
        const qsizetype imageBytes = qsizetype(size.width()) * size.height() * 4;
        if (bytes + imageBytes > cachedBytes) {
            // Shapes of a scheme, ratio or language no longer shown, mostly: those shown now come
            // back with the next paints.
            images.clear();
            bytes = 0;
        }
        bytes += imageBytes;
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setTransform(QTransform(scale, 0, 0, scale, phase.x(), phase.y()));
        draw(p);
        p.end();
        image.setDevicePixelRatio(scale);
        at = images.insert(key, image);
    }
    return Stamp{*at, origin};
}

// Draws a stamp where it was made for: one image pixel on one device pixel.
void press(QPainter& painter, const Stamp& stamp) {
    painter.drawImage(painter.deviceTransform().inverted().map(QPointF(stamp.at)), stamp.image);
}

} // namespace

void fill(QPainter& painter, const QPainterPath& shape, const QColor& color) {
    if (color.alpha() > 0 && color.alpha() < 255) {
        const QRectF bounds = shape.controlPointRect();
        const QPainterPath placed = shape.translated(-bounds.topLeft());
        Key key;
        key.add('p'); // a path's
        key.add(color.rgba());
        key.add(placed.fillRule());
        for (int i = 0; i < placed.elementCount(); ++i) {
            const QPainterPath::Element e = placed.elementAt(i);
            key.length(e.x);
            key.length(e.y);
            key.add(e.type);
        }
        const std::optional<Stamp> stamp = stampOf(painter, bounds, key, [&](QPainter& p) {
            // Written, not blended: Qt keeps that off its threads whatever the size.
            p.setCompositionMode(QPainter::CompositionMode_Source);
            p.fillPath(placed, color);
        });
        if (stamp) {
            press(painter, *stamp);
            return;
        }
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(shape, color);
    painter.restore();
}

namespace {

// The opaque colour that `top` gives over the opaque `ground`.
QColor over(const QColor& top, const QColor& ground) {
    // As the raster engine blends: the premultiplied colour plus the ground times what it lets
    // through, each product rounded to the nearest of 255ths, so that the pixels are the same.
    const QRgb source = qPremultiply(top.rgba());
    const QRgb below = ground.rgba();
    const uint through = 255 - qAlpha(source);
    const auto times = [through](uint c) {
        const uint t = c * through;
        return (t + (t >> 8) + 0x80) >> 8;
    };
    return QColor(qRed(source) + times(qRed(below)), qGreen(source) + times(qGreen(below)),
                  qBlue(source) + times(qBlue(below)));
}

// The band between roundedRect(outer, radius) and the shape brought in by `width`.
QPainterPath outlineBand(const QRectF& outer, qreal radius, qreal width) {
    QPainterPath band = roundedRect(outer, radius);
    band.addPath(roundedRect(outer.adjusted(width, width, -width, -width), std::max(qreal(0), radius - width)));
    band.setFillRule(Qt::OddEvenFill);
    return band;
}

bool isWhole(qreal value) {
    return std::abs(value - std::round(value)) < 1e-9;
}

// How far from the corners of roundedRect(outer, radius) its curves reach, and those of its
// outline of `width`, in whole device pixels: the width of the blocks at the corners that hold them
// and nothing else of the outline. Nothing when pieces of the outline would not meet on the device
// pixel grid: off it, or turned.
std::optional<qreal> cornerReach(const QPainter& painter, const QRectF& outer, qreal radius, qreal width) {
    const QTransform device = painter.deviceTransform();
    const qreal scale = device.m11();
    if (device.type() > QTransform::TxScale || scale != device.m22() || scale <= 0) {
        return std::nullopt;
    }
    const QRectF pixels = device.mapRect(outer);
    if (!isWhole(pixels.left()) || !isWhole(pixels.top()) || !isWhole(pixels.right()) || !isWhole(pixels.bottom()) ||
        !isWhole(width * scale)) {
        return std::nullopt;
    }
    // As roundedRect draws them: continuous corners, leaning towards circular ones up to a capsule.
    const qreal budget = std::min(outer.width(), outer.height()) / 2;
    const qreal rad = std::clamp(radius, qreal(0), budget);
    const qreal circular = reach * rad <= budget ? 0.0 : std::min(1.0, (reach * rad - budget) / ((reach - 1) * rad));
    const qreal start = (reach * (1 - circular) + circular) * rad;
    const qreal side = std::max(std::ceil(start * scale) + 1, width * scale) / scale;
    if (2 * side > outer.width()) {
        return std::nullopt;
    }
    return side;
}

// Draws the outline of roundedRect(outer, radius) in `edge`, and with a `ground` that fills the
// shape too, the shape filled with it, in pieces that Qt's raster engine writes itself: the
// corners (a capsule's ends) from the kept image of a rectangle just large enough for them, the
// rest as rectangles of whole pixels. The rows of the top and bottom sides are one run each, and so
// translucent or not; the left and right sides are opaque, in the colour the outline gives over
// `under` when it is known, else strips of rows few enough to be blended on the spot. The same
// pixels as the whole shape and band. False when no image can be kept (see stampOf).
bool drawInPieces(QPainter& painter, const QRectF& outer, qreal radius, qreal width, const QColor& edge,
                  const std::optional<QColor>& under, bool filled, qreal side) {
    // A rectangle of the same height, or a square when the shape is taller: the same corners.
    const QRectF block(outer.topLeft(), QSizeF(2 * side, std::min(2 * side, outer.height())));
    const bool ends = block.height() == outer.height(); // a capsule's ends take the whole height
    // The fill's corners and the outline's, each an image of its own (one image of both, blended
    // once more over the page, would differ by two steps of colour), laid as the whole fill and the
    // whole band are, one over the other.
    const QRectF small(QPointF(0, 0), block.size());
    // (The shape is made only for a new image: a repaint finds the image kept.)
    const auto corners = [&](char what, const auto& shape, const QColor& color) {
        Key key;
        key.add(what); // the corners of roundedRect(block, radius) or of their outline
        key.add(color.rgba());
        key.length(radius);
        key.length(width);
        key.length(block.width());
        key.length(block.height());
        return stampOf(painter, block, key, [&](QPainter& p) {
            // Written, not blended: Qt keeps that off its threads whatever the size.
            p.setCompositionMode(QPainter::CompositionMode_Source);
            p.fillPath(shape(), color);
        });
    };
    const auto fillShape = [&] {
        return roundedRect(small, radius);
    };
    const auto bandShape = [&] {
        return outlineBand(small, radius, width);
    };
    const std::optional<Stamp> fillStamp = filled ? corners('f', fillShape, *under) : std::nullopt;
    const std::optional<Stamp> stamp = corners('o', bandShape, edge);
    if (!stamp || (filled && !fillStamp)) {
        return false;
    }
    // The images' quarters (their halves for a capsule's ends) at the shape's corners, each drawn
    // one image pixel on one device pixel, which Qt's raster engine blits.
    const qreal scale = painter.deviceTransform().m11();
    const int reach = qRound(side * scale);
    const int tall = ends ? qRound(block.height() * scale) : reach;
    const int across = qRound(outer.width() * scale) - reach;
    const int down = qRound(outer.height() * scale) - tall;
    const QTransform toLogical = painter.deviceTransform().inverted();
    const auto pressPart = [&](const Stamp& stamp, bool left, bool top) {
        const QPoint source(left ? 0 : qRound(block.width() * scale) - reach,
                            top ? 0 : qRound(block.height() * scale) - tall);
        // A view of the image's pixels there, not a copy.
        QImage piece(stamp.image.constScanLine(source.y()) + source.x() * 4, reach, tall, stamp.image.bytesPerLine(),
                     stamp.image.format());
        piece.setDevicePixelRatio(scale);
        painter.drawImage(toLogical.map(QPointF(stamp.at + QPoint(left ? 0 : across, top ? 0 : down))), piece);
    };
    for (const bool top : {true, false}) {
        for (const bool left : {true, false}) {
            if (!top && ends) {
                break;
            }
            if (fillStamp) {
                pressPart(*fillStamp, left, top);
            }
            pressPart(*stamp, left, top);
        }
    }
    const QRectF middle(outer.left() + side, outer.top(), outer.width() - 2 * side, outer.height());
    const QRectF sides(outer.left(), outer.top() + side, outer.width(), outer.height() - 2 * side);
    if (filled) {
        // The column between the corners, then beside it the parts of the sides within the
        // outline: no pixel filled twice.
        painter.fillRect(middle.adjusted(0, width, 0, -width), *under);
        if (!ends) {
            painter.fillRect(QRectF(sides.left() + width, sides.top(), side - width, sides.height()), *under);
            painter.fillRect(QRectF(middle.right(), sides.top(), side - width, sides.height()), *under);
        }
    }
    const QColor rows = under ? over(edge, *under) : edge;
    painter.fillRect(QRectF(middle.topLeft(), QSizeF(middle.width(), width)), rows);
    painter.fillRect(QRectF(middle.left(), middle.bottom() - width, middle.width(), width), rows);
    // Rows a blended fill takes without the pool; an opaque one takes any.
    const qreal strip = under ? sides.height() : 64 / scale;
    for (qreal y = sides.top(); y < sides.bottom(); y += strip) {
        const qreal tall = std::min(strip, sides.bottom() - y);
        painter.fillRect(QRectF(sides.left(), y, width, tall), rows);
        painter.fillRect(QRectF(sides.right() - width, y, width, tall), rows);
    }
    return true;
}

} // namespace

void strokeInside(QPainter& painter, const QRectF& rect, qreal radius, const QColor& color, qreal width,
                  const std::optional<QColor>& ground) {
    if (width <= 0 || color.alpha() == 0) {
        return;
    }
    const QRectF outer = rect.normalized();
    if (outer.width() < width || outer.height() < width) {
        return;
    }
    const std::optional<QColor> under = ground && ground->alpha() == 255 ? ground : std::nullopt;
    if (color.alpha() < 255) {
        if (const std::optional<qreal> side = cornerReach(painter, outer, radius, width)) {
            if (drawInPieces(painter, outer, radius, width, color, under, false, *side)) {
                return;
            }
        }
    }
    // The band between the shape and the shape brought in by the width, filled: the same pixels
    // a pen of that width along the middle of the band would cover, without the cost of stroking
    // the curve (outlines are on every card, chip and field, at every repaint).
    fill(painter, outlineBand(outer, radius, width), color);
}

void outlined(QPainter& painter, const QRectF& rect, qreal radius, const QColor& ground, const QColor& edge,
              qreal width) {
    const QRectF outer = rect.normalized();
    if (ground.alpha() == 255 && width > 0 && outer.width() >= 2 * width && outer.height() >= 2 * width) {
        if (const std::optional<qreal> side = cornerReach(painter, outer, radius, width)) {
            if (drawInPieces(painter, outer, radius, width, edge, ground, true, *side)) {
                return;
            }
        }
    }
    fill(painter, roundedRect(outer, radius), ground);
    strokeInside(painter, outer, radius, edge, width, ground);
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

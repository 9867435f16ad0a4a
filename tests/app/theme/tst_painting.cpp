/*
 * Checks the shared painting and text helpers by drawing each case twice on identical copies of
 * one image: once through the helper under test, and once as a plain antialiased fill of the same
 * rounded path. The two results are then compared pixel by pixel, exactly with firstDifference or
 * within a tolerance with stepsApart. Each _data slot feeds rows to the slot of the same name, and
 * QtTest runs initTestCase before any of them. The later slots cover line layout, which stretches
 * of a long paragraph need shaping, shrinking a font to fit, and how TextLabel sizes itself in
 * layouts. The last slot saves a screenshot sheet of the labels.
 */
#include "FernholmApp/components/text/TextLabel.h"
#include "FernholmApp/theme/Fonts.h"
#include "FernholmApp/theme/Painting.h"
#include "FernholmApp/theme/TextPainting.h"
#include "FernholmApp/theme/Theme.h"
#include "FernholmKit/async/BlockingWork.h"
#include "app/support/UsersText.h"
#include "app/support/ViewTesting.h"

#include <QFontMetricsF>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPicture>
#include <QSemaphore>
#include <QTest>
#include <QThreadPool>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <atomic>
#include <thread>

using namespace fernholm;

namespace {

// The image has width × dpr by height × dpr device pixels, and its pixel ratio is set so painting
// and sampling stay in logical coordinates. For example, 60 × 60 at 2x is 120 × 120 pixels. It
// starts fully transparent, so any alpha read later came from painting.
QImage transparentImage(int width, int height, qreal dpr = 1.0) {
    QImage image(int(width * dpr), int(height * dpr), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    return image;
}

// Reads only coverage: the tests that call it paint black or one colour, so alpha alone tells
// whether and how much a logical point was painted.
int alphaAt(const QImage& image, qreal x, qreal y) {
    return test::sample(image, QPointF(x, y)).alpha();
}

// An opaque image of thin stripes, so that a pixel blended twice or not at all shows.
QImage stripedImage(QSize size, qreal dpr) {
    // QSize times a qreal rounds each side, so at 1.5x a logical size of 88 × 38 becomes 132 × 57
    // device pixels.
    QImage image(size * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    for (int y = 0; y < image.height(); ++y) {
        // Format_ARGB32_Premultiplied stores one 32-bit word per pixel, so a scan line can be
        // written as QRgb. qRgb sets alpha to 255, and for opaque pixels the premultiplied and
        // straight values agree.
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // The periods 7, 5 and 3 in x, y and x + y make neighbouring pixels differ. A
            // translucent pixel blended twice, or not at all, then gives a value the one-pass fill
            // does not. For example, pixel (0, 0) is (120, 200, 90) and pixel (1, 0) is (135, 200,
            // 130).
            row[x] = qRgb(120 + (x % 7) * 15, 200 - (y % 5) * 20, 90 + ((x + y) % 3) * 40);
        }
    }
    return image;
}

// The first pixel where two images of one size differ, or (-1, -1).
QPoint firstDifference(const QImage& a, const QImage& b) {
    // Images of different sizes give (-2, -2). That never equals the (-1, -1) the callers expect,
    // so a size mismatch fails the comparison instead of passing.
    if (a.size() != b.size()) {
        return QPoint(-2, -2);
    }
    // Scans row by row and compares whole QRgb words, so a difference in any channel, alpha
    // included, is reported at the first such pixel in reading order.
    for (int y = 0; y < a.height(); ++y) {
        const auto* rowA = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* rowB = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            if (rowA[x] != rowB[x]) {
                return QPoint(x, y);
            }
        }
    }
    return QPoint(-1, -1);
}

// The largest difference of one colour channel between two images of one size, or 256 when their
// sizes differ.
int stepsApart(const QImage& a, const QImage& b) {
    // 256 is more than any channel can differ (0 to 255), so every tolerance check made with this
    // result fails when the sizes differ.
    if (a.size() != b.size()) {
        return 256;
    }
    int worst = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            // pixel() is used here instead of raw scan lines. The four channel differences of each
            // pixel are folded into the running worst value.
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            worst = std::max({worst, qAbs(qRed(p) - qRed(q)), qAbs(qGreen(p) - qGreen(q)), qAbs(qBlue(p) - qBlue(q)),
                              qAbs(qAlpha(p) - qAlpha(q))});
        }
    }
    return worst;
}

} // namespace

// Each private slot is a test, run in declaration order. A slot named with _data supplies the rows
// that QFETCH reads in the slot of the same name.
class PaintingTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs once before every other slot, so what it sets up is in place before the first font is
    // made or widget rendered.
    void initTestCase() { test::useBundledResources(); }

    // Each row is a rectangle, a corner radius, a point, and whether the rounded path contains
    // that point.
    void roundedRect_data() {
        QTest::addColumn<QRectF>("rect");
        QTest::addColumn<qreal>("radius");
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<bool>("inside");
        const QRectF card(0, 0, 200, 100);
        QTest::newRow("centre") << card << 20.0 << QPointF(100, 50) << true;
        QTest::newRow("corner is cut") << card << 20.0 << QPointF(1, 1) << false;
        // With a circular corner of radius 20, the centre is at (20, 20) and (5, 5) lies about
        // 21.2 from it, so a circle would cut it too. (7, 7) lies about 18.4 from the centre and
        // is inside either way.
        QTest::newRow("45 degrees is cut") << card << 20.0 << QPointF(5, 5) << false;
        QTest::newRow("45 degrees further in is kept") << card << 20.0 << QPointF(7, 7) << true;
        // At (40, 0.5), twice the radius from the corner, the top edge must already be straight
        // and filled.
        QTest::newRow("edge near the corner is kept") << card << 20.0 << QPointF(40, 0.5) << true;
        QTest::newRow("straight edge") << card << 20.0 << QPointF(100, 0.5) << true;
        // A radius of 0 keeps square corners, so even the corner pixel at (0.5, 0.5) is inside.
        QTest::newRow("no radius keeps corners") << card << 0.0 << QPointF(0.5, 0.5) << true;
        // A radius of 20 on a shape 40 high is half its height: the sides meet in a half circle,
        // and the middle of the left side is still inside.
        QTest::newRow("capsule-sized radius: side middle") << QRectF(0, 0, 120, 40) << 20.0 << QPointF(0.5, 20) << true;
        QTest::newRow("capsule-sized radius: corner") << QRectF(0, 0, 120, 40) << 20.0 << QPointF(3, 3) << false;
        // A radius of 100 on a 30 × 30 square: the rows expect the centre to stay inside and the
        // corner at (13, 13) to be cut, so the path must hold whatever radius it is given without
        // losing its body.
        QTest::newRow("radius larger than the shape") << QRectF(10, 10, 30, 30) << 100.0 << QPointF(25, 25) << true;
        QTest::newRow("radius larger than the shape: corner")
            << QRectF(10, 10, 30, 30) << 100.0 << QPointF(13, 13) << false;
    }

    void roundedRect() {
        QFETCH(QRectF, rect);
        QFETCH(qreal, radius);
        QFETCH(QPointF, point);
        QFETCH(bool, inside);
        // The path is checked for containment first, then for its bounds.
        const QPainterPath path = Paint::roundedRect(rect, radius);
        QCOMPARE(path.contains(point), inside);
        const QRectF bounds = path.boundingRect();
        // The bounds must match the rectangle to 1e-6 on every side, so the corner curves neither
        // spill past the rectangle nor fall short of its edges, at any radius.
        QVERIFY2(qAbs(bounds.left() - rect.left()) < 1e-6 && qAbs(bounds.right() - rect.right()) < 1e-6 &&
                     qAbs(bounds.top() - rect.top()) < 1e-6 && qAbs(bounds.bottom() - rect.bottom()) < 1e-6,
                 "the shape touches all four sides of its rectangle");
    }

    // The continuous corner leaves the straight edge before a circular one would (1.53 radii
    // from the corner instead of 1), so it has left the edge further where the circle begins.
    void continuousCornerEasesIn() {
        // Compares the helper's continuous corner with Qt's circular addRoundedRect at the same
        // radius of 20.
        const QRectF rect(0, 0, 200, 200);
        const QPainterPath continuous = Paint::roundedRect(rect, 20);
        QPainterPath circular;
        circular.addRoundedRect(rect, 20, 20);
        // Where the circular corner's arc begins at x = 16, its edge is at y = 20 − √(400 − 16) ≈
        // 0.40, so y = 0.55 is inside the circle. The continuous corner has already curved further
        // away from the edge there.
        QVERIFY(circular.contains(QPointF(16, 0.55)));
        QVERIFY(!continuous.contains(QPointF(16, 0.55)));
        QVERIFY(continuous.contains(QPointF(16, 0.8)));
        // x = 35 is 1.75 radii along the edge, past the 1.53 radii where the continuous curve
        // starts, so the edge there is still straight and a point 0.05 below it is inside.
        QVERIFY(continuous.contains(QPointF(35, 0.05))); // still straight beyond 1.53 radii
    }

    // Empty and zero-width rectangles give empty paths. Stroking an empty rectangle and shadowing
    // an empty path must paint nothing, so the centre keeps alpha 0.
    void emptyShapes() {
        QVERIFY(Paint::roundedRect(QRectF(), 10).isEmpty());
        QVERIFY(Paint::roundedRect(QRectF(5, 5, 0, 10), 10).isEmpty());
        // A 10 × 10 transparent image at 1x, so the centre pixel starts with alpha 0.
        QImage image = transparentImage(10, 10);
        QPainter painter(&image);
        Paint::strokeInside(painter, QRectF(), 4, Qt::black);
        Paint::softShadow(painter, QPainterPath(), Qt::black, 3, QPointF());
        painter.end();
        QCOMPARE(alphaAt(image, 5, 5), 0);
    }

    // One row at 1x and one at 2x, so the one-pixel band is checked at both resolutions.
    void strokeStaysInside_data() {
        QTest::addColumn<qreal>("dpr");
        QTest::newRow("1x") << 1.0;
        QTest::newRow("2x") << 2.0;
    }

    // Strokes a 40 × 40 rectangle with radius 12 and width 1 in opaque black. Samples a quarter
    // pixel inside or outside each edge land on the first device pixel at both 1x and 2x.
    void strokeStaysInside() {
        QFETCH(qreal, dpr);
        QImage image = transparentImage(60, 60, dpr);
        QPainter painter(&image);
        Paint::strokeInside(painter, QRectF(10, 10, 40, 40), 12, Qt::black, 1.0);
        painter.end();
        // 10.25 falls in the outermost column at 1x (pixel 10) and at 2x (device pixel 20), so the
        // band begins exactly at the rectangle's edge.
        QCOMPARE(alphaAt(image, 10.25, 30), 255); // the rectangle's outermost pixel column
        QCOMPARE(alphaAt(image, 49.75, 30), 255);
        QCOMPARE(alphaAt(image, 30, 10.25), 255);
        // 9.75 is just outside the left edge, and 50.25 just below the bottom edge. Nothing may be
        // drawn there, so the stroke lies wholly inside the rectangle.
        QCOMPARE(alphaAt(image, 9.75, 30), 0); // nothing outside
        QCOMPARE(alphaAt(image, 30, 50.25), 0);
        // 11.5 is the second column in: it stays empty, so the band is one logical pixel wide.
        QCOMPARE(alphaAt(image, 11.5, 30), 0); // and only one pixel wide
        QCOMPARE(alphaAt(image, 30, 30), 0);
        // With a radius of 12, the corner pixel lies outside the curved band and stays empty.
        QCOMPARE(alphaAt(image, 10.5, 10.5), 0); // the corner is rounded
    }

    // Parts of a translucent layer cover each other before the layer is made translucent.
    void layerComposesBeforeItsOpacity() {
        // Runs at 1x and 2x. The layer draws blue over columns 0 to 30 and red over columns 10 to
        // 40, so they overlap from 10 to 30. The whole layer is then laid over white at 0.5.
        for (const qreal dpr : {1.0, 2.0}) {
            QImage image = transparentImage(40, 20, dpr);
            image.fill(Qt::white);
            QPainter painter(&image);
            Paint::layer(painter, QRectF(0, 0, 40, 20), 0.5, [](QPainter& p) {
                p.fillRect(QRectF(0, 0, 30, 20), Qt::blue);
                p.fillRect(QRectF(10, 0, 30, 20), Qt::red);
            });
            painter.end();
            // Blue at half over white gives (127, 127, 255), with 2 steps of leeway for rounding.
            FERNHOLM_COMPARE_COLOR(test::sample(image, QPointF(5, 10)), QColor(127, 127, 255), 2);
            // Where the fills overlap, only red shows at half strength. If each fill were made
            // translucent on its own, blue would show through the red there.
            FERNHOLM_COMPARE_COLOR(test::sample(image, QPointF(20, 10)), QColor(255, 127, 127), 2); // no blue
            FERNHOLM_COMPARE_COLOR(test::sample(image, QPointF(35, 10)), QColor(255, 127, 127), 2);
        }
    }

    // A widget rendered into an image of another pixel ratio than its screen's gets its layers,
    // symbols and shadows at the image's resolution: an edge at a half pixel stays sharp at 2x.
    void layersFollowTheTargetsResolution() {
        // Fills logical width 10.5 inside a half-opacity layer. At 2x that is exactly 21 device
        // pixels, so the edge falls between two device pixels.
        class Halves : public QWidget {
        protected:
            void paintEvent(QPaintEvent*) override {
                QPainter painter(this);
                Paint::layer(painter, QRectF(rect()), 0.5,
                             [](QPainter& p) { p.fillRect(QRectF(0, 0, 10.5, 10), Qt::black); });
            }
        } widget;
        widget.resize(20, 10);
        // Renders the 20 × 10 widget into a 2x image through test::render, whatever ratio its
        // screen has.
        const QImage image = test::render(&widget, ColorScheme::light, 2.0, false);
        // Device pixel 20, at logical 10.25, is fully covered black at 0.5 opacity, so alpha is
        // 128 within 2. A layer drawn at 1x and then scaled up would blur this column.
        QVERIFY(qAbs(test::sample(image, QPointF(10.25, 5)).alpha() - 128) <= 2);
        // Device pixel 21, at logical 10.75, lies past the edge and must stay empty. A layer made
        // at 1x would have spread the half pixel across both device pixels.
        QCOMPARE(test::sample(image, QPointF(10.75, 5)).alpha(), 0);
    }

    // Translucent outlines and small shapes reach the raster engine as kept images or in pieces;
    // they give exactly the pixels of the whole shape filled at once, over a background that
    // shows any pixel blended twice or missed.
    void outlineInPiecesIsTheWholeBand_data() {
        // Each row gives the outline's outer rectangle, corner radius, band width, pixel ratio,
        // colour, and an optional clip.
        QTest::addColumn<QRectF>("outer");
        QTest::addColumn<qreal>("radius");
        QTest::addColumn<qreal>("width");
        QTest::addColumn<qreal>("dpr");
        QTest::addColumn<QColor>("color");
        QTest::addColumn<QRectF>("clip");
        // Alpha 24 of 255 is faint enough that any pixel blended twice or missed differs from the
        // one-pass fill.
        const QColor hairline(20, 30, 40, 24);
        // An empty QRectF() means no clip, because the slot sets a clip only for rectangles that
        // are not null.
        QTest::newRow("card") << QRectF(8, 8, 400, 900) << 14.0 << 1.0 << 1.0 << hairline << QRectF();
        QTest::newRow("card at 2x") << QRectF(8, 8, 400, 900) << 14.0 << 1.0 << 2.0 << hairline << QRectF();
        QTest::newRow("card at 4x") << QRectF(3, 5, 120, 200) << 10.0 << 1.0 << 4.0 << hairline << QRectF();
        // A 1,500-pixel-tall outline, taller than the row name's strip, with every other setting
        // that of a plain card.
        QTest::newRow("taller than a strip") << QRectF(0, 0, 90, 1500) << 8.0 << 1.0 << 1.0 << hairline << QRectF();
        QTest::newRow("thick, large corners") << QRectF(6, 6, 300, 420) << 40.0 << 3.0 << 1.0 << hairline << QRectF();
        QTest::newRow("square corners") << QRectF(6, 6, 200, 300) << 0.0 << 1.0 << 1.0 << hairline << QRectF();
        QTest::newRow("half a pixel at 2x") << QRectF(6, 6, 200, 300) << 12.0 << 0.5 << 2.0 << hairline << QRectF();
        // The clip starts at 300.5, half a pixel off the grid, and crosses only the left side of
        // the band.
        QTest::newRow("clipped") << QRectF(8, 8, 400, 900) << 14.0 << 1.0 << 1.0 << hairline
                                 << QRectF(0, 300.5, 120, 75);
        // This clip is 30 × 17 around the top-right corner of a card at 2x, so it cuts through the
        // corner curve.
        QTest::newRow("clipped across a corner")
            << QRectF(8, 8, 400, 900) << 14.0 << 1.0 << 2.0 << hairline << QRectF(390, 0, 30, 17);
        QTest::newRow("close to a capsule") << QRectF(6, 6, 300, 40) << 16.0 << 1.0 << 1.0 << hairline << QRectF();
        QTest::newRow("off the pixel grid") << QRectF(6.5, 6, 200, 300) << 12.0 << 1.0 << 1.0 << hairline << QRectF();
        QTest::newRow("at 1.5x") << QRectF(6, 6, 200, 300) << 12.0 << 1.0 << 1.5 << hairline << QRectF();
        // The same card with an opaque colour, so the comparison also holds when nothing is
        // translucent.
        QTest::newRow("opaque") << QRectF(8, 8, 400, 900) << 14.0 << 1.0 << 1.0 << QColor(20, 30, 40) << QRectF();
    }

    void outlineInPiecesIsTheWholeBand() {
        QFETCH(QRectF, outer);
        QFETCH(qreal, radius);
        QFETCH(qreal, width);
        QFETCH(qreal, dpr);
        QFETCH(QColor, color);
        QFETCH(QRectF, clip);
        // The image is the outline's right and bottom, truncated to whole pixels, plus 8. For
        // example, the card (8, 8, 400, 900) gives 416 × 916 logical pixels.
        const QSize size(int(outer.right()) + 8, int(outer.bottom()) + 8);
        QImage pieces = stripedImage(size, dpr);
        // Both images start from the same stripes, so any pixel that differs afterwards comes from
        // the drawing.
        QImage whole = pieces.copy();
        {
            QPainter painter(&pieces);
            // Both painters get the same clip, so the helper is compared with a fill clipped the
            // same way.
            if (!clip.isNull()) {
                painter.setClipRect(clip);
            }
            // This painter has no render hint set, while the reference below turns on
            // antialiasing. The helper must give the antialiased pixels whatever hints its caller
            // has left.
            Paint::strokeInside(painter, outer, radius, color, width);
        }
        {
            QPainter painter(&whole);
            painter.setRenderHint(QPainter::Antialiasing);
            if (!clip.isNull()) {
                painter.setClipRect(clip);
            }
            // The band is the outer rounded rectangle plus the same shape inset by the width, with
            // its radius reduced by the width and floored at 0. The odd-even fill leaves only the
            // ring between them. For example, radius 14 and width 1 give an inner rectangle (9, 9,
            // 398, 898) with radius 13.
            QPainterPath band = Paint::roundedRect(outer, radius);
            band.addPath(
                Paint::roundedRect(outer.adjusted(width, width, -width, -width), std::max(0.0, radius - width)));
            band.setFillRule(Qt::OddEvenFill);
            painter.fillPath(band, color);
        }
        // Exact equality with no tolerance: any difference at all fails.
        QCOMPARE(firstDifference(pieces, whole), QPoint(-1, -1));
        // The striped image is built again and must differ from the drawn one. If both sides drew
        // nothing, for example behind a clip that missed the band, the first comparison would pass
        // alone.
        QVERIFY(pieces != stripedImage(size, dpr)); // it drew
    }

    void smallShapeInPiecesIsTheWholeShape_data() {
        QTest::addColumn<QRectF>("rect");
        QTest::addColumn<qreal>("dpr");
        QTest::addColumn<qreal>("opacity");
        // Each row gives the capsule's rectangle, the pixel ratio and the painter's opacity.
        QTest::newRow("pill") << QRectF(10, 10, 72, 22) << 1.0 << 1.0;
        QTest::newRow("pill at 2x") << QRectF(10, 10, 72, 22) << 2.0 << 1.0;
        QTest::newRow("pill between pixels") << QRectF(10.3, 9.6, 72, 22) << 1.0 << 1.0;
        QTest::newRow("pill at 1.25x") << QRectF(10, 10, 72, 22) << 1.25 << 1.0;
        QTest::newRow("pill at 1.5x") << QRectF(10, 10, 72, 22) << 1.5 << 1.0;
        // A fractional pixel ratio combined with a position off the grid.
        QTest::newRow("pill at 1.75x between pixels") << QRectF(10.3, 9.6, 72, 22) << 1.75 << 1.0;
        QTest::newRow("tall chip") << QRectF(4, 4, 40, 34) << 1.0 << 1.0;
        // At 10 pixels high the capsule has the row name's one band.
        QTest::newRow("one band") << QRectF(10, 10, 60, 10) << 1.0 << 1.0;
        // 50 pixels high, more than the row name allows for pieces.
        QTest::newRow("too tall for pieces") << QRectF(10, 10, 60, 50) << 1.0 << 1.0;
        // The one row that draws an opaque colour and gets its translucency from the painter's
        // opacity instead.
        QTest::newRow("opaque at half opacity") << QRectF(10, 10, 72, 22) << 1.0 << 0.5;
    }

    void smallShapeInPiecesIsTheWholeShape() {
        QFETCH(QRectF, rect);
        QFETCH(qreal, dpr);
        QFETCH(qreal, opacity);
        // Rows at full opacity use red with alpha 60. The half-opacity row uses opaque red, so
        // translucency then comes only from QPainter::setOpacity.
        const QColor color = opacity < 1 ? QColor(200, 40, 40) : QColor(200, 40, 40, 60);
        // The image is the capsule's right and bottom in whole pixels, plus 6 pixels of stripes.
        const QSize size(int(rect.right()) + 6, int(rect.bottom()) + 6);
        QImage pieces = stripedImage(size, dpr);
        QImage whole = pieces.copy();
        {
            QPainter painter(&pieces);
            // The opacity is set on both painters, so the helper must give the same result as a
            // direct fill under a painter opacity.
            painter.setOpacity(opacity);
            Paint::fill(painter, Paint::capsule(rect), color);
        }
        {
            QPainter painter(&whole);
            painter.setOpacity(opacity);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.fillPath(Paint::capsule(rect), color);
        }
        // Exact, pixel for pixel, at every ratio and offset in the rows.
        QCOMPARE(firstDifference(pieces, whole), QPoint(-1, -1));
    }

    // An outline over the opaque ground of its card is drawn in pieces (corners from a kept image,
    // sides as rectangles, the tall ones opaque): the pixels of the whole band over that ground,
    // whatever lies around the card.
    void outlineOverItsGroundIsTheWholeBand_data() {
        // The same kind of rows as the translucent outline slot, without a colour: the ground and
        // hairline colours are fixed in the slot itself.
        QTest::addColumn<QRectF>("outer");
        QTest::addColumn<qreal>("radius");
        QTest::addColumn<qreal>("width");
        QTest::addColumn<qreal>("dpr");
        QTest::addColumn<QRectF>("clip");
        QTest::newRow("card") << QRectF(8, 8, 400, 900) << 20.0 << 1.0 << 1.0 << QRectF();
        QTest::newRow("card at 2x") << QRectF(8, 8, 400, 900) << 20.0 << 1.0 << 2.0 << QRectF();
        QTest::newRow("panel at 2x") << QRectF(8, 8, 400, 500) << 24.0 << 1.0 << 2.0 << QRectF();
        QTest::newRow("card at 4x") << QRectF(3, 5, 120, 200) << 10.0 << 1.0 << 4.0 << QRectF();
        QTest::newRow("thick, large corners") << QRectF(6, 6, 300, 420) << 40.0 << 3.0 << 1.0 << QRectF();
        QTest::newRow("square corners") << QRectF(6, 6, 200, 300) << 0.0 << 1.0 << 1.0 << QRectF();
        QTest::newRow("half a pixel at 2x") << QRectF(6, 6, 200, 300) << 12.0 << 0.5 << 2.0 << QRectF();
        QTest::newRow("clipped") << QRectF(8, 8, 400, 900) << 14.0 << 1.0 << 1.0 << QRectF(0, 300.5, 120, 75);
        QTest::newRow("clipped across a corner")
            << QRectF(8, 8, 400, 900) << 14.0 << 1.0 << 2.0 << QRectF(390, 0, 30, 17);
        // A 16 × 16 box with radius 4 at 2x, small enough that its corners nearly meet.
        QTest::newRow("a check box") << QRectF(4, 4, 16, 16) << 4.0 << 1.0 << 2.0 << QRectF();
        QTest::newRow("close to a capsule") << QRectF(6, 6, 300, 40) << 16.0 << 1.0 << 1.0 << QRectF();
        QTest::newRow("off the pixel grid") << QRectF(6.5, 6, 200, 300) << 12.0 << 1.0 << 1.0 << QRectF();
        QTest::newRow("at 1.5x") << QRectF(6, 6, 200, 300) << 12.0 << 1.0 << 1.5 << QRectF();
    }
    void outlineOverItsGroundIsTheWholeBand() {
        QFETCH(QRectF, outer);
        QFETCH(qreal, radius);
        QFETCH(qreal, width);
        QFETCH(qreal, dpr);
        QFETCH(QRectF, clip);
        // A near-white opaque ground; the outline below has alpha 24 of 255.
        const QColor ground(252, 251, 249);
        const QColor hairline(20, 30, 40, 24);
        const QSize size(int(outer.right()) + 8, int(outer.bottom()) + 8);
        const QImage striped = stripedImage(size, dpr);
        QImage pieces = striped.copy();
        QImage whole = striped.copy();
        // Both images get the ground and the clip in the same steps; only the outline call
        // differs.
        for (QImage* image : {&pieces, &whole}) {
            QPainter painter(image);
            painter.setRenderHint(QPainter::Antialiasing);
            // The ground is filled before the clip is set, so only the outline is clipped, just as
            // a card's fill would already be on screen.
            painter.fillPath(Paint::roundedRect(outer, radius), ground);
            if (!clip.isNull()) {
                painter.setClipRect(clip);
            }
            if (image == &pieces) {
                // The ground colour is also passed to the helper, which the comparison with a
                // plain antialiased band requires to match pixel for pixel.
                Paint::strokeInside(painter, outer, radius, hairline, width, ground);
            } else {
                // The reference band is built the same way as in the translucent outline slot: the
                // outer shape, plus the shape inset by the width with its radius reduced by the
                // width, filled odd-even.
                QPainterPath band = Paint::roundedRect(outer, radius);
                band.addPath(
                    Paint::roundedRect(outer.adjusted(width, width, -width, -width), std::max(0.0, radius - width)));
                band.setFillRule(Qt::OddEvenFill);
                painter.fillPath(band, hairline);
            }
        }
        // On a failure the message gives the first differing pixel and both colours as #AARRGGBB.
        const QPoint at = firstDifference(pieces, whole);
        QVERIFY2(at == QPoint(-1, -1), qPrintable(QStringLiteral("(%1, %2): %3 against %4")
                                                      .arg(at.x())
                                                      .arg(at.y())
                                                      .arg(pieces.pixelColor(at).name(QColor::HexArgb),
                                                           whole.pixelColor(at).name(QColor::HexArgb))));
    }

    // A card, banner or chip over the page: its fill and its outline, with the pixels of the whole
    // fill and the whole outline over the same page within one step of colour per channel (a
    // capsule's outline is drawn as the colour it gives over the fill, which differs only where
    // the edge is antialiased). The theme's colours, light and dark, at 1x and 2x.
    void outlinedShapes_data() {
        // Each row gives the shape's rectangle, radius and pixel ratio, and the page, fill and
        // edge colours resolved for one scheme.
        QTest::addColumn<QRectF>("outer");
        QTest::addColumn<qreal>("radius");
        QTest::addColumn<qreal>("dpr");
        QTest::addColumn<QColor>("page");
        QTest::addColumn<QColor>("fill");
        QTest::addColumn<QColor>("edge");
        // The shapes are crossed with two schemes and two ratios: five shapes × 2 × 2 gives 20
        // rows, named for example "card, dark, 2x".
        for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
            const char* name = scheme == ColorScheme::light ? "light" : "dark";
            const QColor panel = Theme::panel.resolve(scheme);
            for (const qreal dpr : {1.0, 2.0}) {
                QTest::addRow("card, %s, %gx", name, dpr)
                    << QRectF(8, 8, 400, 300) << Theme::cardRadius << dpr << panel << Theme::surface.resolve(scheme)
                    << Theme::cardEdge.resolve(scheme);
                QTest::addRow("warning strip, %s, %gx", name, dpr)
                    << QRectF(8, 8, 500, 64) << Theme::bannerRadius << dpr << panel << Theme::warningBg.resolve(scheme)
                    << Theme::warningEdge.resolve(scheme);
                QTest::addRow("critical card, %s, %gx", name, dpr)
                    << QRectF(8, 8, 400, 200) << Theme::cardRadius << dpr << panel
                    << Theme::criticalCard.resolve(scheme) << Theme::criticalEdge.resolve(scheme);
                // A radius of 13 on a 26-pixel-high chip is half its height, so the chip is a
                // capsule.
                QTest::addRow("chip, %s, %gx", name, dpr)
                    << QRectF(8, 8, 180, 26) << 13.0 << dpr << panel << Theme::surface.resolve(scheme)
                    << Theme::hairline.resolve(scheme);
                // The chip moved to (8.3, 7.6), so no edge lies on the pixel grid.
                QTest::addRow("chip between pixels, %s, %gx", name, dpr)
                    << QRectF(8.3, 7.6, 180, 26) << 13.0 << dpr << panel << Theme::surface.resolve(scheme)
                    << Theme::hairline.resolve(scheme);
            }
        }
    }
    void outlinedShapes() {
        QFETCH(QRectF, outer);
        QFETCH(qreal, radius);
        QFETCH(qreal, dpr);
        QFETCH(QColor, page);
        QFETCH(QColor, fill);
        QFETCH(QColor, edge);
        // Starts transparent, then the opaque page colour is filled, so both images begin as the
        // bare page.
        QImage drawn = transparentImage(int(outer.right()) + 8, int(outer.bottom()) + 8, dpr);
        drawn.fill(page);
        QImage whole = drawn.copy();
        {
            QPainter painter(&drawn);
            // The helper draws the fill and its outline in one call.
            Paint::outlined(painter, outer, radius, fill, edge);
        }
        {
            QPainter painter(&whole);
            painter.setRenderHint(QPainter::Antialiasing);
            // The reference fills the whole shape, then lays a 1-pixel band in the edge colour
            // over it. The inner shape is inset by 1 with its radius reduced by 1.
            painter.fillPath(Paint::roundedRect(outer, radius), fill);
            QPainterPath band = Paint::roundedRect(outer, radius);
            band.addPath(Paint::roundedRect(outer.adjusted(1, 1, -1, -1), radius - 1));
            band.setFillRule(Qt::OddEvenFill);
            painter.fillPath(band, edge);
        }
        // Up to one step per channel is allowed, because the helper may draw a capsule's edge as
        // the colour it gives over the fill, which differs from the reference only where the edge
        // is antialiased.
        const int worst = stepsApart(drawn, whole);
        QVERIFY2(worst <= 1, qPrintable(QStringLiteral("%1 steps apart").arg(worst)));
        // The centre must be the fill colour exactly: the edge must not reach the middle.
        FERNHOLM_COMPARE_COLOR(test::sample(drawn, outer.center()), fill, 0);
        // Only for rows whose top lies on a whole pixel. For the chip at y = 7.6, a quarter pixel
        // below the top falls on a partly covered pixel.
        if (outer.top() == std::floor(outer.top())) {
            // On the straight top edge, the outline's pixel is the edge laid over the fill, not
            // over the page, within one step.
            FERNHOLM_COMPARE_COLOR(test::sample(drawn, QPointF(outer.center().x(), outer.top() + 0.25)),
                                   test::over(edge, fill), 1);
        }
    }

    // A small shape is drawn from images kept for its size, colours and device pixel ratio: a pill
    // or a chip painted in one scheme and ratio, then in the other scheme, at another ratio and
    // back, is each time the shape filled whole in that scheme and ratio (a chip's outline within
    // one step of colour where it is antialiased, as the outlined shapes above).
    void aKeptShapeFollowsTheSchemeAndTheRatio_data() {
        // Each row is a shape kind and the channel steps it may be apart from the whole fill: 0
        // for the pill, 1 for the outlined chip.
        QTest::addColumn<bool>("chip");
        QTest::addColumn<int>("steps");
        QTest::newRow("a status pill") << false << 0;
        QTest::newRow("a workbench chip") << true << 1;
    }
    void aKeptShapeFollowsTheSchemeAndTheRatio() {
        QFETCH(bool, chip);
        QFETCH(int, steps);
        // A widget that paints the same shape either through the helpers (whole false) or as plain
        // antialiased fills (whole true), so the two can be rendered at the same scheme and ratio
        // and compared.
        class Shape : public QWidget {
        public:
            bool chip = false;
            bool whole = false;

        protected:
            void paintEvent(QPaintEvent*) override {
                QPainter painter(this);
                // The panel is filled first, so each shape is compared over an opaque ground of
                // its scheme.
                painter.fillRect(rect(), Theme::panel.on(this));
                // A 72 × 22 shape at (3, 2) inside the 80 × 28 widget, leaving a margin of panel
                // on every side.
                const QRectF bounds(3, 2, 72, 22);
                if (!whole) {
                    if (chip) {
                        // A radius of half the height, 11, makes the outlined chip a capsule.
                        Paint::outlined(painter, bounds, bounds.height() / 2, Theme::surface.on(this),
                                        Theme::hairline.on(this));
                    } else {
                        Paint::fill(painter, Paint::capsule(bounds), Theme::greenBg.on(this));
                    }
                    // The helper path ends here; only the whole path below turns on antialiasing.
                    return;
                }
                painter.setRenderHint(QPainter::Antialiasing);
                if (chip) {
                    painter.fillPath(Paint::roundedRect(bounds, bounds.height() / 2), Theme::surface.on(this));
                    QPainterPath band = Paint::roundedRect(bounds, bounds.height() / 2);
                    // Inset by 1 with radius 10, so the reference band is one pixel wide, as in
                    // outlinedShapes.
                    band.addPath(Paint::roundedRect(bounds.adjusted(1, 1, -1, -1), bounds.height() / 2 - 1));
                    band.setFillRule(Qt::OddEvenFill);
                    painter.fillPath(band, Theme::hairline.on(this));
                } else {
                    painter.fillPath(Paint::capsule(bounds), Theme::greenBg.on(this));
                }
            }
        } shape;
        // Set before any render, so every look in the loop draws the row's shape.
        shape.chip = chip;
        shape.resize(80, 28);
        // Light 1x, dark 1x, dark 2x, light 2x, light 1x, dark 2x: the looks change scheme and
        // ratio one at a time and come back to earlier ones, so an image kept for one look and
        // shown in another would fail a comparison.
        const QList<std::pair<ColorScheme, qreal>> looks{{ColorScheme::light, 1.0}, {ColorScheme::dark, 1.0},
                                                         {ColorScheme::dark, 2.0},  {ColorScheme::light, 2.0},
                                                         {ColorScheme::light, 1.0}, {ColorScheme::dark, 2.0}};
        for (const auto& [scheme, dpr] : looks) {
            // For each look the same widget is rendered twice, once through the helpers and once
            // whole, at the same scheme and ratio.
            shape.whole = false;
            const QImage kept = test::render(&shape, scheme, dpr);
            shape.whole = true;
            const QImage whole = test::render(&shape, scheme, dpr);
            const int apart = stepsApart(kept, whole);
            QVERIFY2(apart <= steps, qPrintable(QStringLiteral("%1 at %2x: %3 steps apart")
                                                    .arg(scheme == ColorScheme::light ? "light" : "dark")
                                                    .arg(dpr)
                                                    .arg(apart)));
        }
        // One more pair of helper renders, to check that the scheme reaches the shape itself.
        shape.whole = false;
        const QImage light = test::render(&shape, ColorScheme::light, 1.0);
        const QImage dark = test::render(&shape, ColorScheme::dark, 1.0);
        // The shape itself changes with the scheme, not only the panel around it.
        QVERIFY(test::sample(light, QPointF(40, 13)) != test::sample(dark, QPointF(40, 13)));
        QVERIFY(test::sample(light, QPointF(40, 2.5)) != test::sample(dark, QPointF(40, 2.5)));
    }

    // A picture records the shapes whole: played back at another scale, images or pieces made
    // for the recording's pixels would meet off the pixel grid.
    void aPictureRecordsShapesWhole() {
        // The recording is made at 1x and then played at 1.5x, where any image or piece fitted to
        // the recording's pixels would no longer meet the grid.
        QPicture picture;
        {
            QPainter painter(&picture);
            Paint::strokeInside(painter, QRectF(8, 8, 400, 900), 14, QColor(20, 30, 40, 24), 1);
            Paint::fill(painter, Paint::capsule(QRectF(10, 10, 72, 22)), QColor(200, 40, 40, 60));
        }
        // A 640 × 1400 striped image at 1x, which holds the card scaled by 1.5 (up to 612 × 1362).
        QImage played = stripedImage(QSize(640, 1400), 1.0);
        QImage whole = played.copy();
        {
            QPainter painter(&played);
            // Both painters are scaled by 1.5, so playback and reference share one transform.
            painter.scale(1.5, 1.5);
            painter.drawPicture(0, 0, picture);
        }
        {
            QPainter painter(&whole);
            painter.scale(1.5, 1.5);
            painter.setRenderHint(QPainter::Antialiasing);
            QPainterPath band = Paint::roundedRect(QRectF(8, 8, 400, 900), 14);
            // The inner shape of the band is written out: the outer rectangle inset by the width
            // 1, with radius 14 − 1 = 13.
            band.addPath(Paint::roundedRect(QRectF(9, 9, 398, 898), 13));
            band.setFillRule(Qt::OddEvenFill);
            painter.fillPath(band, QColor(20, 30, 40, 24));
            painter.fillPath(Paint::capsule(QRectF(10, 10, 72, 22)), QColor(200, 40, 40, 60));
        }
        // Playback must equal the whole fills pixel for pixel at the new scale.
        QCOMPARE(firstDifference(played, whole), QPoint(-1, -1));
    }

    // A child widget painted into its window's image, only part of it exposed: the system clip and
    // the redirection offset are in play, and the shapes still meet the whole shape's pixels.
    void piecesInAPartlyExposedWidget_data() {
        // Each row gives the pixel ratio and the exposed part of the card, in the card's own
        // coordinates.
        QTest::addColumn<qreal>("dpr");
        QTest::addColumn<QRect>("exposed");
        QTest::newRow("middle") << 1.0 << QRect(0, 140, 300, 90);
        QTest::newRow("a corner at 2x") << 2.0 << QRect(180, 0, 80, 25);
        // A 30-pixel strip across the top of the card: the row name's two bands.
        QTest::newRow("two bands") << 1.0 << QRect(0, 0, 300, 30);
    }

    void piecesInAPartlyExposedWidget() {
        QFETCH(qreal, dpr);
        QFETCH(QRect, exposed);
        // Paints one translucent card outline and one capsule, either through the helpers or as
        // whole antialiased fills, chosen by m_whole.
        class Card : public QWidget {
        public:
            explicit Card(bool whole, QWidget* parent) : QWidget(parent), m_whole(whole) {}

        protected:
            void paintEvent(QPaintEvent*) override {
                QPainter painter(this);
                // The outline sits 4 pixels inside the card: a 300 × 420 card gives (4, 4, 292,
                // 412).
                const QRectF outer = QRectF(rect()).adjusted(4, 4, -4, -4);
                const QColor color(20, 30, 40, 30);
                const QRectF pill(30, 12, 70, 22);
                if (m_whole) {
                    painter.setRenderHint(QPainter::Antialiasing);
                    QPainterPath band = Paint::roundedRect(outer, 14);
                    band.addPath(Paint::roundedRect(outer.adjusted(1, 1, -1, -1), 13));
                    band.setFillRule(Qt::OddEvenFill);
                    painter.fillPath(band, color);
                    painter.fillPath(Paint::capsule(pill), color);
                } else {
                    Paint::strokeInside(painter, outer, 14, color, 1);
                    Paint::fill(painter, Paint::capsule(pill), color);
                }
            }

        private:
            bool m_whole;
        };
        // Index 0 holds the helper render and index 1 the whole render.
        QImage images[2];
        for (const bool whole : {false, true}) {
            QWidget window;
            window.resize(340, 460);
            // The card sits at (17, 23), an offset that is not a multiple of any band, so the
            // redirection offset must be applied correctly.
            auto* card = new Card(whole, &window);
            card->setGeometry(17, 23, 300, 420);
            QImage image = stripedImage(window.size(), dpr);
            // Only the exposed region, moved into window coordinates, is painted. Outside it both
            // images keep the same stripes, so they still compare equal there.
            window.render(&image, QPoint(), QRegion(exposed.translated(card->pos())));
            images[whole ? 1 : 0] = image;
        }
        // The helper render must match the whole render exactly, including the pixels that the
        // clip cuts.
        QCOMPARE(firstDifference(images[0], images[1]), QPoint(-1, -1));
        // The render changed the stripes, so the exposed region was painted at all.
        QVERIFY(images[0] != stripedImage(QSize(340, 460), dpr));
    }

    // Work that waits runs on a pool of its own: with as much of it under way as Qt's global pool
    // has threads, a large translucent fill, which the raster engine splits across the global
    // pool and waits for, still paints at once.
    void paintingIsNotHeldUpByWaitingWork() {
        // As many blocking tasks as the global pool has threads, enough to occupy every one of its
        // threads if they ran there.
        const int waiting = QThreadPool::globalInstance()->maxThreadCount();
        QSemaphore hold;
        QSemaphore started;
        QList<QFuture<void>> work;
        for (int i = 0; i < waiting; ++i) {
            // Each task signals that it has started, then blocks on hold until it is released. The
            // tasks go to blockingWork(), not the global pool.
            work << QtConcurrent::run(&blockingWork(), [&hold, &started] {
                started.release();
                hold.acquire();
            });
        }
        // Waits up to 30 seconds until every task has started, so all of them are holding their
        // threads before painting begins.
        QVERIFY(started.tryAcquire(waiting, 30'000));
        // Should the fill wait for that work, the work is let go after a while and the test fails.
        std::atomic<bool> letGo = false;
        QSemaphore painted;
        // If the paint does not finish within 20 seconds, the watchdog records it in letGo. Either
        // way it then releases all the tasks, so the test ends instead of hanging.
        std::thread watchdog([&] {
            if (!painted.tryAcquire(1, 20'000)) {
                letGo = true;
            }
            hold.release(waiting);
        });
        // A large image with a translucent fill: the kind of fill the slot's comment says the
        // raster engine splits across the global pool.
        QImage image(1000, 900, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            painter.fillRect(image.rect(), QColor(0, 0, 0, 40));
        }
        painted.release();
        // The watchdog is joined and every task finished before letGo is read, so its value is
        // final and no task outlives the semaphores.
        watchdog.join();
        for (QFuture<void>& future : work) {
            future.waitForFinished();
        }
        QVERIFY(!letGo);
        // Black at alpha 40 over white gives 255 × (1 − 40/255) = 215 in each channel.
        QCOMPARE(image.pixelColor(500, 450), QColor(215, 215, 215));
    }

    // A 20 × 20 square at (30, 30), shadowed with black at alpha 128, blur radius 3, and moved 4
    // pixels down.
    void softShadow() {
        QImage image = transparentImage(80, 80);
        QPainter painter(&image);
        QPainterPath square;
        square.addRect(30, 30, 20, 20);
        Paint::softShadow(painter, square, QColor(0, 0, 0, 128), 3, QPointF(0, 4));
        painter.end();

        // (40, 44) lies inside the moved square, which spans 34 to 54, so it has nearly the full
        // alpha of 128.
        const int centre = alphaAt(image, 40, 44);
        QVERIFY2(qAbs(centre - 128) <= 3, qPrintable(QString::number(centre))); // full inside, offset down
        // At the moved bottom edge, y = 54, the blur gives about half the alpha.
        const int edge = alphaAt(image, 40, 54);                                // at the moved bottom edge
        QVERIFY2(edge > 40 && edge < 90, qPrintable(QString::number(edge)));    // about half
        QVERIFY(alphaAt(image, 40, 60) < edge);                                 // fading outwards
        // y = 66 is 12 pixels past the moved edge, more than three blur radii of 3, so nothing
        // remains there.
        QCOMPARE(alphaAt(image, 40, 66), 0);                                    // gone past three radii
        // Columns 20 and 59 lie equally far outside the left and right edges at 30 and 50, so
        // equal alphas show that the blur is symmetric.
        QCOMPARE(alphaAt(image, 20, 44), alphaAt(image, 59, 44));               // symmetric
        // y = 31 is 3 pixels above the moved top at 34, and y = 49 is well inside, so the shadow
        // really moved down.
        QVERIFY(alphaAt(image, 40, 31) < alphaAt(image, 40, 49) / 2);           // pushed down
        // The colour without alpha is 0: the shadow is black, not tinted.
        QCOMPARE(test::sample(image, QPointF(40, 44)).rgb() & 0xFFFFFF, 0u);    // in its colour
    }

    // A blur radius of 0 must give a hard-edged copy of the square moved by (2, 2), which then
    // covers 12 to 22.
    void shadowWithoutBlur() {
        QImage image = transparentImage(40, 40);
        QPainter painter(&image);
        QPainterPath square;
        square.addRect(10, 10, 10, 10);
        Paint::softShadow(painter, square, Qt::black, 0, QPointF(2, 2));
        // A transparent shadow, here with blur, must paint nothing.
        Paint::softShadow(painter, square.translated(15, 0), Qt::transparent, 3, QPointF());
        painter.end();
        // 12.5 is inside the moved square and fully covered.
        QCOMPARE(alphaAt(image, 12.5, 12.5), 255);
        // 21.5 is inside the moved square's far corner, fully covered with no blur.
        QCOMPARE(alphaAt(image, 21.5, 21.5), 255);
        // 11.5 is left of the moved square's edge at 12, so nothing spills back to the original
        // position.
        QCOMPARE(alphaAt(image, 11.5, 11.5), 0);
        // (30, 15) lies inside the square moved to 25 to 35, which was shadowed in a transparent
        // colour, so it stays empty.
        QCOMPARE(alphaAt(image, 30, 15), 0);
    }

    // Each row gives a text, a string whose width plus one pixel sets the layout width, a line cap
    // (0 for none), the lines expected, and whether the text was cut.
    void textLines_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("fitsOneLine"); // the width is this text's width, plus a pixel
        QTest::addColumn<int>("maxLines");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("truncated");
        const QString ellipsis(QChar(0x2026));
        QTest::newRow("wraps at words") << QStringLiteral("alpha beta gamma") << QStringLiteral("alpha beta") << 0
                                        << QStringList{"alpha beta", "gamma"} << false;
        QTest::newRow("cap not reached") << QStringLiteral("alpha beta gamma") << QStringLiteral("alpha beta") << 2
                                         << QStringList{"alpha beta", "gamma"} << false;
        // The width is that of "one two four", yet each line break starts a new line, and the
        // blank line between two breaks is kept as an empty line.
        QTest::newRow("line breaks count") << QStringLiteral("one\ntwo\n\nfour") << QStringLiteral("one two four") << 0
                                           << QStringList{"one", "two", "", "four"} << false;
        // An empty text gives no lines and is not cut, even with a cap of 3.
        QTest::newRow("empty") << QString() << QStringLiteral("x") << 3 << QStringList{} << false;
        // A word wider than the line is broken inside the word, not pushed past the width.
        QTest::newRow("a long word breaks inside")
            << QStringLiteral("abcdefghij") << QStringLiteral("abcde") << 0 << QStringList{"abcde", "fghij"} << false;
        // The width fits "word word…", so with a cap of 2 the second line ends in an ellipsis and
        // the rest is dropped.
        QTest::newRow("two of three lines") << QStringLiteral("word word word word word word") << "word word" + ellipsis
                                            << 2 << QStringList{"word word", "word word" + ellipsis} << true;
        QTest::newRow("one line elided") << QStringLiteral("alpha beta gamma") << "alpha beta" + ellipsis << 1
                                         << QStringList{"alpha beta" + ellipsis} << true;
        QTest::newRow("one line elided inside a word") << QStringLiteral("alphabetagamma") << "alphabeta" + ellipsis
                                                       << 1 << QStringList{"alphabeta" + ellipsis} << true;
        // The width fits the whole text, but the line break would make a second line, so with a
        // cap of 1 the first line is cut with an ellipsis.
        QTest::newRow("a line break cuts one line") << QStringLiteral("short\nmore") << QStringLiteral("short and more")
                                                    << 1 << QStringList{"short" + ellipsis} << true;
        QTest::newRow("a line break cuts the last line")
            << QStringLiteral("one\ntwo\nthree") << QStringLiteral("one two three") << 2
            << QStringList{"one", "two" + ellipsis} << true;
        // A single trailing line break adds no line, so nothing is cut at a cap of 1.
        QTest::newRow("trailing line break cuts nothing")
            << QStringLiteral("short\n") << QStringLiteral("short") << 1 << QStringList{"short"} << false;
    }

    void textLines() {
        QFETCH(QString, text);
        QFETCH(QString, fitsOneLine);
        QFETCH(int, maxLines);
        QFETCH(QStringList, lines);
        QFETCH(bool, truncated);
        const QFont font = Fonts::sans(13);
        const qreal width = QFontMetricsF(font).horizontalAdvance(fitsOneLine) + 1;
        // The options are the line cap, then 4 pixels of spacing between lines, then the
        // alignment.
        const Text::Lines laid = Text::layout(text, font, width, {maxLines, 4, Qt::AlignLeft});
        QCOMPARE(laid.lines, lines);
        QCOMPARE(laid.truncated, truncated);
        const QFontMetricsF metrics(font);
        for (const QString& line : laid.lines) {
            // Each line, ellipsis included, fits within the width.
            QVERIFY2(metrics.horizontalAdvance(line) <= width, qPrintable(line));
        }
        const auto n = laid.lines.size();
        // The height is n line spacings plus 4 pixels between each pair of lines: two lines give 2
        // × lineSpacing + 4, and no lines give 0.
        QCOMPARE(laid.size.height(), n == 0 ? 0.0 : n * metrics.lineSpacing() + (n - 1) * 4.0);
    }

    // Short texts stay laid out between paints; a text laid out once and then again in another
    // font, width, line cap or line spacing is laid out for what it is asked the second time.
    void layoutFollowsWhatItIsAskedFor_data() {
        // Each row lays one text out twice: first with the first font, width, cap and spacing,
        // then with the second set.
        QTest::addColumn<QFont>("firstFont");
        QTest::addColumn<qreal>("firstWidth");
        QTest::addColumn<int>("firstCap");
        QTest::addColumn<qreal>("firstSpacing");
        QTest::addColumn<QFont>("font");
        QTest::addColumn<qreal>("width");
        QTest::addColumn<int>("cap");
        QTest::addColumn<qreal>("spacing");
        const QFont regular = Fonts::sans(13);
        // Only the size changes, from 13 to 20 pixels, so only a layout that takes the font into
        // account gives other lines.
        QTest::newRow("larger font") << regular << 200.0 << 0 << 0.0 << Fonts::sans(20) << 200.0 << 0 << 0.0;
        // Only the weight changes, to 700.
        QTest::newRow("bolder font") << regular << 200.0 << 1 << 0.0 << Fonts::sans(13, 700) << 200.0 << 1 << 0.0;
        QTest::newRow("narrower") << regular << 300.0 << 0 << 0.0 << regular << 120.0 << 0 << 0.0;
        QTest::newRow("fewer lines") << regular << 150.0 << 0 << 0.0 << regular << 150.0 << 2 << 0.0;
        QTest::newRow("one line") << regular << 150.0 << 0 << 0.0 << regular << 150.0 << 1 << 0.0;
        // Only the spacing between lines changes, to 6, which changes the height but not the
        // lines.
        QTest::newRow("more spacing") << regular << 150.0 << 0 << 0.0 << regular << 150.0 << 0 << 6.0;
    }

    void layoutFollowsWhatItIsAskedFor() {
        QFETCH(QFont, firstFont);
        QFETCH(qreal, firstWidth);
        QFETCH(int, firstCap);
        QFETCH(qreal, firstSpacing);
        QFETCH(QFont, font);
        QFETCH(qreal, width);
        QFETCH(int, cap);
        QFETCH(qreal, spacing);
        // A text of its own for each row, so that nothing laid out before comes into it.
        const QString text = QStringLiteral("%1: only placeholders leave this computer, and what you wrote stays here "
                                            "with the values it held.")
                                 .arg(QString::fromLatin1(QTest::currentDataTag()));
        // The rules any layout must keep: at least one line; no more than the cap unless the cap
        // is 0; marked cut exactly when the lines, joined by spaces, come out shorter than the
        // text; every line within the width; and a height of n line spacings plus (n − 1) ×
        // spacing.
        const auto check = [&text](const Text::Lines& laid, const QFont& font, qreal width, int cap, qreal spacing) {
            const QFontMetricsF metrics(font);
            const auto n = laid.lines.size();
            QVERIFY(n >= 1);
            QVERIFY(cap == 0 || n <= cap);
            QCOMPARE(laid.truncated, laid.lines.join(QLatin1Char(' ')).size() < text.size());
            for (const QString& line : laid.lines) {
                QVERIFY2(metrics.horizontalAdvance(line) <= width, qPrintable(line));
            }
            QCOMPARE(laid.size.height(), n * metrics.lineSpacing() + (n - 1) * spacing);
        };
        // Options given as the cap and spacing only, with the alignment left at its default.
        const Text::Lines first = Text::layout(text, firstFont, firstWidth, {firstCap, firstSpacing});
        check(first, firstFont, firstWidth, firstCap, firstSpacing);
        // If the first layout already failed, the slot stops there, so the second layout is not
        // blamed for it.
        if (QTest::currentTestFailed()) {
            return;
        }
        const Text::Lines second = Text::layout(text, font, width, {cap, spacing});
        check(second, font, width, cap, spacing);
        // The second layout must differ from the first in its lines or its size: a layout kept
        // from the first request and returned again would fail here.
        QVERIFY(second.lines != first.lines || second.size != first.size);
        // Asked again, the same.
        const Text::Lines again = Text::layout(text, font, width, {cap, spacing});
        QCOMPARE(again.lines, second.lines);
        QCOMPARE(again.size, second.size);
    }

    void longParagraphs_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("isLong");
        // A paragraph of exactly Text::longParagraph units, the greatest length that is not yet
        // long.
        const QString limit(Text::longParagraph, u'a');
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("at the limit") << limit << false;
        QTest::newRow("one past it") << limit + u'a' << true;
        // A short paragraph first does not save the long one after it.
        QTest::newRow("past it after a short paragraph") << QStringLiteral("Hi\n") + limit + u'a' << true;
        // Each paragraph separator splits the text into two paragraphs of exactly the limit, so
        // neither is long: \n, \r\n, \r and U+2029.
        for (const QString& separator :
             {QStringLiteral("\n"), QStringLiteral("\r\n"), QStringLiteral("\r"), QString(QChar::ParagraphSeparator)}) {
            // The row name percent-encodes the separator, so "\n" shows as "%0A" in the test
            // output.
            QTest::addRow("split by %s", qPrintable(QString(separator).toUtf8().toPercentEncoding()))
                << limit + separator + limit << false;
        }
        // U+2028 separates lines, not paragraphs, so the limit plus one more unit is still one
        // long paragraph.
        QTest::newRow("a line separator splits no paragraph")
            << limit + QChar::LineSeparator + QStringLiteral("a") << true;
        // Spaces alone do not split paragraphs: limit + 1 spaces count as one long paragraph.
        QTest::newRow("spaces split no paragraph") << QString(Text::longParagraph + 1, u' ') << true;
    }

    void longParagraphs() {
        QFETCH(QString, text);
        QFETCH(bool, isLong);
        // The row's expectation is compared directly with Text::hasLongParagraph.
        QCOMPARE(Text::hasLongParagraph(text), isLong);
    }

    // Each row gives a text and whether shaping it may be skipped. Composed Latin, Greek, Cyrillic
    // and CJK text, and the separators, may skip it; combining marks, complex scripts, emoji,
    // joiners and variation selectors may not.
    void optionalShaping_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("optional");
        QTest::newRow("English") << QStringLiteral("Dear team, the invoice (No. 42) is due: 1,200 € – ok?") << true;
        QTest::newRow("Polish, composed") << QStringLiteral("Zażółć gęślą jaźń") << true;
        QTest::newRow("Greek and Cyrillic") << QStringLiteral("Ελληνικά Русский") << true;
        QTest::newRow("Vietnamese, composed") << QStringLiteral("Tiếng Việt") << true;
        QTest::newRow("Chinese and Japanese") << QStringLiteral("你好，世界。こんにちは") << true;
        QTest::newRow("paragraph and line separators")
            << QStringLiteral("a") + QChar::ParagraphSeparator + QChar::LineSeparator << true;
        QTest::newRow("a combining mark") << QStringLiteral("ge\u0328s\u0301") << false;
        QTest::newRow("Arabic") << QStringLiteral("مرحبا") << false;
        QTest::newRow("Hebrew") << QStringLiteral("שלום") << false;
        QTest::newRow("Devanagari") << QStringLiteral("नमस्ते") << false;
        QTest::newRow("Thai") << QStringLiteral("สวัสดี") << false;
        QTest::newRow("an emoji") << QStringLiteral("ok \U0001F44D") << false;
        QTest::newRow("a joiner") << QStringLiteral("a\u200Db") << false;
        QTest::newRow("a variation selector") << QStringLiteral("\u2764\uFE0F") << false;
        QTest::newRow("a combining kana mark") << QStringLiteral("\u304B\u3099") << false;
    }

    // A keystroke looks again only at the words around it: what it decides is what deciding the
    // whole paragraph anew decides.
    void shapingAfterAnEdit_data() {
        // Each row gives a text, a position, how many units are removed there, and what is put in
        // their place.
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("at");
        QTest::addColumn<int>("removed");
        QTest::addColumn<QString>("added");
        // A 30,000-unit prose text on one line, so the whole text is one long paragraph.
        const QString prose = test::UsersText::prose(30'000, test::UsersText::Breaks::oneLine).before;
        const int middle = int(prose.size() / 2);
        // The first high surrogate marks the first character outside the Basic Multilingual Plane,
        // such as an emoji. The QVERIFY requires the prose to have one.
        const int emoji = int(std::find_if(prose.cbegin(), prose.cend(), [](QChar c) { return c.isHighSurrogate(); }) -
                              prose.cbegin());
        QVERIFY(emoji < prose.size());
        // The first letter from U+05D0 to U+05EA marks the first Hebrew word. The QVERIFY requires
        // the prose to have one.
        const int hebrew = int(std::find_if(prose.cbegin(), prose.cend(),
                                            [](QChar c) { return c.unicode() >= 0x05D0 && c.unicode() <= 0x05EA; }) -
                               prose.cbegin());
        QVERIFY(hebrew < prose.size());
        // The search starts 2 units after the emoji, past its surrogate pair, so this is the first
        // space after it.
        const int space = int(prose.indexOf(u' ', emoji + 2));
        // 40 'x' followed by an emoji, repeated until the text reaches 15,000 units, so the text
        // has no spaces at all.
        QString chained; // no spaces, an emoji every 40 letters: the shaped runs reach into each other
        while (chained.size() < 15'000) {
            chained += QString(40, u'x') + test::shapedEmoji();
        }
        const QString base64 = test::base64Run(30'000);
        QTest::newRow("a letter into Polish prose") << prose << middle << 0 << QStringLiteral("ą");
        QTest::newRow("an emoji into prose") << prose << middle << 0 << test::shapedEmoji();
        QTest::newRow("an emoji beside an emoji") << prose << emoji << 0 << test::shapedEmoji();
        // Removing 2 units at the first surrogate deletes that whole surrogate pair.
        QTest::newRow("an emoji deleted") << prose << emoji << 2 << QString();
        QTest::newRow("the space after an emoji deleted") << prose << space << 1 << QString();
        QTest::newRow("a letter into a Hebrew word") << prose << hebrew + 1 << 0 << QStringLiteral("ש");
        QTest::newRow("a right-to-left word typed") << prose << middle << 0 << QStringLiteral(" שלום ");
        QTest::newRow("a combining accent") << prose << middle << 0 << QStringLiteral("\u0301");
        QTest::newRow("a letter at the start") << prose << 0 << 0 << QStringLiteral("Z");
        QTest::newRow("an emoji at the end") << prose << int(prose.size()) << 0 << test::shapedEmoji();
        // Removes 3,000 units from the middle and pastes in the first 2,000 of the prose.
        QTest::newRow("a word replaced by a paste") << prose << middle << 3'000 << prose.left(2'000);
        // Removes 25,000 units starting at 100, which leaves a much shorter text.
        QTest::newRow("cut below the long length") << prose << 100 << 25'000 << QString();
        QTest::newRow("a letter into emoji without spaces") << chained << 7'001 << 0 << QStringLiteral("y");
        // Removes the first emoji, which follows the first 40 'x'.
        QTest::newRow("an emoji out of emoji without spaces") << chained << 40 << 2 << QString();
        QTest::newRow("an emoji into base64") << base64 << 12'345 << 0 << test::shapedEmoji();
        QTest::newRow("a space into base64") << base64 << 20'000 << 0 << QStringLiteral(" ");
    }

    void shapingAfterAnEdit() {
        QFETCH(QString, text);
        QFETCH(int, at);
        QFETCH(int, removed);
        QFETCH(QString, added);
        // The runs of the text before the edit, worked out in full.
        const QList<Text::Run> before = Text::runsWithoutShaping(text);
        const QString edited = QString(text).replace(at, removed, added);
        // Given the edited text, the earlier runs, the old length, the position, and the removed
        // and added lengths, the incremental result must equal working out the edited text again
        // in full.
        const QList<Text::Run> after =
            Text::runsWithoutShapingAfterEdit(edited, before, text.size(), at, removed, added.size());
        QCOMPARE(after, Text::runsWithoutShaping(edited));
    }

    // Checks that shapingIsOptional decides as the row expects, then how that decision shows in
    // the runs of a long paragraph.
    void optionalShaping() {
        QFETCH(QString, text);
        QFETCH(bool, optional);
        QCOMPARE(Text::shapingIsOptional(text), optional);
        // Only a long paragraph goes without, and only where it can.
        QVERIFY(Text::runsWithoutShaping(text).isEmpty());
        const QString filler(Text::longParagraph, u'a');
        // Longparagraph 'a's and a space put in front make the paragraph long. The filler always
        // may go without shaping, and the row's text follows after the space.
        const QString longParagraph = filler + u' ' + text;
        const QList<Text::Run> plain = Text::runsWithoutShaping(longParagraph);
        if (optional) {
            // When the text's shaping is optional, the whole long paragraph, from 0 to its length,
            // is one run without shaping.
            const QList<Text::Run> whole{Text::Run{0, longParagraph.size()}};
            QCOMPARE(plain, whole);
        } else {
            // The filler goes without; what needs shaping in the text keeps it.
            QVERIFY(!plain.isEmpty());
            QCOMPARE(plain.first().start, 0);
            // The first run begins at 0 and covers at least the filler, but the runs add up to
            // less than the whole paragraph, because some of the text keeps its shaping.
            QVERIFY(plain.first().end >= filler.size());
            qsizetype without = 0;
            for (const Text::Run& run : plain) {
                without += run.end - run.start;
            }
            QVERIFY(without < longParagraph.size());
        }
    }

    // In a long paragraph, only the words that need shaping keep it: each with the rest of its
    // word (at most 32 units each way), the characters after it that need shaping too with it.
    void shapedWords_data() {
        // Each row gives a long paragraph and the stretches of it that must keep shaping, in
        // order.
        QTest::addColumn<QString>("paragraph");
        QTest::addColumn<QStringList>("shaped");
        // 320 copies of a sentence of plain composed Polish, well past the long length, as the
        // QVERIFY in the slot requires; with nothing else added, no stretch needs shaping.
        const QString prose = QStringLiteral("Zażółć gęślą jaźń, Łódź i Kraków. ").repeated(320);
        QTest::newRow("Polish prose") << prose << QStringList();
        // The emoji, its skin-tone modifier and the word joined to them keep their shaping as one
        // stretch, and the following space does not.
        QTest::newRow("an emoji after a word") << prose + QStringLiteral("super\U0001F44D\U0001F3FD ") + prose
                                               << QStringList{QStringLiteral("super\U0001F44D\U0001F3FD")};
        QTest::newRow("an emoji at the start")
            << QStringLiteral("\U0001F600 ") + prose << QStringList{QStringLiteral("\U0001F600")};
        QTest::newRow("a combining accent")
            << prose + QStringLiteral("Cafe\u0301 ") + prose << QStringList{QStringLiteral("Cafe\u0301")};
        QTest::newRow("a Hebrew word in brackets") << prose + QStringLiteral("(\u05E9\u05DC\u05D5\u05DD) ") + prose
                                                   << QStringList{QStringLiteral("(\u05E9\u05DC\u05D5\u05DD)")};
        QTest::newRow("a family emoji with joiners")
            << prose + QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467 ") + prose
            << QStringList{QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467")};
        // A run of 5,000 characters keeps shaping only near the character that needs it.
        const QString blob = test::base64Run(5'000);
        // Inside a base64 run of 5,000 units, only 32 units on each side of the emoji keep their
        // shaping, not the whole run.
        QTest::newRow("an emoji inside a base64 run")
            << prose + blob.left(2'500) + QStringLiteral("\U0001F600") + blob.mid(2'500) + QStringLiteral(" ") + prose
            << QStringList{blob.mid(2'500 - 32, 32) + QStringLiteral("\U0001F600") + blob.mid(2'500, 32)};
    }

    void shapedWords() {
        QFETCH(QString, paragraph);
        QFETCH(QStringList, shaped);
        QVERIFY(paragraph.size() > Text::longParagraph);
        // What lies between the runs without shaping is shaped.
        QStringList found;
        // The stretches between the runs without shaping, and after the last run, are those that
        // keep their shaping. They are collected in order and compared with the row.
        qsizetype from = 0;
        for (const Text::Run& run : Text::runsWithoutShaping(paragraph)) {
            if (run.start > from) {
                found << paragraph.mid(from, run.start - from);
            }
            from = run.end;
        }
        if (from < paragraph.size()) {
            found << paragraph.mid(from);
        }
        QCOMPARE(found, shaped);
    }

    // A run without white space longer than Text::longRun breaks anywhere; the words around it,
    // and the other paragraphs, break only at their boundaries.
    void aLongRunBreaksItselfNotItsNeighbours_data() {
        // Each row is a text with one run without white space, longer than Text::longRun, in a
        // different place.
        QTest::addColumn<QString>("text");
        const QString words = QStringLiteral("Przejrzyj proszę zestawienie i napisz podsumowanie dla Zofii. ");
        // An address made of a base64 run, with each '+' turned into '/'.
        const QString url = QStringLiteral("https://example.pl/") + test::base64Run(5'000).replace(u'+', u'/');
        QTest::newRow("a base64 run between words")
            << words.repeated(3) + test::base64Run(5'000) + u' ' + words.repeated(3);
        QTest::newRow("a long address at the start") << url + u' ' + words.repeated(4);
        QTest::newRow("a run at the end") << words.repeated(4) + test::base64Run(6'000);
        // U+2028 starts a new line before the run, so the run sits among the words of the second
        // part.
        QTest::newRow("a run in the second paragraph")
            << words.repeated(3) + QChar::LineSeparator + words + test::base64Run(5'000) + u' ' + words;
    }

    void aLongRunBreaksItselfNotItsNeighbours() {
        QFETCH(QString, text);
        const QFont font = Fonts::sans(13);
        const qreal width = 240;
        // Laid out at 240 pixels with no line cap.
        const Text::Lines laid = Text::layout(text, font, width);
        // Every word outside the run is on one line, whole.
        const QStringList words = QString(text).replace(QChar::LineSeparator, u' ').split(u' ', Qt::SkipEmptyParts);
        int runLines = 0;
        for (const QString& word : words) {
            if (word.size() > Text::longRun) {
                continue;
            }
            // A word counts as whole if some laid line, split at spaces, contains it exactly: the
            // word was not broken across lines.
            const bool whole = std::any_of(laid.lines.cbegin(), laid.lines.cend(),
                                           [&word](const QString& line) { return line.split(u' ').contains(word); });
            QVERIFY2(whole, qPrintable(word));
        }
        // The run fills its lines to the width, whole lines of it.
        const QFontMetricsF metrics(font);
        for (const QString& line : laid.lines) {
            // A line with no space and more than 10 units counts as part of the run and must fit
            // the width. A run of 5,000 units at 240 pixels must fill more than 20 such lines.
            if (!line.contains(u' ') && line.size() > 10) {
                ++runLines;
                QVERIFY(metrics.horizontalAdvance(line) <= width);
            }
        }
        QVERIFY2(runLines > 20, qPrintable(QString::number(runLines)));
    }

    void shrinkToFit_data() {
        QTest::addColumn<qreal>("width");
        QTest::addColumn<int>("smallest"); // the expected pixel size at most
        QTest::addColumn<int>("largest");  // and at least
        QTest::addColumn<bool>("fits");
        // A 36-pixel display font with tracking of −1.44, that is −0.04 of its size, and the width
        // of "1 024 318" at full size.
        const QFont font = Fonts::tracked(Fonts::display(36), -1.44);
        const qreal full = QFontMetricsF(font).horizontalAdvance(QStringLiteral("1 024 318"));
        // Each row gives the width, the largest pixel size allowed, the smallest pixel size
        // allowed, and whether the text fits. A width one pixel wider than the text keeps 36.
        QTest::newRow("fits already") << full + 1 << 36 << 36 << true;
        // At 0.66 of the full width, the size must land between 21 and 24; 36 × 0.66 is about
        // 23.8.
        QTest::newRow("two thirds") << full * 0.66 << 24 << 21 << true;
        // At 0.2 of the width the text cannot fit. Shrinking stops at the floor of 0.5 × 36 = 18,
        // and the text does not fit.
        QTest::newRow("not below half") << full * 0.2 << 18 << 18 << false;
    }

    void shrinkToFit() {
        QFETCH(qreal, width);
        QFETCH(int, smallest);
        QFETCH(int, largest);
        QFETCH(bool, fits);
        const QFont font = Fonts::tracked(Fonts::display(36), -1.44);
        // The last argument, 0.5, is the smallest scale the font may be shrunk to.
        const QFont shrunk = Text::shrunkToFit(QStringLiteral("1 024 318"), font, width, 0.5);
        QVERIFY2(shrunk.pixelSize() <= smallest && shrunk.pixelSize() >= largest,
                 qPrintable(QString::number(shrunk.pixelSize())));
        QCOMPARE(QFontMetricsF(shrunk).horizontalAdvance(QStringLiteral("1 024 318")) <= width, fits);
        QCOMPARE(shrunk.family(), font.family());
        // Tracking shrinks with the text.
        QVERIFY(qAbs(shrunk.letterSpacing() - (-1.44 * shrunk.pixelSize() / 36)) <= 1.0 / 32);
    }

    // A wrapping label in a row of fixed height takes the height its text needs at the row's
    // width, whatever width it had before it was laid out.
    void labelInARowTakesItsHeightAtTheRowsWidth() {
        QWidget window;
        // A grid holds a row with fixed vertical size, so the row's height comes from its
        // content's size hints.
        auto* grid = new QGridLayout(&window);
        auto* row = new QWidget(&window);
        row->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        auto* content = new QHBoxLayout(row);
        // Margins of 8 above and below, so the row is 16 pixels taller than its label.
        content->setContentsMargins(10, 8, 10, 8);
        auto* label =
            new TextLabel(QStringLiteral("Open the window when the gateway stops"), Fonts::sans(13), Theme::ink, row);
        content->addWidget(label);
        grid->addWidget(row, 0, 0);
        // The size hint is asked before the window is shown, while the label has no width yet.
        QVERIFY(row->minimumSizeHint().height() > 0); // asked before the label has any width of its own
        window.resize(500, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // At 500 pixels wide the text fits on one line, so the label is one line tall, rounded up.
        QCOMPARE(label->height(), qCeil(Text::lineHeight(label->font())));
        QCOMPARE(row->height(), label->height() + 16);
    }

    // Checks heightForWidth for a wrapping label with and without a line cap, then shrinking to
    // fit on one line.
    void labelSizes() {
        TextLabel label(QStringLiteral("Only placeholders are kept here. What you wrote stays on this computer."),
                        Fonts::sans(14), Theme::dim);
        const QFontMetricsF metrics(label.font());
        QVERIFY(label.hasHeightForWidth());
        // A very wide width gives one line, rounded up.
        QCOMPARE(label.heightForWidth(10000), qCeil(metrics.lineSpacing()));
        // At 200 pixels the sentence needs at least three lines.
        QVERIFY(label.heightForWidth(200) >= qCeil(3 * metrics.lineSpacing()));

        label.setMaxLines(2);
        // A cap of 2 holds the height to two lines, however narrow the width.
        QCOMPARE(label.heightForWidth(100), qCeil(2 * metrics.lineSpacing()));

        label.setMaxLines(1);
        label.setMinimumScale(0.7);
        // With one line and a minimum scale of 0.7 the label shrinks instead of wrapping, so its
        // height no longer depends on its width.
        QVERIFY(!label.hasHeightForWidth());
        label.resize(label.sizeHint());
        QVERIFY(!label.isTruncated());
        QCOMPARE(label.shownFont().pixelSize(), 14);
        // At three quarters of the natural width the font shrinks below 14 and the text still
        // fits.
        label.resize(label.sizeHint().width() * 3 / 4, label.height());
        QVERIFY(label.shownFont().pixelSize() < 14);
        QVERIFY(!label.isTruncated());
        label.resize(label.sizeHint().width() / 3, label.height());
        // At a third of the width the font stops at the floor: 0.7 × 14 = 9.8, rounded up to 10.
        // What still does not fit is cut.
        QCOMPARE(label.shownFont().pixelSize(), 10); // 70 % of 14, rounded up to a whole pixel
        QVERIFY(label.isTruncated());
    }

    // Builds a 300-pixel sheet of four labels, one for each behaviour: wrapping, capped at two
    // lines, shrunk to fit, and centred.
    void labelScreenshot() {
        QWidget sheet;
        auto* layout = new QVBoxLayout(&sheet);
        layout->setContentsMargins(16, 16, 16, 16);
        layout->setSpacing(10);
        const QString longText =
            QStringLiteral("Wklejony tekst zostaje na tym komputerze: do czatu trafiają tylko symbole zastępcze, "
                           "a prawdziwe wartości wracają dopiero w odpowiedzi.");
        auto* wrapped = new TextLabel(longText, Fonts::sans(14), Theme::ink);
        auto* capped = new TextLabel(longText, Fonts::sans(13), Theme::dim);
        capped->setMaxLines(2);
        auto* shrunk = new TextLabel(QStringLiteral("1 024 318 zapytań"), Fonts::display(36), Theme::ink);
        shrunk->setMaxLines(1);
        shrunk->setMinimumScale(0.5);
        auto* centred = new TextLabel(QStringLiteral("Wyśrodkowany podpis"), Fonts::sans(12, 600), Theme::faint);
        centred->setAlignment(Qt::AlignHCenter);
        for (QWidget* w : QList<QWidget*>{wrapped, capped, shrunk, centred}) {
            layout->addWidget(w);
        }
        // The sheet takes the height its layout needs for 300 pixels, or 240 when the layout gives
        // no height for width.
        sheet.resize(300, sheet.heightForWidth(300) > 0 ? sheet.heightForWidth(300) : 240);
        layout->activate();
        // The capped label is either not cut or no taller than two lines.
        QVERIFY(!capped->isTruncated() || capped->height() <= qCeil(2 * Text::lineHeight(capped->font())));
        // The 36-pixel label has shrunk to fit the sheet's width.
        QVERIFY(shrunk->shownFont().pixelSize() < 36);
        // The sheet is rendered in light and dark and saved under "design-text". An empty result
        // counts as a failure.
        QVERIFY(!test::saveScreenshot(test::lightAndDark(&sheet), QStringLiteral("design-text")).isEmpty());
    }
};

// Generates main, which creates the application object that the widget tests need and runs every
// slot. The class is declared in this .cpp, so its moc output is included right below.
QTEST_MAIN(PaintingTest)
#include "tst_painting.moc"

/*
 * Helpers for view tests that paint a widget into an image in a forced colour scheme, read colours
 * back at logical points, compare them with a per-channel tolerance and write screenshots for
 * people to look at. render lays the widget out, forces the scheme on both the widget and its
 * window for one paint, then restores whatever was forced before. sample, over, near and describe
 * work on the images render returns. lightAndDark calls render once per scheme and joins the two
 * results on one sheet, which saveScreenshot writes under the build tree.
 */
#include "app/support/ViewTesting.h"
#include "support/BuildTree.h"

#include "FernholmApp/components/text/OnDemandLayout.h"
#include "FernholmApp/theme/BrandFonts.h"
#include "FernholmApp/theme/Theme.h"

#include <QApplication>
#include <QDir>
#include <QLayout>
#include <QPainter>
#include <QTextEdit>
#include <QWidget>

#include <cmath>

namespace fernholm::test {

void useBundledResources() {
    BrandFonts::setResourceRoots(QStringList{fernholm::test::inSource(FERNHOLM_RESOURCES)});
}

QImage render(QWidget* widget, ColorScheme scheme, qreal dpr, bool backdrop) {
    // Posted events are delivered first, so queued layout and resize work has landed before the
    // layout is activated and the size is read.
    QCoreApplication::sendPostedEvents();
    if (QLayout* layout = widget->layout()) {
        layout->activate();
    }
    const QSize size = widget->size();
    // The pixel size rounds up, so a fractional last logical column still gets a pixel: a 101 x 40
    // widget at dpr 1.5 gives 152 x 60 pixels.
    QImage image(QSize(int(std::ceil(size.width() * dpr)), int(std::ceil(size.height() * dpr))),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(backdrop ? Theme::background.resolve(scheme) : QColor(Qt::transparent));

    // The window too: a surface paints its corners in what lies behind it, which its ancestors
    // resolve in their own scheme.
    QWidget* window = widget->window();
    // Both earlier forced values are kept so that each one is put back after the paint, and a test
    // that forced a scheme itself keeps it.
    const auto previousWindow = Appearance::forced(window);
    const auto previous = Appearance::forced(widget);
    Appearance::force(window, scheme);
    Appearance::force(widget, scheme);
    {
        // The painter lives in its own scope so it has finished with the image before the schemes
        // are restored and the image is returned.
        QPainter painter(&image);
        widget->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    }
    Appearance::force(widget, previous);
    Appearance::force(window, previousWindow);
    return image;
}

QColor sample(const QImage& image, QPointF point) {
    const qreal dpr = image.devicePixelRatio();
    // Flooring maps a logical point to the pixel that covers it: (2.9, 6.5) at dpr 4 is pixel (11,
    // 26).
    const QPoint pixel(int(std::floor(point.x() * dpr)), int(std::floor(point.y() * dpr)));
    if (!image.rect().contains(pixel)) {
        // A point outside the image gives an invalid colour, which near never accepts, so the
        // comparison fails instead of reading a wrong pixel.
        return QColor();
    }
    return image.pixelColor(pixel);
}

QColor over(const QColor& top, const QColor& bottom) {
    const qreal a = top.alphaF();
    // Straight-alpha source-over: b is the part of bottom's alpha still showing through top. For
    // half-transparent red over opaque blue, a is 0.5, b is 0.5, alpha is 1, and red and blue are
    // 0.5 each.
    const qreal b = bottom.alphaF() * (1 - a);
    const qreal alpha = a + b;
    if (alpha <= 0) {
        // With nothing opaque in either colour, the division has no meaning, so the result is
        // transparent black.
        return QColor(0, 0, 0, 0);
    }
    const auto channel = [&](qreal t, qreal u) {
        return (t * a + u * b) / alpha;
    };
    return QColor::fromRgbF(float(channel(top.redF(), bottom.redF())), float(channel(top.greenF(), bottom.greenF())),
                            float(channel(top.blueF(), bottom.blueF())), float(alpha));
}

bool near(const QColor& a, const QColor& b, int tolerance) {
    // An invalid colour matches nothing, not even another invalid one.
    if (!a.isValid() || !b.isValid()) {
        return false;
    }
    // The conversion lets colours given in another spec, such as HSV, be compared channel by
    // channel in RGB.
    const QColor x = a.toRgb();
    const QColor y = b.toRgb();
    return std::abs(x.red() - y.red()) <= tolerance && std::abs(x.green() - y.green()) <= tolerance &&
           std::abs(x.blue() - y.blue()) <= tolerance && std::abs(x.alpha() - y.alpha()) <= tolerance;
}

QString describe(const QColor& color) {
    if (!color.isValid()) {
        return QStringLiteral("(no colour)");
    }
    return color.name(QColor::HexArgb);
}

QImage lightAndDark(QWidget* widget, qreal dpr) {
    const QImage light = render(widget, ColorScheme::light, dpr);
    const QImage dark = render(widget, ColorScheme::dark, dpr);
    // The 16 logical pixel gap is scaled to device pixels like the renderings.
    const int gap = int(std::ceil(16 * dpr));
    QImage sheet(light.width() + gap + dark.width(), std::max(light.height(), dark.height()),
                 QImage::Format_ARGB32_Premultiplied);
    // The grey shows the gap, and shows any height difference between the two renderings.
    sheet.fill(QColor(0x80, 0x80, 0x80));
    // With ratio 1 on the sheet and on both copies, drawImage places the pixels one to one at
    // pixel offsets. Only after painting is the sheet given dpr, so that it reports its logical
    // size.
    sheet.setDevicePixelRatio(1.0);
    QPainter painter(&sheet);
    QImage l = light, d = dark;
    l.setDevicePixelRatio(1.0);
    d.setDevicePixelRatio(1.0);
    painter.drawImage(0, 0, l);
    painter.drawImage(light.width() + gap, 0, d);
    painter.end();
    sheet.setDevicePixelRatio(dpr);
    return sheet;
}

QString saveScreenshot(const QImage& image, const QString& name) {
    const QDir folder(fernholm::test::inBuild(FERNHOLM_SCREENSHOTS));
    // mkpath on "." creates the folder and its parents if missing. If that fails, the result is an
    // empty path, as it is when saving fails.
    if (!folder.mkpath(QStringLiteral("."))) {
        return {};
    }
    const QString path = folder.filePath(name + QStringLiteral(".png"));
    return image.save(path, "PNG") ? path : QString();
}

bool laidOutToTheEnd(const QWidget* text) {
    const auto* edit = qobject_cast<const QTextEdit*>(text);
    // A widget that is not a QTextEdit, or whose document layout is not an OnDemandLayout, counts
    // as not laid out.
    const auto* layout = edit ? qobject_cast<const OnDemandLayout*>(edit->document()->documentLayout()) : nullptr;
    return layout && layout->isComplete();
}

} // namespace fernholm::test

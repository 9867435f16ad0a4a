// The shapes every component paints, on a window-sized image as a backing store is, each drawn
// whole by QPainter (0) and the way theme/Painting.cpp draws it (1): the GUI thread's CPU per
// shape (the manual time), the process's (`process_us`: the raster engine hands a blended fill
// of 96 spans or more to its threads and waits for them) and the elapsed time (`wall_us`).
//   BM_CardOutline/height/dpr/path  a card's translucent outline over its own fill, `height`
//                               logical pixels tall, from near the window's top; a window shows 900
//                               of them. Whole: the band filled; ours: Paint::strokeInside with the
//                               card's fill as its ground.
//   BM_Card/dpr/path            a card's fill and outline: Paint::outlined.
//   BM_Pill/opaque/dpr/path     a status pill's capsule, translucent (0) or opaque (1): Paint::fill.
//   BM_Chip/dpr/path            a workbench chip's capsule and outline: Paint::outlined.
#include "FernholmApp/theme/Painting.h"
#include "ThreadCpu.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

using namespace fernholm;

namespace {

QImage windowImage(qreal dpr) {
    QImage image(QSize(1000, 900) * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(QColor(246, 244, 240));
    return image;
}

template <typename Paint> void timePaints(benchmark::State& state, QImage& image, const Paint& paint) {
    double process = 0;
    double wall = 0;
    QElapsedTimer elapsed;
    for (auto _ : state) {
        const double threadStart = bench::threadCpuSeconds();
        const double processStart = bench::processCpuSeconds();
        elapsed.start();
        {
            QPainter painter(&image);
            paint(painter);
        }
        wall += double(elapsed.nsecsElapsed()) * 1e-9;
        state.SetIterationTime(bench::threadCpuSeconds() - threadStart);
        process += bench::processCpuSeconds() - processStart;
    }
    state.counters["process_us"] = benchmark::Counter(process * 1e6, benchmark::Counter::kAvgIterations);
    state.counters["wall_us"] = benchmark::Counter(wall * 1e6, benchmark::Counter::kAvgIterations);
}

const QColor cardFill(255, 255, 255);
const QColor hairline(28, 25, 23, 20);

// The band a one-pixel outline inside roundedRect(rect, radius) covers.
QPainterPath band(const QRectF& rect, qreal radius) {
    QPainterPath path = Paint::roundedRect(rect, radius);
    path.addPath(Paint::roundedRect(rect.adjusted(1, 1, -1, -1), radius - 1));
    path.setFillRule(Qt::OddEvenFill);
    return path;
}

void fillWhole(QPainter& painter, const QPainterPath& shape, const QColor& color) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(shape, color);
}

void BM_CardOutline(benchmark::State& state) {
    const qreal height = qreal(state.range(0));
    const qreal dpr = qreal(state.range(1));
    const bool ours = state.range(2) != 0;
    QImage image = windowImage(dpr);
    const QRectF card(24, 60, 952, height);
    const QPainterPath whole = band(card, 14);
    timePaints(state, image, [&](QPainter& painter) {
        if (ours) {
            Paint::strokeInside(painter, card, 14, hairline, 1, cardFill);
        } else {
            fillWhole(painter, whole, hairline);
        }
    });
    state.counters["height"] = height;
}
BENCHMARK(BM_CardOutline)
    ->ArgsProduct({{100, 1000, 10000}, {1, 2}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

void BM_Card(benchmark::State& state) {
    const qreal dpr = qreal(state.range(0));
    const bool ours = state.range(1) != 0;
    QImage image = windowImage(dpr);
    const QRectF card(24, 60, 952, 400);
    const QPainterPath shape = Paint::roundedRect(card, 20);
    const QPainterPath outline = band(card, 20);
    timePaints(state, image, [&](QPainter& painter) {
        if (ours) {
            Paint::outlined(painter, card, 20, cardFill, hairline);
        } else {
            fillWhole(painter, shape, cardFill);
            fillWhole(painter, outline, hairline);
        }
    });
}
BENCHMARK(BM_Card)->ArgsProduct({{1, 2}, {0, 1}})->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_Pill(benchmark::State& state) {
    const bool opaque = state.range(0) != 0;
    const qreal dpr = qreal(state.range(1));
    const bool ours = state.range(2) != 0;
    QImage image = windowImage(dpr);
    const QColor color = opaque ? QColor(220, 236, 222) : QColor(46, 125, 50, 40);
    const QPainterPath capsule = Paint::capsule(QRectF(620, 340, 72, 22));
    timePaints(state, image, [&](QPainter& painter) {
        if (ours) {
            Paint::fill(painter, capsule, color);
        } else {
            fillWhole(painter, capsule, color);
        }
    });
}
BENCHMARK(BM_Pill)->ArgsProduct({{0, 1}, {1, 2}, {0, 1}})->UseManualTime()->Unit(benchmark::kMicrosecond);

// A chip of the workbench's row: a different width each time, as the values differ.
void BM_Chip(benchmark::State& state) {
    const qreal dpr = qreal(state.range(0));
    const bool ours = state.range(1) != 0;
    QImage image = windowImage(dpr);
    int width = 80;
    timePaints(state, image, [&](QPainter& painter) {
        const QRectF chip(40, 300, width, 26);
        width = width >= 400 ? 80 : width + 1;
        if (ours) {
            Paint::outlined(painter, chip, 13, cardFill, hairline);
        } else {
            fillWhole(painter, Paint::capsule(chip), cardFill);
            fillWhole(painter, band(chip, 13), hairline);
        }
    });
}
BENCHMARK(BM_Chip)->ArgsProduct({{1, 2}, {0, 1}})->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

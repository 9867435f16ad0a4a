// The shapes every component paints, on a window-sized image as a backing store is: the GUI
// thread's CPU per shape, and the process's (the raster engine may hand a fill to its threads).
//   BM_CardOutline/height/dpr   a card's translucent outline, `height` logical pixels tall, from
//                               near the window's top; a window shows 900 of them.
//   BM_Pill/opaque/dpr          a status pill's capsule, translucent (0) or opaque (1).
#include "FernholmApp/theme/Painting.h"
#include "ThreadCpu.h"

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
    for (auto _ : state) {
        const double threadStart = bench::threadCpuSeconds();
        const double processStart = bench::processCpuSeconds();
        {
            QPainter painter(&image);
            paint(painter);
        }
        state.SetIterationTime(bench::threadCpuSeconds() - threadStart);
        process += bench::processCpuSeconds() - processStart;
    }
    state.counters["process_us"] = benchmark::Counter(process * 1e6, benchmark::Counter::kAvgIterations);
}

void BM_CardOutline(benchmark::State& state) {
    const qreal height = qreal(state.range(0));
    const qreal dpr = qreal(state.range(1));
    QImage image = windowImage(dpr);
    timePaints(state, image, [height](QPainter& painter) {
        Paint::strokeInside(painter, QRectF(24, 60, 952, height), 14, QColor(28, 25, 23, 20), 1);
    });
    state.counters["height"] = height;
}
BENCHMARK(BM_CardOutline)->ArgsProduct({{100, 1000, 10000}, {1, 2}})->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_Pill(benchmark::State& state) {
    const bool opaque = state.range(0) != 0;
    const qreal dpr = qreal(state.range(1));
    QImage image = windowImage(dpr);
    const QColor color = opaque ? QColor(220, 236, 222) : QColor(46, 125, 50, 40);
    timePaints(state, image,
               [&color](QPainter& painter) { Paint::fill(painter, Paint::capsule(QRectF(620, 340, 72, 22)), color); });
}
BENCHMARK(BM_Pill)->ArgsProduct({{0, 1}, {1, 2}})->UseManualTime()->Unit(benchmark::kMicrosecond);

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

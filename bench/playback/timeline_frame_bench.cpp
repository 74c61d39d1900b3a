// One frame of the waveform timeline as the editor draws it: 1920 px wide, 2000 peaks,
// regions, handles, a playhead, the framed window and the ruler. Goal: at most 2 ms.

#include "widgets/playback/timeline_painter.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>

using namespace halcyra;

namespace {
TimelineScene editorScene()
{
    TimelineScene scene;
    scene.viewStart = 0;
    scene.viewEnd = 1800;
    scene.height = 120;
    scene.showRuler = true;
    for (int i = 0; i < 2000; ++i)
        scene.peaks.append(0.5 + 0.45 * std::sin(i / 37.0) * std::cos(i / 11.0));
    scene.regions = {{.start = 0, .end = 300, .color = QColor(0xFF, 0xD5, 0x4F)},
                     {.start = 1500, .end = 1800, .color = QColor(0xEF, 0x53, 0x50)}};
    scene.markers = {{.time = 300, .style = MarkerStyle::handle, .color = QColor(0xFF, 0xD5, 0x4F), .draggable = true},
                     {.time = 1500, .style = MarkerStyle::handle, .color = QColor(0xEF, 0x53, 0x50), .draggable = true},
                     {.time = 900, .style = MarkerStyle::playhead, .color = QColor(0x20, 0x60, 0xE0), .draggable = true}};
    scene.windowStart = 800;
    scene.windowEnd = 1000;
    return scene;
}

void timelineFrame(benchmark::State &state, bool withPeaks)
{
    TimelineScene scene = editorScene();
    if (!withPeaks)
        scene.peaks.clear();
    // The painted item's texture: the box plus a knob's radius on each side.
    QImage image(1920 + 22, int(scene.height), QImage::Format_ARGB32_Premultiplied);
    QFont font;
    font.setPixelSize(9);
    for (auto _ : state) {
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.translate(11, 0);
        timeline::paintTimeline(painter, scene, 1920, Qt::black, font);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
} // namespace

BENCHMARK_CAPTURE(timelineFrame, waveform_1920px_2000peaks_ruler, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(timelineFrame, plain_track_1920px, false)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    // Text needs a GUI application; no window is shown.
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

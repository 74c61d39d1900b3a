#include "widgets/playback/timeline_geometry.h"
#include "widgets/playback/timeline_painter.h"

#include <QImage>
#include <QPainter>
#include <QTest>

#include <cmath>

using namespace halcyra;
using namespace halcyra::timeline;

namespace {
const QColor paper = Qt::white;
const QColor ink = Qt::black;
const QColor red(0xE0, 0x20, 0x20);

QImage render(const TimelineScene &scene, int width)
{
    QImage image(width, int(scene.height), QImage::Format_ARGB32_Premultiplied);
    image.fill(paper);
    QPainter painter(&image);
    QFont font;
    font.setPixelSize(9);
    paintTimeline(painter, scene, width, ink, font);
    return image;
}

bool isPaper(const QColor &c) { return c.red() > 245 && c.green() > 245 && c.blue() > 245; }
bool isReddish(const QColor &c) { return c.red() > 200 && c.green() < 80 && c.blue() < 80; }
bool isGrey(const QColor &c) { return !isPaper(c) && std::abs(c.red() - c.green()) < 8 && std::abs(c.green() - c.blue()) < 8; }

// How many pixels of a column, around the track's centre, are drawn.
int inkedRun(const QImage &image, int x, int centre)
{
    int run = 0;
    for (int y = 0; y < image.height(); ++y)
        run += isPaper(image.pixelColor(x, y)) ? 0 : 1;
    Q_UNUSED(centre);
    return run;
}

TimelineScene waveform(double viewStart, double viewEnd, QList<double> peaks)
{
    TimelineScene scene;
    scene.viewStart = viewStart;
    scene.viewEnd = viewEnd;
    scene.peaks = std::move(peaks);
    scene.height = 40;
    return scene;
}
} // namespace

// The painter, checked by the pixels it leaves in an image.
class TimelineRenderTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void silenceStillDrawsShortBars()
    {
        const QImage image = render(waveform(0, 10, QList<double>(50, 0.0)), 300);
        // 100 bars, one every 3 px; bar 0 sits at x = 1.5: 1.5 px long plus its round ends.
        const int run = inkedRun(image, 1, 20);
        QVERIFY2(run >= 2 && run <= 4, qPrintable(QString::number(run)));
        QVERIFY(isGrey(image.pixelColor(1, 20)));
        QVERIFY(isPaper(image.pixelColor(1, 24)));
    }

    void loudBarsReachTheirMaximum()
    {
        const QImage image = render(waveform(0, 10, QList<double>(50, 1.0)), 300);
        // 0.86 × 40 = 34.4 px, centred on 20.
        QVERIFY(!isPaper(image.pixelColor(151, 4)));
        QVERIFY(!isPaper(image.pixelColor(151, 36)));
        QVERIFY(isPaper(image.pixelColor(151, 0)));
    }

    void regionsColourTheirBars()
    {
        TimelineScene scene = waveform(0, 10, QList<double>(50, 0.5));
        scene.regions = {{.start = 0, .end = 5, .color = red}, {.start = 0, .end = 10, .color = Qt::blue}};
        const QImage image = render(scene, 300);
        // The first region holding a bar's time wins.
        QVERIFY(isReddish(image.pixelColor(1, 20)));
        QVERIFY(isReddish(image.pixelColor(148, 20)));
        const QColor right = image.pixelColor(151, 20);
        QVERIFY(right.blue() > 200 && right.red() < 80);
    }

    void zoomedViewShowsOnlyItsSlice()
    {
        // One peak per second over ten minutes; loud only from 100 s to 110 s.
        QList<double> peaks(600, 0.0);
        for (int i = 100; i < 110; ++i)
            peaks[i] = 1.0;
        TimelineScene zoomed = waveform(100, 110, peaks);
        zoomed.peaksStart = 0;
        zoomed.peaksEnd = 600;
        const QImage close = render(zoomed, 300);
        QVERIFY(!isPaper(close.pixelColor(151, 5)));
        QVERIFY(!isPaper(close.pixelColor(31, 5)));

        // The whole recording: the loud part is a sliver; at 300 s the bar is short.
        TimelineScene whole = waveform(0, 600, peaks);
        const QImage far = render(whole, 300);
        QVERIFY(isPaper(far.pixelColor(151, 5)));
        // Bar 5 spans 30…36 s: quiet. Bars 16–18 (96…114 s) carry the loud slice.
        QVERIFY(isPaper(far.pixelColor(16, 10)));
        QVERIFY(!isPaper(far.pixelColor(52, 10)));
    }

    void plainTrackWithRegions()
    {
        TimelineScene scene;
        scene.viewStart = 0;
        scene.viewEnd = 100;
        scene.height = 40;
        scene.regions = {{.start = 0, .end = 50, .color = red}, {.start = 80, .end = 70, .color = Qt::blue}};
        const QImage image = render(scene, 400);
        QVERIFY(isReddish(image.pixelColor(100, 20)));
        // The backwards region is not drawn: the plain track shows through.
        QVERIFY(isGrey(image.pixelColor(300, 20)));
        // The band is 6 px thick around the centre.
        QVERIFY(isPaper(image.pixelColor(100, 16)));
        QVERIFY(isPaper(image.pixelColor(300, 24)));
    }

    void handlesPlayheadsAndWindow()
    {
        TimelineScene scene;
        scene.viewStart = 0;
        scene.viewEnd = 100;
        scene.height = 40;
        scene.markers = {{.time = 25, .style = MarkerStyle::handle, .color = red},
                         {.time = 75, .style = MarkerStyle::playhead, .color = Qt::blue, .draggable = true}};
        scene.windowStart = 40;
        scene.windowEnd = 60;
        const QImage image = render(scene, 400);
        // The handle's line runs the full height; its knob is filled with the marker's colour.
        QCOMPARE(image.pixelColor(100, 1).rgb(), ink.rgb());
        QVERIFY(isReddish(image.pixelColor(96, 20)));
        // The draggable playhead has its triangle at the top.
        QVERIFY(image.pixelColor(300, 2).blue() > 200);
        QVERIFY(image.pixelColor(305, 2).blue() > 200);
        // The window: framed by a 2 px ink line and lightly filled.
        QVERIFY(image.pixelColor(160, 10).red() < 60);
        const QColor inside = image.pixelColor(200, 8);
        QVERIFY(!isPaper(inside) && inside.red() > 200);
    }

    void rulerTicksAndLabels()
    {
        TimelineScene scene;
        scene.viewStart = 0;
        scene.viewEnd = 300;
        scene.height = 60;
        scene.showRuler = true;
        const QImage image = render(scene, 600);
        // Interval 60 s (every 120 px) with minor ticks every 12 s (24 px).
        QVERIFY(!isPaper(image.pixelColor(120, 44)));
        QVERIFY(!isPaper(image.pixelColor(24, 41)));
        QVERIFY(isPaper(image.pixelColor(24, 45)));
        QVERIFY(isPaper(image.pixelColor(60, 41)));
        // A label under the 1:00 tick, none between labels.
        bool labelled = false;
        for (int x = 110; x < 130; ++x)
            for (int y = 47; y < 59; ++y)
                labelled = labelled || !isPaper(image.pixelColor(x, y));
        QVERIFY(labelled);
        for (int x = 160; x < 200; ++x)
            for (int y = 47; y < 59; ++y)
                QVERIFY(isPaper(image.pixelColor(x, y)));
    }

    void pictureForPeople()
    {
        QList<double> peaks;
        for (int i = 0; i < 2000; ++i)
            peaks.append(0.5 + 0.45 * std::sin(i / 37.0) * std::cos(i / 11.0));
        TimelineScene scene = waveform(0, 600, peaks);
        scene.height = 96;
        scene.showRuler = true;
        scene.regions = {{.start = 0, .end = 120, .color = QColor(0xFF, 0xD5, 0x4F)}, {.start = 420, .end = 600, .color = QColor(0xEF, 0x53, 0x50)}};
        scene.markers = {{.time = 120, .style = MarkerStyle::handle, .color = QColor(0xFF, 0xD5, 0x4F)},
                         {.time = 420, .style = MarkerStyle::handle, .color = QColor(0xEF, 0x53, 0x50)},
                         {.time = 250, .style = MarkerStyle::playhead, .color = QColor(0x20, 0x60, 0xE0), .draggable = true}};
        scene.windowStart = 200;
        scene.windowEnd = 300;
        QImage image(840, 96, QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor(0xFF, 0xFD, 0xF5));
        QPainter painter(&image);
        painter.translate(20, 0);
        QFont font;
        font.setPixelSize(9);
        paintTimeline(painter, scene, 800, ink, font);
        painter.end();
        QVERIFY(image.save(QStringLiteral(QT_TESTCASE_BUILDDIR "/timeline_painter.png")));
    }
};

QTEST_MAIN(TimelineRenderTest)
#include "timeline_render_test.moc"

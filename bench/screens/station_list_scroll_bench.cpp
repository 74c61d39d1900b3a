// Scrolling a 10,000-station list: the real StationListView with its StationTile rows,
// moved a fixed distance every frame from the top (to the bottom, or for at most 2500 frames). For every frame it measures the
// GUI thread's work (from the frame's start to the swap: delegates built or reused,
// polish, sync, render). Goal: every frame under 16 ms.
//
// Run: station_list_scroll_bench [pixels per frame ...]   (default 24 and 320)
// Honours QT_QUICK_BACKEND (software or the default OpenGL scene graph).

#include "core/registry.h"
#include "providers/radio_providers.h"
#include "theme/neu_style.h"
#include "widgets/station/station_list_model.h"

#include "fake_platform.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>
#include <cstdio>

using namespace halcyra;

// Registers the Halcyra QML module's types. It must run before the component that imports Halcyra
// is compiled.
extern void qml_register_types_Halcyra();

namespace {

// Rows vary by index to exercise tile layouts. Every 7th name is long, every 4th country and codec
// is empty, bitrates cycle through 0, 32, 64, 96 and 128, and every 11th station has version "1".
QList<RadioStation> manyStations(int count)
{
    const QStringList countries{QStringLiteral("Germany"), QStringLiteral("Brazil"), QString(), QStringLiteral("The United Kingdom of Great Britain and Northern Ireland")};
    const QStringList codecs{QStringLiteral("MP3"), QStringLiteral("AAC"), QString(), QStringLiteral("OGG")};
    QList<RadioStation> stations;
    stations.reserve(count);
    for (int i = 0; i < count; ++i) {
        RadioStation s;
        s.stationuuid = QStringLiteral("bench-%1").arg(i);
        s.name = (i % 7 == 0) ? QStringLiteral("A station with a very long name that has to be cut off at the end %1").arg(i)
                              : QStringLiteral("Station %1").arg(i);
        s.url = QStringLiteral("http://127.0.0.1:9/%1").arg(i);
        s.country = countries.at(i % countries.size());
        s.codec = codecs.at(i % codecs.size());
        s.bitrate = (i % 5) * 32;
        if (i % 11 == 0)
            s.version = QStringLiteral("1");
        stations.append(s);
    }
    return stations;
}

// A coroutine that completes at once with the given list, so the notifier loads without any
// network.
QCoro::Task<QList<RadioStation>> loaded(QList<RadioStation> stations)
{
    co_return stations;
}

struct Stats {
    double median = 0, p95 = 0, p99 = 0, max = 0;
    int over16 = 0;
};

// Takes a copy, so sorting leaves the caller's list alone. at(q) picks index floor(q·n), clamped
// to the last: with 100 frames, p95 is index 95 and p99 is index 99.
Stats statsOf(QList<double> frames)
{
    std::sort(frames.begin(), frames.end());
    const auto at = [&](double q) { return frames.at(std::min<qsizetype>(frames.size() - 1, qsizetype(q * frames.size()))); };
    Stats s{at(0.5), at(0.95), at(0.99), frames.last(), 0};
    s.over16 = int(std::count_if(frames.cbegin(), frames.cend(), [](double ms) { return ms >= 16.0; }));
    return s;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    // A slow scroll does not reach the end of 10,000 rows; each run stops after this many frames.
    constexpr qsizetype maxFrames = 2500;
    QList<int> speeds;
    for (int i = 1; i < argc; ++i)
        speeds.append(QString::fromLocal8Bit(argv[i]).toInt());
    if (speeds.isEmpty())
        speeds = {24, 320};

    qml_register_types_Halcyra();
    useNeuStyle();
    test::FakePlatform fake;
    Registry registry(fake.platform);
    // Makes the registry reachable as the global instance for the QML side. It is cleared at the
    // end, after the window is gone.
    Registry::setInstance(&registry);

    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    QQmlComponent component(&engine);
    component.setData(QByteArrayLiteral("import QtQuick\nimport QtQuick.Controls\nimport Halcyra\n"
                                        "ApplicationWindow { width: 480; height: 800; visible: true; color: Theme.surface\n"
                                        "  property alias view: view\n"
                                        "  StationListView { id: view; anchors.fill: parent } }"),
                      QUrl::fromLocalFile(QCoreApplication::applicationDirPath() + QStringLiteral("/scroll_bench.qml")));
    if (!component.isReady()) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }
    // The window is owned here and destroyed before the registry instance is cleared.
    std::unique_ptr<QObject> root(component.create());
    auto *window = qobject_cast<QQuickWindow *>(root.get());
    if (!window) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }
    auto *view = root->property("view").value<QQuickItem *>();
    auto *model = view->property("model").value<StationListModel *>();
    auto *list = view->property("listView").value<QQuickItem *>();
    const QList<RadioStation> stations = manyStations(10000);
    // The loader lambda captures the station list by value, and each load completes with a copy of
    // it.
    model->setNotifier(std::make_shared<StationListNotifier>([stations] { return loaded(stations); }));

    std::printf("backend: %s, %lld stations, window 480x800\n",
                qPrintable(QQuickWindow::sceneGraphBackend().isEmpty() ? QStringLiteral("default") : QQuickWindow::sceneGraphBackend()),
                qlonglong(stations.size()));
    for (const int speed : speeds) {
        // Each speed starts again from the top of the list.
        list->setProperty("contentY", 0);
        QList<double> frames;
        QElapsedTimer frame;
        bool done = false;
        // The timer starts after animations and stops at the swap. The measured span is polish,
        // sync and render for that frame.
        QObject::connect(window, &QQuickWindow::afterAnimating, window, [&] { frame.start(); });
        QMetaObject::Connection swapped = QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] {
            // Guards the first swap, which may come before any afterAnimating has started the
            // timer.
            if (frame.isValid())
                frames.append(frame.nsecsElapsed() / 1e6);
            // The limit is read every frame, because the list's content height can change as
            // delegates are built.
            const double maxY = list->property("contentHeight").toDouble() - list->height();
            const double next = std::min(maxY, list->property("contentY").toDouble() + speed);
            // Reaching the end counts only after more than 10 frames. Otherwise the run stops at
            // maxFrames: at 24 px per frame, 2500 frames cover 60,000 px.
            done = (next >= maxY && frames.size() > 10) || frames.size() >= maxFrames;
            list->setProperty("contentY", next);
            // Requests the next frame right away, so frames follow back to back.
            window->requestUpdate();
        });
        window->requestUpdate();
        while (!done)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        // Both connections are dropped, so the next speed does not add handlers on top of these.
        // The handlers capture locals that go out of scope here.
        QObject::disconnect(swapped);
        QObject::disconnect(window, &QQuickWindow::afterAnimating, window, nullptr);
        const Stats s = statsOf(frames);
        std::printf("%4d px/frame: %lld frames, GUI work per frame ms: median %.2f, p95 %.2f, p99 %.2f, max %.2f; "
                    "frames >= 16 ms: %d\n",
                    speed, qlonglong(frames.size()), s.median, s.p95, s.p99, s.max, s.over16);
    }
    root.reset();
    Registry::setInstance(nullptr);
    return 0;
}

#include "core/registry.h"
#include "core/virtual_scheduler.h"
#include "theme/neu_colors.h"
#include "theme/neu_style.h"
#include "theme/theme_mode.h"

#include "fake_platform.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

extern void qml_register_types_Halcyra();

using namespace halcyra;
using namespace std::chrono_literals;

// The whole frame changes look together: the screen's own surface (what the user sees, not
// the window behind it) blends from light to dark over 200 ms, and the top bar stays accent.
class ThemeFrameTest : public QObject {
    Q_OBJECT
public:
    // Called before the application object is made: the same platform and software scene graph
    // wherever the test runs. A desktop's DISPLAY would otherwise bring the xcb plug-in (whose
    // D-Bus allocations LeakSanitizer reports at exit) or an OpenGL scene graph.
    static void initMain()
    {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("QT_QPA_OFFSCREEN_NO_GLX", "1");
    }

private Q_SLOTS:
    void initTestCase()
    {
        qml_register_types_Halcyra();
        useNeuStyle();
    }

    void visibleSurfaceBlendsDuringTheChange()
    {
        ScopedVirtualTime time;
        test::FakePlatform fake;
        fake.preferences->values.insert(QStringLiteral("themeMode"), QStringLiteral("light"));
        Registry registry(fake.platform);
        Registry::setInstance(&registry);
        QQmlApplicationEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/"));
        QStringList warnings;
        connect(&engine, &QQmlApplicationEngine::warnings, this, [&warnings](const QList<QQmlError> &list) {
            for (const auto &w : list)
                warnings.append(w.toString());
        });
        engine.load(QUrl(QStringLiteral("qrc:/Halcyra/app/Main.qml")));
        QVERIFY(!engine.rootObjects().isEmpty());
        auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().first());
        QVERIFY(QTest::qWaitForWindowExposed(window));

        // A point inside the home screen's content, away from its buttons, and one in the top bar.
        const QPoint page(20, window->height() - 20);
        const QPoint topBar(window->width() - 10, 10);
        QImage shot = window->grabWindow();
        QCOMPARE(shot.pixelColor(page).rgb(), NeuColors::light().surface.rgb());
        QCOMPARE(shot.pixelColor(topBar).rgb(), neu::accent().rgb());

        registry.read(themeModeProvider)->setMode(ThemeMode::Dark);
        time.scheduler.advance(96ms);
        shot = window->grabWindow();
        const QColor between = NeuColors::lerp(NeuColors::light(), NeuColors::dark(), 96.0 / 200.0).surface;
        QCOMPARE(shot.pixelColor(page).rgb(), between.rgb());

        time.scheduler.advance(112ms);
        shot = window->grabWindow();
        QCOMPARE(shot.pixelColor(page).rgb(), NeuColors::dark().surface.rgb());
        QCOMPARE(shot.pixelColor(topBar).rgb(), neu::accent().rgb());
        shot.save(QStringLiteral(QT_TESTCASE_BUILDDIR "/frame_dark.png"));
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(u'\n')));
        Registry::setInstance(nullptr);
    }
};

QTEST_MAIN(ThemeFrameTest)
#include "theme_frame_test.moc"

/*
 * Loads the app's main QML window over a fake platform on the offscreen platform. It checks the
 * title, routes, notices, the home drawer and theme switching through object names and properties.
 * init makes a registry, installs it as the global instance so code that reads
 * Registry::instance() gets it, and loads Main.qml. cleanup fails the test on any QML warning
 * collected meanwhile. It then destroys the engine before the registry and the fake platform.
 */
#include "app/notice_controller.h"
#include "core/registry.h"
#include "main/startup_hooks.h"
#include "theme/neu_style.h"
#include "theme/theme_mode.h"

#include "fake_platform.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

// Registers the types of the Halcyra QML module. It is called once in initTestCase, before any QML
// is loaded.
extern void qml_register_types_Halcyra();

using namespace halcyra;

// Loads the real frame on the offscreen platform and drives it like a user would.
class FrameTest : public QObject {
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
        useNeuStyle(); // the window as the app shows it: its controls use the style's own properties
    }

    void init()
    {
        fake = std::make_unique<test::FakePlatform>();
        registry = std::make_unique<Registry>(fake->platform);
        // Installed before the QML loads, because row controllers and list models take
        // Registry::instance() when they are constructed.
        Registry::setInstance(registry.get());
        engine = std::make_unique<QQmlApplicationEngine>();
        // The QML module sits in the resources under qrc:/, so its imports resolve there.
        engine->addImportPath(QStringLiteral("qrc:/"));
        // The engine is the context object, so the connection ends with the engine. The warnings
        // it collects are checked in cleanup.
        QObject::connect(engine.get(), &QQmlApplicationEngine::warnings, engine.get(),
                         [this](const QList<QQmlError> &list) {
                             for (const auto &w : list)
                                 warnings.append(w.toString());
                         });
        engine->load(QUrl(QStringLiteral("qrc:/Halcyra/app/Main.qml")));
        // An empty list of root objects means Main.qml failed to load.
        QVERIFY(!engine->rootObjects().isEmpty());
        window = qobject_cast<QQuickWindow *>(engine->rootObjects().first());
        QVERIFY(window);
    }

    void cleanup()
    {
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(u'\n')));
        warnings.clear();
        engine.reset();
        registry.reset();
        fake.reset();
    }

    void windowHasTitleAndHome()
    {
        QCOMPARE(window->title(), QStringLiteral("Halcyra Radio"));
        QVERIFY(window->width() >= 800);
        // The window must be exposed before it is grabbed, or the grab has nothing drawn.
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QCOMPARE(currentScreenName(), QStringLiteral("HomeScreen"));
        // A picture of the frame for people to look at.
        const QImage shot = window->grabWindow();
        QVERIFY(!shot.isNull());
        // Saved under the build directory named by QT_TESTCASE_BUILDDIR.
        shot.save(QStringLiteral(QT_TESTCASE_BUILDDIR "/frame.png"));
    }

    void everyNamedRouteOpensItsScreen_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("screen");
        QTest::addRow("about") << QStringLiteral("/about") << QStringLiteral("AboutScreen");
        QTest::addRow("podcasts") << QStringLiteral("/podcasts") << QStringLiteral("PodcastsScreen");
        QTest::addRow("recordings") << QStringLiteral("/recordings") << QStringLiteral("RecordingsScreen");
        QTest::addRow("settings") << QStringLiteral("/settings") << QStringLiteral("SettingsScreen");
        QTest::addRow("feedback") << QStringLiteral("/feedback") << QStringLiteral("FeedbackScreen");
        QTest::addRow("alarm") << QStringLiteral("/alarm") << QStringLiteral("AlarmScreen");
        QTest::addRow("a new station of one's own") << QStringLiteral("/station/edit") << QStringLiteral("StationEditScreen");
    }
    void everyNamedRouteOpensItsScreen()
    {
        QFETCH(QString, route);
        QFETCH(QString, screen);
        // openRoute is a function on the root QML window, called by name. A depth of 2 means the
        // screen was pushed on top of home.
        QMetaObject::invokeMethod(window, "openRoute", Q_ARG(QString, route));
        QTRY_COMPARE(currentScreenName(), screen);
        QCOMPARE(navigator()->property("depth").toInt(), 2);
    }

    void unknownRouteIsIgnored()
    {
        QMetaObject::invokeMethod(window, "openRoute", Q_ARG(QString, QStringLiteral("/nowhere")));
        // Checked right after the call: an unknown route must leave only home on the stack, a
        // depth of 1.
        QCOMPARE(navigator()->property("depth").toInt(), 1);
    }

    void noticeAreaShowsTheControllersNotices()
    {
        auto notices = registry->read(noticeControllerProvider);
        notices->showSnackBar(QStringLiteral("Could not play Jazz FM"));
        notices->showBanner(QStringLiteral("Your session expired. Please sign in again."));
        // The snack bar's text, the banner and the popup are found by objectName anywhere under
        // the window.
        auto *snackText = window->findChild<QQuickItem *>(QStringLiteral("snackBarText"));
        auto *banner = window->findChild<QQuickItem *>(QStringLiteral("banner"));
        QVERIFY(snackText && banner);
        auto *popup = window->findChild<QObject *>(QStringLiteral("snackBar"));
        QVERIFY(popup);
        // The text and the popup's visibility arrive asynchronously, so both are polled.
        QTRY_COMPARE(snackText->property("text").toString(), QStringLiteral("Could not play Jazz FM"));
        QVERIFY(banner->isVisible());
        // On failure, the message gives the popup's opened and visible state.
        QTRY_VERIFY2(snackText->isVisible(), qPrintable(QStringLiteral("opened=%1 visible=%2").arg(popup->property("opened").toBool()).arg(popup->property("visible").toBool())));
        notices->clearSnackBars();
        notices->hideBanner();
        // The snack bar may need a closing transition, so its hiding is polled, while the banner
        // must be hidden at once.
        QTRY_VERIFY(!snackText->isVisible());
        QVERIFY(!banner->isVisible());
    }

    void homeDrawerLinksToEverySection()
    {
        auto *home = window->findChild<QQuickItem *>(QStringLiteral("HomeScreen"));
        QVERIFY(home);
        auto *drawer = home->property("drawer").value<QObject *>();
        QVERIFY(drawer);
        QMetaObject::invokeMethod(drawer, "open");
        QTRY_VERIFY(drawer->property("opened").toBool());
        QStringList names;
        // Walks the visual item tree from the content item. A std::function is used so that the
        // lambda can call itself.
        std::function<void(QQuickItem *)> collect = [&](QQuickItem *item) {
            names.append(item->objectName());
            for (QQuickItem *child : item->childItems())
                collect(child);
        };
        collect(window->contentItem());
        for (const QString &key : {u"radio"_qs, u"podcasts"_qs, u"settings"_qs, u"about"_qs, u"login"_qs})
            QVERIFY2(names.contains(u"drawerEntry_"_qs + key), qPrintable(key));
    }

    void themeModeSwitchesColours()
    {
        registry->read(themeModeProvider)->setMode(ThemeMode::Light);
        const QColor light = window->color();
        registry->read(themeModeProvider)->setMode(ThemeMode::Dark);
        // The change animates over 200 ms, then settles on the dark background.
        QTRY_VERIFY(window->color().lightness() < 100);
        // QColor lightness runs from 0 to 255. Above 150 counts as light and below 100 as dark.
        QVERIFY(light.lightness() > 150);
    }

private:
    // The stack view is looked up by its objectName "navigator" on every call.
    QObject *navigator() const { return window->findChild<QObject *>(QStringLiteral("navigator")); }
    QString currentScreenName() const
    {
        // Gives the objectName of the item on top of the stack, or an empty string when there is
        // none.
        auto *item = navigator()->property("currentItem").value<QQuickItem *>();
        return item ? item->objectName() : QString();
    }

    std::unique_ptr<test::FakePlatform> fake;
    std::unique_ptr<Registry> registry;
    std::unique_ptr<QQmlApplicationEngine> engine;
    QQuickWindow *window = nullptr;
    QStringList warnings;
};

QTEST_MAIN(FrameTest)
#include "frame_test.moc"
